// The menu bar from the application's tables: the tree the table grammar
// gives, shortcuts shown but never taken by the toolkit, marks, counted
// disabling, and which window a shortcut key reaches.
#include "LApplication.h"
#include "LDialog.h"
#include "LFixedView.h"
#include "LMainWindow.h"
#include "LMenu.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// The marker is posted behind whatever a test triggered. No table entry uses this id, so its
// arrival in the command list cannot be taken for a menu command.
constexpr int kMarker = 7001;
constexpr int kCmdOpen = 101;
constexpr int kCmdFind = 301;
constexpr int kCmdLoop = 302;

// An id of -1 with a text opens a submenu and -1 without one closes it; 0 without a text is a
// separator. The entries 0 with "Skipped" and 104 without a text are there to give no item, -103
// to become command 103, "&&" to show as one ampersand, and the part after the tab to be dropped.
const LMenuItem kTable[] = {
    { -1, "&File" },
    { kCmdOpen, "&Open" },
    { 0, nullptr },
    { -1, "Recent" },
    { 102, "One" },
    { -103, "Two" },
    { -1, nullptr },
    { 0, "Skipped" },
    { 104, nullptr },
    { kMenuWindowList, nullptr },
    { 105, "Save && Quit\tignored" },
    { -1, nullptr },
    { -1, "Edit" },
    { kCmdFind, "Find" },
    { kCmdLoop, "Loop" },
    { 10, "Ten" },
    { 11, "Eleven" },
    { 12, "Twelve" },
    { -1, nullptr },
};

// L has no modifier, so it is a shortcut and also a character a text field wants. The dialog test
// at the end relies on that clash.
const LKeyToCommandMap kKeys[] = {
    { LKey::Char(u'O', LKey::kModCtrl), kCmdOpen },
    { LKey::Char(u'F', LKey::kModCtrl | LKey::kModShift), kCmdFind },
    { LKey::Char(u'L'), kCmdLoop },
};

// Records command ids in the order they arrive instead of acting on them, so a test can count how
// often a menu item or key got through.
class TestMainWindow : public LMainWindow {
public:
    std::vector<int> commands;
    void CmSettings() override { }
    void Command(int id, int) override { commands.push_back(id); }
    int Ran(int id) const { return static_cast<int>(std::count(commands.begin(), commands.end(), id)); }
    void Settle()
    {
        // The old size is needed because an earlier Settle leaves the marker at the back. With two
        // entries recorded and 7001 last, the check on back() alone would hold at once; the loop
        // must run until a third entry is there.
        const size_t before = commands.size();
        PostCommand(kMarker);
        RunLoopUntil([&] { return commands.size() > before && commands.back() == kMarker; });
    }
};

// Declared ahead because the two functions call each other: an item may hold a submenu, and a
// submenu is described item by item.
std::string Describe(GtkWidget* shell);

std::string DescribeItem(GtkWidget* item)
{
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        // The separators around the window list carry their own command values in the item's data.
        // A separator without that data reads as a null pointer, which becomes 0 and gives the
        // plain "-".
        const int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "vorn-menu-command"));
        return command == kMenuWindowListStart ? "-wldv" : command == kMenuWindowListEnd ? "-wlst" : "-";
    }
    // The label's text comes back without mnemonic marks, so the expected strings hold "Open"
    // where the table has "&Open".
    std::string text = gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))));
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
        text += "[" + Describe(submenu) + "]";
    return text;
}

// Items of a menu bar are joined by a space and those of a menu by "|", with nothing before the
// first. A menu File holding Open and a separator thus becomes "File[Open|-]" through the
// recursion in DescribeItem.
std::string Describe(GtkWidget* shell)
{
    std::string out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr; l = l->next) {
        if (g_object_get_data(G_OBJECT(l->data), "vorn-menu-window") != nullptr)
            continue; // the open windows come and go
        out += (out.empty() ? "" : GTK_IS_MENU_BAR(shell) ? " " : "|") + DescribeItem(GTK_WIDGET(l->data));
    }
    // The toolkit hands out a new list whose widgets still belong to the container, so only the
    // list itself is freed.
    g_list_free(children);
    return out;
}

