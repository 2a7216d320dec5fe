#pragma once
// The multi-column list: the program owns the rows (LListRowStore), a
// GtkTreeView shows them through a model that reads the rows directly, in
// fixed-height mode so that 50,000 rows fill, draw and sort at once. One list
// view is attached to each list control (LWindow::AddList) by Init and lives
// as long as the control. Windows reach it by control id (LWindow::LV*);
// mix-ins in LListViewHandlers.h add editing, pop-up cells, row drags and
// sorting. Main thread only.
//
// Row drags between lists. A dragged row travels as an LListRowDragPayload on
// the target kRowDragTarget, offered with GTK_TARGET_SAME_APP only, so no
// other program can send one. The payload names the list by its registry id
// (a number never reused in this process) and the row by its item id; a drop
// side resolves it with ResolveRowDrag, which checks both against the lists
// alive now. Rows of a list that has gone, or a refilled list, do not resolve.

#include "LListRowStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _GtkWidget;
struct _GtkTreeViewColumn;
struct _GtkCellRenderer;
struct _GtkCellEditable;
struct _GObject;
class LWindow;
class LListViewSorter;
class LListViewLabelEditHandler;
class LListViewDropDownHandler;
class LListViewDragHandler;

// One column of a caller's column table; the table ends at the first entry
// without a title.
struct LVColDynamicGlobal {
    const char* szTitle;
    int32_t iWidth;   // character units: pixels = iWidth x 8 x 1.4, halves away from zero
    int32_t iFlags;   // 2 centres the title, 4 aligns it right, else left
    bool bDynamic;    // a fill column: shares the width the others leave; never saved
};

// A specially typed column; the table ends at the first negative column.
struct LVExtCol {
    int32_t iColumn;
    int32_t iKind; // 0 text, 2 pop-up menu, 3 pop-up menu (second kind), 4 editable text
};

enum LVCOLUMN_TYPE {
    kLVColumnText = 0,
    kLVColumnEditableText = 1,
    kLVColumnImageAndText = 2,
    kLVColumnImage = 3,
    kLVColumnCheckBox = 4,
    kLVColumnPopup = 5,
    kLVColumnPopup2 = 6,
};

struct LListRowDragPayload {
    uint32_t listRegistryId;
    uint32_t generation; // the list's fill: a refill makes older payloads stale
    int32_t itemId;
};

class LListView {
public:
    static constexpr int kMaxColumns = LListRow::kColumns;
    static constexpr int kTextBytes = 260;
    static constexpr int kCheckColumnWidthPixels = 24;
    static constexpr int kMaxColumnWidthPixels = 1000;
    static constexpr int kFillReservePixels = 16;
    static constexpr int kFillFallbackPixels = 20;
    static constexpr const char* kRowDragTarget = "application/x-vorn-list-row";

    // Attaches a list view to control (a list made by LWindow::AddList)
    // unless it has one; the list view either way, null for no control.
    static LListView* Init(LWindow& window, _GtkWidget* control);
    static LListView* GetListView(const LWindow& window, int id);
    static LListView* FromControl(_GtkWidget* control);
    // The live list of a registry id, or null.
    static LListView* FromRegistryId(uint32_t id);
    // The list and row index a dragged row's payload names now; false for a
    // payload of the wrong size, a list that has gone or was refilled, or a
    // row that no longer exists.
    static bool ResolveRowDrag(const void* data, size_t size, LListView*& list, int& rowIndex);

    virtual ~LListView();
    LListView(const LListView&) = delete;
    LListView& operator=(const LListView&) = delete;

