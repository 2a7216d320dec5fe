// The scroll view: clamped origins, the scroll commands, shrinking content
// and the wheel switch.
#include "LScrollView.h"
#include "support/ControlTestWindow.h"

namespace {

// The two ids are what the view's horizontal and vertical events put into window.commands, so a
// test can tell the direction of a move from the id it finds there.
constexpr int kScrolledH = 71;
constexpr int kScrolledV = 72;

// The window is declared before the view, so C++ destroys the view first when a test ends.
// AScrollViewThatOutlivesItsWindowGoesQuietly turns that order round by destroying the window
// itself.
struct ScrollFixture : ::testing::Test {
    ControlTestWindow window;
    LScrollView scroll;
    GtkWidget* content = nullptr;
    int draws = 0;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(300, 200));
        content = AddArea(window, 31, 10, 10, 200, 100);
        // The lambda captures nothing because G_CALLBACK needs a plain function pointer, so the
        // counter travels as user data. Returning FALSE lets GTK go on with the drawing.
        g_signal_connect(content, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) -> gboolean {
                             ++*static_cast<int*>(n);
                             return FALSE;
                         }),
                         &draws);
        ASSERT_TRUE(scroll.Init(window, 30));
        ASSERT_TRUE(scroll.EmbedSubControl(31));
        EXPECT_EQ(scroll.GetPageWidthPixels(), 200) << "the scroll view took the content's place";
        EXPECT_EQ(scroll.GetPageHeightPixels(), 100);
        window.HandleControlEvent(platform::FourCC("Scrh"), 31, kScrolledH);
        window.HandleControlEvent(platform::FourCC("Scrv"), 31, kScrolledV);
        // Content of 1000 x 500 over the page of 200 x 100 puts the furthest origin at 800, 400,
        // the limits the tests below count on.
        scroll.SetContentSize(1000, 500);
        ASSERT_TRUE(ShowAndWait(window, content));
    }
};

TEST_F(ScrollFixture, RequestsAreClampedToTheContentLessThePage)
{
    struct Case {
        int x, y, expectX, expectY;
    } cases[] = {
        { 50, 40, 50, 40 }, { -10, -1, 0, 0 }, { 5000, 5000, 800, 400 }, { 800, 400, 800, 400 }, { 0, 399, 0, 399 },
    };
    for (const Case& c : cases) {
        scroll.ScrollToPixels(c.x, c.y);
        EXPECT_EQ(scroll.iScrollX, c.expectX) << c.x;
        EXPECT_EQ(scroll.iScrollY, c.expectY) << c.y;
    }
    // The plain difference would be 150 - 200 = -50, and an origin must not go below 0.
    EXPECT_EQ(LScrollView::ClampOrigin(30, 150, 200), 0) << "content smaller than the page";
}

TEST_F(ScrollFixture, AMoveRunsTheCommandsOfItsDirectionsAndAnEqualOriginOnlyRedraws)
{
    scroll.ScrollToPixels(40, 0);
    EXPECT_EQ(window.commands, (std::vector<int> { kScrolledH }));
    scroll.ScrollToPixels(40, 20);
    EXPECT_EQ(window.commands, (std::vector<int> { kScrolledH, kScrolledV }));
    // Draws still waiting from the two moves are run off here, so that a count above 0 afterwards
    // can only come from the repeated request.
    Drain();
    draws = 0;
    scroll.ScrollToPixels(40, 20);
    EXPECT_EQ(window.commands.size(), 2u);
    ASSERT_TRUE(RunLoopUntil([&] { return draws > 0; }));
    scroll.SetScrollPosition(10, 10);
    EXPECT_EQ(window.commands.size(), 2u) << "a set position runs no scroll commands";
    EXPECT_EQ(scroll.iScrollX, 10);
}

TEST_F(ScrollFixture, TheScrollBarsMoveTheOriginInLinesOf20)
{
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll.GetScrollView()));
    EXPECT_EQ(gtk_adjustment_get_step_increment(v), 20);
    gtk_adjustment_set_value(v, 60);
    EXPECT_EQ(scroll.iScrollY, 60);
    EXPECT_EQ(window.commands, (std::vector<int> { kScrolledV }));
}

TEST_F(ScrollFixture, ShrinkingTheContentBelowThePageResetsThatDirection)
{
    scroll.ScrollToPixels(300, 200);
    // Only the width falls below the page, 150 against 200. The vertical origin of 200 is still
    // within 500 - 100 = 400 and has to stay.
    scroll.SetContentSize(150, 500);
    EXPECT_EQ(scroll.iScrollX, 0);
    EXPECT_EQ(scroll.iScrollY, 200);
}

TEST_F(ScrollFixture, WithWheelScrollingOffTheWheelNeitherScrollsNorPropagates)
{
    int reachedWindow = 0;
    // GTK hands a scroll event that no widget has handled up to the parents, so this counter on
    // the top window shows whether the view let the event through.
    g_signal_connect(window.GetGtkWindow(), "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer n) -> gboolean {
                         ++*static_cast<int*>(n);
                         return FALSE;
                     }),
                     &reachedWindow);
    gtk_widget_add_events(content, GDK_SCROLL_MASK);
    scroll.bWheelScrolling = false;
    SendScroll(content, GDK_SCROLL_DOWN);
    Drain();
    EXPECT_EQ(scroll.iScrollY, 0);
    EXPECT_EQ(reachedWindow, 0);
    scroll.bWheelScrolling = true;
    // The same event now has to scroll, which shows that the zero above was not due to an event
    // that never reached the view.
    SendScroll(content, GDK_SCROLL_DOWN);
    ASSERT_TRUE(RunLoopUntil([&] { return scroll.iScrollY > 0; }));
}

// A list window's scroll view is a member of the window's object and goes
// after the toolkit window it sat in: it lets go of what it held without the
// toolkit's warnings, and a scroll bar moved until then still scrolls.
TEST_F(ScrollFixture, AScrollViewThatOutlivesItsWindowGoesQuietly)
{
    // A log handler is a plain function pointer and cannot capture, hence the static. It is set
    // back to 0 because it would keep its count if the test ran again in the same process.
    static int warnings = 0;
    warnings = 0;
    auto count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++warnings; };
    const GLogLevelFlags levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    const guint gtk = g_log_set_handler("Gtk", levels, count, nullptr);
    const guint gobject = g_log_set_handler("GLib-GObject", levels, count, nullptr);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll.GetScrollView()));
    gtk_adjustment_set_value(v, 40);
    EXPECT_EQ(scroll.iScrollY, 40);
    window.DestroyCommon();
    Drain();
    // Destroy is called by hand, not left to the fixture, so that its warnings fall while the
    // counting handlers are still installed.
    scroll.Destroy();
    g_log_remove_handler("Gtk", gtk);
    g_log_remove_handler("GLib-GObject", gobject);
    EXPECT_EQ(warnings, 0);
}

} // namespace
