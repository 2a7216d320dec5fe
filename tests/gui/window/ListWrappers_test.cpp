// The window's list operations by control id: column widths from tables and
// settings, fill columns, rows and cells, selection, hit tests, and a
// 50,000-row library sorted by a text column.
#include "support/ListTestWindow.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The row with the null title ends the table. Title is the one column that fills; Length and
// Artist keep their nominal 112 and 224 pixels unless a stored width replaces them, and the widths
// expected in the tests below are worked out from that.
const LVColDynamicGlobal kTrackTable[] = {
    { "Title", 20, 1, true },
    { "Length", 10, 1, false },
    { "Artist", 20, 1, false },
    { nullptr, -1, -1, false },
};

// GoogleTest builds a new fixture, and so a new window, for each test. Stored settings do not
// belong to the window, so the tests that use them each pick a section name of their own.
class ListWrappers : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_GUI(); }
    ListTestWindow window;
};

TEST(ListWidths, NominalWidthsRoundHalvesAwayFromZero)
{
    // The pairs fit 11.2 pixels a character, rounded to a whole pixel: 15 gives exactly 168, while
    // 1 gives 11.2 and so 11.
    const std::pair<int, int> cases[] = { { 10, 112 }, { 15, 168 }, { 20, 224 }, { 1, 11 }, { 5, 56 }, { 0, 0 } };
    for (const auto& [characters, pixels] : cases)
        EXPECT_EQ(LListView::NominalWidthPixels(characters), pixels) << characters;
}

TEST_F(ListWrappers, FillColumnsShareWhatTheFixedColumnsLeave)
{
    // The setting names count columns from 1 but GetColumnWidth counts from 0, so ColumnWidth2 is
    // the column "Fixed". It has to be stored before the list opens, because the widths are loaded
    // then; the 200 replaces the nominal 112.
    LUserSettingSetString("FillShare", "ColumnWidth2", "200");
    const LVColDynamicGlobal table[] = {
        { "Title", 1, 1, true }, { "Fixed", 10, 1, false }, { "Other", 1, 1, true }, { nullptr, -1, -1, false },
    };
    LListView* list = window.OpenWithList(700, 300, {}, table, "FillShare", 600, 200);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnWidth(1), 200);
    EXPECT_EQ(list->GetColumnWidth(0), 192); // (600 - 200 - 16) / 2
    EXPECT_EQ(list->GetColumnWidth(2), 192);
}

TEST_F(ListWrappers, FillColumnWithChecksGetsTheShareOrItsNominalWidth)
{
    LListView* list = window.OpenWithList(800, 300, {}, kTrackTable, nullptr, 700, 200);
    ASSERT_NE(list, nullptr);
    window.LVSetStyleCheck(kListId);
    // Shares the width out again now that the check boxes take 24 pixels of it.
    window.LVAdjustColumns(kListId, kTrackTable);
    EXPECT_EQ(list->GetColumnWidth(0), 324); // 700 - 112 - 224 - 24 - 16
    // At 300 pixels the share would be 300 - 112 - 224 - 24 - 16 = -76, so the column falls back
    // to its 20 characters. The move itself works the columns out again, with no separate
    // LVAdjustColumns.
    window.LVMovePixels(kListId, kTrackTable, 0, 0, 300, 200);
    EXPECT_EQ(list->GetColumnWidth(0), 224); // the share is negative: the nominal width
}

TEST_F(ListWrappers, StoredWidthsLoadClampedAndAFillColumnIgnoresItsOwn)
{
    LUserSettingSetString("Clamp", "ColumnWidth1", "500");   // a fill column: never read back
    LUserSettingSetString("Clamp", "ColumnWidth2", "99999"); // above the maximum
    LUserSettingSetString("Clamp", "ColumnWidth3", "abc");   // not a number reads as 0: the minimum
    LListView* list = window.OpenWithList(800, 300, {}, kTrackTable, "Clamp", 700, 200);
    ASSERT_NE(list, nullptr);
    // Stored widths are held between 50 and 1000 pixels, so neither 99999 nor the 0 read from
    // "abc" reaches the column as it stands.
    EXPECT_EQ(list->GetColumnWidth(1), 1000);
    EXPECT_EQ(list->GetColumnWidth(2), 50);
    EXPECT_EQ(list->GetColumnWidth(0), 224); // 700 - 1000 - 50 - 16 < 0 -> nominal
}