    // ---- rows
    int AddNewItem(int container = 0);
    // The new row's index (the row count before the call).
    int AddString(const char* text);
    // A row with that value whose texts the cell source makes as they are
    // first read (drawn, sorted, looked up); its index.
    int AddRowMadeLater(uint32_t data);
    void SetCellSource(LListRowStore::CellSource source, bool concurrent = false)
    {
        rows.SetCellSource(std::move(source), concurrent);
    }
    void RemoveAll();
    // Replaces every row, as RemoveAll and adds would, while the view keeps
    // hold of the rows: rows added between the two calls cost no signals, and
    // the end tells the view only how the count changed (letting go of
    // 500,000 rows and taking them again cost more than the rest of a search
    // key). The end selects the rows for which selected(index) is true and no
    // other (none without it), with one notification when any is selected;
    // the rows are shown from the top.
    void BeginRefill();
    void EndRefill(const std::function<bool(int index)>& selected = nullptr);
    // On, a refill's end hands the view the first kRowsHandedAtOnce of many
    // new rows and the rest a few milliseconds' worth per main-loop turn, so
    // that the window keeps answering meanwhile (taking 50,000 new rows in
    // one go held the loop for tens of milliseconds). The list itself holds
    // every row at once; anything that needs the view to hold them all
    // (selecting, sorting, scrolling to a row, adding a row) hands over the
    // rest first, and a refill meanwhile starts from the rows handed so far.
    void SetRowsHandedInParts(bool on) { rowsHandedInParts = on; }
    static constexpr int kRowsHandedAtOnce = 2000;
    // True while the view holds fewer rows than the list.
    bool IsHandingRows() const { return handSource != 0; }
    int GetCount() const { return rows.Count(); }
    int GetIDFromIndex(int index) const { return rows.GetIDFromIndex(index); }
    int FindItemData(uint32_t data) const { return rows.FindItemData(data); }
    int FindColumnString(const char* text, int column, int skip) const
    {
        return rows.FindColumnString(text, column, skip);
    }
    // The row index under a point in the control's own pixels, or -1.
    int GetItemAtPoint(int x, int y) const;
    LListRow* RowAt(int index) { return rows.RowAt(index); }
    const LListRow* RowAt(int index) const { return rows.RowAt(index); }
    // Replaces one cell's text and redraws it; false for no such cell.
    bool SetColumnString(int index, int column, const char* text);
    void RefreshRow(int index);
    // Counts RemoveAll calls: item ids restart with each fill.
    uint32_t GetGeneration() const { return generation; }
    uint32_t GetRegistryId() const { return registryId; }

    // ---- columns
    // False (nothing added) for a thirteenth column.
    bool AddColumn(const char* title, int width, int flags, int type);
    void LoadColumnsFromSettings(const LVColDynamicGlobal* table, const char* section, const LVExtCol* extColumns);
    void AdjustColumns(const LVColDynamicGlobal* table);
    void SaveColumnsToSettings(const char* section) const;
    bool SetColumnVisible(int column, bool visible);
    void SetStyleCheck(bool on);
    bool HasCheckColumn() const { return checkColumn != nullptr; }
    void UpdateScrollBars();
    int GetColumnCount() const { return columnCount; }
    // The column's width in pixels (0 while hidden), -1 for no column.
    int GetColumnWidth(int column) const;
    bool IsColumnEditable(int column) const;
    int GetColumnType(int column) const;
    // Pixels of a nominal width in character units.
    static int NominalWidthPixels(int characters);
    void CreateDescription(const std::vector<std::string>& names);
    const char* GetDescription() const { return hint; }
    void SetEmptyText(const char* text);
    const char* GetEmptyText() const { return emptyText; }

    // ---- sorting
    virtual void Sort(int column, bool ascending);
    void SetSortable(bool on);
    bool IsSortable() const { return sortable; }
    int GetSortColumn() const { return sortColumn; }
    int GetSortOrder() const { return sortOrder; } // 0 none, 1 ascending, 2 descending
    // A descending sort is kept as ascending rows shown bottom up, unless the
    // rows are to be kept in the order shown: then index 0 is always the top
    // row, whatever the order (lists whose row order is their data's order).
    void SetRowsInShownOrder(bool on) { rowsInShownOrder = on; }
    // The column and order the header shows, without sorting the rows (they
    // are in that order already, as a list restored from its file is).
    void SetSortState(int column, bool ascending);
    // What a header click asks for: sorts unless that is the sort already.
    void HeaderSortChanged(int column, bool ascending);

    // ---- selection (by row index); changes notify like the user's
    int GetSelCount() const;
    bool GetSel(int index) const;
    // Every selected row's index, ascending: one walk of the view's rows, for
    // what reads a large selection whole (a GetSel per row looks each row up).
    std::vector<int> GetSelectedIndexes() const;
    // The anchor: the cursor row when selected, else the first selected row
    // shown; -1 for none.
    int GetCurSel() const;
    void SetCurSel(int index);
    void SetSel(int index, bool select);
    // Selects each row for which wanted(row index) is true and no other, with
    // one notification at the end when anything changed (one per row made a
    // large selection cost the square of its size).
    void SetSelEach(const std::function<bool(int index)>& wanted);
    void SelectAll();
    void EnsureVisible(int index);
    // The display positions of the first and last rows shown; false when
    // none is (an empty or unrealised list).
    bool GetShownDisplayRange(int& first, int& last) const;
    // Scrolls so the row at this display position is the first shown.
    void ScrollDisplayPositionToTop(int position);
    // The rows' scroll offset in pixels; set, it holds through a refill
    // (applied again once the rows are laid out).
    double GetScrollPixels() const;
    void SetScrollPixels(double pixels);
    void ScrollUp();
    void ScrollDown();
    int GetRowHeightPixels() const;

    // ---- drawing during bulk changes: the view lets go of the rows until
    // the matching resume (nested calls count).
    void SuspendRedraw();
    void ResumeRedraw();

