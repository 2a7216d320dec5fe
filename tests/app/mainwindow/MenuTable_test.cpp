// The main window's menu table: 248 rows, balanced, every item a named
// command the window dispatches; the validator's faults; the menu bar built
// from it with the application menu first and the key map's shortcuts beside
// the items.
#include "CommandIds.h"
#include "LMenu.h"
#include "LMenuTrigger.h"
#include "MainMenuTable.h"
#include "VVideoCommandIds.h"
#include "support/MainCommandFakes.h"
#include "support/MenuTitleText.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(MenuTable, HasItsRowsBalancedAndDispatched)
{
    EXPECT_EQ(MainMenuTableRowsBuilt(), kMainMenuRows);
    EXPECT_EQ(CheckMenuTable(MainMenuTable(), kMainMenuRows), "");
    int opens = 0, items = 0;
    for (unsigned long i = 0; i < kMainMenuRows; ++i) {
        const LMenuItem& row = MainMenuTable()[i];
        opens += row.id == -1 && row.text != nullptr;
        items += row.id > 0;
    }
    EXPECT_EQ(opens, 7 + 2 + 2 * 4 + 5) << "menus and submenus";
    EXPECT_EQ(items, 175);
    // The beat-loop lengths take the chooser's texts.
    std::vector<std::string> lengths;
    for (unsigned long i = 0; i < kMainMenuRows; ++i)
        if (MainMenuTable()[i].id >= 1483 && MainMenuTable()[i].id <= 1494)
            lengths.push_back(MainMenuTable()[i].text);
    EXPECT_EQ(lengths, (std::vector<std::string> { "1/8", "1/4", "1/2", "1", "2", "3", "4", "6", "8", "12", "16", "32" }));
}

// Every item of the menus and every id the window dispatches is a named
// command (the window's own or the video panel's): a range of the dispatch
// reaching past its names, or an item by a bare number, shows here.
TEST(MenuTable, ItemsAndDispatchedIdsAreNamedCommands)
{
    const auto named = [](int id) {
        return IsNamedCommand(id) || std::find(std::begin(kVideoCommandIds), std::end(kVideoCommandIds), id) !=
                                         std::end(kVideoCommandIds);
    };
    unsigned long appCount = 0, editCount = 0;
    const LMenuItem* app = MainApplicationMenu(appCount);
    const LMenuItem* edit = MainEditMenu(editCount);
    const struct {
        const char* what;
        const LMenuItem* rows;
        unsigned long count;
    } menus[] = { { "menu bar", MainMenuTable(), kMainMenuRows }, { "application menu", app, appCount },
                  { "edit menu", edit, editCount } };
    for (const auto& menu : menus)
        for (unsigned long i = 0; i < menu.count; ++i) {
            const int id = menu.rows[i].id;
            // The toolkit's own commands go by four-letter codes.
            if (id > 0 && id < 0x10000) {
                EXPECT_TRUE(named(id)) << menu.what << " row " << i << ": " << id;
            }
        }
    int dispatched = 0;
    for (int id = 1; id < 0x10000; ++id) {
        MainRole owner;
        if (FindMainCommand(id, owner)) {
            ++dispatched;
            EXPECT_TRUE(named(id)) << "dispatched id " << id << " has no name";
        }
    }
    EXPECT_EQ(dispatched, 248);
}

TEST(MenuTable, TheValidatorNamesTheFault)
{
    const LMenuItem unclosed[] = { { -1, "A" }, { 1397, "x" } };
    const LMenuItem extraClose[] = { { -1, "A" }, { -1, nullptr }, { -1, nullptr } };
    const LMenuItem unknown[] = { { -1, "A" }, { 1300, "x" }, { -1, nullptr } };
    const LMenuItem noCaption[] = { { -1, "A" }, { 1397, nullptr }, { -1, nullptr } };
    const LMenuItem outside[] = { { 1397, "x" } };
    EXPECT_EQ(CheckMenuTable(unclosed, std::size(unclosed)), "1 menu(s) left open");
    EXPECT_EQ(CheckMenuTable(extraClose, std::size(extraClose)), "row 2 lies outside every menu");
    EXPECT_EQ(CheckMenuTable(unknown, std::size(unknown)), "row 1: command 1300 is not dispatched");
    EXPECT_EQ(CheckMenuTable(noCaption, std::size(noCaption)), "row 1: command 1397 has no caption");
    EXPECT_EQ(CheckMenuTable(outside, std::size(outside)), "row 0 lies outside every menu");
}

