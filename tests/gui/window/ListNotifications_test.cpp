// What a list tells its window: selection, double-click, right-click and
// check commands, header clicks, pop-up cells and the grey empty-list text.
#include "support/KeyTestSupport.h"
#include "support/ListTestWindow.h"
#include "LListTreeView.h"
#include "LTextCopy.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kCmdSelection = 500;
constexpr int kCmdRightClick = 600;
constexpr int kCmdCheck = 700;
constexpr int kCmdDoubleClick = 800;

const LVColDynamicGlobal kTable[] = {
    { "Name", 10, 1, false }, { "Level", 10, 1, false }, { nullptr, -1, -1, false },
};

class ListNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_NE(window.OpenWithList(400, 300, LListFlags { 1, 0, 0, 0, 0 }, kTable, nullptr, 380, 280), nullptr);
        window.HandleControlEvent(LFourChar("LVsc"), kListId, kCmdSelection);
    }
    int Count(int command) const { return int(std::count(window.commands.begin(), window.commands.end(), command)); }
    // The view's scroll range once it is laid out again for that many rows
    // (of that pitch when given; every row is a pixel high at least): a
    // refill changes it without GTK redrawing row by row.
    double ScrollRange(int rows, double pitch = 0)
    {
        GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(window.List()->GetView()));
        RunLoopUntil([&] { return pitch > 0 ? gtk_adjustment_get_upper(v) == rows * pitch
                                             : gtk_adjustment_get_upper(v) >= rows; },
                     5000);
        return gtk_adjustment_get_upper(v);
    }
    // Replaces every row with "row 0", "row 1" ... in one refill.
    void Refill(int rows)
    {
        LListView* list = window.List();
        list->BeginRefill();
        for (int i = 0; i < rows; ++i)
            list->AddString(("row " + std::to_string(i)).c_str());
        list->EndRefill();
    }
    ListTestWindow window;
};

TEST_F(ListNotifications, SettingTheSameSelectionSendsNoSelectionCommand)
{
    AddRows(window, { "a", "b", "c" });
    window.LVSetCurSel(kListId, 1);
    EXPECT_EQ(Count(kCmdSelection), 1);
    EXPECT_EQ(window.LVGetCurSel(kListId), 1);
    window.LVSetCurSel(kListId, 1);
    window.LVSetSel(kListId, 1, true);
    EXPECT_EQ(Count(kCmdSelection), 1);
    window.LVSelectAll(kListId);
    EXPECT_EQ(Count(kCmdSelection), 2);
    window.LVSelectAll(kListId);
    EXPECT_EQ(Count(kCmdSelection), 2);
    window.LVSetCurSel(kListId, -1);
    EXPECT_EQ(Count(kCmdSelection), 3);
    window.LVSetCurSel(kListId, -1);
    window.LVSetCurSel(kListId, 7); // no such row: unchanged
    EXPECT_EQ(Count(kCmdSelection), 3);
    EXPECT_EQ(window.LVGetSelCount(kListId), 0);
}

TEST_F(ListNotifications, RightClickOnAnUnselectedRowSelectsItBeforeTheCommand)
{
    window.HandleControlEvent(LFourChar("LVrc"), kListId, kCmdRightClick);
    AddRows(window, { "a", "b", "c" });
    ListTestWindow::Settle();
    window.LVSetCurSel(kListId, 0);
    bool selectedAtCommand = false;
    window.onCommand = [&](int id) {
        if (id == kCmdRightClick)
            selectedAtCommand = window.LVGetSel(kListId, 2) && window.LVGetSelCount(kListId) == 1;
    };
    window.log.clear();
    window.ClickRows(GDK_BUTTON_PRESS, 3, 10, window.RowMiddleY(2));
    EXPECT_TRUE(selectedAtCommand);
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.back(), "E");
    // With two rows selected the selection stays.
    window.LVSetSel(kListId, 0, true);
    window.ClickRows(GDK_BUTTON_PRESS, 3, 10, window.RowMiddleY(1));
    EXPECT_EQ(window.LVGetSelCount(kListId), 2);
    EXPECT_FALSE(window.LVGetSel(kListId, 1));
    EXPECT_EQ(Count(kCmdRightClick), 2);
}

