// Text measured and drawn in a box: line heights, trimming, small sizes,
// alignment, fallback fonts, background boxes and text that is not UTF-8.

#include "LPaintSurface.h"
#include "LPaintSurfaceTextLayoutManager.h"
#include "PinnedFonts.h"
#include "Screenshot.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const char* const kLongText = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";

// The rows and columns of everything lit, as a box.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

Ink InkOf(TestCanvas& canvas, int width, int height)
{
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.Lit(x, y)) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

float LineHeightOf(LPaintContext& context)
{
    LPaintSurfaceTextLayoutManager layout(context, "a");
    EXPECT_TRUE(layout.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone));
    return layout.GetLineHeight();
}

TEST(TextLayout, HardBreaksMeasureOneLineHeightEach)
{
    TestCanvas canvas(10, 10);
    const float lineHeight = LineHeightOf(canvas.Context());
    ASSERT_GT(lineHeight, 5);
    struct Case {
        const char* text;
        int lines;
    };
    for (const Case c : {Case{"a", 1}, {"a\nb", 2}, {"a\r\nb\nc", 3}}) {
        int width = 0, height = 0;
        LPaintSurface::_MeasureText(canvas.Context(), c.text, 0, width, height);
        EXPECT_EQ(height, int(std::ceil(c.lines * lineHeight))) << c.text;
        EXPECT_GT(width, 0) << c.text;
    }
    int width = -1, height = -1;
    LPaintSurface::_MeasureText(canvas.Context(), "", 0, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    LPaintSurface::_MeasureText(canvas.Context(), nullptr, 0, width, height);
    EXPECT_EQ(width + height, 0);
}

TEST(TextLayout, WrappingKeepsLinesInsideTheWidth)
{
    TestCanvas canvas(10, 10);
    int width = 0, height = 0;
    LPaintSurface::_MeasureText(canvas.Context(), "the quick brown fox jumps over the lazy dog", 100, width, height);
    EXPECT_LE(width, 100);
    EXPECT_GE(height, int(3 * LineHeightOf(canvas.Context())));
}

TEST(TextLayout, TrimmingEndsTheLastRowWithAnEllipsisInsteadOfClipping)
{
    const int boxWidth = 120, right = boxWidth - 1;
    std::string rows[2];
    for (LTextTrimming trimming : {kTrimNone, kTrimEllipsis}) {
        TestCanvas canvas(160, 30);
        const int lineHeight = int(std::ceil(LineHeightOf(canvas.Context())));
        LPaintSurface::DrawText(canvas.Context(), kLongText, 0, 0, boxWidth, lineHeight, kAlignLeft, kAlignTop,
                                kWrapNone, trimming);
        const Ink ink = InkOf(canvas, 160, 30);
        EXPECT_LE(ink.right, right) << "clipped at the box";
        EXPECT_LT(ink.bottom, lineHeight) << "one row";
        // Capital letters run through the box's right edge; an ellipsis sits
        // low and ends inside it.
        bool upperRightLit = false;
        for (int x = right - 3; x <= right; ++x)
            for (int y = ink.top; y < (ink.top + ink.bottom) / 2; ++y)
                upperRightLit |= canvas.Lit(x, y);
        EXPECT_EQ(upperRightLit, trimming == kTrimNone) << "trimming " << trimming;
        rows[trimming == kTrimNone ? 0 : 1] = WriteScreenshot(trimming == kTrimNone ? "text-clipped" : "text-ellipsis",
                                                              canvas.surface);
    }
}

TEST(TextLayout, TrimmedRowsStopAtTheBox)
{
    struct Case {
        LTextWrapping wrapping;
        float boxLines;
        int rows; // rows of ink expected
    };
    const char* const words = "one two three four five six seven eight nine ten eleven twelve";
    for (const Case c : {Case{kWrapNone, 2.5f, 1}, {kWrapAtWidth, 2.0f, 2}, {kWrapAtWidth, 1.0f, 1}}) {
        TestCanvas canvas(120, 100);
        const float lineHeight = LineHeightOf(canvas.Context());
        LPaintSurface::DrawText(canvas.Context(), words, 0, 0, 100, int(c.boxLines * lineHeight), kAlignLeft,
                                kAlignTop, c.wrapping, kTrimEllipsis);
        const Ink ink = InkOf(canvas, 120, 100);
        EXPECT_GT(ink.bottom, (c.rows - 1) * lineHeight) << c.wrapping << " " << c.boxLines;
        EXPECT_LT(ink.bottom, c.rows * lineHeight + 1) << c.wrapping << " " << c.boxLines;
    }
}

TEST(TextLayout, SmallSizesMeasureATenthOfTenTimesTheSize)
{
    TestCanvas canvas(10, 10);
    float widths[2], heights[2];
    const int sizes[2] = {4, 40};
    for (int i = 0; i < 2; ++i) {
        canvas.Context().SelectFont(LGuiFont(sizes[i]));
        LPaintSurfaceTextLayoutManager layout(canvas.Context(), "Small print 0:01:23.4");
        ASSERT_TRUE(layout.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone));
        widths[i] = layout.GetWidestWidth();
        heights[i] = layout.GetTotalHeight();
    }
    EXPECT_NEAR(widths[0] * 10, widths[1], 1e-3);
    EXPECT_NEAR(heights[0] * 10, heights[1], 1e-3);
    EXPECT_GT(widths[1], 100);
}

