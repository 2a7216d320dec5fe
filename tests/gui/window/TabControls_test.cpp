// Tab controls by control id: 0-based positions over the notebook's tabs, the
// insert and remove rules, and the commands around a tab change.
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises tab controls through window calls that take a control id and a 0-based position, then
// compares the captions, the selection and the commands that ran. The cases fill the control with
// TABInit from a caption list that ends in a null pointer. Cases about commands call Bind, so that
// a change which should stay silent has a command it could wrongly run. TabWindow also notes the
// selection during each command, which tells a command run before the change from one run after
// it.
constexpr int kTabsId = 300, kBefore = 31, kAfter = 32;

struct TabWindow : ControlTestWindow {
    std::vector<int> selectionAtCommand;
    // Entry i of selectionAtCommand is the tab that was current while command i ran. Clearing
    // commands alone breaks that pairing.
    void Command(int id, int value) override
    {
        ControlTestWindow::Command(id, value);
        selectionAtCommand.push_back(TABGetCurSel(kTabsId));
    }
};

class TabControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.Open(400, 200));
        ASSERT_NE(window.AddTabControl(kTabsId, 10, 10, 380, 120), nullptr);
    }
    // Reads the tabs back one by one through the same buffer; each text is copied into its string
    // before the next call overwrites it.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        char text[LWindow::kControlTextBytes];
        for (int i = 0; i < window.TABGetCount(kTabsId); ++i)
            out.emplace_back(window.TABGetText(kTabsId, i, text));
        return out;
    }
    // Attaches the two commands by different routes: the one before a change by its event code,
    // the one after it through HandleTABSelChange.
    void Bind()
    {
        window.HandleControlEvent(uint32_t(LFourChar("TABc")), kTabsId, kBefore);
        window.HandleTABSelChange(kTabsId, kAfter);
    }
    TabWindow window;
};

TEST_F(TabControls, InsertPositionsClampToTheEnds)
{
    // With two tabs, -3 acts as 0 and 5 acts as 2, which appends.
    struct Case {
        int position;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { 0, { "X", "A", "B" } }, { -3, { "X", "A", "B" } }, { 1, { "A", "X", "B" } }, { 2, { "A", "B", "X" } },
        { 5, { "A", "B", "X" } },
    };
    const char* const captions[] = { "A", "B", nullptr };
    for (const Case& c : cases) {
        // TABInit replaces the tabs left by the previous pass, so every case starts from the same
        // captions.
        window.TABInit(kTabsId, captions);
        window.TABInsertTab(kTabsId, "X", c.position);
        EXPECT_EQ(Captions(), c.expected) << c.position;
    }
}

TEST_F(TabControls, RemovePositionsClampToTheEnds)
{
    // With three tabs, 9 acts as 2 and removes C, and -1 acts as 0 and removes A. An out-of-range
    // position therefore still removes a tab.
    const std::pair<int, std::vector<std::string>> cases[] = {
        { 9, { "A", "B" } }, { 2, { "A", "B" } }, { 0, { "B", "C" } }, { -1, { "B", "C" } }, { 1, { "A", "C" } },
    };
    const char* const captions[] = { "A", "B", "C", nullptr };
    for (const auto& [position, expected] : cases) {
        window.TABInit(kTabsId, captions);
        window.TABRemoveTab(kTabsId, position);
        EXPECT_EQ(Captions(), expected) << position;
    }
    window.TABClear(kTabsId);
    window.TABRemoveTab(kTabsId, 0); // nothing to remove
    EXPECT_EQ(window.TABGetCount(kTabsId), 0);
    EXPECT_EQ(window.TABGetCurSel(kTabsId), -1);
}

TEST_F(TabControls, TextPastTheEndOrOfAnUnknownControlIsEmpty)
{
    const char* const captions[] = { "Décks", "Library", nullptr };
    window.TABInit(kTabsId, captions);
    // Old text is put in first, so a call that handed the buffer back untouched would fail the
    // comparison.
    char text[LWindow::kControlTextBytes] = "stale";
    EXPECT_STREQ(window.TABGetText(kTabsId, 0, text), "Décks");
    EXPECT_STREQ(window.TABGetText(kTabsId, 2, text), "");
    strcpy(text, "stale");
    EXPECT_STREQ(window.TABGetText(kTabsId, -1, text), "");
    strcpy(text, "stale");
    EXPECT_STREQ(window.TABGetText(999, 0, text), "");
    EXPECT_EQ(window.TABGetCount(999), 0);
    EXPECT_EQ(window.TABGetCurSel(999), -1);
}