    // ---- editing
    // Starts the in-place edit of a cell; false when the cell cannot be edited.
    bool BeginEdit(int index, int column);
    bool IsEditing() const { return editing; }
    void SetEditing(bool on) { editing = on; }
    // The text in the edit field now (empty when none is open).
    std::string GetEditFieldText() const;
    void SetEditFieldText(const char* text);
    // The click-to-edit timer: armed for a row (by item id) and column.
    bool IsEditTimerArmed() const { return editTimer != 0; }

    int GetControlId() const;
    LWindow* GetOwner() const { return owner; }
    _GtkWidget* GetView() const { return view; }

    // The mix-ins attach themselves here.
    LListViewSorter* sorter = nullptr;
    LListViewLabelEditHandler* labelEditHandler = nullptr;
    LListViewDropDownHandler* dropDownHandler = nullptr;
    LListViewDragHandler* dragHandler = nullptr;

protected:
    LListView(LWindow& window, _GtkWidget* control);

private:
    struct Column {
        _GtkTreeViewColumn* gtk = nullptr;
        _GtkCellRenderer* renderer = nullptr;
        int type = kLVColumnText;
        bool editable = false;
        bool visible = false;
        int width = 20;          // remembered for showing it again
        int minWidth = 20;
    };
    friend struct LListViewGlue;

    int AddRow(const char* text);
    void RowAdded();
    void SortRows(int column, bool ascending, std::vector<int>& oldIndexAt);
    // After SortRows (oldIndexAt[new index] = old index): the view keeps its
    // rows in place and the selection and cursor (by old row index) are set
    // where their rows went; or GTK moves its rows after the data.
    void FollowSortedRows(const std::vector<int>& oldIndexAt, const std::vector<int>& selectedBefore, int cursorBefore);
    void ReorderViewRows(const std::vector<int>& oldIndexAt, bool wasDescending);
    // The view's cursor row's display position, -1 for none.
    int CursorPosition() const;
    // The most selected rows a sort sets again in the view's rows kept in
    // place; with more, GTK moving its rows (bounded, about 100 ms at
    // 500,000 rows) costs less than setting each selected row again.
    static constexpr int kSortInPlaceMaxSelected = 16384;
    int DisplayPosition(int index) const;
    int IndexAtDisplayPosition(int position) const;
    void EmitRowInserted(int index);
    // Takes the view's cursor off the rows from this place on, leaving the
    // selection as it is; heldRows: the rows the view holds now.
    void DropCursorFrom(int position, int heldRows);
    // The view holds the rows before the display position held: hands it
    // those up to now at once and the rest in later turns.
    void HandRows(int held, int now);
    // Hands rows up to upTo until the time (g_get_monotonic_time) passes;
    // true when the view holds every row.
    bool HandRowsUntil(int64_t until, int upTo = INT32_MAX);
    void FinishHandingRows();
    // Hands the rest at once when the view does not hold this display position.
    void HandRowsTo(int position);
    // Stops handing; the rows the view holds.
    int StopHandingRows();
    void NotifySelectionChanged();
    void SelectEvery(bool select);
    // SetSelEach without the notification; true when anything changed.
    bool SelectEach(const std::function<bool(int index)>& wanted);
    void ArmEditTimer(int itemId, int column);
    void CancelEditTimer();
    int ColumnOf(_GtkTreeViewColumn* column) const;
    void ShowSortIndicator();

    LWindow* owner;
    _GtkWidget* view;
    _GObject* model = nullptr;
    LListRowStore rows;
    std::array<Column, kMaxColumns> columns {};
    int columnCount = 0;
    _GtkTreeViewColumn* checkColumn = nullptr;
    int sortColumn = -1;
    int sortOrder = 0;
    bool sortable = false;
    bool sortableHeader = false;
    bool rowsInShownOrder = false;
    bool ShownReversed() const { return sortOrder == 2 && !rowsInShownOrder; }
    bool editableList = false;
    bool rowIndent = false;
    bool editing = false;
    char hint[kTextBytes] = "";
    char emptyText[kTextBytes] = "";
    int lastHitX = 0;
    int lastHitY = 0;
    uint32_t registryId = 0;
    uint32_t generation = 0;
    int suspendCount = 0;
    int refillFrom = -1;         // the rows the view holds while a refill runs
    int modelRowsLimit = INT32_MAX; // the model shows no row from this place on
    bool rowsHandedInParts = false;
    unsigned handSource = 0;     // the idle that hands the view the rest of a refill's rows
    bool selectionMaybe = false; // false: nothing selected since the last clearing
    int selectedCount = -1;      // the view's selected rows when known: set by SelectEvery, dropped by any change
    int selectionMute = 0;
    std::vector<int> suspendedSelection; // item ids
    unsigned editTimer = 0;
    int editTimerItem = 0;
    uint32_t editTimerGeneration = 0;
    int editTimerColumn = -1;
    _GtkCellEditable* editField = nullptr;
    bool editEscaped = false;
};
