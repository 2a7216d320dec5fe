// Pull-down lists: item indexes that skip separators, the numeric list, the
// program's changes against the user's choice, and the output-device list.
#include "support/EditTestSupport.h"

#include "AudioDevice.h"
#include "EventLoop.h"
#include "LMenuTrigger.h"
#include "LSoundPlayDevice.h"
#include "LSoundPlayDeviceList.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIdList = 3001;
constexpr int kIdDevices = 3002;
constexpr int kCmdOpened = 3101;
constexpr int kCmdClosedNoChoice = 3102;
// HandleControlEvent ties one of these tags on a control to a command id. The choice itself needs
// no tag: it runs the list's own id.
constexpr uint32_t kTagOpening = platform::FourCC("PDdd");
constexpr uint32_t kTagClosedNoChoice = platform::FourCC("PDdc");

// Holds one open window with one empty list. The helpers work on whatever widget the list member
// points at, so a test can aim them at another window's list.
class PullDownLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        // Keeps the device list independent of the sound hardware of the machine running the test.
        platform::AudioDevices::SetHardwareEnabled(false);
        ASSERT_TRUE(w.OpenShown(420, 200));
        ASSERT_NE(w.AddPullDownList(kIdList, 10, 10, 200, 0), nullptr);
        list = w.FindControl(kIdList);
        // Drops anything recorded while the window was built, so tests count only their own
        // commands.
        w.commands.clear();
    }

    int Count() const { return LWindow::_PDLGetCount(list); }
    int Chosen() const { return LWindow::_PDLGetCurSel(list); }
    std::string Text(int index)
    {
        // The text is copied into the returned string before this buffer goes out of scope.
        char text[LWindow::kControlTextBytes];
        return w.PDLGetText(kIdList, index, text);
    }
    GtkMenu* Menu() const { return gtk_menu_button_get_popup(GTK_MENU_BUTTON(list)); }
    // Takes a position among all menu children, separators included, unlike the item indexes used
    // by the PDL calls.
    GtkWidget* MenuItem(int position)
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(Menu()));
        auto* item = static_cast<GtkWidget*>(g_list_nth_data(children, guint(position)));
        g_list_free(children);
        return item;
    }
    // Returns void because ASSERT_TRUE can only be used in a void function; a failure leaves this
    // helper, not the calling test.
    void OpenMenu()
    {
        // What a click on the button does once it shows: the menu opens
        // under it with the click as its trigger, and the button stays down.
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(list); }));
        GdkEvent* click = LMenuTriggerEvent(gtk_widget_get_window(list));
        gtk_menu_popup_at_widget(Menu(), list, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, click);
        gdk_event_free(click);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(list), TRUE);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(Menu())); }));
    }
    // What the user does: open the menu, point at an item, click it.
    void UserChooses(int position)
    {
        OpenMenu();
        gtk_menu_shell_select_item(GTK_MENU_SHELL(Menu()), MenuItem(position));
        // TRUE also closes the menu after the item is activated, as a real click does.
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(Menu()), MenuItem(position), TRUE);
        ControlTestWindow::Settle();
    }
    // Reads what the button displays, not the stored choice: its child is a box whose first child
    // is the label.
    std::string ShownText() const
    {
        GtkWidget* box = gtk_bin_get_child(GTK_BIN(list));
        GList* children = gtk_container_get_children(GTK_CONTAINER(box));
        std::string text = gtk_label_get_text(GTK_LABEL(children->data));
        g_list_free(children);
        return text;
    }

    EditTestWindow w;
    GtkWidget* list = nullptr;
};

TEST_F(PullDownLists, IndexesSkipSeparatorsWhileTheValueCountsThem)
{
    EXPECT_EQ(w.PDLAddString(kIdList, "A"), 0);
    // The separator goes behind item 0, so the menu becomes A, separator, B once B is added, while
    // B still gets index 1.
    w.PDLAddSeparator(kIdList, 0);
    EXPECT_EQ(w.PDLAddString(kIdList, "B"), 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(w.PDLFindString(kIdList, "B"), 1);
    w.PDLSetCurSel(kIdList, 1);
    // The value is the menu position counted from 1 with separators: A is 1, the separator 2 and B
    // 3.
    EXPECT_EQ(LWindow::_PDLGetValue(list), 3);
    EXPECT_EQ(Chosen(), 1);
    EXPECT_EQ(ShownText(), "B");
    w.PDLDeleteItem(kIdList, 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Text(0), "A");
    EXPECT_EQ(w.PDLFindString(kIdList, "B"), -1);
    // An index outside the list, past the end or negative, gives an empty text.
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Text(-1), "");
}