TEST(TextLayout, CentreAlignmentInAZeroHeightBoxPutsTheBlockMiddleOnY)
{
    TestCanvas top(100, 100), centred(100, 100);
    LPaintSurfaceTextLayoutManager layout(top.Context(), "Hg");
    ASSERT_TRUE(layout.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone));
    const float half = layout.GetTotalHeight() / 2;
    // Drawn from a top that puts the middle on y = 50, and centred on 50.
    const int topY = int(std::lround(50 - half));
    LPaintSurface::DrawText(top.Context(), "Hg", 10, topY, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    LPaintSurface::DrawText(centred.Context(), "Hg", 10, 50, 0, 0, kAlignLeft, kAlignCentreY, kWrapNone, kTrimNone);
    const Ink a = InkOf(top, 100, 100), b = InkOf(centred, 100, 100);
    ASSERT_GE(a.bottom, 0);
    EXPECT_NEAR(b.top, a.top, 1);
    EXPECT_NEAR(b.bottom, a.bottom, 1);
    EXPECT_LT(b.top, 50);
    EXPECT_GT(b.bottom, 50);
}

TEST(TextLayout, HorizontalAlignmentPlacesRowsInTheBox)
{
    struct Case {
        LAlignmentX align;
        int minLeft, maxRight; // where the ink may lie in a 200-pixel box at x 0
    };
    for (const Case c : {Case{kAlignLeft, 0, 40}, {kAlignCentreX, 80, 120}, {kAlignRight, 160, 199}}) {
        TestCanvas canvas(200, 30);
        LPaintSurface::DrawText(canvas.Context(), "abc", 0, 0, 200, 30, c.align, kAlignTop, kWrapNone, kTrimNone);
        const Ink ink = InkOf(canvas, 200, 30);
        EXPECT_GE(ink.left, c.minLeft) << c.align;
        EXPECT_LE(ink.right, c.maxRight) << c.align;
    }
}

TEST(TextLayout, CharactersTheFontLacksAreDrawnByFallback)
{
    TestCanvas canvas(60, 40);
    const char* const script = "\xF0\x9D\x93\x90"; // U+1D4D0, not in DejaVu Sans
    LPaintSurfaceTextLayoutManager layout(canvas.Context(), script);
    ASSERT_TRUE(layout.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone));
    EXPECT_EQ(layout.GetUnknownGlyphCount(), 0);
    EXPECT_GT(layout.GetLineHeight(), 0); // the substitute font's own metrics
    LPaintSurface::DrawText(canvas.Context(), script, 5, 5, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    EXPECT_GE(InkOf(canvas, 60, 40).right, 0);
    // A character no font has is reported as such.
    LPaintSurfaceTextLayoutManager missing(canvas.Context(), "\xEE\x80\x80"); // private use
    ASSERT_TRUE(missing.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone));
    EXPECT_EQ(missing.GetUnknownGlyphCount(), 1);
}

TEST(TextLayout, BackgroundBoxesNeedABoxWidth)
{
    for (int boxWidth : {0, 80}) {
        TestCanvas canvas(100, 40);
        LGuiFont font;
        font.bBackground = true;
        font.mBackgroundColour = LGuiColorAlpha::FromRGBA(0, 255, 0);
        canvas.Context().SelectFont(font);
        LPaintSurface::DrawText(canvas.Context(), "abc", 10, 10, boxWidth, 20, kAlignLeft, kAlignTop, kWrapNone,
                                kTrimNone);
        // Just left of the text, inside the box: green only with a box.
        EXPECT_EQ(canvas.Green(10, 12) == 255, boxWidth > 0) << "box width " << boxWidth;
        EXPECT_GE(InkOf(canvas, 100, 40).right, 0);
    }
}

