// Tree views by control id: slot ids, containers, lazy children, icons,
// sorting, the first column's width and scrolling an item into view.
#include "LTreeView.h"
#include "support/ListTestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises tree views by control id, with the window's TV calls on one side and the GTK model and
// view on the other. AddTree creates and initialises the tree, items are added under a parent id
// with 0 as the top level, and the cases compare ids, rows, geometry or recorded commands.
// Children of a closed item reach the GTK model late, so cases that look at rows must first expand
// or select. Icons come from a loader shared through LTreeView, which the fixture sets and clears
// around each case.
constexpr int kTreeId = kListId, kSelected = 41;

// Solid squares stand for the icon resources.
GdkPixbuf* SquareIcon(int resourceId, int size)
{
    // The caller receives the new pixbuf and its reference.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
    // Colours are RGBA and picked by the id modulo 4, so resource 1 is the green one that the
    // picture case looks for, and 4 wraps round to the first.
    const guint32 colours[] = { 0xe05050ff, 0x50c050ff, 0x5080e0ff, 0xe0c040ff };
    gdk_pixbuf_fill(p, colours[resourceId % 4]);
    return p;
}

class TreeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // Set before a tree exists, so no case loads real icon resources.
        LTreeView::SetIconLoader(SquareIcon);
        ASSERT_TRUE(window.Open(420, 320));
    }
    // The loader is not tied to a window, so it would outlive this fixture and reach later tests
    // if it stayed set.
    void TearDown() override { LTreeView::SetIconLoader(nullptr); }
    // The bits go into the tree's flags as they are; the cases that need sorting pass 16. The
    // result can be null, which callers that use the pointer check.
    LTreeView* AddTree(int width, int height, int bits = 0)
    {
        LTreeFlags flags;
        flags.bits = bits;
        window.AddTreeView(kTreeId, 10, 10, width, height, flags);
        window.TVInit(kTreeId);
        return LTreeView::GetTreeView(window, kTreeId);
    }
    // Looked up on each call, because a case may destroy the tree and add another under the same
    // id.
    GtkTreeView* View() { return GTK_TREE_VIEW(window.FindControl(kTreeId)); }
    // The ids of the top-level rows in display order.
    std::vector<int> TopLevelIds()
    {
        std::vector<int> ids;
        GtkTreeModel* model = gtk_tree_view_get_model(View());
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
            int id = 0;
            // Model column 0 holds the item id. The -1 ends the argument list and is not a value.
            gtk_tree_model_get(model, &iter, 0, &id, -1);
            ids.push_back(id);
        }
        return ids;
    }
    ListTestWindow window;
};

TEST_F(TreeView, IdsAreSlotsAndTheTableGrowsByThirtyTwo)
{
    LTreeView* tree = AddTree(300, 200);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetSlotCapacity(), 32);
    // Ids start at 1, which leaves 0 free to mean no item or the top level.
    EXPECT_EQ(window.TVAddItem(kTreeId, "First", -1, 0, 0, 0), 1);
    // Slot 0 is never handed out, so 31 items fill a table of 32. Item 32 needs slot 32 and makes
    // the table grow to 64.
    for (int i = 2; i <= 31; ++i)
        ASSERT_EQ(window.TVAddItem(kTreeId, "Item", -1, 0, 0, 0), i);
    EXPECT_EQ(tree->GetSlotCapacity(), 32);
    EXPECT_EQ(window.TVAddItem(kTreeId, "Item 32", -1, 0, 0, 0), 32);
    EXPECT_EQ(tree->GetSlotCapacity(), 64);
    // An unknown parent gives 0 instead of placing the item at the top level.
    EXPECT_EQ(window.TVAddItem(kTreeId, "Child", -1, 0, 0, 999), 0); // no such parent
}

