// Paint controls: repaint requests folded per control from any thread, the
// immediate repaint, the faded look in the background, and the scrollable
// variant's inner id.
#include "LDBDisplayHorizontal.h"
#include "LPaintControl.h"
#include "LPaintControlPrePaintScrollable.h"
#include "support/ControlTestWindow.h"
#include "../window/support/PopupTestSupport.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

std::atomic<int> gDrawsOfDestroyed { 0 };

struct Area {
    float x, y, w, h;
};

class CountingControl : public LPaintControlPrePaint {
public:
    int draws = 0;
    std::vector<Area> areas;
    bool countForDestroyed = false;
    std::vector<int> commands;
    void PaintControlCommand(int id, int) override { commands.push_back(id); }
    void Prepaint(LPaintContext& context) override
    {
        ++draws;
        if (countForDestroyed)
            ++gDrawsOfDestroyed;
        areas.push_back({ context.fAreaX, context.fAreaY, context.fAreaWidth, context.fAreaHeight });
        FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(255, 0, 0)), 0, 0, GetWidth(), GetHeight());
    }
};

struct PaintFixture : ::testing::Test {
    ControlTestWindow window;
    GtkWidget* area = nullptr;
    CountingControl control;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
        area = AddArea(window, 7, 10, 10, 100, 50);
        ASSERT_TRUE(control.Init(window, 7));
        ASSERT_TRUE(ShowAndWait(window, area));
        // The first draw of a mapped control may still be on its way.
        ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
        Drain();
        control.draws = 0;
        control.areas.clear();
    }
};

TEST_F(PaintFixture, RectanglesAskedBeforeTheLoopTurnsGiveOneDrawOfTheirBoundingBox)
{
    // A whole repaint the X server asks for late (an exposure or a new size
    // under load) joins the requests; a folding that always repaints the
    // whole control still fails every attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        control.draws = 0;
        control.areas.clear();
        control.Update(0, 0, 10, 10);
        control.Update(20, 5, 5, 5);
        control.Update(0, 0, 10, 10);
        ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
        Drain();
        if (control.areas.empty() || control.areas[0].w != 100)
            break;
    }
    ASSERT_EQ(control.draws, 1);
    EXPECT_FLOAT_EQ(control.areas[0].x, 0);
    EXPECT_FLOAT_EQ(control.areas[0].y, 0);
    EXPECT_FLOAT_EQ(control.areas[0].w, 25);
    EXPECT_FLOAT_EQ(control.areas[0].h, 10);
}

TEST_F(PaintFixture, ARectangleThenTheWholeControlGivesOneWholeDraw)
{
    control.Update(0, 0, 10, 10);
    control.Update();
    ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
    Drain();
    ASSERT_EQ(control.draws, 1);
    EXPECT_FLOAT_EQ(control.areas[0].w, 100);
    EXPECT_FLOAT_EQ(control.areas[0].h, 50);
}

TEST_F(PaintFixture, UpdateNowRendersWhenItsEventIsServedWithoutWaitingForAFrame)
{
    control.Update();
    control.UpdateNow(0, 0, 5, 5);
    platform::LoopEvent event;
    ASSERT_TRUE(platform::EventLoop::Main().TakeNext(event, 0));
    LProcessDispatchTaken(event); // the immediate request overtook the standard one
    EXPECT_EQ(control.draws, 1);
    ASSERT_FALSE(control.areas.empty());
    EXPECT_FLOAT_EQ(control.areas[0].w, 100) << "the whole control, as the earlier request asked";
    Drain();
    EXPECT_EQ(control.draws, 1);
}

TEST_F(PaintFixture, RequestsFromAWorkerForAControlDestroyedBeforeTheLoopRunsReachNothing)
{
    GtkWidget* other = AddArea(window, 8, 120, 10, 50, 50);
    auto* doomed = new CountingControl;
    doomed->countForDestroyed = true;
    ASSERT_TRUE(doomed->Init(window, 8));
    RunLoopUntil([&] { return gtk_widget_get_allocated_width(other) > 1; });
    Drain();
    gDrawsOfDestroyed = 0;
    std::thread worker([doomed] {
        for (int i = 0; i < 10000; ++i)
            doomed->Update();
    });
    worker.join();
    EXPECT_LE(platform::EventLoop::Main().Count(), 1u) << "the requests were folded as they were posted";
    delete doomed;
    gtk_widget_queue_draw(other);
    Drain();
    EXPECT_EQ(gDrawsOfDestroyed.load(), 0);
}