TEST_F(ListWrappers, LoadingATableTwiceAddsNoColumnAndSavingSkipsHiddenColumns)
{
    LListView* list = window.OpenWithList(800, 300, {}, kTrackTable, nullptr, 700, 200);
    ASSERT_NE(list, nullptr);
    // The same table again: were its columns appended, the count would be 6.
    window.LVInit(kListId, kTrackTable, nullptr);
    EXPECT_EQ(list->GetColumnCount(), 3);
    // A marker value: column 2 is hidden when the widths are saved, and 77 must survive rather
    // than be overwritten with the hidden width of 0.
    LUserSettingSetString("Save", "ColumnWidth3", "77");
    window.LVShowColumn(kListId, 2, false);
    EXPECT_EQ(list->GetColumnWidth(2), 0);
    // Given a section name, this writes the widths of the visible columns. The list itself stays
    // usable, as the calls on it further down rely on.
    window.LVDestroy(kListId, "Save");
    char value[kSettingValueBytes];
    ASSERT_TRUE(_LUserSettingGetString("Save", "ColumnWidth2", "", value));
    EXPECT_STREQ(value, "112");
    ASSERT_TRUE(_LUserSettingGetString("Save", "ColumnWidth3", "", value));
    EXPECT_STREQ(value, "77");
    window.LVShowColumn(kListId, 2, true);
    EXPECT_EQ(list->GetColumnWidth(2), 224); // its width comes back
}

TEST_F(ListWrappers, AThirteenthColumnIsRefused)
{
    LListView* list = window.OpenWithList(800, 300, {}, kTrackTable, nullptr, 700, 200);
    ASSERT_NE(list, nullptr);
    // Starts from the table's three columns and adds nine. The assertion inside also ends the loop
    // should a column be refused early, since the count would then stop growing.
    while (list->GetColumnCount() < LListView::kMaxColumns)
        ASSERT_TRUE(list->AddColumn("More", 50, 1, kLVColumnText));
    EXPECT_FALSE(list->AddColumn("Thirteenth", 50, 1, kLVColumnText));
    EXPECT_EQ(list->GetColumnCount(), 12);
    // GTK's own count is compared too, so a refused column must not be left behind in the view.
    EXPECT_EQ(gtk_tree_view_get_n_columns(window.Tree()), 12);
}

TEST_F(ListWrappers, RowsCellsAndRowDataByIndex)
{
    ASSERT_NE(window.OpenWithList(800, 300, {}, kTrackTable, nullptr, 700, 200), nullptr);
    EXPECT_EQ(window.LVAddString(kListId, "first"), 0);
    EXPECT_EQ(window.LVAddString(kListId, "second", 3, 77u), 1);
    // The null pointer ends the list of cells. Each add returns the index of the new row.
    EXPECT_EQ(window.LVAddRow(kListId, "third", "3:10", "Artist", static_cast<const char*>(nullptr)), 2);
    EXPECT_EQ(window.LVGetCount(kListId), 3);
    char buffer[LWindow::kControlTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kListId, 2, 2, buffer), "Artist");
    // Column indexes end at 11 and row indexes at 2 here; reading beyond either gives an empty
    // string.
    EXPECT_STREQ(window.LVGetColumnString(kListId, 2, 12, buffer), "");
    EXPECT_STREQ(window.LVGetColumnString(kListId, 9, 0, buffer), "");
    EXPECT_EQ(window.LVGetItemData(kListId, 1), 77u);
    EXPECT_EQ(window.LVFindItemData(kListId, 77u), 1);
    // The search ignores case: "THIRD" finds "third".
    EXPECT_EQ(window.LVFindColumnString(kListId, 0, "THIRD"), 2);
    window.LVSetCheck(kListId, 0, true);
    EXPECT_TRUE(window.LVGetCheck(kListId, 0));
    EXPECT_TRUE(window.commands.empty()); // the program's changes run no command
    // A cell of 300 characters keeps them, a line break shows as a space.
    window.LVSetColumnString(kListId, 0, 1, std::string(300, 'x').c_str());
    std::string kept;
    // The cell holds 300 characters, but a read through this buffer is cut to 259 plus the ending
    // null.
    EXPECT_EQ(std::string(window.LVGetColumnString(kListId, 0, 1, buffer)).size(), 259u);
    window.LVClear(kListId);
    EXPECT_EQ(window.LVGetCount(kListId), 0);
    EXPECT_EQ(window.LVAddString(kListId, "again"), 0);
    // An id that names no list.
    EXPECT_EQ(window.LVAddString(999, "x"), -1);
    // An unknown id gives 0, unlike the -1 for a miss on a real list, so the result alone does not
    // tell it from a hit on row 0.
    EXPECT_EQ(window.LVHitTest(999, 1, 1), 0);
    EXPECT_EQ(window.LVGetCurSel(999), -1);
}