TEST_F(PullDownLists, FirstAddChoosesAndAPositionPastTheEndChoosesTheFirst)
{
    EXPECT_EQ(Chosen(), -1);
    const char* const texts[] = { "One", "Two", "Three", nullptr };
    // The array ends with a null pointer, which is how the fill knows where to stop.
    w.PDLFill(kIdList, texts);
    EXPECT_EQ(Chosen(), 0) << "the first add chooses, later ones keep the choice";
    w.PDLSetCurSel(kIdList, 2);
    EXPECT_EQ(Chosen(), 2);
    // Only 0 to 2 exist. A position beyond them does not keep the choice at 2 but moves it to the
    // first item.
    w.PDLSetCurSel(kIdList, 7);
    EXPECT_EQ(Chosen(), 0);
    w.PDLSetCurSel(kIdList, "Two");
    EXPECT_EQ(Chosen(), 1);
    w.PDLSetCurSel(kIdList, "two"); // exact, case-sensitive: nothing changes
    EXPECT_EQ(Chosen(), 1);
    char text[LWindow::kControlTextBytes];
    EXPECT_STREQ(LWindow::_PDLGetText(list, text), "Two");
    w.PDLClear(kIdList);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Chosen(), -1);
    EXPECT_STREQ(LWindow::_PDLGetText(list, text), "");
}

TEST_F(PullDownLists, NumericListTakesOnlyDecimalDigits)
{
    w.PDLSetNumeric(kIdList);
    struct Case {
        const char* text;
        int index;
    } const cases[] = { { "-5", -1 }, { "1.5", -1 }, { "", -1 }, { "+3", -1 }, { "48000", 0 }, { "44100", 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(w.PDLAddString(kIdList, c.text), c.index) << c.text;
    EXPECT_EQ(Count(), 2);
    // The first accepted add became the choice, so its number is read back.
    EXPECT_EQ(w.PDLGetInt(kIdList), 48000);
}

TEST_F(PullDownLists, TwoSeparatorsAtOneIndexGiveOne)
{
    w.PDLAddString(kIdList, "A");
    w.PDLAddString(kIdList, "B");
    w.PDLAddSeparator(kIdList, 0);
    w.PDLAddSeparator(kIdList, 0);
    w.PDLAddSeparator(kIdList, 5); // no such item
    w.PDLAddSeparator(kIdList, -1);
    GList* children = gtk_container_get_children(GTK_CONTAINER(Menu()));
    // Two items and one separator: the repeated one is not added, and neither are those for items
    // 5 and -1.
    EXPECT_EQ(g_list_length(children), 3u);
    g_list_free(children);
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(MenuItem(1)));
    EXPECT_EQ(Text(1), "B");
}

TEST_F(PullDownLists, OnlyTheUsersChoiceRunsTheCommand)
{
    const char* const texts[] = { "A", "B", "C", nullptr };
    w.PDLFill(kIdList, texts);
    w.PDLAddSeparator(kIdList, 0);
    w.PDLSetCurSel(kIdList, 2);
    // Choosing by index and choosing by text both count as changes by the program, so neither may
    // run the command.
    w.PDLSetCurSel(kIdList, "A");
    ControlTestWindow::Settle();
    EXPECT_TRUE(w.commands.empty());

    int chosenInCommand = -2;
    // Both handlers are set before the menu opens, so the one counts the opening and the other
    // would reveal a false "no choice" report.
    w.HandleControlEvent(kTagOpening, kIdList, kCmdOpened);
    w.HandleControlEvent(kTagClosedNoChoice, kIdList, kCmdClosedNoChoice);
    auto* listControl = list;
    // The command sees the new choice already.
    UserChooses(3); // "C" behind the separator
    // The command may run only after the menu has closed, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(RunLoopUntil([&] { return std::count(w.commands.begin(), w.commands.end(), kIdList) == 1; }));
    chosenInCommand = LWindow::_PDLGetCurSel(listControl);
    EXPECT_EQ(chosenInCommand, 2);
    EXPECT_EQ(ShownText(), "C");
    // Gives a second, unwanted run of the command time to arrive before the count is checked
    // again.
    ControlTestWindow::Settle();
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kIdList), 1);
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kCmdOpened), 1);
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kCmdClosedNoChoice), 0);
    EXPECT_FALSE(LWindow::bIsUsingPopupMenu);

    // Opening and closing without a choice runs the closing command only.
    w.commands.clear();
    OpenMenu();
    // Points at B, at position 2 behind the separator, but closes the menu without activating it,
    // so the choice stays at C, index 2.
    gtk_menu_shell_select_item(GTK_MENU_SHELL(Menu()), MenuItem(2));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(Menu()));
    ASSERT_TRUE(RunLoopUntil([&] {
        return std::count(w.commands.begin(), w.commands.end(), kCmdClosedNoChoice) == 1;
    }));
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kIdList), 0);
    EXPECT_EQ(Chosen(), 2);
}