namespace {

class CountingMeter : public LDBDisplayHorizontal {
public:
    int draws = 0;
    void Paint(LPaintContext& context) override
    {
        ++draws;
        LDBDisplayHorizontal::Paint(context);
    }
};

LDBDisplayBase::Levels StereoLevels(int dB)
{
    LDBDisplayBase::Levels levels;
    levels.SetCount(2);
    levels[0] = levels[1] = LdB<signed char>(static_cast<signed char>(dB));
    return levels;
}

} // namespace

// A level meter fed by its player's reports makes no frame of its own: its
// change waits for the next repaint another control asks for (the decks'
// tick) and is drawn in that frame, or shortly after should none come.
TEST_F(PaintFixture, ALevelChangeIsDrawnWithAnotherControlsRepaintOrShortlyAfter)
{
    AddArea(window, 9, 10, 70, 150, 20);
    CountingMeter meter;
    ASSERT_TRUE(meter.Init(window, 9));
    ASSERT_TRUE(RunLoopUntil([&] { return meter.draws >= 1; }));
    Drain();
    meter.draws = 0;
    control.draws = 0;

    meter.SetLevel(StereoLevels(-12));
    platform::LoopEvent event;
    EXPECT_FALSE(platform::EventLoop::Main().TakeNext(event, 0)) << "the level change posted a repaint of its own";
    control.Update();
    ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
    EXPECT_GE(meter.draws, 1) << "the meter was not drawn in the other control's frame";
    Drain();

    meter.draws = 0;
    meter.SetLevel(StereoLevels(-3));
    EXPECT_TRUE(RunLoopUntil([&] { return meter.draws >= 1; })) << "with nothing else to draw, the meter is drawn alone";
    // A repaint of its own, asked while the change waits, is not held back.
    Drain();
    meter.draws = 0;
    meter.SetLevel(StereoLevels(-20));
    meter.Update();
    ASSERT_TRUE(platform::EventLoop::Main().TakeNext(event, 0));
    LProcessDispatchTaken(event);
    EXPECT_TRUE(RunLoopUntil([&] { return meter.draws >= 1; }));
}

TEST_F(PaintFixture, TheControlDrawsAtHalfIntensityWhileItsWindowIsInTheBackground)
{
    auto probe = [&] {
        cairo_surface_t* surface = RenderRootView(window);
        const uint32_t pixel = PixelAt(surface, 40, 30);
        cairo_surface_destroy(surface);
        return pixel;
    };
    gtk_widget_unset_state_flags(window.GetGtkWindow(), GTK_STATE_FLAG_BACKDROP);
    Drain();
    const uint32_t active = probe();
    EXPECT_EQ(active >> 16, 0xFFu);
    gtk_widget_set_state_flags(window.GetGtkWindow(), GTK_STATE_FLAG_BACKDROP, FALSE);
    Drain();
    cairo_surface_t* surface = RenderRootView(window);
    SaveScreenshot(surface, "PaintControl-backdrop");
    const uint32_t faded = PixelAt(surface, 40, 30);
    cairo_surface_destroy(surface);
    const uint32_t background = [&] {
        cairo_surface_t* s = RenderRootView(window);
        const uint32_t p = PixelAt(s, 150, 100);
        cairo_surface_destroy(s);
        return p;
    }();
    // Half of full red over the window's background.
    const int expectedRed = (0xFF + int(background >> 16)) / 2;
    EXPECT_NEAR(int(faded >> 16), expectedRed, 2);
    EXPECT_NEAR(int((faded >> 8) & 0xFF), int((background >> 8) & 0xFF) / 2, 2);
    gtk_widget_unset_state_flags(window.GetGtkWindow(), GTK_STATE_FLAG_BACKDROP);
}