TEST(TextLayout, BytesThatAreNotUTF8DoNotHideTheRest)
{
    TestCanvas canvas(200, 40);
    int bad = 0, height = 0, replaced = 0, plain = 0;
    LPaintSurface::_MeasureText(canvas.Context(), "ab\xFF\xFE" "cd", 0, bad, height);
    LPaintSurface::_MeasureText(canvas.Context(), "ab\xEF\xBF\xBD\xEF\xBF\xBD" "cd", 0, replaced, height);
    LPaintSurface::_MeasureText(canvas.Context(), "abcd", 0, plain, height);
    EXPECT_EQ(bad, replaced);
    EXPECT_GT(bad, plain);
    LPaintSurface::DrawText(canvas.Context(), "ab\xC3" "cd", 0, 0, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    EXPECT_GT(InkOf(canvas, 200, 40).right, 20);
}

TEST(TextLayout, SmallSizesDrawAtTheirOwnSize)
{
    TestCanvas canvas(100, 20);
    canvas.Context().SelectFont(LGuiFont(5));
    LPaintSurface::DrawText(canvas.Context(), "MMMM", 2, 2, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    const Ink ink = InkOf(canvas, 100, 20);
    EXPECT_GE(ink.right, 2);
    EXPECT_LT(ink.right, 20);
    EXPECT_LT(ink.bottom, 10);
}

// Sample texts to look at: alignments, wrapping, ellipsis, outline,
// shadow, fallback.
TEST(TextLayout, SampleSheet)
{
    TestCanvas canvas(420, 260);
    LPaintContext& context = canvas.Context();
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(24, 26, 30)), 0, 0, 420, 260);
    const LGuiSolidBrush box(LGuiColor::FromRGB(45, 48, 56));
    context.SetTextColour(LGuiColor::FromRGB(230, 230, 230));
    context.SelectFont(LGuiFont(16));
    const LAlignmentX aligns[] = {kAlignLeft, kAlignCentreX, kAlignRight};
    for (int i = 0; i < 3; ++i) {
        LPaintSurface::FillRect(context, box, 10, 10 + i * 26, 190, 22);
        LPaintSurface::DrawText(context, "Deck A 0:01:23.4", 10, 10 + i * 26, 190, 22, aligns[i], kAlignCentreY,
                                kWrapNone, kTrimNone);
    }
    LPaintSurface::FillRect(context, box, 210, 10, 200, 74);
    LPaintSurface::DrawText(context, "Wrapped: a three-line label that breaks at the box width", 210, 10, 200, 74,
                            kAlignLeft, kAlignTop, kWrapAtWidth, kTrimNone);
    LPaintSurface::FillRect(context, box, 10, 95, 190, 22);
    LPaintSurface::DrawText(context, "Ellipsis: Artist - A very long title (Extended Mix)", 10, 95, 190, 22,
                            kAlignLeft, kAlignCentreY, kWrapNone, kTrimEllipsis);
    LGuiFont outlined(28, true);
    outlined.bOutline = true;
    context.mTextOutlineColour = LGuiColorAlpha::FromRGBA(255, 140, 0);
    context.fTextOutlineWidth = 1.5f;
    context.SelectFont(outlined);
    LPaintSurface::DrawText(context, "Outline 128.00", 10, 130, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    context.SelectFont(LGuiFont(28, true));
    context.fTextShadowX = 3;
    context.fTextShadowY = 3;
    context.mTextShadowColour = LGuiColorAlpha::FromRGBA(0, 0, 0);
    LPaintSurface::DrawText(context, "Shadow -6 dB", 210, 130, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    context.fTextShadowX = context.fTextShadowY = 0;
    context.SelectFont(LGuiFont(22));
    LPaintSurface::DrawText(context, "Fallback: \xF0\x9D\x93\x90\xF0\x9D\x93\x91 \xE2\x99\xAB \xCE\xA9", 10, 180, 0,
                            0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    LGuiFont background(14);
    background.bBackground = true;
    background.mBackgroundColour = LGuiColorAlpha::FromRGBA(200, 40, 40);
    context.SelectFont(background);
    LPaintSurface::DrawText(context, "Background box", 10, 225, 200, 22, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    context.SelectFont(LGuiFont(4));
    LPaintSurface::DrawText(context, "size 4 text laid out at 40 and scaled", 220, 230, 0, 0, kAlignLeft, kAlignTop,
                            kWrapNone, kTrimNone);
    EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
    EXPECT_FALSE(WriteScreenshot("text-samples", canvas.surface).empty());
}

} // namespace