TEST_F(ListWrappers, HitTestInTheHeaderGivesMinusOneAndDescendingListsCountFromTheEnd)
{
    ASSERT_NE(window.OpenWithList(400, 300, LListFlags { 1, 0, 0, 0, 0 }, kTrackTable, nullptr, 380, 280), nullptr);
    AddRows(window, { "a", "b", "c", "d", "e" });
    // Row height and header position are only meaningful once GTK has laid the list out.
    ListTestWindow::Settle();
    LListView* list = window.List();
    const int rowHeight = list->GetRowHeightPixels();
    ASSERT_GT(rowHeight, 0);
    int x = 0, firstRowTop = 0;
    // The origin of the tree's bin window, where the rows are drawn, lies just below the header,
    // so its y in widget coordinates is the header's height.
    gtk_tree_view_convert_bin_window_to_widget_coords(window.Tree(), 0, 0, &x, &firstRowTop);
    ASSERT_GT(firstRowTop, 0);
    EXPECT_EQ(window.LVHitTest(kListId, 10, firstRowTop / 2), -1);
    EXPECT_EQ(window.LVHitTest(kListId, 10, firstRowTop + rowHeight / 2), 0);
    EXPECT_EQ(window.LVHitTest(kListId, 10, firstRowTop + 5 * rowHeight + 2), -1); // below the last row
    EXPECT_EQ(window.LVHitTest(kListId, 10, -1), -1);
    LListViewSorter sorter;
    sorter.LVSorterInit(window, kListId);
    list->Sort(0, false);
    ListTestWindow::Settle();
    // Descending order changes the display, not the indexes: the top line of five rows is index 5
    // - 1 - 0 = 4, and index 4 still reads "e".
    EXPECT_EQ(window.LVHitTest(kListId, 10, firstRowTop + rowHeight / 2), 4);
    char buffer[LWindow::kControlTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kListId, 4, 0, buffer), "e");
    cairo_surface_t* shot = window.CaptureScreen();
    SaveScreenshot(shot, "ListView-descending");
    cairo_surface_destroy(shot);
}

TEST_F(ListWrappers, SelectedIteratorWalksTheSelectionAndIsInvalidWithoutOne)
{
    ASSERT_NE(window.OpenWithList(400, 300, {}, kTrackTable), nullptr);
    AddRows(window, { "a", "b", "c", "d" });
    LWindow::LVSelectedIterator none(window, kListId);
    EXPECT_FALSE(none.IsValid());
    window.LVSetSel(kListId, 1, true);
    window.LVSetSel(kListId, 3, true);
    std::vector<int> seen;
    for (LWindow::LVSelectedIterator it(window, kListId); it.IsValid(); it.Next())
        seen.push_back(it.iIndex);
    EXPECT_EQ(seen, (std::vector<int> { 1, 3 }));
    // Selecting by text ignores case and adds to the selection, so row 0 joins rows 1 and 3.
    EXPECT_TRUE(window.LVSetSel(kListId, "A"));
    EXPECT_EQ(window.LVGetSelCount(kListId), 3);
    EXPECT_FALSE(window.LVSetSel(kListId, "zz"));
}