// Searches the whole tree from the bar down, keeping the submenus still to visit on a stack, and
// returns null when no item has the command. The widget returned is borrowed from its menu. An
// item without command data reads as 0, so 0 is no usable search value.
GtkWidget* ItemOf(int command)
{
    std::vector<GtkWidget*> stack = { LMainMenu::GetMenuBar() };
    while (!stack.empty()) {
        GtkWidget* shell = stack.back();
        stack.pop_back();
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        GtkWidget* found = nullptr;
        for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
            // Separators are left out because those around the window list store their values
            // under the same data name as real commands.
            if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), "vorn-menu-command")) == command &&
                !GTK_IS_SEPARATOR_MENU_ITEM(l->data))
                found = GTK_WIDGET(l->data);
            else if (GTK_IS_MENU_ITEM(l->data) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)))
                stack.push_back(gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)));
        }
        // The loop stops through its condition instead of returning, so the list is freed whether
        // or not the item was found.
        g_list_free(children);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_FALSE(temp.path.empty());
        const char* old = getenv("TMPDIR");
        // Copied into a string because the setenv below may invalidate the pointer getenv gave. An
        // unset variable is kept as an empty string, which TearDown turns back into unset.
        oldTemp = old != nullptr ? old : "";
        setenv("TMPDIR", temp.path.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // KeyDown is static, so a key left in it by one test would still be there in the next.
        LKeyHandler::KeyDown = LKey();
        main = std::make_unique<TestMainWindow>();
        ASSERT_TRUE(main->CreateResizableModelessWindow(500, 200));
        main->InitKeyHandler(*main);
        main->SetMenu(kTable, std::size(kTable), kKeys, std::size(kKeys));
        ASSERT_NE(LMainMenu::GetMenuBar(), nullptr);
        ASSERT_TRUE(ShowAndMap(*main));
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, when there may be no main window
        // object or no window in it.
        if (main != nullptr && main->HasWindow()) {
            // The picture needs the bar still in its window, so it is taken before the key handler
            // and the window go.
            SaveMenuBar("Menus_menu_bar");
            main->DestroyKeyHandler();
            main->DestroyCommon();
        }
        main.reset();
        if (oldTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTemp.c_str(), 1);
    }
    // The menu bar as drawn.
    static void SaveMenuBar(const char* name)
    {
        GtkWidget* bar = LMainMenu::GetMenuBar();
        // A change of the menus asks for a new layout first.
        if (GtkWidget* top = gtk_widget_get_toplevel(bar); GTK_IS_CONTAINER(top))
            gtk_container_check_resize(GTK_CONTAINER(top));
        // The lower bound of 1 keeps the surface from being empty when the bar has no size yet.
        const int width = std::max(gtk_widget_get_allocated_width(bar), 1);
        const int height = std::max(gtk_widget_get_allocated_height(bar), 1);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        // A new surface of this format starts out black, so white is laid down first for the parts
        // the bar does not paint itself.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        gtk_widget_draw(bar, cr);
        cairo_destroy(cr);
        SaveScreenshot(surface, name);
        cairo_surface_destroy(surface);
    }
    PrivateTempFolder temp;
    std::string oldTemp;
    std::unique_ptr<TestMainWindow> main;
};