// A command that chooses another item wins over the item the user clicked.
TEST_F(PullDownLists, ChoiceMadeByTheCommandIsWhatStaysShown)
{
    // The base class records the command first, then the choice is moved back to item 0. That
    // change comes from the program and runs no command, so the override does not call itself
    // again.
    struct Redirect : EditTestWindow {
        void Command(int id, int value) override
        {
            EditTestWindow::Command(id, value);
            if (id == kIdList)
                PDLSetCurSel(kIdList, 0);
        }
    } r;
    ASSERT_TRUE(r.OpenShown(300, 100));
    r.AddPullDownList(kIdList, 10, 10, 200, 24);
    const char* const texts[] = { "Keep", "Other", nullptr };
    r.PDLFill(kIdList, texts);
    // OpenMenu, UserChooses and ShownText now act on this window's list instead of the fixture's.
    list = r.FindControl(kIdList);
    UserChooses(1);
    ASSERT_TRUE(RunLoopUntil([&] { return !r.commands.empty(); }));
    EXPECT_EQ(LWindow::_PDLGetCurSel(list), 0);
    EXPECT_EQ(ShownText(), "Keep");
}

TEST_F(PullDownLists, DeviceListStartsWithTheDefaultAndHoldsTheNullOutput)
{
    ASSERT_NE(w.AddPullDownList(kIdDevices, 10, 50, 300, 24), nullptr);
    // Filling must replace what the list held, so this entry has to be gone afterwards.
    w.PDLAddString(kIdDevices, "stale");
    w.PDLFillSoundPlayDevice(kIdDevices);
    w.PDLFillSoundPlayDevice(kIdDevices); // prepared again harmlessly
    GtkWidget* devices = w.FindControl(kIdDevices);
    char text[LWindow::kControlTextBytes];
    EXPECT_STREQ(w.PDLGetText(kIdDevices, 0, text), "Default Playback Device");
    const int count = LWindow::_PDLGetCount(devices);
    // One entry for the default device, then one for each device in the list.
    EXPECT_EQ(count, 1 + LSoundPlayDeviceList().Count());
    EXPECT_GE(count, 2) << "the null output is listed";
    EXPECT_EQ(w.PDLFindString(kIdDevices, "stale"), -1);
    LSoundPlayDevice device;
    // Index 0 is the default entry, so 1 is the first listed device. The count of at least 2 above
    // makes sure it exists.
    device.listIndex = 1;
    w.PDLSetSoundPlayDevice(kIdDevices, device);
    const LSoundPlayDevice back = w.PDLGetSoundPlayDevice(kIdDevices);
    EXPECT_EQ(back.listIndex, 1);
    EXPECT_EQ(back.firstChannel, 0);
    EXPECT_EQ(back.secondChannel, 0);
    // Filling the list and setting the device are changes by the program, so no command has run.
    EXPECT_TRUE(w.commands.empty());
    ControlTestWindow::Settle();
    cairo_surface_t* picture = RenderRootView(w);
    WriteScreenshot("PullDownLists", picture);
    cairo_surface_destroy(picture);
}

} // namespace
