// Embedded windows and painted backgrounds: layouts per move (none for the
// same rectangle, a second one when scroll bars come or go), activation from
// the pane, a custom background rendered once per size, and a panel's face
// kept to its own place.
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"
#include "LPaintControl.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What one layout call was given, without its position. The defaulted comparison lets a test hold
// the whole vector against the expected one, so number, order and sizes are checked together.
struct Layout {
    int width, height;
    bool operator==(const Layout&) const = default;
};

// A pane whose content grows to what the test asks for during its layout.
class Panel : public LEmbeddedWindow {
public:
    Panel(bool horizontal, bool vertical) : LEmbeddedWindow(horizontal, vertical) { }
    void InitDialog() override { AddStatic(10, "Deck A", 4, 4, 100); }
    // Notes the size before asking for the content size, so that a layout brought on by
    // SetContentSize is recorded after the one that caused it.
    void LayoutControls(int, int, int width, int height) override
    {
        layouts.push_back({ width, height });
        if (contentWidth > 0 || contentHeight > 0)
            SetContentSize(contentWidth, contentHeight);
    }
    void EvActivate() override { ++activations; }
    void EvDeactivate() override { ++deactivations; }

    std::vector<Layout> layouts;
    int contentWidth = 0, contentHeight = 0;
    int activations = 0, deactivations = 0;
};

class EmbeddedWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(host.CreateResizableModelessWindow(600, 400));
    }
    ControlTestWindow host;
};

TEST_F(EmbeddedWindows, MoveToTheSameRectangleLaysNothingOut)
{
    Panel panel(false, false);
    ASSERT_TRUE(panel.Init(host));
    panel.MovePixels(10, 20, 300, 200);
    panel.MovePixels(10, 20, 300, 200);
    // One entry after Init and two equal moves: neither Init nor the repeated move ran a layout.
    EXPECT_EQ(panel.layouts, (std::vector<Layout> { { 300, 200 } }));
    panel.MovePixels(10, 20, 310, 200);
    EXPECT_EQ(panel.layouts.size(), 2u);
    EXPECT_EQ(panel.GetClientAreaWidth(), 310);
    int x = 0, y = 0;
    panel.GetPositionPixels(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    panel.SetContentSize(250, 150);
    EXPECT_EQ(panel.GetClientAreaWidth(), 250) << "a pane that does not scroll is resized instead";
    EXPECT_EQ(panel.GetClientAreaHeight(), 150);
}

TEST_F(EmbeddedWindows, ScrollBarsThatComeOrGoDuringLayoutGiveOneMoreLayout)
{
    struct Case {
        const char* name;
        bool horizontal, vertical;
        int contentWidth, contentHeight; // what the layout makes of the content
        // Sizes handed to the successive layouts, in order. A bar takes 16 px off the other
        // direction: a vertical one leaves 300 - 16 = 284 of the width, a horizontal one 200 - 16
        // = 184 of the height.
        std::vector<Layout> layouts;
    } cases[] = {
        { "content outgrowing the page: again 16 px narrower", false, true, 0, 1000, { { 300, 200 }, { 284, 200 } } },
        { "content that fits: one layout", false, true, 0, 100, { { 300, 200 } } },
        { "both bars appearing: exactly two, both corrected", true, true, 900, 1000,
          { { 300, 200 }, { 284, 184 } } },
    };
    // The panel asks for the same content size in its second layout, so the bars stay as they are
    // and no third layout follows.
    for (const Case& c : cases) {
        Panel panel(c.horizontal, c.vertical);
        ASSERT_TRUE(panel.Init(host)) << c.name;
        panel.contentWidth = c.contentWidth;
        panel.contentHeight = c.contentHeight;
        panel.MovePixels(0, 0, 300, 200);
        EXPECT_EQ(panel.layouts, c.layouts) << c.name;
        panel.Destroy();
    }
}

TEST_F(EmbeddedWindows, ContentShrinkingBackGivesTheBarsWidthBack)
{
    Panel panel(false, true);
    ASSERT_TRUE(panel.Init(host));
    EXPECT_STREQ(panel.GetCaptionCopy(), "LEmbeddedWindow with scrollview");
    panel.contentHeight = 1000;
    panel.MovePixels(0, 0, 300, 200);
    panel.layouts.clear();
    panel.contentHeight = 100;
    // Ten pixels taller, because a move to the unchanged rectangle would lay nothing out and the
    // smaller content would go unnoticed.
    panel.MovePixels(0, 0, 300, 210);
    // The bar left by the 1000 px content is still there when this move starts its layout, so the
    // first entry is 284 wide. Then 100 px fits into 210, the bar goes, and the second entry has
    // the full 300.
    EXPECT_EQ(panel.layouts, (std::vector<Layout> { { 284, 210 }, { 300, 210 } }));
    EXPECT_EQ(panel.GetClientAreaHeight(), 210) << "the client area is the scroll view's frame";
}

TEST_F(EmbeddedWindows, HidingOrDisablingThePaneDeactivatesIt)
{
    Panel panel(false, false);
    ASSERT_TRUE(panel.Init(host));
    panel.MovePixels(0, 0, 200, 100);
    panel.ShowWindow(false);
    EXPECT_EQ(panel.deactivations, 1);
    panel.ShowWindow(true);
    // Exactly one: neither Init nor the first move counted as an activation. The counters add up
    // over the whole test.
    EXPECT_EQ(panel.activations, 1);
    panel.EnableWindow(false);
    EXPECT_EQ(panel.deactivations, 2);
    panel.EnableWindow(true);
    EXPECT_EQ(panel.activations, 2);
}

// A face with a red block, counting its renders.
class Face : public LPaintBackgroundCustom {
public:
    void PaintBackground(LPaintContext& context) override
    {
        ++renders;
        FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(200, 0, 0)), 10, 10, 50, 30);
    }
    int renders = 0;
};

