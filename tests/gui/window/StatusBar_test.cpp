// The status bar: parts from right edges, texts and their count, drawing
// (fill, top line, texts), clicks and tips per part.
#include "LStatusBar.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a status bar through a window that is also the bar's base class, so the cases read the
// bar's part table and the window's recorded commands from one object. The fixture brings up the
// toolkit, creates the window and only then attaches the bar with StatusBarInit. The cases set
// parts, texts, commands and tips, then check the table, the drawn pixels, the tip text or the
// commands run. Mouse handlers are called directly with bar coordinates, and the click case also
// sends toolkit events through the top-level window.
constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr uint32_t kFill = 0x2a2d34;
constexpr uint32_t kTopLine = 0x4a4f5a;

class BarWindow : public LWindow, public LStatusBar {
public:
    // Keeps the ids in the order they arrive and drops the second argument, so a case can compare
    // the whole sequence.
    void Command(int id, int) override { commands.push_back(id); }
    int GetStatusbarHeightPixels() const override { return StatusBarHeightPixels(); }
    std::vector<int> commands;
};

class StatusBar : public ::testing::Test {
protected:
    // Order matters here: the toolkit must be up before a window exists, and StatusBarInit needs
    // the created window. A skip or a failed assertion returns at once, and the test body then
    // does not run.
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(window.CreateResizableModelessWindow(kWidth, kHeight));
        window.StatusBarInit(window);
        ASSERT_TRUE(window.HasStatusBar());
    }
    // The bar as drawn in the window, bar coordinates.
    cairo_surface_t* RenderBar()
    {
        // The returned surface belongs to the caller, which must destroy it.
        window.ShowWindow(true);
        GtkWidget* bar = window.GetStatusBarControl();
        // Showing a window does not lay it out at once, so the loop runs until the bar is mapped
        // at its full 400 px. Drawing earlier could catch an unfinished size.
        EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(bar) && gtk_widget_get_allocated_width(bar) == kWidth; }));
        return RenderWidget(bar, kWidth, LStatusBar::kHeightPixels);
    }
    // Whether anything but the fill was drawn in the columns [left, right).
    static bool HasInk(cairo_surface_t* picture, int left, int right)
    {
        // Starts at row 2, because the line along the top of the bar would otherwise count as ink
        // in every column.
        for (int y = 2; y < LStatusBar::kHeightPixels; ++y)
            for (int x = left; x < right; ++x)
                if (PixelAt(picture, x, y) != kFill)
                    return true;
        return false;
    }

    BarWindow window;
};

TEST_F(StatusBar, InitialisedBarIsOnePartOverTheWholeWidth)
{
    EXPECT_EQ(window.count, 1);
    EXPECT_EQ(window.parts[0].width, kWidth);
    EXPECT_STREQ(window.parts[0].text, "");
    int x = 0, y = 0, w = 0, h = 0;
    window.GetControlPixels(LStatusBar::kControlId, x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, kHeight - LStatusBar::kHeightPixels);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, LStatusBar::kHeightPixels);
    // The bar object can be found again from its widget alone.
    EXPECT_EQ(LStatusBar::StatusBarGetThisProperty(window.GetStatusBarControl()), &window);
}

TEST_F(StatusBar, RightEdgesGivePartWidths)
{
    // Edges are absolute positions and widths are the differences between neighbours: 100, then
    // 250 - 100 = 150, then -1 runs to 400 and leaves 150. With -1 first the next edge, 300, lies
    // left of 400, so that part gets 0 and not -100.
    struct Case {
        const char* name;
        std::vector<int> edges;
        std::vector<int> widths;
    } cases[] = {
        { "100, 250, -1: 100, 150 and the rest", { 100, 250, -1 }, { 100, 150, kWidth - 250 } },
        { "-1 first takes the whole width", { -1, 300 }, { kWidth, 300 - kWidth < 0 ? 0 : 300 - kWidth } },
        { "nine parts are cut to eight", { 10, 20, 30, 40, 50, 60, 70, 80, 90 }, { 10, 10, 10, 10, 10, 10, 10, 10 } },
        { "none", {}, {} },
    };
    for (const Case& c : cases) {
        // For the empty case data() may be null, so the count of 0 has to be enough.
        window.StatusBarSetParts(int(c.edges.size()), c.edges.data());
        // Fatal on purpose, since the loop below indexes parts by the expected count.
        ASSERT_EQ(window.count, int(c.widths.size())) << c.name;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(window.parts[i].width, c.widths[i]) << c.name << " part " << i;
    }
}

TEST_F(StatusBar, TextAtIndexFiveMakesSixParts)
{
    window.StatusBarSetText("Deck A", 0);
    // One part exists at this point, so index 5 raises the count from 1 to 6. The parts in
    // between, 1 to 4, come into being with an empty text and the default width, while part 0
    // keeps its 400 px.
    window.StatusBarSetText("Recording", 5);
    EXPECT_EQ(window.count, 6);
    EXPECT_STREQ(window.parts[0].text, "Deck A");
    EXPECT_EQ(window.parts[0].width, kWidth);
    for (int i = 1; i < 5; ++i) {
        EXPECT_STREQ(window.parts[i].text, "") << i;
        EXPECT_EQ(window.parts[i].width, LStatusBar::kDefaultPartWidth) << i;
    }
    // 8 is the first index past the limit of eight parts.
    window.StatusBarSetText("ignored", 8);
    window.StatusBarSetText(nullptr, 2);
    window.StatusBarSetText("ignored", -1);
    EXPECT_EQ(window.count, 6) << "an index outside 0..7 or a null text is ignored";
}