TEST_F(ListNotifications, CheckClickRunsItsCommandBeforeEnableControls)
{
    window.HandleControlEvent(LFourChar("LVcc"), kListId, kCmdCheck);
    window.LVSetStyleCheck(kListId);
    AddRows(window, { "a", "b" });
    ListTestWindow::Settle();
    GtkTreeViewColumn* checks = gtk_tree_view_get_column(window.Tree(), 0);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(checks));
    ASSERT_NE(cells, nullptr);
    ASSERT_TRUE(GTK_IS_CELL_RENDERER_TOGGLE(cells->data));
    window.log.clear();
    g_signal_emit_by_name(cells->data, "toggled", "1");
    g_list_free(cells);
    EXPECT_TRUE(window.LVGetCheck(kListId, 1));
    EXPECT_EQ(window.log, (std::vector<std::string> { "C" + std::to_string(kCmdCheck), "E" }));
    // Setting a check from the program runs nothing.
    window.LVSetCheck(kListId, 0, true);
    EXPECT_EQ(Count(kCmdCheck), 1);
}

TEST_F(ListNotifications, DoubleClickRunsItsCommand)
{
    window.HandleControlEvent(LFourChar("LVdc"), kListId, kCmdDoubleClick);
    AddRows(window, { "a", "b" });
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    gtk_tree_view_row_activated(window.Tree(), path, gtk_tree_view_get_column(window.Tree(), 0));
    gtk_tree_path_free(path);
    EXPECT_EQ(Count(kCmdDoubleClick), 1);
    EXPECT_EQ(window.log.back(), "E");
}

TEST_F(ListNotifications, ADoubleClickWhoseCommandDestroysTheListTouchesNothingAfter)
{
    // As when the program quits while the command's alert shows.
    window.HandleControlEvent(LFourChar("LVdc"), kListId, kCmdDoubleClick);
    AddRows(window, { "a", "b" });
    GtkWidget* tree = GTK_WIDGET(window.Tree());
    g_object_ref(tree);
    window.onCommand = [&](int id) {
        if (id == kCmdDoubleClick)
            gtk_widget_destroy(tree);
    };
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    gtk_tree_view_row_activated(GTK_TREE_VIEW(tree), path, gtk_tree_view_get_column(GTK_TREE_VIEW(tree), 0));
    gtk_tree_path_free(path);
    EXPECT_EQ(Count(kCmdDoubleClick), 1);
    EXPECT_EQ(LListView::GetListView(window, kListId), nullptr);
    g_object_unref(tree);
}

class CountingSorter : public LListViewSorter {
public:
    void SortCompleted() override { ++completed; }
    int completed = 0;
};

TEST_F(ListNotifications, HeaderClickOnTheSameColumnAndOrderDoesNothing)
{
    AddRows(window, { "b", "c", "a" });
    window.LVSetColumnString(kListId, 0, 1, "2");
    window.LVSetColumnString(kListId, 1, 1, "1");
    window.LVSetColumnString(kListId, 2, 1, "3");
    CountingSorter sorter;
    sorter.LVSorterInit(window, kListId);
    LListView* list = window.List();
    char buffer[LWindow::kControlTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kListId, 0, 0, buffer), "a");
    list->HeaderSortChanged(0, true);
    EXPECT_EQ(sorter.completed, 0);
    // A click on the sorted column turns its order; on another, sorts it ascending.
    gtk_tree_view_column_clicked(gtk_tree_view_get_column(window.Tree(), 0));
    EXPECT_EQ(sorter.completed, 1);
    EXPECT_EQ(list->GetSortOrder(), 2);
    EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(gtk_tree_view_get_column(window.Tree(), 0)));
    gtk_tree_view_column_clicked(gtk_tree_view_get_column(window.Tree(), 1));
    EXPECT_EQ(sorter.completed, 2);
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_EQ(list->GetSortOrder(), 1);
    EXPECT_STREQ(window.LVGetColumnString(kListId, 0, 0, buffer), "c");
    // The view shows index order: the top row is index 0.
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(gtk_tree_view_get_model(window.Tree()), &iter));
    int id = 0;
    gtk_tree_model_get(gtk_tree_view_get_model(window.Tree()), &iter, 0, &id, -1);
    EXPECT_EQ(id, window.List()->GetIDFromIndex(0));
}