TEST_F(PaintFixture, ACommandFromThePaintControlsViewGoesToTheControlNotTheWindow)
{
    LCommandRecord record;
    record.id = 55;
    record.sourceControl = area;
    EXPECT_TRUE(window.DeliverCommand(record));
    EXPECT_EQ(control.commands, std::vector<int> { 55 });
    EXPECT_TRUE(window.commands.empty());
    control.DestroyPaintControl();
    EXPECT_TRUE(window.DeliverCommand(record));
    EXPECT_EQ(window.commands, std::vector<int> { 55 }) << "an unbound control takes nothing";
}

class ScrolledControl : public LPaintControlPrePaintScrollable {
public:
    void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) override
    {
        height = 400;
        width = 300;
        if (!measureOnly)
            FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(0, 255, 0)), 0, 0, width, height);
    }
};

TEST(PaintControl, TheScrollableVariantTakesTheFirstFreeInnerIdAndLeavesItsIdToTheScrollView)
{
    REQUIRE_GUI();
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
    AddArea(window, 500, 0, 0, 100, 80);
    GtkWidget* taken = AddArea(window, 18500, 150, 0, 10, 10);
    ScrolledControl control;
    ASSERT_TRUE(control.Init(window, 500));
    EXPECT_EQ(control.GetInnerId(), 18501);
    GtkWidget* root = window.GetRootView();
    EXPECT_EQ(LFindControlById(root, 18500), taken);
    EXPECT_EQ(LFindControlById(root, 18501), control.GetView());
    EXPECT_EQ(LFindControlById(root, 500), control.GetScrollView());
    EXPECT_EQ(control.iContentWidth, 300);
    EXPECT_EQ(control.iContentHeight, 400);
    window.ShowWindow(true);
    RunLoopUntil([&] { return gtk_widget_get_mapped(control.GetView()); });
    Drain();
    cairo_surface_t* surface = RenderRootView(window);
    SaveScreenshot(surface, "PaintControl-scrollable");
    EXPECT_EQ(PixelAt(surface, 20, 20), 0x00FF00u);
    cairo_surface_destroy(surface);
}

TEST_F(PaintFixture, APopUpChoiceMadeForTheControlReachesItsOwnHandler)
{
    ChoosePopUpItem(PopUpFromRightClick(window, 56, area));
    Drain();
    EXPECT_EQ(control.commands, std::vector<int> { 56 });
    EXPECT_TRUE(window.commands.empty()) << "not the window's Command";
}

} // namespace

TEST_F(PaintFixture, AFocusMoveOnAFocusedControlGivesTheFocusUpAndRedrawsIt)
{
    gtk_widget_set_can_focus(area, TRUE);
    GtkWindow* top = GTK_WINDOW(gtk_widget_get_toplevel(area));
    struct Case {
        bool focusedBefore;
        gboolean taken;
        bool focusedAfter;
    } cases[] = {
        { false, TRUE, true }, // not focused: takes the focus
        { true, FALSE, false }, // focused: gives it up for the next control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focusedBefore);
        gtk_window_set_focus(top, c.focusedBefore ? area : nullptr);
        Drain();
        control.draws = 0;
        control.areas.clear();
        gboolean taken = !c.taken;
        g_signal_emit_by_name(area, "focus", GTK_DIR_TAB_FORWARD, &taken);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(gtk_widget_is_focus(area) != FALSE, c.focusedAfter);
        ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
        EXPECT_FLOAT_EQ(control.areas[0].w, 100);
        EXPECT_FLOAT_EQ(control.areas[0].h, 50);
    }
}

namespace {

// What the display shows at a window's point (its own pixels and those of
// every window inside it, as the screen has them).
uint32_t ScreenPixelAt(GtkWidget* view, int x, int y)
{
    gdk_display_sync(gdk_display_get_default());
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(view));
    int originX = 0, originY = 0, inTopX = 0, inTopY = 0;
    gdk_window_get_origin(top, &originX, &originY);
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), x, y, &inTopX, &inTopY);
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + inTopX, originY + inTopY, 1, 1);
    if (pixels == nullptr)
        return 0xFFFFFFFFu;
    const guchar* p = gdk_pixbuf_read_pixels(pixels);
    const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    g_object_unref(pixels);
    return rgb;
}