TEST_F(TreeView, ParentsBecomeContainersAndTheWrappersWalkTheTree)
{
    LTreeView* tree = AddTree(300, 200);
    ASSERT_NE(tree, nullptr);
    const int effects = window.TVAddItem(kTreeId, "Effects", -1, 7, 0, 0);
    const int samples = window.TVAddItem(kTreeId, "Samples", -1, 8, 0, 0);
    // An item becomes a container when its first child arrives, not when it is created.
    EXPECT_FALSE(tree->IsContainer(effects));
    const int echo = window.TVAddItem(kTreeId, "Echo", -1, 70, 0, effects);
    EXPECT_TRUE(tree->IsContainer(effects));
    EXPECT_FALSE(tree->IsContainer(samples));
    EXPECT_EQ(window.TVGetParent(kTreeId, echo), effects);
    EXPECT_EQ(window.TVGetParent(kTreeId, effects), 0);
    // Parent 0 asks for the first top-level item.
    EXPECT_EQ(window.TVGetFirstChild(kTreeId, 0), effects);
    EXPECT_EQ(window.TVGetFirstChild(kTreeId, effects), echo);
    EXPECT_EQ(window.TVGetFirstChild(kTreeId, samples), 0);
    EXPECT_EQ(window.TVGetUserData(kTreeId, echo), 70u);
    // An id that was never given out reads as 0, the same as an item whose user data is 0.
    EXPECT_EQ(window.TVGetUserData(kTreeId, 99), 0u);
    char text[LWindow::kControlTextBytes] = "stale";
    EXPECT_STREQ(window.TVGetText(kTreeId, echo, text), "Echo");
    EXPECT_STREQ(window.TVGetText(kTreeId, 0, text), "");
    EXPECT_STREQ(window.TVGetText(999, echo, text), "");
    EXPECT_EQ(window.TVGetSel(kTreeId), 0);
}

TEST_F(TreeView, SetImagesKeepsAtMostOneHundredIcons)
{
    LTreeView* tree = AddTree(300, 200);
    ASSERT_NE(tree, nullptr);
    std::vector<int> ids;
    for (int i = 1; i <= 120; ++i)
        ids.push_back(1000 + i);
    // The list carries no length, so a 0 must end it.
    ids.push_back(0);
    window.TVSetImages(kTreeId, ids.data());
    EXPECT_EQ(tree->GetIconCount(), 100);
    // The leading 0 ends the list at once and the 5 behind it is not read. The count drops from
    // 100 to 0, so a new list replaces the old one.
    const int zeroFirst[] = { 0, 5, 0 };
    window.TVSetImages(kTreeId, zeroFirst);
    EXPECT_EQ(tree->GetIconCount(), 0);
    const int item = window.TVAddItem(kTreeId, "No icon", 3, 0, 0, 0); // no such entry: no icon
    // A bad icon index costs the item its icon, not its place in the tree.
    EXPECT_EQ(item, 1);
}

TEST_F(TreeView, FirstColumnIsTheWidthLessSixtyNineButAtLeastTwenty)
{
    // 300 - 69 = 231 and 90 - 69 = 21, while 89 gives exactly the minimum of 20. Widths of 50 and
    // 0 would go negative and are raised to 20.
    const std::pair<int, int> cases[] = { { 300, 231 }, { 50, 20 }, { 89, 20 }, { 90, 21 }, { 0, 20 } };
    for (const auto& [width, column] : cases)
        EXPECT_EQ(LTreeView::FirstColumnWidthFor(width), column) << width;
    LTreeView* tree = AddTree(300, 200);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetFirstColumnWidth(), 231);
    window.MoveControlPixels(kTreeId, 10, 10, 50, 200);
    // The column follows the resize while the main loop runs, so the new width is waited for.
    EXPECT_TRUE(RunLoopUntil([tree] { return tree->GetFirstColumnWidth() == 20; }));
}