TEST_F(Menus, TheTableGrammarGivesTheExpectedTreeOnceEvenWhenBuiltTwice)
{
    // Window and Help are not in kTable: SetMenu adds them. The window list's two separators are
    // expected both where the File menu asks for the list and at the end of Window.
    const std::string expected =
        "File[Open|-|Recent[One|Two]|-wldv|-wlst|Save & Quit] Edit[Find|Loop|Ten|Eleven|Twelve] "
        "Window[Maximize|Minimize|Minimize All|-|Bring All to Front|Arrange in Front|-wldv|-wlst] "
        "Help[Vorn DJ Help]";
    EXPECT_EQ(Describe(LMainMenu::GetMenuBar()), expected);
    // The bar sits above the window's view.
    EXPECT_EQ(gtk_widget_get_parent(LMainMenu::GetMenuBar()), gtk_widget_get_parent(main->GetRootView()));
    // Layout happens in the event loop, so the height is waited for instead of being read straight
    // after the window is mapped.
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_height(LMainMenu::GetMenuBar()) > 10; }));
    // The same text after a second call shows that the menus were replaced; an appending SetMenu
    // would give File and Edit twice.
    main->SetMenu(kTable, std::size(kTable), kKeys, std::size(kKeys));
    EXPECT_EQ(Describe(LMainMenu::GetMenuBar()), expected);
    // Negative ids are the positive command.
    EXPECT_NE(ItemOf(103), nullptr);
    // Entry 104 has an id but no text, so it must not have become an item.
    EXPECT_EQ(ItemOf(104), nullptr);
    // A count of 0 changes nothing.
    main->SetMenu(kTable, 0, kKeys, std::size(kKeys));
    EXPECT_NE(Describe(LMainMenu::GetMenuBar()).find("File["), std::string::npos);
}

TEST_F(Menus, ShortcutsAreShownAsTheKeyTableSays)
{
    struct Case {
        int command;
        unsigned keyval;
        unsigned modifiers;
    };
    // The toolkit's key values are the lower-case letters although the key table is written with
    // capitals. 9020 and "mini" are in neither table, so they check shortcuts that come with the
    // added menus. Command 102 has no key, for which the label reports 0 and 0.
    const Case cases[] = {
        { kCmdOpen, GDK_KEY_o, GDK_CONTROL_MASK },
        { kCmdFind, GDK_KEY_f, GDK_CONTROL_MASK | GDK_SHIFT_MASK },
        { 9020, GDK_KEY_question, GDK_CONTROL_MASK }, // Ctrl+? without Shift
        { LCommandCode("mini"), GDK_KEY_m, GDK_CONTROL_MASK },
        { 102, 0, 0 },
    };
    for (const Case& c : cases) {
        GtkWidget* item = ItemOf(c.command);
        ASSERT_NE(item, nullptr) << c.command;
        guint key = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &key, &modifiers);
        EXPECT_EQ(key, c.keyval) << c.command;
        EXPECT_EQ(unsigned(modifiers), c.modifiers) << c.command;
    }
}

TEST_F(Menus, MarksEnablingTitlesAndChoosingAnItem)
{
    // Marks read back as 0 for none, 1 for a check and 2 for a radio mark.
    LMainMenu::CheckMenuItem(10, 12, 10);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(10), 1);
    // The radio call works on the whole range 10 to 12: the check on 10 is cleared and only 11
    // ends up marked.
    LMainMenu::CheckMenuRadioItem(10, 12, 11);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(10), 0);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(11), 2);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(12), 0);
    EXPECT_TRUE(gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(ItemOf(11))));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(ItemOf(11))));
    LMainMenu::CheckMenuRadioItem(12, 10, 10); // first > last: only the selected one is marked
    // The reversed range contains no item to clear, so 11 keeps its mark of 2 beside the new one
    // on 10.
    EXPECT_EQ(LMainMenu::GetMenuItemMark(10), 2);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(11), 2);

    // Choosing an item runs its command once and leaves its mark alone.
    gtk_menu_item_activate(GTK_MENU_ITEM(ItemOf(12)));
    main->Settle();
    EXPECT_EQ(main->Ran(12), 1);
    // A check menu item flips its own state when activated. Both the stored mark and the widget's
    // state are therefore checked, since one could change without the other.
    EXPECT_EQ(LMainMenu::GetMenuItemMark(12), 0);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(ItemOf(12))));

    EXPECT_TRUE(LMainMenu::EnableMenuItem(kCmdOpen, false));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(kCmdOpen));
    // No item has command 999, and the false result is how the caller learns of it.
    EXPECT_FALSE(LMainMenu::EnableMenuItem(999, false));
    EXPECT_TRUE(LMainMenu::SetMenuTitle(kCmdOpen, "&Open File"));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(ItemOf(kCmdOpen))))), "Open File");
    EXPECT_EQ(LMainMenu::InsertMenuItem(106, kCmdOpen, "Inserted"), 1);
    EXPECT_EQ(LMainMenu::RemoveMenuItem(106), 0);
    EXPECT_EQ(ItemOf(106), nullptr);
}