TEST_F(EmbeddedWindows, CustomBackgroundRendersOncePerSize)
{
    Face face;
    face.SetBackgroundGradientHorizontal(LGuiColor::FromRGB(0, 0, 0), LGuiColor::FromRGB(0, 0, 255));
    face.PaintBackgroundInit(host);
    GtkWidget* label = host._AddStatic(5, "on the face", 100, 100, 120, 20);
    host.ShowWindow(true);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(label); }));
    Drain();
    cairo_surface_destroy(RenderRootView(host));
    EXPECT_EQ(face.renders, 0) << "a redraw alone renders nothing";
    face.Update();
    EXPECT_EQ(face.renders, 1);
    for (int i = 0; i < 3; ++i)
        cairo_surface_destroy(RenderRootView(host));
    EXPECT_EQ(face.renders, 1) << "redraws copy from the cached bitmap";
    cairo_surface_t* picture = RenderRootView(host);
    EXPECT_EQ(PixelAt(picture, 30, 20), 0xC80000u) << "the face";
    // The mask drops blue, which may already have risen a little at x = 1; red and green must be
    // zero.
    EXPECT_EQ(PixelAt(picture, 1, 300) & 0xFFFF00u, 0u) << "the gradient's dark left end";
    // At x = 598 of 600 the blue is about 255 * 598 / 600 = 254, well above the bound of 240.
    EXPECT_GT(PixelAt(picture, 598, 300) & 0xFFu, 0xF0u) << "its blue right end";
    SaveScreenshot(picture, "EmbeddedWindows-custom-background");
    cairo_surface_destroy(picture);

    gtk_window_resize(GTK_WINDOW(host.GetGtkWindow()), 500, 300);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(host.GetRootView()) == 500; }));
    Drain();
    cairo_surface_destroy(RenderRootView(host));
    // The test made no further Update call: the changed size by itself brings on the second
    // render.
    EXPECT_EQ(face.renders, 2) << "a new size renders once";
    cairo_surface_destroy(RenderRootView(host));
    EXPECT_EQ(face.renders, 2);
    // The face is a local and goes before the fixture's host, so it is detached while both still
    // exist.
    face.PaintBackgroundDestroy();
}

TEST_F(EmbeddedWindows, SolidBackgroundNeedsNoBitmap)
{
    LPaintBackground background;
    background.SetBackgroundSolidColor(LGuiColor::FromRGB(10, 20, 30));
    background.PaintBackgroundInit(host);
    background.Update();
    // Update was called just above, so an empty bitmap here means that a plain colour is not
    // cached.
    EXPECT_TRUE(background.GetCachedBitmap().IsEmpty());
    host.ShowWindow(true);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(host.GetRootView()); }));
    cairo_surface_t* picture = RenderRootView(host);
    EXPECT_EQ(PixelAt(picture, 50, 50), 0x0A141Eu);
    cairo_surface_destroy(picture);
}

// A painted control that paints nothing, saying whether it covers its view.
class Blank : public LPaintControl {
public:
    explicit Blank(bool opaque) : opaque(opaque) { }
    // Draws nothing, so a pixel inside the view shows what was painted beneath it. The count tells
    // whether the control was asked to paint at all.
    void Paint(LPaintContext&) override { ++paints; }
    // The answer is a promise to cover the view, which the empty Paint does not keep. That makes a
    // background left out beneath it visible as black.
    bool IsOpaque() const override { return opaque; }
    bool opaque;
    int paints = 0;
};

