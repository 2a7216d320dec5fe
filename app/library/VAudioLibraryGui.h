#pragma once
// The audio library panel: the track list over the button strip with the
// search box. The main window shows one in its "Audio Library" tab (list
// 1394, columns under "LVAudioPlaylist") and the floating "Audio Library"
// window another (1395, "LVFloatingAudioPlaylist"). The panel passes its
// strip's commands and the list's messages to the window it sits in; it
// changes the library itself never. The remembered selection (one flag per
// library item, by order index) is shared by all panels so a refresh, a new
// search or a sort can select again what the user had selected.

#include "DJTheme.h"
#include "LDragDropHandler.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "VAudioBottomPanel.h"
#include "VFloatingPanel.h"
#include "VListViewPlaylistHandler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LPlayItem;

class VAudioLibraryGui : public LEmbeddedWindow,
                         public LInterWinMessageHandler,
                         public VAudioPlaylistHandler,
                         public DJThemeUser,
                         public VFloatingLibraryPanel,
                         public LDragDropHandler {
public:
    static constexpr int kDockedListId = 1394;
    static constexpr const char* kDockedSection = "LVAudioPlaylist";
    static constexpr int kBottomPanelPixels = 28;
    static constexpr const char* kNoTracksFoundText = "No tracks found.";
    static constexpr const char* kEmptyTextWithKey =
        "Add music to this list by clicking on \"+ Add\" button below or pressing on %s on your keyboard";
    // The messages the panel passes on (message 59 with the row's item data).
    static constexpr int kMessages[] = { 39, 40, 41, 46, 59, 64, 14, 38, 42, 43, 44, 45 };
    // No more entries than this are kept in the selection memory.
    static constexpr std::size_t kMaxSelectionEntries = 10000000;

    VAudioLibraryGui(int listId, const char* section);
    ~VAudioLibraryGui() override;

    // Binds the library and reports to this panel, then embeds the panel.
    bool Init(LWindow& parent, LPlayList& library);
    bool Init(LWindow& parent) { return LEmbeddedWindow::Init(parent); }

    // As the floating window's panel (and the tab's).
    bool InitPanel(LWindow& host) override { return Init(host); }
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override { MovePixels(x, y, width, height); }
    void BindPlaylist(LWindow& window, LPlayList& playlist) override;
    void UpdateToolTips() override { bottomPanel.UpdateToolTips(); }

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;
    // Files from the desktop dropped on the list: message 42 to the window
    // with the drop's address (valid for the call).
    void EvDropFiles(LDroppedFileData& data) override;
    static constexpr int kMessageFilesDropped = 42;

    // Rebuilds the rows from the library with the search applied.
    void RefreshLibraryList();
    void UpdateDefaultListviewText();
    // Marks (add) or unmarks deck in the Deck cell of the rows showing item.
    void UpdateDeckColumn(int itemId, int deck, bool add);
    // Takes the list's selection into the memory.
    void UpdatePlayitemSelection();
    void CmResetTrackSelection();
    void CmReorderTrackSelection();
    void ScrollUp();
    void ScrollDown();

    // The search text as typed, trimmed; and the search box itself.
    std::string GetSearchText() const;
    void SetSearchText(const char* text);
    VAudioBottomPanel& GetBottomPanel() { return bottomPanel; }
    bool IsRefreshing() const { return bRefreshing; }

    // The selection memory, shared by every panel.
    static void ResizeTrackSelectionVector(std::size_t count);
    static bool IsTrackSelected(int order);
    static void SetTrackSelected(int order, bool selected);
    static std::size_t TrackSelectionSize();
    // Where the empty-list text finds the key of "Add Music File(s)..." (1397):
    // the key's display text, or "" for none. Installed by the main window.
    static void SetKeyTextLookup(std::function<std::string(int command)> lookup);

private:
    int iListId;
    std::string sSection;
    bool bRefreshing = false;
    VAudioBottomPanel bottomPanel;
    bool bBottomPanelMade = false;
    bool bDropsTaken = false;
};