// The selection read whole, in one walk, agrees with each row's own answer,
// also while a descending sort shows the rows bottom up.
TEST_F(ListNotifications, SelectedIndexesAgreeWithEachRowInEitherDirectionShown)
{
    AddRows(window, { "a", "b", "c", "d", "e" });
    LListView* list = window.List();
    list->SetSortable(true);
    const auto eachRow = [list] {
        std::vector<int> selected;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i))
                selected.push_back(i);
        return selected;
    };
    EXPECT_TRUE(list->GetSelectedIndexes().empty());
    for (const bool ascending : { true, false }) {
        SCOPED_TRACE(ascending ? "shown top down" : "shown bottom up");
        list->SetSortState(0, ascending);
        list->SetCurSel(-1);
        list->SetSel(4, true);
        list->SetSel(1, true);
        list->SetSel(3, true);
        EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int> { 1, 3, 4 }));
        EXPECT_EQ(list->GetSelectedIndexes(), eachRow());
        list->SelectAll();
        EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int> { 0, 1, 2, 3, 4 }));
    }
    // Rows taken out of the view meanwhile: nothing reads as selected.
    list->SuspendRedraw();
    EXPECT_TRUE(list->GetSelectedIndexes().empty());
    list->ResumeRedraw();
}

// Bright-on-dark rows and the grey text: a pixel of the empty-list grey.
bool IsEmptyTextGrey(uint32_t pixel)
{
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 0x60 && r < 0xA0;
}

int GreyPixelsInBand(cairo_surface_t* s, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += IsEmptyTextGrey(PixelAt(s, x, y)) ? 1 : 0;
    return n;
}

TEST_F(ListNotifications, EmptyListShowsGreyTextCentredThirtyPixelsDownUntilARowComes)
{
    window.LVSetStyleDefaultText(kListId, "Drop tracks here");
    // Centred: grey on both sides of the middle, none near the edges; the
    // text starts at y 30.
    auto textShown = [&](bool wanted) {
        return RunLoopUntil([&] {
            cairo_surface_t* shot = window.CaptureScreen();
            const bool shown = GreyPixelsInBand(shot, 140, 190, 30, 52) > 10 && GreyPixelsInBand(shot, 190, 240, 30, 52) > 10 &&
                               GreyPixelsInBand(shot, 140, 240, 18, 29) == 0 && GreyPixelsInBand(shot, 0, 40, 30, 52) == 0;
            const bool none = GreyPixelsInBand(shot, 100, 280, 25, 60) == 0;
            if (shown)
                SaveScreenshot(shot, "ListView-empty-text");
            cairo_surface_destroy(shot);
            return wanted ? shown : none;
        });
    };
    EXPECT_TRUE(textShown(true));
    window.LVAddString(kListId, "1");
    EXPECT_TRUE(textShown(false));
}

class LevelMenu : public LListViewExtColumnHandler {
public:
    void EvLVDropDownInitData(int, int, int) override
    {
        for (const char* item : items)
            LVDropDownAddString(item);
    }
    void EvLVDropDownSelectionChanged(int, int row, int column, int item, const char* text) override
    {
        chosen.push_back(std::to_string(row) + "/" + std::to_string(column) + "/" + std::to_string(item) + "/" + text);
    }
    std::vector<const char*> items { "Low", "Mid", "High" };
    std::vector<std::string> chosen;
};

// A refill that keeps fewer than half the rows, or more than doubles them,
// builds the view's rows anew instead of a signal for each; otherwise the
// rows kept keep their place in the view and only those taken off the end
// are signalled, however many (announcing every row again to GTK's
// accessible cost more than a signal for each row taken).
TEST_F(ListNotifications, ARefillOfMostlyNewRowsSignalsNoRowAlone)
{
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    Refill(10000);
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list->GetView()));
    ASSERT_NE(model, nullptr);
    int deleted = 0;
    const gulong handler = g_signal_connect(
        model, "row-deleted", G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, gpointer n) { ++*static_cast<int*>(n); }),
        &deleted);
    const struct {
        int rows, signals;
    } cases[] = {
        { 9000, 1000 },
        { 4400, 0 },    // fewer than half kept: built anew
        { 4000, 400 },
        { 16000, 0 },   // more than doubled: built anew
        { 9000, 7000 }, // thousands taken one by one
    };
    for (const auto& c : cases) {
        deleted = 0;
        Refill(c.rows);
        EXPECT_EQ(deleted, c.signals) << "to " << c.rows << " rows";
        EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), c.rows);
        EXPECT_EQ(gtk_tree_view_get_model(GTK_TREE_VIEW(list->GetView())), model);
    }
    g_signal_handler_disconnect(model, handler);
}