TEST_F(EmbeddedWindows, BackgroundIsPaintedOnlyWhereNoOpaqueChildPaints)
{
    LPaintBackground background;
    background.SetBackgroundSolidColor(LGuiColor::FromRGB(200, 0, 0));
    background.PaintBackgroundInit(host);
    GtkWidget* opaqueArea = AddArea(host, 31, 20, 20, 100, 50);
    GtkWidget* seeThroughArea = AddArea(host, 32, 200, 20, 100, 50);
    Blank opaque(true), seeThrough(false);
    ASSERT_TRUE(opaque.Init(host, 31));
    ASSERT_TRUE(seeThrough.Init(host, 32));
    ASSERT_TRUE(ShowAndWait(host, opaqueArea));
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(seeThroughArea); }));
    // The picture starts black: what nobody paints stays black.
    cairo_surface_t* picture = RenderRootView(host);
    // Rules out that the view is black merely because it was never drawn.
    EXPECT_GT(opaque.paints, 0);
    EXPECT_EQ(PixelAt(picture, 70, 45), 0x000000u) << "background painted under a control that covers its view";
    // The view covers x 20 to 119 and y 20 to 69, so (20, 20) is its first pixel, while (19, 19)
    // and (120, 70) lie one step outside at opposite corners.
    EXPECT_EQ(PixelAt(picture, 20, 20), 0x000000u) << "the covered view's corner";
    EXPECT_EQ(PixelAt(picture, 19, 19), 0xC80000u) << "just outside it";
    EXPECT_EQ(PixelAt(picture, 120, 70), 0xC80000u) << "just outside it";
    EXPECT_EQ(PixelAt(picture, 250, 45), 0xC80000u) << "under a control that does not cover its view";
    EXPECT_EQ(PixelAt(picture, 400, 300), 0xC80000u) << "the open background";
    cairo_surface_destroy(picture);
    // A covering control that is hidden covers nothing.
    gtk_widget_hide(opaqueArea);
    picture = RenderRootView(host);
    EXPECT_EQ(PixelAt(picture, 70, 45), 0xC80000u) << "under a hidden control";
    cairo_surface_destroy(picture);
    opaque.DestroyPaintControl();
    seeThrough.DestroyPaintControl();
    background.PaintBackgroundDestroy();
}

// A solid panel with a label parked far off it, as a hidden part is.
class FacedPanel : public LEmbeddedWindow, public LPaintBackground {
public:
    FacedPanel() : LEmbeddedWindow(false, false) { }
    // Attaches the background to the panel itself. The label reaches from -2000 to 300 across and
    // sits 2000 above the panel, so a face painted over the extent of its children would spill
    // onto the host.
    void InitDialog() override
    {
        SetBackgroundSolidColor(LGuiColor::FromRGB(0, 0, 200));
        PaintBackgroundInit(*this);
        AddStatic(10, "Parked", -2000, -2000, 2300);
    }
    // Pairs with PaintBackgroundInit in InitDialog, so the test needs no separate call to detach
    // the panel's face.
    void DestroyDialog() override { PaintBackgroundDestroy(); }
    void LayoutControls(int, int, int, int) override { }
};

TEST_F(EmbeddedWindows, PanelFacePaintsOnlyItsOwnPlace)
{
    LPaintBackground background;
    background.SetBackgroundSolidColor(LGuiColor::FromRGB(200, 0, 0));
    background.PaintBackgroundInit(host);
    FacedPanel panel;
    ASSERT_TRUE(panel.Init(host));
    // The panel takes x 100 to 299 and y 100 to 199, so x = 99 is the last column on its left that
    // must still show the host's red.
    panel.MovePixels(100, 100, 200, 100);
    host.ShowWindow(true);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(panel.GetRootView()); }));
    cairo_surface_t* picture = RenderRootView(host);
    EXPECT_EQ(PixelAt(picture, 150, 150), 0x0000C8u) << "the panel";
    EXPECT_EQ(PixelAt(picture, 50, 50), 0xC80000u) << "above and left of the panel, where its label's line runs";
    EXPECT_EQ(PixelAt(picture, 99, 150), 0xC80000u) << "just left of it";
    cairo_surface_destroy(picture);
    panel.Destroy();
    background.PaintBackgroundDestroy();
}

} // namespace
