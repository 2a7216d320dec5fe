#pragma once
// Binds an LPlayList to a list control and turns what the user does there
// into messages and commands for the window that owns the list: an edited
// cell (the column's message with the row and the new text), a Feed To
// choice (40), rows dragged within the list (39), a row drag as it starts,
// moves and ends anywhere (43, 44, 45), a finished sort (64), a double click
// (1422), context click (1421) or selection change (1423), and the mouse
// button pressed in the list and let go (1870, 1871).
// Rows carry the order index of their item as item data. The audio and
// video handlers give it their column sets. Main thread only.

#include "LListViewHandlers.h"

#include <string>
#include <vector>

class LPlayList;
class LWindow;

// Sorts the listed columns as numbers, the others as text without regard to
// letter case; equal values compare equal (the list's sort is stable).
class VListViewSorterNumeric : public LListViewSorter {
public:
    int LVCompareFunc(LListViewSorter* sorter, const char* a, const char* b) override;
    LListKeyKind LVSortKeyKind(int column) const override;
    int64_t LVSortNumber(const char* text) const override;
    std::vector<int> numericColumns;
};

class VListViewPlaylistHandler : public VListViewSorterNumeric,
                                 public LListViewExtColumnHandler,
                                 public LListViewDragHandler {
public:
    static constexpr int kCmdDoubleClick = 1422;
    static constexpr int kCmdContextClick = 1421;
    static constexpr int kCmdSelectionChanged = 1423;
    static constexpr int kMessageEditState = 41;
    static constexpr int kMessageFeedTo = 40;
    static constexpr int kMessageSearchChanged = 46;
    static constexpr int kFeedToNone = 9;
    // A row drag as it goes (screen points) and the mouse held in the list.
    static constexpr int kMessageDragStart = 43;
    static constexpr int kMessageDragMove = 44;
    static constexpr int kMessageDragEnd = 45;
    static constexpr int kCmdButtonDown = 1870;
    static constexpr int kCmdButtonUp = 1871;
    // The point message 45 carries when the rows went elsewhere or the user
    // cancelled: no window lies there, so the end only clears the drag look.
    static constexpr long kNoDropPoint = -0x40000000L;
    // The last sort of the list, in its settings section: the rows are saved
    // in that order, so the header shows it again at the next start.
    static constexpr const char* kSortColumnSetting = "SortColumn";
    static constexpr const char* kSortOrderSetting = "SortOrder";

    ~VListViewPlaylistHandler() override;

    // zero is unused. The notify window and playlist are kept from an
    // earlier call when null here; without both no list is made.
    void InitListViewPlaylistHandler(const LVColDynamicGlobal* columns, const LVExtCol* cellKinds, int zero,
                                     const char* section, LWindow* window, int listId, LWindow* notifyWindow,
                                     LPlayList* playlist);
    void DestroyListViewPlaylistHandler();
    void MoveListViewPixels(int x, int y, int width, int height);
    void RelayoutListView();
    void RelayoutListViewAndUpdateColumns();

    void SortCompleted() override;
    void EvLVEditInitData(int id, int column, int row) override;
    bool EvLVEditTextChanged(int id, int row, int column, const char* text) override;
    void EvLVDropDownInitData(int id, int column, int row) override;
    void EvLVDropDownSelectionChanged(int id, int row, int column, int item, const char* text) override;
    void EvLVDragFinish(int id, int targetRow) override;
    void EvLVDragStart(int id) override;
    void EvLVDragMove(int id, int screenX, int screenY) override;
    void EvLVDragEnd(int id, int screenX, int screenY, bool droppedOrCancelled) override;
    void EvLVButtonDown(int id) override;
    void EvLVButtonUp(int id) override;

    LListView* GetList() const;
    int GetListId() const { return iListId; }
    LWindow* GetListWindow() const { return pWindow; }
    LPlayList* GetPlaylist() const { return pPlaylist; }
    void SetPlaylist(LPlayList* playlist) { pPlaylist = playlist; }

protected:
    // Message ids of the two editable columns (column -1: none); the sort
    // and drop messages.
    int iEditColumn[2] = { -1, -1 };
    int iEditMessage[2] = { 0, 0 };
    int iSortMessage = 64;
    int iDropMessage = 39;

private:
    void Notify(int id, long a, long b);

    int iListId = 0;
    LWindow* pWindow = nullptr;
    LWindow* pNotify = nullptr;
    LPlayList* pPlaylist = nullptr;
    const LVColDynamicGlobal* pColumns = nullptr;
    std::string sSection;
    bool bEditing = false;
    bool bSortedWhileEditing = false;
    bool bCreated = false;
};

class VAudioPlaylistHandler : public VListViewPlaylistHandler {
public:
    static constexpr int kMessageComment = 14;
    static constexpr int kMessagePlayCount = 38;
    static constexpr const char* kEmptyText = "Add music to this list by clicking on \"+ Add\" button below";

    void InitAudioPlaylistHandler(const char* section, LWindow* window, int listId, LWindow* notifyWindow,
                                  LPlayList* playlist);
    void ShowFeedToColumn(bool show);
    void RelayoutAudioListview() { RelayoutListView(); }

    static const LVColDynamicGlobal* Columns();
};

class VVideoPlaylistHandler : public VListViewPlaylistHandler {
public:
    void InitVideoPlaylistHandler(const char* section, LWindow* window, int listId, LWindow* notifyWindow,
                                  LPlayList* playlist);
};