// Rows a refill adds at the end are signalled alone, however many; mostly
// new rows are built anew. The accessible (made once the list has had the
// focus) is told once that the table changed, not of each cell: GTK's own
// was told of every cell of each row the view took in or dropped, most of
// a search key or its clearing on 500,000 tracks.
TEST_F(ListNotifications, RowsARefillAddsAtTheEndAreSignalledAloneAndTheAccessibleToldOnce)
{
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    Refill(6000);
    const double pitch = std::round(ScrollRange(6000) / 6000); // rows are whole pixels high
    ASSERT_GT(pitch, 0);
    GtkTreeView* tree = GTK_TREE_VIEW(list->GetView());
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    ASSERT_NE(model, nullptr);
    int columns = 0;
    for (guint c = 0; c < gtk_tree_view_get_n_columns(tree); ++c)
        columns += gtk_tree_view_column_get_visible(gtk_tree_view_get_column(tree, int(c))) ? 1 : 0;
    ASSERT_GT(columns, 0);
    AtkObject* accessible = gtk_widget_get_accessible(list->GetView()); // as the focus makes it
    ASSERT_NE(accessible, nullptr);
    int cells = 0, inserted = 0, told = 0;
    const gulong announced = g_signal_connect(
        accessible, "children-changed",
        G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer n) { ++*static_cast<int*>(n); }), &cells);
    const gulong changed = g_signal_connect(accessible, "model-changed",
                                            G_CALLBACK(+[](AtkObject*, gpointer n) { ++*static_cast<int*>(n); }), &told);
    const gulong signalled = g_signal_connect(
        model, "row-inserted",
        G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gpointer n) { ++*static_cast<int*>(n); }),
        &inserted);
    const struct {
        int rows, rowSignals;
    } cases[] = {
        { 9000, 3000 },  // a few thousand more
        { 16000, 7000 }, // thousands more
        { 5000, 0 },     // most rows gone: built anew
        { 12000, 0 },    // more than twice the rows: built anew
        { 12000, 0 },    // the same count: no row signal, other rows all the same
    };
    for (const auto& c : cases) {
        cells = inserted = told = 0;
        Refill(c.rows);
        EXPECT_EQ(inserted, c.rowSignals) << "up to " << c.rows << " rows";
        EXPECT_EQ(cells, 0) << "up to " << c.rows << " rows";
        EXPECT_GE(told, 1) << "up to " << c.rows << " rows";
        EXPECT_LE(told, 2) << "up to " << c.rows << " rows"; // a new model: let go, then taken
        EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(accessible)), c.rows);
        EXPECT_EQ(atk_object_get_n_accessible_children(accessible), (c.rows + 1) * columns); // the header row too
        EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), c.rows);
        EXPECT_EQ(gtk_tree_view_get_model(tree), model);
        EXPECT_EQ(ScrollRange(c.rows, pitch), c.rows * pitch);
        const LListRow* last = list->RowAt(c.rows - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last->Text(0), ("row " + std::to_string(c.rows - 1)).c_str());
    }
    g_signal_handler_disconnect(accessible, announced);
    g_signal_handler_disconnect(accessible, changed);
    g_signal_handler_disconnect(model, signalled);
}

