#pragma once
// The mix-ins an owner of a list inherits and binds to one list by control id:
// in-place editing, pop-up menu cells, both for an LVExtCol table, row drags
// and column sorting. The list calls their virtual operations. Each handler
// must outlive its binding to the list. Main thread only.

#include "LListView.h"

#include <string>
#include <vector>

class LWindow;
struct _GdkDragContext;

class LListViewLabelEditHandler {
public:
    virtual ~LListViewLabelEditHandler();
    virtual void EvLVLabelEditChanging(int, int, int, const char*) { }
    // The edit ended with text (reported even when it is refused).
    virtual bool EvLVLabelEditChanged(int, int, int, const char*) { return true; }
    virtual void EvLVLabelEditInit(int /*controlId*/, int /*column*/, int /*row*/) { }
    // A new, non-blank text different from the one the edit began with; the
    // owner stores it in its model and puts it into the list.
    virtual void EvLVLabelEditFinish(int /*controlId*/, const char* /*text*/) { }

    void LVLabelEditInit(LWindow& window, int id);
    // What the list calls when an edit starts, ends with a text, or is cut
    // short (deactivation, disposal: the typed text still counts).
    void HdlLVStartLabelEdit(LListView& list, int row, int column);
    void HdlLVEndLabelEdit(LListView& list);
    void HdlLVCancelLabelEdit(LListView& list);

    int iEditRow = 0;
    int iEditColumn = 0;
    char szPrevText[LListView::kTextBytes] = "";

private:
    void FinishEdit(LListView& list, const char* newText);
    uint32_t boundListId = 0; // by registry id: the list may go first
};

// A column's pop-up menu entry; a negative column ends a table.
struct LVDropDownCol {
    int32_t iColumn;
    bool bFlag;
};

class LListViewDropDownHandler {
public:
    virtual ~LListViewDropDownHandler();
    // Fill the cell's menu with LVDropDownAddString.
    virtual void EvLVDropDownInitData(int /*controlId*/, int /*column*/, int /*row*/) { }
    // The user chose the 0-based item with that text.
    virtual void EvLVDropDownSelectionChanged(int, int /*row*/, int /*column*/, int /*item*/, const char*) { }
    virtual void EvLVDropDownSelectionChanged(int, int /*column*/, int /*item*/, const char*) { }

    void LVDropDownHandlerInitFromWindowOrExtColumnHandler(LWindow& window, int id, const LVDropDownCol* columns);
    void LVDropDownAddString(const char* text);

    bool HasMenu(int column) const { return column >= 0 && column < LListView::kMaxColumns && hasMenu[size_t(column)]; }
    // Fills the cell's menu through the owner; the 1-based item the cell's
    // text selects (1 when none matches, 0 for an empty menu and cell).
    int PrepareMenu(LListView& list, int row, int column);
    const std::vector<std::string>& CurrentMenu() const { return currentMenu; }
    // The user chose the 1-based item of the current menu for a cell.
    void ChooseItem(LListView& list, int row, int column, int item);

private:
    std::array<bool, LListView::kMaxColumns> hasMenu {};
    std::vector<std::string> currentMenu;
    uint32_t boundListId = 0; // by registry id: the list may go first
};

class LListViewExtColumnHandler : public LListViewLabelEditHandler, public LListViewDropDownHandler {
public:
    void EvLVLabelEditChanging(int id, int row, int column, const char* text) override
    {
        EvLVEditTextChanging(id, row, column, text);
    }
    bool EvLVLabelEditChanged(int id, int row, int column, const char* text) override
    {
        return EvLVEditTextChanged(id, row, column, text);
    }
    void EvLVLabelEditInit(int id, int column, int row) override { EvLVEditInitData(id, column, row); }
    virtual void EvLVEditInitData(int, int, int) { }
    virtual void EvLVEditTextChanging(int, int, int, const char*) { }
    virtual bool EvLVEditTextChanged(int, int, int, const char*) { return true; }
    virtual void EvLVInitNewItem(int) { }
    virtual int EvLVDropDownMaxColWidth(int, int, int) { return 0; }