gboolean RecordWindowDraw(GtkWidget*, cairo_t* cr, gpointer areas)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    static_cast<std::vector<Area>*>(areas)->push_back(
        { float(x1), float(y1), float(x2 - x1), float(y2 - y1) });
    return FALSE;
}

} // namespace

// Two controls at opposite corners of a window that change with every frame
// (a deck's waveform and the other deck's clock): on windows of their own
// each is drawn and sent alone, and the window around them is not drawn at
// all, whether they were given their windows before the window was shown or
// while it is on screen. On screen each shows what it draws, also after the
// layout has moved it.
TEST(PaintControl, ControlsOnWindowsOfTheirOwnAreDrawnAloneAndShownWhereTheyAre)
{
    REQUIRE_GUI();
    for (const bool beforeShown : { true, false }) {
        SCOPED_TRACE(beforeShown ? "given before the window was shown" : "given on a shown window");
        ControlTestWindow window;
        ASSERT_TRUE(window.CreateResizableModelessWindow(400, 300));
        GtkWidget* areas[2] = { AddArea(window, 7, 0, 0, 60, 30), AddArea(window, 8, 330, 260, 60, 30) };
        CountingControl controls[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(controls[i].Init(window, 7 + i));
            if (beforeShown)
                controls[i].PaintOnOwnWindow();
        }
        ASSERT_TRUE(ShowAndWait(window, areas[1]));
        for (int i = 0; i < 2; ++i) {
            controls[i].draws = 0;
            if (!beforeShown)
                controls[i].PaintOnOwnWindow();
            EXPECT_TRUE(controls[i].PaintsOnOwnWindow());
        }
        if (!beforeShown) {
            // Their new windows are shown and drawn; the window around them
            // repaints what it no longer covers.
            ASSERT_TRUE(RunLoopUntil([&] { return controls[0].draws >= 1 && controls[1].draws >= 1; }, 20000));
            ASSERT_TRUE(ShowAndWait(window, areas[1]));
        }

        std::vector<Area> windowDraws;
        GtkWidget* top = gtk_widget_get_toplevel(areas[0]);
        const gulong recorder = g_signal_connect(top, "draw", G_CALLBACK(RecordWindowDraw), &windowDraws);
        for (int frame = 0; frame < 3; ++frame) {
            for (CountingControl& control : controls) {
                control.draws = 0;
                control.Update();
            }
            ASSERT_TRUE(RunLoopUntil([&] { return controls[0].draws >= 1 && controls[1].draws >= 1; }, 20000));
            Drain();
        }
        g_signal_handler_disconnect(top, recorder);
        for (const Area& drawn : windowDraws)
            ADD_FAILURE() << "the window was drawn at " << drawn.x << "," << drawn.y << " " << drawn.w << "x"
                          << drawn.h << " for its controls' frames";

        const uint32_t background = ScreenPixelAt(window.GetRootView(), 200, 150);
        EXPECT_NE(background, 0xFF0000u);
        for (GtkWidget* area : areas)
            for (const auto& [x, y] : { std::pair { 0, 0 }, { 59, 0 }, { 0, 29 }, { 59, 29 }, { 30, 15 } })
                EXPECT_EQ(ScreenPixelAt(area, x, y), 0xFF0000u) << x << "," << y;

        // The layout moves the second control; the window shows it at its
        // new place and the window's own face where it was.
        LFixedViewMove(window.GetRootView(), areas[1], 200, 100, 60, 30);
        ASSERT_TRUE(RunLoopUntil(
            [&] {
                GdkRectangle place {};
                return LFixedViewGetRect(window.GetRootView(), areas[1], place) && place.x == 200 &&
                       gtk_widget_get_allocated_width(areas[1]) == 60 && ScreenPixelAt(areas[1], 30, 15) == 0xFF0000u &&
                       ScreenPixelAt(window.GetRootView(), 370, 280) == background;
            },
            20000));
        EXPECT_EQ(ScreenPixelAt(window.GetRootView(), 200, 100), 0xFF0000u);
        EXPECT_EQ(ScreenPixelAt(window.GetRootView(), 259, 129), 0xFF0000u);
        EXPECT_EQ(ScreenPixelAt(window.GetRootView(), 199, 99), background);

        // Faded in the background, it shows the window's face through it
        // as the window drawn whole does.
        gtk_widget_set_state_flags(window.GetGtkWindow(), GTK_STATE_FLAG_BACKDROP, FALSE);
        cairo_surface_t* whole = RenderRootView(window);
        const uint32_t faded = PixelAt(whole, 230, 115);
        cairo_surface_destroy(whole);
        EXPECT_NE(faded, 0xFF0000u);
        EXPECT_TRUE(RunLoopUntil([&] { return ScreenPixelAt(areas[1], 30, 15) == faded; }, 20000))
            << std::hex << ScreenPixelAt(areas[1], 30, 15) << " on screen, " << faded << " drawn whole";
    }
}