// A sort keeps the selection and the cursor on their rows and the rows
// shown where they were, whether the view keeps its rows in place (a few
// selected) or GTK moves them (more than the list sets again); the same
// rows selected send no selection command.
TEST_F(ListNotifications, ASortKeepsTheSelectionAndTheCursorOnTheirRowsAndTheScroll)
{
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    CountingSorter sorter;
    sorter.LVSorterInit(window, kListId);
    GtkTreeView* tree = window.Tree();
    char buffer[LWindow::kControlTextBytes];
    const auto textAtPosition = [&](int position) {
        GtkTreeModel* model = gtk_tree_view_get_model(tree);
        GtkTreeIter iter;
        if (position < 0 || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, position))
            return std::string("(none)");
        int id = 0;
        gtk_tree_model_get(model, &iter, 0, &id, -1);
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetIDFromIndex(i) == id)
                return std::string(window.LVGetColumnString(kListId, i, 0, buffer));
        return std::string("(no row)");
    };
    const auto cursorText = [&] {
        GtkTreePath* path = nullptr;
        gtk_tree_view_get_cursor(tree, &path, nullptr);
        const int position = path != nullptr ? gtk_tree_path_get_indices(path)[0] : -1;
        gtk_tree_path_free(path);
        return textAtPosition(position);
    };
    const auto selectedTexts = [&] {
        std::vector<std::string> texts;
        for (const int index : list->GetSelectedIndexes())
            texts.emplace_back(window.LVGetColumnString(kListId, index, 0, buffer));
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const struct {
        const char* name;
        int rows, cursor;
        std::vector<int> selected; // empty with every row selected; {-1}: none
    } cases[] = {
        { "a few selected", 300, 17, { 5, 17, 200 } },
        { "the cursor's row alone, not selected", 300, 42, { -1 } },
        { "every row of more than the list sets again", 20000, 123, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->BeginRefill();
        for (int i = 0; i < c.rows; ++i)
            list->AddString(("row " + std::to_string(int64_t(i) * 7919 % c.rows)).c_str());
        list->EndRefill();
        ASSERT_GT(ScrollRange(c.rows), 0);
        list->SetCurSel(c.cursor);
        if (c.selected.empty())
            list->SelectAll();
        else if (c.selected[0] < 0)
            list->SetSel(c.cursor, false);
        for (const int index : c.selected)
            if (index >= 0)
                list->SetSel(index, true);
        // Set once, as a scroll bar does (SetScrollPixels holds its place a while).
        gtk_adjustment_set_value(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tree)), 5 * list->GetRowHeightPixels());
        window.Settle();
        const double scrolled = list->GetScrollPixels();
        ASSERT_GT(scrolled, 0);
        const std::string cursorRow = cursorText();
        ASSERT_NE(cursorRow, "(none)");
        const std::vector<std::string> selected = selectedTexts();
        const int commands = Count(kCmdSelection);
        for (const bool ascending : { true, false, true }) {
            list->Sort(0, ascending);
            window.Settle(); // drawn: a scroll GTK put off to the next layout has come
            EXPECT_EQ(cursorText(), cursorRow) << (ascending ? "ascending" : "descending");
            EXPECT_EQ(selectedTexts(), selected) << (ascending ? "ascending" : "descending");
            EXPECT_EQ(list->GetScrollPixels(), scrolled) << (ascending ? "ascending" : "descending");
        }
        EXPECT_EQ(Count(kCmdSelection), commands);
        EXPECT_EQ(textAtPosition(0), "row 0"); // sorted ascending, shown top down
    }
}

