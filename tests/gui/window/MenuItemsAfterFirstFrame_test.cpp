// The main window's menu bar shows its titles in the first frame; the items
// of each menu are made right after that frame, or at once when a menu is
// reached before it. What was set on items by command meanwhile
// (enabling, marks, titles) is on them once they are made.
#include "LMainWindow.h"
#include "LMenu.h"
#include "support/KeyTestSupport.h"
#include "support/MenuTitleText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kCmdOpen = 101;
constexpr int kCmdFind = 301;
constexpr int kCmdLoop = 302;

const LMenuItem kTable[] = {
    { -1, "&File" }, { kCmdOpen, "&Open" }, { 0, nullptr },   { -1, "Recent" }, { 102, "One" },
    { -103, "Two" }, { -1, nullptr },       { -1, nullptr },  { -1, "Edit" },   { kCmdFind, "Find" },
    { kCmdLoop, "Loop" }, { 10, "Ten" },    { -1, nullptr },
};

const LKeyToCommandMap kKeys[] = { { LKey::Char(u'F', LKey::kModCtrl), kCmdFind } };

class MenuWindow : public LMainWindow {
public:
    void CmSettings() override { }
    void Command(int, int) override { }
};


// The items of a title's menu, all levels; -1 when there is no such title.
int ItemCount(GtkWidget* shell, const std::string& title = "")
{
    if (shell == nullptr)
        return -1;
    int count = 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        GtkWidget* submenu = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
        if (!title.empty()) {
            if (submenu != nullptr && title == MenuTitleText(item))
                count = ItemCount(submenu);
            continue;
        }
        ++count;
        if (submenu != nullptr)
            count += ItemCount(submenu);
    }
    g_list_free(children);
    return count;
}

GtkWidget* ItemOf(GtkWidget* shell, int command)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "vorn-menu-command")) == command &&
            !GTK_IS_SEPARATOR_MENU_ITEM(item))
            found = item;
        else if (GTK_IS_MENU_ITEM(item) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != nullptr)
            found = ItemOf(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)), command);
    }
    g_list_free(children);
    return found;
}

TEST(MenuItemsAfterFirstFrame, TitlesShowFirstAndTheItemsComeWithWhatWasSetMeanwhile)
{
    REQUIRE_GUI();
    enum class Reach { kFirstFrame, kCaption };
    const struct Case {
        const char* name;
        Reach reach;
    } cases[] = { { "made after the first frame", Reach::kFirstFrame },
                  { "Edit reached by caption first", Reach::kCaption } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWindow main;
        ASSERT_TRUE(main.CreateResizableModelessWindow(500, 200));
        main.SetMenu(kTable, std::size(kTable), kKeys, std::size(kKeys));
        GtkWidget* bar = RawMenuBar(main);
        ASSERT_NE(bar, nullptr);
        // File, Edit, and the window's own Window and Help: titles only.
        EXPECT_EQ(ItemCount(bar), 4);
        // Set before any item is made.
        EXPECT_TRUE(LMainMenu::EnableMenuItem(kCmdFind, false));
        LMainMenu::CheckMenuItem(kCmdLoop, true);
        EXPECT_TRUE(LMainMenu::SetMenuTitle(103, "Two More"));
        EXPECT_FALSE(LMainMenu::SetMenuTitle(999, "Nowhere"));
        if (c.reach == Reach::kCaption) {
            EXPECT_NE(LMainMenu::FindMenuByCaption("Edit"), nullptr);
            EXPECT_EQ(ItemCount(bar, "Edit"), 3);
            EXPECT_EQ(ItemCount(bar, "File"), 0) << "only the menu reached";
        }
        ASSERT_TRUE(ShowAndMap(main));
        ASSERT_TRUE(RunLoopUntil([&] { return ItemCount(bar, "File") > 0; }));
        EXPECT_EQ(ItemCount(bar, "File"), 5) << "Open, a line, Recent with One and Two";
        EXPECT_EQ(ItemCount(bar, "Edit"), 3);
        GtkWidget* find = ItemOf(bar, kCmdFind);
        GtkWidget* loop = ItemOf(bar, kCmdLoop);
        GtkWidget* two = ItemOf(bar, 103);
        ASSERT_NE(find, nullptr);
        ASSERT_NE(loop, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_FALSE(gtk_widget_get_sensitive(find));
        EXPECT_TRUE(gtk_widget_get_sensitive(ItemOf(bar, 10)));
        EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(loop)));
        EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(find)));
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(two)), "Two More");
        // The shortcut shown as the key table said when the menu was set.
        guint key = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(find))), &key, &modifiers);
        EXPECT_EQ(key, guint(GDK_KEY_f));
        EXPECT_EQ(unsigned(modifiers), unsigned(GDK_CONTROL_MASK));
        // Set now, on the items themselves.
        LMainMenu::EnableMenuItem(kCmdFind, true);
        EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(kCmdFind));
        main.DestroyCommon();
    }
}

} // namespace