TEST_F(TabControls, ProgramChangesToTheTabsRunNoCommand)
{
    window.TABInit(kTabsId);
    // Bound before the changes below; without a command attached, the empty list at the end would
    // prove nothing.
    Bind();
    const char* const captions[] = { "A", "B", "C", nullptr };
    window.TABInit(kTabsId, captions);
    window.TABInsertTab(kTabsId, "X", 0);
    window.TABRemoveTab(kTabsId, 0);
    window.TABClear(kTabsId);
    EXPECT_TRUE(window.commands.empty());
    // The flag is a static member shared by every window, so it must be down again once the calls
    // return.
    EXPECT_FALSE(LWindow::bIsChangingTabControl);
}

TEST_F(TabControls, InsertingBeforeTheSelectionKeepsItsNumber)
{
    const char* const captions[] = { "A", "B", "C", nullptr };
    window.TABInit(kTabsId, captions);
    Bind();
    window.TABSetCurSel(kTabsId, 1);
    // Selecting by program runs both commands, so they are dropped before the silent steps begin.
    window.commands.clear();
    window.TABInsertTab(kTabsId, "X", 0);
    // The number stays, not the tab: the captions are now X, A, B, C, so the selection has moved
    // from B to A.
    EXPECT_EQ(window.TABGetCurSel(kTabsId), 1);
    window.TABSetCurSel(kTabsId, 7); // no such tab
    EXPECT_EQ(window.TABGetCurSel(kTabsId), 1);
    EXPECT_TRUE(window.commands.empty());
}

// A click on a tab: 'TABc' sees the old tab, 'TABs' the new one.
TEST_F(TabControls, AClickRunsTheBeforeCommandThenChangesThenRunsTheAfterCommand)
{
    const char* const captions[] = { "Decks", "Library", "Effects", nullptr };
    window.TABInit(kTabsId, captions);
    Bind();
    ControlTestWindow::Settle();
    auto* notebook = GTK_NOTEBOOK(window.FindControl(kTabsId));
    GtkWidget* label = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, 2));
    // Until the label is mapped its allocation cannot be trusted as a click target.
    ASSERT_TRUE(RunLoopUntil([label] { return gtk_widget_get_mapped(label); }));
    GtkAllocation a {};
    gtk_widget_get_allocation(label, &a);
    // The tabs take the pointer on the notebook's own input window.
    GdkWindow* parent = gtk_widget_get_window(GTK_WIDGET(notebook));
    // Falls back to the notebook's parent window if no child window of its own is found.
    GdkWindow* input = parent;
    // The list belongs to GDK and must not be freed. A child window's user data names the widget
    // that owns it, which tells the notebook's window from those of other widgets.
    for (GList* l = gdk_window_peek_children(parent); l != nullptr; l = l->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
        if (owner == notebook)
            input = GDK_WINDOW(l->data);
    }
    int ix = 0, iy = 0;
    // Event coordinates count from the window that receives the event, while the label's
    // allocation counts from the parent, so the input window's position is subtracted below.
    if (input != parent)
        gdk_window_get_position(input, &ix, &iy);
    for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
        GdkEvent* event = gdk_event_new(type);
        // The event needs its own reference, which gdk_event_free releases.
        event->button.window = GDK_WINDOW(g_object_ref(input));
        event->button.button = 1;
        event->button.x = a.x - ix + a.width / 2;
        event->button.y = a.y - iy + a.height / 2;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    ASSERT_TRUE(RunLoopUntil([this] { return window.commands.size() >= 2; }));
    EXPECT_EQ(window.commands, (std::vector<int> { kBefore, kAfter }));
    // Tab 0 was still current during the first command and tab 2 already during the second.
    EXPECT_EQ(window.selectionAtCommand, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(window.TABGetCurSel(kTabsId), 2);
    // A program selection arrives the same way.
    window.TABSetCurSel(kTabsId, 1);
    // There is no wait here: both commands have run by the time TABSetCurSel returns.
    EXPECT_EQ(window.commands, (std::vector<int> { kBefore, kAfter, kBefore, kAfter }));
}

} // namespace