// The accessible is GTK's table of the rows as they are now, told once of
// each change instead of once a row: the cells of a refill's rows are let go
// (one a screen reader still holds is defunct, not naming a row the view has
// freed), and the selection, the cursor's cell and a sort are told.
TEST_F(ListNotifications, TheAccessibleReadsTheRowsAsTheyAreAndIsToldOfEachChangeOnce)
{
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    CountingSorter sorter;
    sorter.LVSorterInit(window, kListId);
    Refill(3000);
    AtkObject* accessible = gtk_widget_get_accessible(list->GetView());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(gtk_widget_get_accessible(list->GetView()), accessible);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_TABLE);
    const auto textOf = [](AtkObject* cell) {
        gchar* text = cell != nullptr && ATK_IS_TEXT(cell) ? atk_text_get_text(ATK_TEXT(cell), 0, -1) : nullptr;
        std::string result = text != nullptr ? text : "(none)";
        g_free(text);
        return result;
    };
    const auto cellText = [&](int row) {
        AtkObject* cell = atk_table_ref_at(ATK_TABLE(accessible), row, 0);
        std::string text = textOf(cell);
        if (cell != nullptr)
            g_object_unref(cell);
        return text;
    };
    EXPECT_EQ(cellText(2999), "row 2999");
    AtkObject* held = atk_table_ref_at(ATK_TABLE(accessible), 2999, 0); // as a screen reader keeps one
    ASSERT_NE(held, nullptr);
    const auto defunct = [](AtkObject* cell) {
        AtkStateSet* states = atk_object_ref_state_set(cell);
        const bool is = atk_state_set_contains_state(states, ATK_STATE_DEFUNCT);
        g_object_unref(states);
        return is;
    };
    EXPECT_FALSE(defunct(held));

    struct Told {
        int tableChanged = 0, cells = 0, rows = 0, selection = 0, reordered = 0, focus = 0;
        std::string focusText;
    } told;
    const auto counter = +[](AtkObject*, gpointer n) { ++*static_cast<int*>(n); };
    const auto rowCounter = +[](AtkObject*, gint, gint, gpointer n) { ++*static_cast<int*>(n); };
    const gulong handlers[] = {
        g_signal_connect(accessible, "model-changed", G_CALLBACK(counter), &told.tableChanged),
        g_signal_connect(accessible, "selection-changed", G_CALLBACK(counter), &told.selection),
        g_signal_connect(accessible, "row-reordered", G_CALLBACK(counter), &told.reordered),
        g_signal_connect(accessible, "row-inserted", G_CALLBACK(rowCounter), &told.rows),
        g_signal_connect(accessible, "row-deleted", G_CALLBACK(rowCounter), &told.rows),
        g_signal_connect(accessible, "children-changed",
                         G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer n) { ++*static_cast<int*>(n); }),
                         &told.cells),
        g_signal_connect(accessible, "active-descendant-changed", G_CALLBACK(+[](AtkObject*, gpointer cell, gpointer t) {
                             auto& to = *static_cast<Told*>(t);
                             ++to.focus;
                             gchar* text = ATK_IS_TEXT(cell) ? atk_text_get_text(ATK_TEXT(cell), 0, -1) : nullptr;
                             to.focusText = text != nullptr ? text : "(none)";
                             g_free(text);
                         }),
                         &told),
    };

    Refill(2000); // a thousand rows taken one by one, the rest kept in place
    EXPECT_EQ(told.tableChanged, 1);
    EXPECT_EQ(told.cells, 0);
    EXPECT_EQ(told.rows, 0);
    EXPECT_TRUE(defunct(held)); // let go: it names no row the view freed
    g_object_unref(held);
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(accessible)), 2000);
    EXPECT_EQ(cellText(1999), "row 1999");
    AtkObject* gone = atk_table_ref_at(ATK_TABLE(accessible), 2500, 0);
    EXPECT_EQ(gone, nullptr);
    if (gone != nullptr)
        g_object_unref(gone);

    list->SelectAll();
    EXPECT_GE(told.selection, 1);
    EXPECT_LE(told.selection, 2); // not once a row
    EXPECT_TRUE(atk_table_is_row_selected(ATK_TABLE(accessible), 0));
    EXPECT_TRUE(atk_table_is_row_selected(ATK_TABLE(accessible), 1999));

    list->SetCurSel(5);
    EXPECT_GE(told.focus, 1);
    EXPECT_EQ(told.focusText, "row 5");

    const int toldBefore = told.tableChanged;
    list->Sort(0, false);
    EXPECT_EQ(told.reordered + told.tableChanged - toldBefore, 1); // rows moved, or the table changed
    EXPECT_EQ(told.rows, 0);
    EXPECT_EQ(told.cells, 0);
    char buffer[LWindow::kControlTextBytes];
    GtkTreeIter top;
    GtkTreeModel* model = gtk_tree_view_get_model(window.Tree());
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &top));
    int topId = 0;
    gtk_tree_model_get(model, &top, 0, &topId, -1);
    int topIndex = 0;
    while (topIndex < list->GetCount() && list->GetIDFromIndex(topIndex) != topId)
        ++topIndex;
    EXPECT_EQ(cellText(0), window.LVGetColumnString(kListId, topIndex, 0, buffer));
    EXPECT_NE(cellText(0), "row 0"); // sorted descending by text

    for (const gulong handler : handlers)
        g_signal_handler_disconnect(accessible, handler);
}

// A screen reader may hold the list's accessible past the list: it then
// names no widget and answers as an empty table.
TEST(ListTreeView, AnAccessibleHeldPastTheViewNamesNoWidget)
{
    REQUIRE_GUI();
    GtkWidget* view = GTK_WIDGET(g_object_ref_sink(llisttreeview::New()));
    EXPECT_TRUE(llisttreeview::IsListTreeView(view));
    EXPECT_EQ(llisttreeview::PeekAccessible(view), nullptr); // none until asked for
    AtkObject* accessible = gtk_widget_get_accessible(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(llisttreeview::PeekAccessible(view), accessible);
    g_object_ref(accessible);
    gtk_widget_destroy(view);
    g_object_unref(view);
    EXPECT_EQ(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)), nullptr);
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(accessible)), 0);
    g_object_unref(accessible);
}

