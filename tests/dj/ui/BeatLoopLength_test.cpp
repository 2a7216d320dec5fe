// The beat-loop length chooser under the real toolkit: the arrows step through
// the twelve lengths and stop at the ends, the menu shows the current length
// checked and every choice is announced, and a right click does nothing.

#include <gtest/gtest.h>

#include "LControlLookup.h"
#include "LMenu.h"
#include "SliderTestSupport.h"
#include "VBeatLoopLength.h"

namespace {

constexpr SliderMessage kChanged { 111, 0, 0 };

class BeatLoopLengthTest : public ::testing::Test {
protected:
    SliderOwner host;
    VBeatLoopLengthUpDown chooser;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(host.CreateResizableModelessWindow(300, 200));
        host.HandleInterWinMessage(host, VBeatLoopLengthUpDown::kMessageChanged);
        ASSERT_TRUE(chooser.Init(host));
        chooser.MovePixels(20, 20, 45, 18);
        chooser.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, Control(VBeatLoopLengthUpDown::kIdDown)));
        SettleDisplay();
        // Messages posted while the window was being set up are thrown away, so each test counts
        // only its own.
        host.messages.clear();
    }

    GtkWidget* Control(int id) { return LFindControlById(chooser.GetRootView(), id); }

    // A full click inside the control with the given mouse button: 1 is the left, 3 the right.
    void Press(int id, guint button)
    {
        SendButton(Control(id), GDK_BUTTON_PRESS, button, 5, 4);
        SendButton(Control(id), GDK_BUTTON_RELEASE, button, 5, 4);
    }

    // What the chooser has posted by the time everything waiting is served.
    SliderMessages Posted()
    {
        // The messages are posted, so the loop has to settle before the host's list is taken. Each
        // call is compared with only what came since the one before.
        SettleDisplay();
        return host.Take();
    }

    // Opens the menu as a user would, with the pointer entering the field and then a left click,
    // and returns its items in order. An empty result means that no popup appeared, which the
    // callers catch with their size check.
    std::vector<GtkWidget*> OpenMenu()
    {
        SendCrossing(Control(VBeatLoopLengthUpDown::kIdInput), GDK_ENTER_NOTIFY, 10, 8);
        SendButton(Control(VBeatLoopLengthUpDown::kIdInput), GDK_BUTTON_PRESS, 1, 10, 8);
        SendButton(Control(VBeatLoopLengthUpDown::kIdInput), GDK_BUTTON_RELEASE, 1, 10, 8);
        std::vector<GtkWidget*> items;
        if (!RunLoopUntil([] {
                Drain(); // the field's posted request
                return LMenu::GetOpenPopup() != nullptr;
            }))
            return items;
        GList* children = gtk_container_get_children(GTK_CONTAINER(LMenu::GetOpenPopup()));
        for (GList* l = children; l != nullptr; l = l->next)
            items.push_back(GTK_WIDGET(l->data));
        // Frees the list only. The widgets belong to the popup, so the returned pointers are good
        // only while that menu exists.
        g_list_free(children);
        return items;
    }
};

TEST_F(BeatLoopLengthTest, ArrowsStepOneLengthAndStopAtTheEndsWithoutAnnouncing)
{
    // The valid indexes run from 0 to 11. At either end the arrow leaves the index alone and posts
    // nothing, which is the empty list in the last two rows.
    const struct {
        unsigned long from;
        int button;
        unsigned long to;
        SliderMessages posted;
    } rows[] = {
        { 6, VBeatLoopLengthUpDown::kIdUp, 7, { kChanged } },
        { 6, VBeatLoopLengthUpDown::kIdDown, 5, { kChanged } },
        { 11, VBeatLoopLengthUpDown::kIdUp, 11, {} },
        { 0, VBeatLoopLengthUpDown::kIdDown, 0, {} },
    };
    for (const auto& row : rows) {
        chooser.SetDeckCueBeatLoopLength(row.from);
        // Setting the length posts a change of its own. It is taken here so that the later check
        // sees only what the arrow posted.
        ASSERT_EQ(Posted(), (SliderMessages { kChanged }));
        SendButton(Control(row.button), GDK_BUTTON_PRESS, 1, 5, 4);
        EXPECT_TRUE(chooser.IsCoolButtonDown(row.button)) << "the pressed face shows even at an end";
        SendButton(Control(row.button), GDK_BUTTON_RELEASE, 1, 5, 4);
        EXPECT_FALSE(chooser.IsCoolButtonDown(row.button));
        EXPECT_EQ(chooser.GetIndex(), row.to) << "from " << row.from;
        EXPECT_EQ(Posted(), row.posted) << "from " << row.from;
    }
}

TEST_F(BeatLoopLengthTest, ARightClickOnAnArrowRunsNothing)
{
    for (int id : { VBeatLoopLengthUpDown::kIdUp, VBeatLoopLengthUpDown::kIdDown }) {
        Press(id, 3);
        EXPECT_FALSE(chooser.IsCoolButtonDown(id));
    }
    // 6 is the index the chooser starts with, so neither arrow has moved it.
    EXPECT_EQ(chooser.GetIndex(), 6u);
    EXPECT_EQ(Posted(), SliderMessages {});
}

TEST_F(BeatLoopLengthTest, TheMenuChecksTheCurrentLengthAndEveryChoiceIsAnnounced)
{
    std::vector<GtkWidget*> items = OpenMenu();
    ASSERT_EQ(items.size(), 12u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[i])), arBeatLoopLengths[i]);
        EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[i])), i == 6) << i;
    }
    // Activating an item runs its choice but does not close the menu as a click would, so the
    // popup is deactivated separately.
    gtk_menu_item_activate(GTK_MENU_ITEM(items[6]));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(LMenu::GetOpenPopup()));
    EXPECT_EQ(chooser.GetIndex(), 6u);
    EXPECT_EQ(Posted(), (SliderMessages { kChanged })) << "the length already checked is announced again";

    // The menu is opened afresh, so the items have to be fetched again.
    items = OpenMenu();
    ASSERT_EQ(items.size(), 12u);
    gtk_menu_item_activate(GTK_MENU_ITEM(items[11]));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(LMenu::GetOpenPopup()));
    EXPECT_EQ(chooser.GetIndex(), 11u);
    EXPECT_EQ(Posted(), (SliderMessages { kChanged }));
    EXPECT_EQ(LMenu::GetOpenPopup(), nullptr);
}

TEST_F(BeatLoopLengthTest, ALengthPastTheTableIsRefused)
{
    // The table has twelve entries, so 12 is the first index past its end. The old index stays and
    // nothing is posted.
    chooser.SetDeckCueBeatLoopLength(12);
    EXPECT_EQ(chooser.GetIndex(), 6u);
    EXPECT_EQ(Posted(), SliderMessages {});
}

} // namespace