// How many pixels of an item, drawn with an empty caption, differ from its
// background: its mark is all that is left to draw.
int MarkPixels(GtkWidget* item)
{
    cairo_surface_t* surface = RenderWidget(item);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and each pixel takes four: with a stride of 400, pixel (3, 2) starts
    // at byte 812. The top byte is unused in this format and is masked off so that it cannot make
    // equal colours differ.
    auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xffffffu; };
    // Sampled near the right edge at half height, away from the mark. The count is only meaningful
    // if the item has one flat background, as any shading would be counted too.
    const uint32_t background = pixel(width - 2, height / 2);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += pixel(x, y) != background;
    cairo_surface_destroy(surface);
    return differing;
}

TEST_F(Menus, OnlyAnItemWithASetMarkShowsAMark)
{
    for (int command : { 10, 11, 12 })
        LMainMenu::SetMenuTitle(unsigned(command), "");
    LMainMenu::CheckMenuItem(10, 12, 10);
    // Item 11 is unmarked by its own call while 12 merely lies in the range above; neither may
    // draw an empty box.
    LMainMenu::CheckMenuItem(11, false);
    // The Edit menu popped up under the bar, as a click would.
    GtkWidget* menu = gtk_widget_get_parent(ItemOf(10));
    GtkWidget* bar = LMainMenu::GetMenuBar();
    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    // Freeing the event also releases its window, so the event is given a reference of its own.
    click->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(main->GetGtkWindow())));
    click->button.button = 1;
    click->button.time = GDK_CURRENT_TIME;
    // The popup takes its pointer device from the triggering event, so a hand-made event has to be
    // given one.
    gdk_event_set_device(click, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_menu_popup_at_widget(GTK_MENU(menu), bar, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, click);
    gdk_event_free(click);
    // The menu is mapped in the event loop, and its items can only be drawn after that.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(ItemOf(12)); }));
    cairo_surface_t* shot = RenderWidget(gtk_widget_get_toplevel(menu));
    SaveScreenshot(shot, "Menus_marks");
    cairo_surface_destroy(shot);
    // The bound of 10 keeps a few stray pixels from passing for a mark.
    EXPECT_GT(MarkPixels(ItemOf(10)), 10) << "a set check mark shows";
    EXPECT_EQ(MarkPixels(ItemOf(11)), 0) << "an item without a mark draws no empty box";
    EXPECT_EQ(MarkPixels(ItemOf(12)), 0);
    LMainMenu::CheckMenuRadioItem(10, 12, 12);
    // The condition never holds, so the loop simply runs until its limit of 50, giving the new
    // marks time to reach the widgets.
    RunLoopUntil([] { return false; }, 50);
    EXPECT_GT(MarkPixels(ItemOf(12)), 10) << "a set radio mark shows";
    EXPECT_EQ(MarkPixels(ItemOf(10)), 0) << "a cleared mark is gone";
    gtk_menu_popdown(GTK_MENU(menu));
}

TEST_F(Menus, ABatchEnablesEachItemAsAskedAndLeavesTheRest)
{
    // Disabled beforehand and left out of the batch: a batch that first enabled everything would
    // be caught by the check on this command below.
    LMainMenu::EnableMenuItem(kCmdLoop, false);
    // The two arrays are matched by index. 102 sits in a nested menu, and 999 has no item, which
    // must not disturb the other entries.
    const unsigned commands[] = { kCmdOpen, 102, kCmdFind, 999 };
    const bool enable[] = { false, false, true, false };
    LMainMenu::EnableMenuItems(commands, enable, std::size(commands));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(kCmdOpen));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(102)) << "inside a submenu";
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(kCmdFind));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(kCmdLoop)) << "not in the batch";
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(10));
    // With a count of 0 no entry is applied, so Open stays as the first batch left it.
    LMainMenu::EnableMenuItems(commands, enable, 0);
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(kCmdOpen));
}