std::vector<std::string> TopMenus()
{
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(LMainMenu::GetMenuBar()));
    for (GList* l = children; l != nullptr; l = l->next)
        out.push_back(MenuTitleText(GTK_WIDGET(l->data))); // the bar picks the titles' mnemonics itself
    g_list_free(children);
    return out;
}

GtkWidget* ItemLabelled(GtkWidget* shell, const std::string& label)
{
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        if (!GTK_IS_MENU_ITEM(l->data))
            continue;
        const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
        if (text != nullptr && label == text)
            found = GTK_WIDGET(l->data);
        else if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)))
            found = ItemLabelled(submenu, label);
    }
    g_list_free(children);
    return found;
}

std::string ShortcutOf(GtkWidget* item)
{
    guint key = 0;
    GdkModifierType modifiers {};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &key, &modifiers);
    gchar* text = gtk_accelerator_get_label(key, modifiers);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

TEST(MenuTable, TheMenuBarHasTheApplicationMenuFirstAndShowsShortcuts)
{
    REQUIRE_GUI();
    LMainWindow::iDontQuitCounter = 0;
    CountingMainDialog main;
    ASSERT_TRUE(main.MainWindowInitWindow());
    main.MainWindowInitCommon();
    // The loading that follows the first frame (under its own progress
    // dialog) is over before any menu opens.
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    EXPECT_EQ(TopMenus(), (std::vector<std::string> { "Vorn DJ", "Edit", "Audio Library", "Console Controls",
                                                      "Deck Controls", "Loops and Samples", "Deck Effects",
                                                      "Video Controls", "View", "Window", "Help" }));
    GtkWidget* bar = LMainMenu::GetMenuBar();
    const struct {
        const char* item;
        const char* shortcut;
    } shortcuts[] = {
        { "Auto Play Mode On/Off", "Ctrl+P" },
        { "Toggle Safe Live Mode", "Ctrl+L" },
        { "Add Music File(s)...", "Ctrl+O" },
        { "Crossfade Center", "=" },
    };
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(s.item);
        GtkWidget* item = ItemLabelled(bar, s.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ShortcutOf(item), s.shortcut);
    }
    for (const char* item : { "_Preferences...", "Open Recording Folder", "Tovik Sound Editor", "_Quit",
                              "Sync to Deck B", "Sync to Deck A", "Set Cue Point 3 with current position", "1/8" })
        EXPECT_NE(ItemLabelled(bar, item), nullptr) << item;
    // Items whose owner is not there yet are greyed, not silent.
    main.ownersThere = false;
    main.EnableControls();
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(1397u));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(1426u));
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(unsigned(MainCommand::kShuffle)));
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(unsigned(MainCommand::kOpenRecordingFolder)));
    // Each top menu opened, in pictures.
    GList* children = gtk_container_get_children(GTK_CONTAINER(bar));
    int n = 0;
    for (GList* l = children; l != nullptr; l = l->next, ++n) {
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
        if (submenu == nullptr)
            continue;
        // Opened under its title as a click there opens it.
        GdkEvent* click = LMenuTriggerEvent(gtk_widget_get_window(bar));
        gtk_menu_popup_at_widget(GTK_MENU(submenu), GTK_WIDGET(l->data), GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, click);
        gdk_event_free(click);
        // Pictured once the toolkit has drawn it: its place and size on
        // screen have come back from the display by then.
        bool drawn = false;
        const gulong drawing = g_signal_connect(submenu, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer seen) {
            *static_cast<bool*>(seen) = true;
            return FALSE;
        }), &drawn);
        if (RunLoopUntil([&] { return drawn; }))
            ScreenshotOf(submenu, "MainMenu_" + std::to_string(n));
        g_signal_handler_disconnect(submenu, drawing);
        gtk_menu_popdown(GTK_MENU(submenu));
        RunLoopUntil([&] { return !gtk_widget_get_mapped(submenu); });
    }
    g_list_free(children);
    main.bSystemQuit = true;
    main.MainWindowDestroyCommon();
}

} // namespace