TEST_F(TreeView, SortedTreeOrdersByTextIgnoringCaseThenById)
{
    AddTree(300, 200, 16);
    for (const char* text : { "delay", "Chorus", "delay", "chorus", "Delay" })
        window.TVAddItem(kTreeId, text, -1, 0, 0, 0);
    // Items 2 and 4 are both "chorus" once case is ignored, and 1, 3 and 5 are all "delay". Within
    // each group the lower id comes first.
    EXPECT_EQ(TopLevelIds(), (std::vector<int> { 2, 4, 1, 3, 5 }));
}

TEST_F(TreeView, ChildrenOfAClosedItemAppearOnTheFirstExpand)
{
    AddTree(300, 200);
    const int effects = window.TVAddItem(kTreeId, "Effects", -1, 0, 0, 0);
    const int echo = window.TVAddItem(kTreeId, "Echo", -1, 0, 0, effects);
    const int flanger = window.TVAddItem(kTreeId, "Flanger", -1, 0, 0, effects);
    GtkTreeModel* model = gtk_tree_view_get_model(View());
    GtkTreeIter top;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &top));
    // Only a placeholder until the item opens: the triangle shows.
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, &top), 1);
    GtkTreePath* path = gtk_tree_path_new_first();
    // GTK expands a row only if it has children in the model, so the placeholder is what makes
    // this call succeed.
    EXPECT_TRUE(gtk_tree_view_expand_row(View(), path, FALSE));
    gtk_tree_path_free(path);
    // Two rows, not three: the placeholder went when the real children were put in.
    ASSERT_EQ(gtk_tree_model_iter_n_children(model, &top), 2);
    std::vector<int> children;
    GtkTreeIter child;
    for (bool ok = gtk_tree_model_iter_children(model, &child, &top); ok; ok = gtk_tree_model_iter_next(model, &child)) {
        int id = 0;
        gtk_tree_model_get(model, &child, 0, &id, -1);
        children.push_back(id);
    }
    EXPECT_EQ(children, (std::vector<int> { echo, flanger }));
    // A child added under the open item shows at once.
    window.TVAddItem(kTreeId, "Phaser", -1, 0, 0, effects);
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, &top), 3);
}

// Item ids are not display rows: the item sits below closed branches and
// sorted neighbours, and must still end up on screen.
TEST_F(TreeView, SelectedItemIsScrolledOnScreenAtItsRealRow)
{
    // At 120 px high the view cannot show all the rows, so the target must be scrolled to.
    AddTree(300, 120, 16);
    window.HandleControlEvent(uint32_t(LFourChar("TVsc")), kTreeId, kSelected);
    std::vector<int> groups;
    // Each group takes seven ids, so Group 11 is item 78 and the target added after its entries is
    // item 85.
    for (int g = 0; g < 12; ++g) {
        char name[16];
        snprintf(name, sizeof name, "Group %02d", g);
        groups.push_back(window.TVAddItem(kTreeId, name, -1, 0, 0, 0));
        for (int c = 0; c < 6; ++c)
            window.TVAddItem(kTreeId, "Entry", -1, 0, 0, groups.back());
    }
    const int target = window.TVAddItem(kTreeId, "Zz last", -1, 0, 0, groups[11]);
    // Open early branches, then collapse them again: the rows move up.
    for (int g = 0; g < 4; ++g) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(g, -1);
        // The first opening puts real child rows in the model, and they stay there after the
        // collapse below.
        gtk_tree_view_expand_row(View(), path, FALSE);
        gtk_tree_path_free(path);
    }
    gtk_tree_view_collapse_all(View());
    ControlTestWindow::Settle();
    // The target sits in a closed branch, so selecting it has to open Group 11 first. It is then
    // at row 18 counted from 0: twelve groups and six entries come before it, since "Zz last"
    // sorts after "Entry".
    window.TVSelectItem(kTreeId, target);
    EXPECT_EQ(window.TVGetSel(kTreeId), target);
    // Opening the branch and scrolling must not add a second command.
    EXPECT_EQ(window.commands, (std::vector<int> { kSelected }));
    GtkTreeModel* model = gtk_tree_view_get_model(View());
    GtkTreeIter iter;
    GtkTreePath* path = nullptr;
    ASSERT_TRUE(gtk_tree_selection_get_selected(gtk_tree_view_get_selection(View()), &model, &iter));
    // The path is a copy owned by this case. The lambda below keeps the bare pointer, so it is
    // freed after the wait.
    path = gtk_tree_model_get_path(model, &iter);
    auto onScreen = [this, path] {
        ControlTestWindow::Settle();
        GdkRectangle cell {}, visible {};
        gtk_tree_view_get_background_area(View(), path, nullptr, &cell);
        gtk_tree_view_get_visible_rect(View(), &visible);
        int tx = 0, ty = 0;
        // The cell comes in bin-window coordinates, which move with scrolling, and the visible
        // rectangle in tree coordinates. They can be compared only after this conversion.
        gtk_tree_view_convert_bin_window_to_tree_coords(View(), cell.x, cell.y, &tx, &ty);
        // A row that is not displayed has a height of 0, which must not pass as being on screen.
        return cell.height > 0 && ty >= visible.y && ty + cell.height <= visible.y + visible.height;
    };
    EXPECT_TRUE(RunLoopUntil(onScreen));
    gtk_tree_path_free(path);
}