TEST_F(ListWrappers, ScrollUpByLessThanARowDoesNotMove)
{
    ASSERT_NE(window.OpenWithList(400, 300, {}, kTrackTable, nullptr, 380, 120), nullptr);
    for (int i = 0; i < 40; ++i)
        window.LVAddString(kListId, std::to_string(i).c_str());
    // The adjustment clamps its value to the scrollable range, so the rows must be laid out before
    // an offset can be set.
    ListTestWindow::Settle();
    LListView* list = window.List();
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(window.Tree()));
    const int rowHeight = list->GetRowHeightPixels();
    gtk_adjustment_set_value(v, rowHeight / 2);
    // Half a row is less than the step, so the position stays put instead of snapping to 0.
    // Scrolling down then adds one full row: with rows of 24 pixels, 12 stays 12 and then becomes
    // 36.
    window.LVScrollUp(kListId);
    EXPECT_EQ(int(gtk_adjustment_get_value(v)), rowHeight / 2);
    window.LVScrollDown(kListId);
    EXPECT_EQ(int(gtk_adjustment_get_value(v)), rowHeight / 2 + rowHeight);
}

// The reviewer's picture: a library of 50,000 tracks sorted by title, dark theme.
TEST_F(ListWrappers, FiftyThousandTracksSortByTitle)
{
    const LVColDynamicGlobal table[] = {
        { "Title", 20, 1, true }, { "Artist", 19, 1, false }, { "Length", 10, 1, false },
        { "BPM", 9, 1, false }, { nullptr, -1, -1, false },
    };
    ASSERT_NE(window.OpenWithList(900, 500, LListFlags { 1, 0, 0, 0, 0 }, table, nullptr), nullptr);
    constexpr int kTracks = 50000;
    window.LVSuspendRedraw(kListId);
    for (int i = 0; i < kTracks; ++i) {
        // 7919 shares no factor with 50,000, so n takes each value from 0 to 49,999 exactly once,
        // in scattered order: 0, 7919, 15838 and so on. The largest product, about 396 million,
        // fits an int.
        const int n = (i * 7919) % kTracks;
        const std::string title = "Track " + std::to_string(n);
        const std::string artist = "Artist " + std::to_string(n % 97);
        // The seconds run from 10 to 59, so they need no leading zero; n = 0 gives "2:10".
        const std::string length = std::to_string(2 + n % 6) + ":" + std::to_string(10 + n % 50);
        const std::string bpm = std::to_string(90 + n % 60) + ".00";
        window.LVAddRow(kListId, title.c_str(), artist.c_str(), length.c_str(), bpm.c_str(),
                        static_cast<const char*>(nullptr));
    }
    window.LVResumeRedraw(kListId);
    LListViewSorter sorter;
    // No Sort call follows: attaching the sorter is enough to put the rows in ascending title
    // order.
    sorter.LVSorterInit(window, kListId);
    ListTestWindow::Settle();
    char buffer[LWindow::kControlTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kListId, 0, 0, buffer), "Track 0");
    // Digits in the titles compare as numbers. Plain text order would put "Track 10" in row 2,
    // straight after "Track 1".
    EXPECT_STREQ(window.LVGetColumnString(kListId, 2, 0, buffer), "Track 2");
    EXPECT_STREQ(window.LVGetColumnString(kListId, 10, 0, buffer), "Track 10");
    EXPECT_EQ(window.LVGetCount(kListId), kTracks);
    cairo_surface_t* shot = window.CaptureScreen();
    SaveScreenshot(shot, "ListView-50000-tracks-sorted");
    cairo_surface_destroy(shot);
}

} // namespace