TEST_F(Menus, TwoDisablesAndOneEnableStayDisabled)
{
    GtkWidget* bar = LMainMenu::GetMenuBar();
    LGuiInstallApplicationHooks(); // as the program does at start-up
    // The count goes 1, 2 and back to 1, so the bar stays insensitive until the second EnableMenus
    // brings it to 0.
    LApplication::DisableMenus();
    LApplication::DisableMenus();
    LApplication::EnableMenus();
    EXPECT_TRUE(LMainMenu::AreMenusDisabled());
    EXPECT_FALSE(gtk_widget_get_sensitive(bar));
    LApplication::EnableMenus();
    EXPECT_TRUE(gtk_widget_get_sensitive(bar));
    // If this surplus call took the count to -1, the next DisableMenus would only reach 0 and the
    // bar would stay usable, which the check after it would show.
    LApplication::EnableMenus(); // nothing disabled: nothing happens
    LApplication::DisableMenus();
    EXPECT_FALSE(gtk_widget_get_sensitive(bar));
    LApplication::EnableMenus();
    EXPECT_TRUE(gtk_widget_get_sensitive(bar));
}

TEST_F(Menus, TheMainWindowRunsAShortcutKeyOnce)
{
    // The condition given here is true at once; it is Settle that waits for the command. Press and
    // release are both sent, so a count of 1 also shows that the release runs nothing.
    ASSERT_TRUE(SendKey(*main, GDK_KEY_o, GDK_CONTROL_MASK, true, [] { return true; }));
    ASSERT_TRUE(SendKey(*main, GDK_KEY_o, GDK_CONTROL_MASK, false, [] { return true; }));
    main->Settle();
    EXPECT_EQ(main->Ran(kCmdOpen), 1);
    // The Window menu's own keys work here as well.
    EXPECT_EQ(LMainMenu::CommandForKey(LKey::Char(u'M', LKey::kModCtrl)), LCommandCode("mini"));
}

struct EntryDialog : public LKeyDialog<LDialog> {
};

TEST_F(Menus, AFocusedEntryInADialogTypesTheShortcutsCharacter)
{
    EntryDialog dialog;
    ASSERT_TRUE(dialog.CreateResizableModelessWindow(260, 80));
    dialog.InitKeyHandler(dialog);
    GtkWidget* entry = gtk_entry_new();
    LFixedViewPut(dialog.GetRootView(), entry, 10, 10, 200, 30);
    gtk_widget_show(entry);
    ASSERT_TRUE(ShowAndMap(dialog));
    gtk_widget_grab_focus(entry);

    // Waiting for the letter in the entry proves that the key press arrived there before the
    // command count is looked at.
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_l, 0, true, [&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "l"; }));
    SendKey(dialog, GDK_KEY_l, 0, false, [] { return true; });
    // Settled on the main window and not on the dialog, because that is where a menu command would
    // be recorded.
    main->Settle();
    EXPECT_EQ(main->Ran(kCmdLoop), 0);

    // Without a text field in focus the same key is the menu's.
    gtk_window_set_focus(GTK_WINDOW(dialog.GetGtkWindow()), nullptr);
    SendKey(dialog, GDK_KEY_l, 0, true, [] { return true; });
    SendKey(dialog, GDK_KEY_l, 0, false, [] { return true; });
    main->Settle();
    EXPECT_EQ(main->Ran(kCmdLoop), 1);
    // The entry still holds a single "l", so the second key press ran the command without also
    // being typed.
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), "l");

    cairo_surface_t* surface = RenderRootView(dialog);
    SaveScreenshot(surface, "Menus_dialog_with_entry");
    cairo_surface_destroy(surface);
    // The dialog is a local object, so its key handler and then its window are taken down here
    // before it goes out of scope.
    dialog.DestroyKeyHandler();
    dialog.DestroyCommon();
}

} // namespace