TEST_F(StatusBar, DrawsFillTopLineAndTextsOnlyInWidePartsOfTheBar)
{
    // These edges make parts of 10, 190 and 200 px: one too narrow for its text, one wide with a
    // text, and one wide but empty.
    const int edges[] = { 10, 200, -1 };
    window.StatusBarSetParts(3, edges);
    window.StatusBarSetText("WWWW", 0);
    window.StatusBarSetText("Mixing 128 BPM", 1);
    cairo_surface_t* picture = RenderBar();
    // Column 300 lies in the third part, which has no text that could cover the fill.
    EXPECT_EQ(PixelAt(picture, 300, 15), kFill) << "the fill";
    EXPECT_EQ(PixelAt(picture, 5, 0), kTopLine) << "the top line";
    EXPECT_EQ(PixelAt(picture, kWidth - 2, 0), kTopLine);
    EXPECT_FALSE(HasInk(picture, 0, 10)) << "a part 10 px wide shows no text";
    EXPECT_TRUE(HasInk(picture, 20, 200)) << "a wide part shows its text";
    EXPECT_FALSE(HasInk(picture, 200, kWidth)) << "an empty part shows nothing";
    SaveScreenshot(picture, "StatusBar");
    cairo_surface_destroy(picture);
}

TEST_F(StatusBar, ClickRunsThePartsCommandOnly)
{
    // The parts end at 250, so columns 250 to 399 belong to no part.
    const int edges[] = { 100, 250 };
    window.StatusBarSetParts(2, edges);
    window.StatusBarSetCommand(0, 1500);
    struct Case {
        const char* name;
        int x;
        std::vector<int> commands;
    } cases[] = {
        { "a part with a command runs it", 50, { 1500 } },
        { "a part with command -1 runs nothing", 150, {} },
        { "right of the last part runs nothing", 300, {} },
    };
    for (const Case& c : cases) {
        window.commands.clear();
        // Called directly, the handler runs the command without a press before it. The toolkit
        // half below shows that a lone release does nothing there, so the press is checked before
        // control gets this far.
        window.OnPainterLButtonUp(c.x, 10);
        EXPECT_EQ(window.commands, c.commands) << c.name;
    }
    // The same through the toolkit: a release over the first part.
    window.commands.clear();
    // Called for its side effect: the bar must be mapped and laid out before its position can be
    // asked for. The picture itself is not needed.
    cairo_surface_destroy(RenderBar());
    GtkWidget* top = window.GetGtkWindow();
    int bx = 0, by = 0;
    // The events go to the top-level's GDK window, so bar coordinates are shifted by the bar's
    // offset inside it.
    gtk_widget_translate_coordinates(window.GetStatusBarControl(), top, 0, 0, &bx, &by);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    const auto click = [&](GdkEventType type, int x) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference on the event's window, so the event must hold one of
        // its own.
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
        event->button.button = 1;
        event->button.x = bx + x;
        event->button.y = by + 10;
        event->button.x_root = ox + bx + x;
        event->button.y_root = oy + by + 10;
        // A new event carries no device, and GTK looks for the pointer device on button events.
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    click(GDK_BUTTON_RELEASE, 40);
    EXPECT_TRUE(window.commands.empty()) << "a release without a press over the bar is no click";
    click(GDK_BUTTON_PRESS, 40);
    click(GDK_BUTTON_RELEASE, 40);
    EXPECT_EQ(window.commands, std::vector<int> { 1500 });
}

TEST_F(StatusBar, TipOfAPartStaysUntilThePointerPassesTheLastPart)
{
    const int edges[] = { 100, 250 };
    window.StatusBarSetParts(2, edges);
    window.StatusBarSetTip(0, "Output device");
    GtkWidget* bar = window.GetStatusBarControl();
    window.OnPainterMouseMove(50, 10);
    EXPECT_TRUE(window.bTipShown);
    EXPECT_STREQ(LWindow::GetToolText(bar), "Output device");
    // Column 150 is in the second part, which has no tip, so the text set for the first part stays
    // in place.
    window.OnPainterMouseMove(150, 10);
    EXPECT_TRUE(window.bTipShown) << "a part without tip leaves the first tip";
    EXPECT_STREQ(LWindow::GetToolText(bar), "Output device");
    window.OnPainterMouseMove(300, 10);
    EXPECT_FALSE(window.bTipShown) << "past the last part the tip goes";
    EXPECT_STREQ(LWindow::GetToolText(bar), "");
}

TEST_F(StatusBar, HiddenBarTakesNoHeightFromTheLayout)
{
    int x = 0, y = 0, w = 0, h = 0;
    window._LayoutBase(x, y, w, h);
    EXPECT_EQ(h, kHeight - LStatusBar::kHeightPixels);
    // The flag alone changes the height that _LayoutBase reports. The widget's own visibility is
    // checked after StatusBarLayout has run.
    window.bVisible = false;
    window._LayoutBase(x, y, w, h);
    EXPECT_EQ(h, kHeight);
    // The height goes in and comes out through the same variable; with the bar hidden it must
    // still be 200.
    int height = kHeight;
    window.StatusBarLayout(kWidth, height);
    EXPECT_EQ(height, kHeight);
    EXPECT_FALSE(gtk_widget_get_visible(window.GetStatusBarControl()));
}

} // namespace