namespace {

// Draws what only blending shows exactly: translucent, anti-aliased shapes
// over the window's face, which it does not cover.
class TranslucentControl : public LPaintControlPrePaint {
public:
    int draws = 0;
    void Prepaint(LPaintContext& context) override
    {
        ++draws;
        cairo_t* cr = context.pContext;
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0.2, 0.5, 0.9, 0.6 * context.fAlpha);
        cairo_arc(cr, 21.3, 14.7, 11.2, 0, 2 * G_PI);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.95, 0.8, 0.1, 0.45 * context.fAlpha);
        cairo_set_line_width(cr, 2.6);
        cairo_move_to(cr, 3.2, 27.1);
        cairo_line_to(cr, 57.4, 2.3);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
};

// The display's pixels of a view (0xRRGGBB, row by row).
std::vector<uint32_t> ScreenPixels(GtkWidget* view, int width, int height)
{
    std::vector<uint32_t> pixels;
    gdk_display_sync(gdk_display_get_default());
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(view));
    int originX = 0, originY = 0, inTopX = 0, inTopY = 0;
    gdk_window_get_origin(top, &originX, &originY);
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &inTopX, &inTopY);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + inTopX, originY + inTopY, width, height);
    if (shot == nullptr)
        return pixels;
    const guchar* data = gdk_pixbuf_read_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guchar* p = data + y * stride + x * channels;
            pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    g_object_unref(shot);
    return pixels;
}

// A window 400 wide and height high showing the control at x, y on a window
// of its own, drawn once: the control's view, or null when that failed.
template <class Control>
GtkWidget* ShowOnItsOwnWindow(ControlTestWindow& window, int height, Control& control, int x, int y, int w, int h)
{
    if (!window.CreateResizableModelessWindow(400, height))
        return nullptr;
    GtkWidget* area = AddArea(window, 7, x, y, w, h);
    if (area == nullptr || !control.Init(window, 7))
        return nullptr;
    control.PaintOnOwnWindow();
    if (!ShowAndWait(window, area) || !RunLoopUntil([&] { return control.draws >= 1; }))
        return nullptr;
    Drain();
    return area;
}

// The display shows the control's view (at x, y of the root view, width by
// height) pixel for pixel as the window drawn whole shows it, and the control
// drew something there.
void ExpectShownAsDrawnWhole(ControlTestWindow& window, GtkWidget* area, int kX, int kY, int kW, int kH)
{
    cairo_surface_t* whole = RenderRootView(window);
    std::vector<uint32_t> expected;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            expected.push_back(PixelAt(whole, kX + x, kY + y));
    cairo_surface_destroy(whole);
    std::vector<uint32_t> shown;
    RunLoopUntil([&] { return (shown = ScreenPixels(area, kW, kH)) == expected; }, 5000);
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != expected[i] && ++differing <= 5)
            ADD_FAILURE() << std::hex << "at " << std::dec << i % size_t(kW) << "," << i / size_t(kW) << std::hex
                          << ": " << shown[i] << " on screen, " << expected[i] << " drawn whole";
    EXPECT_EQ(differing, 0);
    EXPECT_GT(std::set<uint32_t>(shown.begin(), shown.end()).size(), 2u) << "the control drew nothing";
}

} // namespace