// A refill that takes rows off the end one by one first takes the cursor
// off them: GTK moves a cursor whose row goes to the next row, clearing and
// setting the selection over every row each time, so a search key after a
// click on a row near the end cost the square of the rows taken (seconds on
// 50,000 tracks). The selection is left to the refill's end; a cursor on a
// row kept stays there.
TEST_F(ListNotifications, ARefillTakesTheCursorOffTheRowsItTakesOffTheEnd)
{
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    GtkTreeView* tree = GTK_TREE_VIEW(list->GetView());
    gtk_widget_get_accessible(list->GetView()); // as the focus makes it
    Refill(3000);
    const double pitch = std::round(ScrollRange(3000) / 3000); // rows are whole pixels high
    ASSERT_GT(pitch, 0);
    int changes = 0;
    const gulong handler = g_signal_connect(gtk_tree_view_get_selection(tree), "changed",
                                            G_CALLBACK(+[](GtkTreeSelection*, gpointer n) { ++*static_cast<int*>(n); }),
                                            &changes);
    const auto cursorRow = [&] {
        GtkTreePath* path = nullptr;
        gtk_tree_view_get_cursor(tree, &path, nullptr);
        const int row = path != nullptr ? gtk_tree_path_get_indices(path)[0] : -1;
        gtk_tree_path_free(path);
        return row;
    };
    const struct {
        int cursorAt, rows, cursorAfter;
    } cases[] = {
        { 2999, 2000, -1 }, // the last row: every row taken was the cursor's in turn
        { 2500, 2000, -1 },
        { 2000, 2000, -1 }, // the first row taken
        { 1999, 2000, 1999 }, // the last row kept
        { 10, 2000, 10 },
    };
    for (const auto& c : cases) {
        Refill(3000);
        list->SetCurSel(c.cursorAt);
        ASSERT_EQ(cursorRow(), c.cursorAt);
        changes = 0;
        Refill(c.rows);
        EXPECT_LE(changes, 2) << "cursor at " << c.cursorAt;
        EXPECT_EQ(cursorRow(), c.cursorAfter) << "cursor at " << c.cursorAt;
        EXPECT_EQ(list->GetSelCount(), 0);
        EXPECT_EQ(gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(tree)), 0);
        EXPECT_EQ(list->GetCount(), c.rows);
        EXPECT_EQ(ScrollRange(c.rows, pitch), c.rows * pitch);
    }
    g_signal_handler_disconnect(gtk_tree_view_get_selection(tree), handler);
}

TEST(ListPopupCells, UnmatchedCellShowsTheFirstItemAndEmptyMenusShowTheCellText)
{
    REQUIRE_GUI();
    ListTestWindow window;
    ASSERT_TRUE(window.Open(400, 300));
    window.AddList(kListId, 0, 0, 380, 280, {});
    LevelMenu menu;
    const LVExtCol ext[] = { { 1, 2 }, { -1, 0 } };
    window.LVInit(kListId, kTable, nullptr, &menu, ext, false);
    LListView* list = window.List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnType(1), kLVColumnPopup);
    window.LVAddRow(kListId, "a", "Other", static_cast<const char*>(nullptr));
    window.LVAddRow(kListId, "b", "High", static_cast<const char*>(nullptr));
    window.LVAddRow(kListId, "c", static_cast<const char*>(nullptr));
    auto shown = [&](int row) {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(window.Tree(), 1);
        GtkTreeModel* model = gtk_tree_view_get_model(window.Tree());
        GtkTreeIter iter;
        gtk_tree_model_iter_nth_child(model, &iter, nullptr, row);
        gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        gchar* text = nullptr;
        g_object_get(cells->data, "text", &text, nullptr);
        g_list_free(cells);
        std::string out = text != nullptr ? text : "";
        g_free(text);
        return out;
    };
    EXPECT_EQ(shown(0), "Low");
    EXPECT_EQ(shown(1), "High");
    menu.items.clear();
    EXPECT_EQ(shown(0), "Other");
    EXPECT_EQ(shown(2), "");
    // Choosing an item selects the row, stores the text and tells the owner.
    menu.items = { "Low", "Mid", "High" };
    menu.PrepareMenu(*list, 0, 1);
    menu.ChooseItem(*list, 0, 1, 2);
    char buffer[LWindow::kControlTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kListId, 0, 1, buffer), "Mid");
    EXPECT_EQ(window.LVGetCurSel(kListId), 0);
    EXPECT_EQ(menu.chosen, (std::vector<std::string> { "0/1/1/Mid" }));
}

} // namespace