    void LVExtColumnHandlerInitFromWindow(LWindow& window, int id, const LVExtCol* extColumns, bool flag);
    // Before the columns are loaded: pop-up menus for the kinds 2 and 3.
    void LVExtColumnHandlerInitDropDownHandlerFromWindow(LWindow& window, int id, const LVExtCol* extColumns);
};

// Rows dragged within or between lists of this program (see LListView.h for
// the payload). The owner moves the rows that are selected in the source.
class LListViewDragHandler {
public:
    virtual ~LListViewDragHandler();
    // Rows were dropped on row targetRow (-1: below the last row); source is
    // the list they came from.
    virtual void EvLVDragFinish(int /*controlId*/, int /*targetRow*/) { }
    // The drag of this list's rows as it goes, wherever the pointer is:
    // started, moved to a screen point, ended. An end carries
    // droppedOrCancelled = false only when the rows were let go over no
    // target; the point is where the pointer was then.
    virtual void EvLVDragStart(int /*controlId*/) { }
    virtual void EvLVDragMove(int /*controlId*/, int /*screenX*/, int /*screenY*/) { }
    virtual void EvLVDragEnd(int /*controlId*/, int /*screenX*/, int /*screenY*/, bool /*droppedOrCancelled*/) { }
    // A mouse button went down inside the list, and the matching release
    // (also sent when a drag or the list's end swallows the release).
    virtual void EvLVButtonDown(int /*controlId*/) { }
    virtual void EvLVButtonUp(int /*controlId*/) { }

    void LVDragInit(LWindow& window, int id);
    void LVDragDestroy(LWindow& window, int id);
    // A drop's data for the target named target: true (and the owner told)
    // when it is a row of a live list.
    bool AcceptDrop(const char* target, const void* data, size_t size, int targetRow);
    LListView* GetSourceList() const { return sourceList; }

    // Drives the hooks above; called by the list's signals (result: the
    // toolkit's drag result of a failed drag).
    enum DragSignalKind { kDragBegin, kDragFailed, kDragEnd };
    void DragSignal(DragSignalKind kind, _GdkDragContext* drag, int result);
    bool PollDragPointer();
    void ButtonSignal(bool down);

private:
    void StopDragPoll();
    void Unbind(LListView* list);

    int controlId = -1;
    uint32_t boundListId = 0; // by registry id: the list may go first
    LListView* sourceList = nullptr;
    unsigned dragPoll = 0;    // GLib source reading the pointer during a drag
    _GdkDragContext* activeDrag = nullptr;
    int lastX = 0, lastY = 0;
    bool dragFailed = false, dragCancelled = false;
    bool buttonDown = false;
};

class LListViewSorter {
public:
    virtual ~LListViewSorter();
    // Negative, zero or positive as a sorts before, with or after b in
    // ascending order, negated while the list sorts descending.
    virtual int LVCompareFunc(LListViewSorter* sorter, const char* a, const char* b);
    virtual void SortCompleted() { }
    // A sorter whose column orders as numbers or as letter-case-folded text
    // (the same order LVCompareFunc gives) says so: the list then sorts by
    // keys it keeps. kNumber texts are read by LVSortNumber.
    virtual LListKeyKind LVSortKeyKind(int /*column*/) const { return LListKeyKind::kPairs; }
    virtual int64_t LVSortNumber(const char* /*text*/) const { return 0; }

    static int LVDefaultCompareFunc(bool ascending, const char* a, const char* b);
    void LVSorterInit(LWindow& window, int id);

    LListView* pListView = nullptr;
    uint32_t listId = 0; // pListView's registry id
    uint32_t itemDataA = 0; // the values of the two rows compared now
    uint32_t itemDataB = 0;
};