// A control on a window of its own that leaves the window's face showing
// through (translucent, anti-aliased shapes) shows on screen, pixel for
// pixel, what the window drawn whole shows there: after a repaint of a part
// of it, after a whole repaint, and faded in the background; small and
// large (the display takes small pictures and large ones differently).
TEST(PaintControl, AControlOnItsOwnWindowShowsThePixelsOfTheWindowDrawnWhole)
{
    REQUIRE_GUI();
    struct Size {
        int width, height;
    } sizes[] = { { 20, 10 }, { 60, 30 }, { 300, 60 } };
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const int kX = 40, kY = 30, kW = size.width, kH = size.height;
        ControlTestWindow window;
        TranslucentControl control;
        GtkWidget* area = ShowOnItsOwnWindow(window, 120, control, kX, kY, kW, kH);
        ASSERT_NE(area, nullptr);

        struct Step {
            const char* name;
            bool part;
            bool backdrop;
        } steps[] = {
            { "a part repainted", true, false },
            { "the whole control repainted", false, false },
            { "faded in the background", false, true },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.backdrop)
                gtk_widget_set_state_flags(window.GetGtkWindow(), GTK_STATE_FLAG_BACKDROP, FALSE);
            Drain();
            control.draws = 0;
            if (step.part)
                control.Update(kW / 6, kH / 6, kW / 2, kH / 2);
            else
                control.Update();
            ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
            Drain();
            ExpectShownAsDrawnWhole(window, area, kX, kY, kW, kH);
        }
    }
}

namespace {

// A translucent mark over the window's face (which it does not cover), at a
// place the test moves, measured from the right edge when asked.
class MovingMarkControl : public LPaintControlPrePaint {
public:
    int draws = 0;
    double x = 10;
    bool fromRight = false;
    void Prepaint(LPaintContext& context) override
    {
        ++draws;
        cairo_t* cr = context.pContext;
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0.9, 0.2, 0.3, 0.7 * context.fAlpha);
        cairo_rectangle(cr, fromRight ? GetWidth() - x : x, 4, 12, GetHeight() - 8);
        cairo_fill(cr);
        cairo_restore(cr);
    }
};

} // namespace

// A control on a window of its own draws into a picture it keeps from one
// draw to the next: nothing of an earlier draw shows in a later one, after
// what it draws moved (repainted whole, or the part holding its old and new
// place) or after the control was made larger or smaller.
TEST(PaintControl, AControlOnItsOwnWindowShowsNothingOfAnEarlierDraw)
{
    REQUIRE_GUI();
    const int kX = 40, kY = 30;
    ControlTestWindow window;
    MovingMarkControl control;
    GtkWidget* area = ShowOnItsOwnWindow(window, 140, control, kX, kY, 120, 40);
    ASSERT_NE(area, nullptr);
    struct Step {
        const char* name;
        double x;
        bool fromRight;
        int width, height;
        bool part;
    } steps[] = {
        { "the mark moved, all repainted", 70, false, 120, 40, false },
        { "the mark moved back, the part holding both places repainted", 10, false, 120, 40, true },
        { "the control made larger, the mark at its right edge", 20, true, 240, 60, false },
        { "the control made smaller", 20, true, 80, 30, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        control.x = step.x;
        control.fromRight = step.fromRight;
        Drain();
        control.draws = 0;
        if (step.width != gtk_widget_get_allocated_width(area)) {
            LFixedViewMove(window.GetRootView(), area, kX, kY, step.width, step.height);
            ASSERT_TRUE(RunLoopUntil(
                [&] {
                    return gtk_widget_get_allocated_width(area) == step.width &&
                           gtk_widget_get_allocated_height(area) == step.height && control.draws >= 1;
                },
                20000));
        } else {
            if (step.part)
                control.Update(0, 0, 90, step.height);
            else
                control.Update();
            ASSERT_TRUE(RunLoopUntil([&] { return control.draws >= 1; }));
        }
        Drain();
        ExpectShownAsDrawnWhole(window, area, kX, kY, step.width, step.height);
    }
}