// The click that selects an item does not edit it; a further click does.
TEST_F(TreeView, SecondClickOnAnEditableItemEditsItsText)
{
    // The same two clicks are made with editing off and then on, so the entry is shown to depend
    // on the setting.
    for (const bool editable : { false, true }) {
        SCOPED_TRACE(editable);
        AddTree(300, 200);
        window.TVSetEditable(kTreeId, editable);
        window.TVAddItem(kTreeId, "Echo", -1, 0, 0, 0);
        const int flanger = window.TVAddItem(kTreeId, "Flanger", -1, 0, 0, 0);
        ControlTestWindow::Settle();
        // While a cell is edited, its entry is a child widget of the tree view; with no edit going
        // on there is none. The list must be freed, but the widgets in it belong to the view.
        auto editor = [this]() -> GtkWidget* {
            GList* children = gtk_container_get_children(GTK_CONTAINER(View()));
            GtkWidget* first = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
            g_list_free(children);
            return first;
        };
        // Row 1 is "Flanger". This first click has to do no more than select it.
        for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE })
            window.ClickRows(type, 1, 60, window.RowMiddleY(1));
        EXPECT_EQ(window.TVGetSel(kTreeId), flanger);
        EXPECT_EQ(editor(), nullptr);
        for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE })
            window.ClickRows(type, 1, 60, window.RowMiddleY(1));
        GtkWidget* entry = editor();
        EXPECT_EQ(entry != nullptr, editable);
        if (entry != nullptr && GTK_IS_ENTRY(entry)) {
            gtk_entry_set_text(GTK_ENTRY(entry), "Flanger 2");
            // Activating the entry, as the Enter key does, commits the text to the item.
            g_signal_emit_by_name(entry, "activate");
            char text[LWindow::kControlTextBytes];
            EXPECT_STREQ(window.TVGetText(kTreeId, flanger, text), "Flanger 2");
        }
        // Destroys the container around the tree along with it, so the next pass can use the same
        // control id again.
        gtk_widget_destroy(gtk_widget_get_parent(window.FindControl(kTreeId)));
        ControlTestWindow::Settle();
    }
}