namespace {

// A press and release of the first button on a shown row, with modifiers,
// through GTK's own event path (the tree view's click handling).
void ClickRow(ListTestWindow& window, int position, unsigned modifiers)
{
    for (const GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
        GdkEvent* event = gdk_event_new(type);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(window.Tree())));
        event->any.send_event = TRUE;
        event->button.button = 1;
        event->button.x = window.ColumnMiddleX(0);
        event->button.y = window.RowMiddleY(position);
        event->button.time = GDK_CURRENT_TIME;
        event->button.state = modifiers | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

} // namespace

// Select All is drawn on the screen, and a click, a Ctrl+click, a key and a
// program's choice of one row after it act as on any other selection: the
// list, the view's own count and the screen agree after each.
TEST_F(ListNotifications, AfterSelectAllTheScreenAClickACtrlClickAndAKeyAgree)
{
    constexpr int kRows = 8;
    AddRows(window, { "a", "b", "c", "d", "e", "f", "g", "h" });
    LListView* list = window.List();
    GtkTreeSelection* selection = gtk_tree_view_get_selection(window.Tree());
    ListTestWindow::Settle(); // the rows laid out
    // A point in each row's empty second column, in the window's pixels.
    std::vector<std::pair<int, int>> points;
    for (int p = 0; p < kRows; ++p) {
        int wx = 0, wy = 0, x = 0, y = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(window.Tree(), window.ColumnMiddleX(1), window.RowMiddleY(p),
                                                          &wx, &wy);
        ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(window.Tree()), window.GetRootView(), wx, wy, &x, &y));
        points.emplace_back(x, y);
    }
    const auto pixels = [&] {
        cairo_surface_t* shot = window.CaptureScreen();
        std::vector<uint32_t> shown;
        for (const auto& [x, y] : points)
            shown.push_back(PixelAt(shot, x, y));
        cairo_surface_destroy(shot);
        return shown;
    };
    const std::vector<uint32_t> unselected = pixels();
    // The rows drawn unlike they were before anything was selected.
    const auto drawnSelected = [&] {
        std::vector<int> rows;
        const std::vector<uint32_t> now = pixels();
        for (int p = 0; p < kRows; ++p)
            if (now[size_t(p)] != unselected[size_t(p)])
                rows.push_back(p);
        return rows;
    };
    const std::vector<int> every { 0, 1, 2, 3, 4, 5, 6, 7 };
    const auto agree = [&](const std::vector<int>& expected, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(list->GetSelectedIndexes(), expected);
        EXPECT_EQ(list->GetSelCount(), int(expected.size()));
        EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), int(expected.size()));
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(list->GetSel(i), std::count(expected.begin(), expected.end(), i) == 1) << i;
        // The screen is painted on the next frame: waited for, up to a limit.
        RunLoopUntil([&] { return drawnSelected() == expected; }, 5000);
        EXPECT_EQ(drawnSelected(), expected);
    };

    list->SelectAll();
    EXPECT_EQ(Count(kCmdSelection), 1);
    agree(every, "select all");

    ClickRow(window, 5, 0);
    agree({ 5 }, "a click");
    EXPECT_EQ(list->GetCurSel(), 5);

    list->SelectAll();
    ClickRow(window, 2, GDK_CONTROL_MASK);
    agree({ 0, 1, 3, 4, 5, 6, 7 }, "a Ctrl+click");

    list->SelectAll();
    gtk_widget_grab_focus(GTK_WIDGET(window.Tree()));
    EXPECT_TRUE(SendKeyToToplevel(window.GetGtkWindow(), GDK_KEY_Down, 0, true,
                                  [&] { return gtk_tree_selection_count_selected_rows(selection) == 1; }));
    agree({ 3 }, "the down key");

    list->SelectAll();
    const int before = Count(kCmdSelection);
    list->SetCurSel(6);
    EXPECT_EQ(Count(kCmdSelection), before + 1);
    agree({ 6 }, "one row chosen");

    list->SelectAll();
    list->SetCurSel(-1);
    agree({}, "none chosen");
}