// The reviewer's picture: a tree with icons beside a tab control, dark theme.
TEST_F(TreeView, TreeWithIconsAndTabsRendersInTheDarkTheme)
{
    window.SetCaption("Tree and tabs");
    window.AddTabControl(401, 10, 10, 400, 300);
    const char* const captions[] = { "Effects", "Samples", "Library", nullptr };
    window.TABInit(401, captions);
    LTreeFlags flags;
    // The tree lies over the tab control's area and must be drawn on top of it.
    window.AddTreeView(kTreeId, 20, 50, 380, 250, flags);
    window.TVInit(kTreeId);
    // Items refer to icons by their 0-based place in this list, not by resource id: index 0 means
    // resource 1, and index 3 means resource 4.
    const int icons[] = { 1, 2, 3, 4, 0 };
    window.TVSetImages(kTreeId, icons);
    const int deck = window.TVAddItem(kTreeId, "Deck effects", 0, 1, 0, 0);
    for (const char* name : { "Echo", "Flanger", "Reverb", "Filter" })
        window.TVAddItem(kTreeId, name, 1, 0, 0, deck);
    const int master = window.TVAddItem(kTreeId, "Master effects", 0, 2, 0, 0);
    window.TVAddItem(kTreeId, "Limiter", 2, 0, 0, master);
    window.TVAddItem(kTreeId, "Samples", 3, 0, 0, 0);
    // The deck is item 1 and its children are 2 to 5, so deck + 2 is "Flanger". Selecting it opens
    // the branch for the picture.
    window.TVSelectItem(kTreeId, deck + 2);
    ControlTestWindow::Settle();
    cairo_surface_t* surface = RenderRootView(window);
    ASSERT_NE(surface, nullptr);
    SaveScreenshot(surface, "TreeView_TreeWithIconsAndTabs");
    // The first icon (green) is painted in its top-level row.
    GdkRectangle cell {};
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_view_get_cell_area(View(), path, nullptr, &cell);
    gtk_tree_path_free(path);
    int wx = 0, wy = 0;
    // The picture shows the root view, so the cell goes through two conversions: from the bin
    // window to the tree widget here, then from there to the root view.
    gtk_tree_view_convert_bin_window_to_widget_coords(View(), cell.x, cell.y, &wx, &wy);
    int rx = 0, ry = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(View()), window.GetRootView(), wx, wy, &rx, &ry));
    bool green = false;
    // The icon's exact offset in the cell is left open: up to 40 columns are scanned along the
    // middle of the row until its colour turns up.
    for (int dx = 0; dx < 40 && !green; ++dx) {
        const uint32_t p = PixelAt(surface, rx + dx, ry + cell.height / 2);
        green = ((p >> 16) & 0xff) == 0x50 && ((p >> 8) & 0xff) == 0xc0 && (p & 0xff) == 0x50;
    }
    EXPECT_TRUE(green);
    cairo_surface_destroy(surface);
}

} // namespace

namespace {

// Filling a tree afresh: every row and item goes, ids start again from 1, and
// losing the selected row runs no selection command.
TEST_F(TreeView, RemoveAllEmptiesTheTreeWithoutASelectionCommand)
{
    LTreeView* tree = AddTree(300, 200);
    window.HandleControlEvent(uint32_t(LFourChar("TVsc")), kTreeId, kSelected);
    const int root = window.TVAddItem(kTreeId, "Root", -1, 0, 0, 0);
    const int child = window.TVAddItem(kTreeId, "Child", -1, 7, 0, root);
    // This selection runs the command, and the list is cleared below so that anything found later
    // comes from RemoveAll.
    window.TVSelectItem(kTreeId, child);
    window.commands.clear();
    tree->RemoveAll();
    // Lets pending events run, so a selection command that arrives late would still be caught.
    ControlTestWindow::Settle();
    EXPECT_TRUE(TopLevelIds().empty());
    EXPECT_EQ(window.TVGetSel(kTreeId), 0);
    // The old id has to read as empty, not as the text of a removed item.
    EXPECT_TRUE(tree->GetText(child).empty());
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.TVAddItem(kTreeId, "Again", -1, 0, 0, 0), 1);
    EXPECT_EQ(TopLevelIds(), (std::vector<int> { 1 }));
}

} // namespace
