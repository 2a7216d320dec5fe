// The paint surface's pixel rules: integer rectangles cover whole pixels,
// lines leave out their last pixel, state is balanced, bad factors are
// ignored.

#include "LGraphicsPath.h"
#include "LGuiBrush.h"
#include "LImagePainter.h"
#include "LPaintSurface.h"
#include "Screenshot.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

const LGuiColor kBlack = LGuiColor::FromRGB(0, 0, 0);
const LGuiColor kWhite = LGuiColor::FromRGB(255, 255, 255);

// Adds up the Lit results over a width by height area that starts at (0, 0). The caller gives the
// size, so it has to match the canvas: pixels beyond it are not counted, and a stray one there
// would go unnoticed.
int CountLit(TestCanvas& canvas, int width, int height)
{
    int lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lit += canvas.Lit(x, y);
    return lit;
}

// The overload is picked by argument type alone: 0, 0, 1, 1 as ints fills exactly one pixel, while
// the same numbers as floats are taken from pixel centres. The float square then runs from 0.5 to
// 1.5 on both axes and covers a quarter of four pixels, and 255 / 4 = 63.75 gives the expected 64.
TEST(PaintSurface, IntegerRectanglesCoverWholePixelsAndFloatOnesStraddle)
{
    // The brush is opaque, so the alpha read back is the share of the pixel that was covered.
    const LGuiSolidBrush brush(kBlack);
    {
        TestCanvas canvas(4, 4);
        LPaintSurface::FillRect(canvas.Context(), brush, 0, 0, 1, 1);
        EXPECT_EQ(canvas.Alpha(0, 0), 255);
        EXPECT_EQ(CountLit(canvas, 4, 4), 1);
    }
    {
        TestCanvas canvas(4, 4);
        LPaintSurface::FillRect(canvas.Context(), brush, 0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(CountLit(canvas, 4, 4), 4);
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            EXPECT_NEAR(canvas.Alpha(x, y), 64, 1) << x << "," << y;
    }
    {
        TestCanvas canvas(12, 12);
        // The last two numbers are a size, not a far corner: columns 2 to 6 and rows 3 to 6, which
        // makes 5 * 4 = 20 pixels. The probes below sit on the last covered pixel and just past it
        // on each axis.
        LPaintSurface::FillRect(canvas.Context(), brush, 2, 3, 5, 4);
        EXPECT_EQ(CountLit(canvas, 12, 12), 20);
        EXPECT_TRUE(canvas.Lit(2, 3));
        EXPECT_TRUE(canvas.Lit(6, 6));
        EXPECT_FALSE(canvas.Lit(7, 6));
        EXPECT_FALSE(canvas.Lit(6, 7));
    }
}

// The omitted pixel depends on the direction of drawing. From 2 to 10 the line lights 2 to 9, and
// from 10 to 2 it lights 10 down to 3, so swapping the end points shifts the result by one pixel.
TEST(PaintSurface, LinesLeaveOutTheirLastPixel)
{
    struct Case {
        int x1, y1, x2, y2;
        // The coordinate that stays fixed along the line: a row for horizontal cases, a column for
        // vertical ones.
        int row;
        const char* lit; // pixels 0..12 of the row (or column)
        bool vertical;
    };
    const Case cases[] = {
        {2, 5, 10, 5, 5, "..########...", false},
        {10, 5, 2, 5, 5, "...########..", false},
        {5, 2, 5, 10, 5, "..########...", true},
        {5, 10, 5, 2, 5, "...########..", true},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(13, 13);
        LGuiPen pen;
        pen.mColour = kBlack;
        LPaintSurface::DrawLine(canvas.Context(), pen, c.x1, c.y1, c.x2, c.y2);
        std::string lit;
        // Reads the full 13 pixels of the canvas and not just the line's own span, so a pixel too
        // many at either end shows up in the comparison.
        for (int i = 0; i <= 12; ++i)
            lit += (c.vertical ? canvas.Lit(c.row, i) : canvas.Lit(i, c.row)) ? '#' : '.';
        EXPECT_EQ(lit, c.lit) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        // One pixel wide: the neighbouring row stays clear.
        EXPECT_FALSE(c.vertical ? canvas.Lit(c.row + 1, 6) : canvas.Lit(6, c.row + 1));
    }
}

// An end coordinate moves 0.75 back towards the start, but only on an axis whose length, doubled,
// is at least the other axis's length. For (0, 0) to (10, 4), 2 * 4 = 8 is less than 10, so y
// stays at 4 and x becomes 9.25. A zero length counts as running forwards, hence -0.75 on both
// axes.
TEST(PaintSurface, LineEndsArePulledBackOnTheAxesThatCarryTheLine)
{
    struct Case {
        int x1, y1, x2, y2;
        float endX, endY;
    };
    const Case cases[] = {
        {2, 5, 10, 5, 9.25f, 5.0f},      // horizontal: x only
        {10, 5, 2, 5, 2.75f, 5.0f},      // reversed
        {0, 0, 10, 6, 9.25f, 5.25f},     // 2*10 >= 6 and 2*6 >= 10: both
        {0, 0, 10, 4, 9.25f, 4.0f},      // 2*4 < 10: x only
        {0, 0, 4, 10, 4.0f, 9.25f},      // y only
        {0, 0, 0, 0, -0.75f, -0.75f},    // zero length
        {10, 10, 0, 0, 0.75f, 0.75f},    // diagonal back
    };
    for (const Case& c : cases) {
        const LPointTemplate<float> end = LPaintSurface::LineEnd(c.x1, c.y1, c.x2, c.y2);
        EXPECT_FLOAT_EQ(end.x, c.endX) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        EXPECT_FLOAT_EQ(end.y, c.endY) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(PaintSurface, DashedPensDrawThreeOnTwoOff)
{
    TestCanvas canvas(20, 5);
    // With smoothing off a pixel is either drawn or not, so the dashes can be compared as text.
    canvas.Context().SetAntiAlias(false);
    LGuiPen pen;
    pen.bDashed = true;
    LPaintSurface::DrawLine(canvas.Context(), pen, 0, 2, 19, 2);
    // The reading starts at pixel 1, so the first dash (pixels 0 to 2) shows just two marks.
    // Pixels 3 and 4 are the gap, 5 to 7 the next dash, and so on.
    EXPECT_EQ(canvas.Row(2, 1, 14), "##..###..###..");
    // A plain pen afterwards draws solid again.
    pen.bDashed = false;
    // Uses the same context as the dashed line, so a dash pattern left set in cairo would show up
    // as gaps here.
    LPaintSurface::DrawLine(canvas.Context(), pen, 0, 3, 19, 3);
    EXPECT_EQ(canvas.Row(3, 1, 14), "##############");
}

// Covers two brushes that yield no paint: one with a kind the surface does not draw, and a radial
// gradient with one radius of zero. Each goes through both FillRect and FillPath.
TEST(PaintSurface, FillsThatCannotDrawLeaveNoPixelAndNoStateBehind)
{
    LGuiBrush unknown(7, LGuiColorAlpha::FromRGBA(255, 0, 0));
    const LGuiBrushGradientRadial flat(5, 5, 0, 5, LGuiColorAlpha::FromRGBA(255, 0, 0),
                                       LGuiColorAlpha::FromRGBA(0, 0, 255));
    const LGuiBrush* brushes[] = {&unknown, &flat};
    for (const LGuiBrush* brush : brushes) {
        TestCanvas canvas(10, 10);
        cairo_save(canvas.cr);
        // Marks the saved state with a width that differs from cairo's default of 2. A surplus
        // restore inside a fill would lose the 7 early, and a surplus save would make the restore
        // below bring back 7 instead of 2.
        cairo_set_line_width(canvas.cr, 7);
        LPaintSurface::FillRect(canvas.Context(), *brush, 0, 0, 10, 10);
        LGraphicsPath path;
        path.AddArc(0, 0, 10, 10, 0, 360);
        LPaintSurface::FillPath(canvas.Context(), *brush, path);
        EXPECT_EQ(CountLit(canvas, 10, 10), 0) << brush->iKind;
        // A cairo context keeps its first error and ignores later drawing, so a bad pattern would
        // also silence everything drawn after it.
        EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_get_line_width(canvas.cr), 7);
        cairo_restore(canvas.cr); // only balanced saves get back to the default
        EXPECT_EQ(cairo_get_line_width(canvas.cr), 2);
        // And the context still draws.
        LPaintSurface::FillRect(canvas.Context(), LGuiSolidBrush(kBlack), 1, 1, 1, 1);
        EXPECT_TRUE(canvas.Lit(1, 1));
    }
}

// Each call passes one zero, on either axis, and together the calls go through all four modes used
// in these tests. A refused call must leave both the matrix and the output arguments as they were.
TEST(PaintSurface, ZeroScaleFactorsChangeNothing)
{
    TestCanvas canvas(20, 20);
    LPaintSurface surface;
    surface.iWidth = 20;
    surface.iHeight = 20;
    cairo_matrix_t before;
    cairo_get_matrix(canvas.cr, &before);
    // A value that an accepted call would not give here, so an untouched output can be told from a
    // written one.
    float outX = -1, outY = -1;
    surface.SetScale(canvas.Context(), 0, 2, outX, outY, kScaleResetAnisotropic);
    surface.SetScale(canvas.Context(), 2, 0, outX, outY, kScaleIsotropic);
    surface.SetScaleFromLogicalExtents(canvas.Context(), 0, 10, outX, outY, kScaleResetIsotropic);
    surface.SetScaleFromLogicalExtents(canvas.Context(), 10, 0, outX, outY, kScaleAnisotropic);
    cairo_matrix_t after;
    cairo_get_matrix(canvas.cr, &after);
    // A cairo_matrix_t is six doubles with no padding, so comparing bytes is a sound test for an
    // unchanged matrix.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(outX, -1);
    EXPECT_EQ(outY, -1);
}

// The scale is reported as logical units per pixel, the inverse of the enlargement: 10 units over
// 20 pixels enlarge by 2 and read back as 0.5, and 40 units read back as 2. In both isotropic rows
// the two axes end up with the value that y alone would give.
TEST(PaintSurface, ScalesMapLogicalUnits)
{
    struct Case {
        bool fromExtents;
        float a, b;
        ScaleMode mode;
        float scaleX, scaleY; // as GetScale reports them afterwards
    };
    const Case cases[] = {
        {false, 0.5f, 0.25f, kScaleAnisotropic, 0.5f, 0.25f},
        {false, 0.5f, 0.25f, kScaleResetIsotropic, 0.25f, 0.25f},
        {true, 10, 40, kScaleResetAnisotropic, 0.5f, 2.0f},  // 20 px / 10 and 20 px / 40
        {true, 10, 40, kScaleIsotropic, 2.0f, 2.0f},         // 20 / 40 both ways
    };
    for (const Case& c : cases) {
        // A new canvas per case keeps one case's scale from feeding into the next, and it is why
        // the outputs below are the same for all rows.
        TestCanvas canvas(20, 20);
        LPaintSurface surface;
        surface.iWidth = 20;
        surface.iHeight = 20;
        float outX = 0, outY = 0;
        if (c.fromExtents)
            surface.SetScaleFromLogicalExtents(canvas.Context(), c.a, c.b, outX, outY, c.mode);
        else
            surface.SetScale(canvas.Context(), c.a, c.b, outX, outY, c.mode);
        EXPECT_FLOAT_EQ(outX, 1.5f); // logical (1, 1) before the change
        EXPECT_FLOAT_EQ(outY, 1.5f);
        float sx = 0, sy = 0;
        surface.GetScale(canvas.Context(), sx, sy);
        EXPECT_FLOAT_EQ(sx, c.scaleX) << c.a << "," << c.b << " mode " << c.mode;
        EXPECT_FLOAT_EQ(sy, c.scaleY) << c.a << "," << c.b << " mode " << c.mode;
    }
}

// Cairo puts a context into a lasting error state when it is given a matrix that cannot be
// inverted. The singular transform therefore has to be turned away before it reaches cairo, and
// the earlier translation has to survive: the pixel at (0, 0) must still land on (3, 4).
TEST(PaintSurface, TransformsMoveDrawingAndSingularOnesAreRefused)
{
    TestCanvas canvas(10, 10);
    LPaintSurface::TransformTranslate(canvas.Context(), 3, 4);
    LMatrix<float> singular;
    singular.m[0][0] = 0;
    LPaintSurface::NativeTransform(canvas.Context(), singular);
    LPaintSurface::FillRect(canvas.Context(), LGuiSolidBrush(kBlack), 0, 0, 1, 1);
    EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(canvas.Lit(3, 4));
    EXPECT_EQ(CountLit(canvas, 10, 10), 1);
}

// Runs with smoothing initially on and off, since a call that simply reset it to a fixed value
// would pass one of the two. The context's own flag and cairo's setting are checked separately
// because they could drift apart.
TEST(PaintSurface, AntiAliasSwitchesArePutBack)
{
    for (bool initial : {true, false}) {
        TestCanvas canvas(20, 20);
        canvas.Context().SetAntiAlias(initial);
        const cairo_antialias_t cairoBefore = cairo_get_antialias(canvas.cr);
        LPaintSurface::FillRectAA(canvas.Context(), kBlack, 0.2f, 0.2f, 3.0f, 3.0f);
        // The numbers are opposite corners, 4 to 18 on both axes, so the centre is (11, 11) and
        // the top of the outline passes through (11, 4), the two pixels probed below.
        LPaintSurface::DrawEllipseAA(canvas.Context(), kBlack, 4, 4, 18, 18, 1);
        LGraphicsPath path;
        path.AddLine(0, 19, 5, 19);
        LPaintSurface::FillPath(canvas.Context(), kBlack, path);
        EXPECT_EQ(canvas.Context().bAntiAlias, initial);
        EXPECT_EQ(cairo_get_antialias(canvas.cr), cairoBefore);
        // The aliased fill is all or nothing; the ellipse outline is there, its middle empty.
        EXPECT_TRUE(canvas.Alpha(1, 1) == 0 || canvas.Alpha(1, 1) == 255);
        EXPECT_GT(canvas.Alpha(11, 4), 0);
        EXPECT_EQ(canvas.Alpha(11, 11), 0);
    }
}

// The colour at a pixel is its index divided by the length, not the value at its centre: pixel 0
// is pure black, pixel 5 is 255 * 5 / 10 = 127.5 and pixel 9 is 229.5. Full white would fall on
// pixel 10, just outside the rectangle.
TEST(PaintSurface, TwoColourGradientRunsFromTheFirstPixel)
{
    struct Case {
        bool vertical;
        int x, y;     // the probed pixel
        int grey;
    };
    const Case cases[] = {
        {false, 0, 0, 0}, {false, 5, 0, 128}, {false, 9, 3, 230}, {true, 3, 0, 0}, {true, 0, 9, 230},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(10, 10);
        LPaintSurface::_FillRectGradient(canvas.Context(), kBlack, kWhite, c.vertical, 0, 0, 10, 10);
        EXPECT_EQ(canvas.Alpha(c.x, c.y), 255);
        // Red can stand for grey because a blend of black and white has equal channels.
        EXPECT_NEAR(canvas.Red(c.x, c.y), c.grey, 1) << c.vertical << " " << c.x << "," << c.y;
    }
}

TEST(PaintSurface, OffScreenContextsReportTheirArea)
{
    // The sides differ, so swapped width and height would be caught.
    TestCanvas canvas(37, 12);
    int width = 0, height = 0;
    canvas.Context().GetClientAreaDimensions(width, height);
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 12);
}

// A sheet of everything the surface draws, written to look at.
TEST(PaintSurface, TestSheetShowsEveryKindOfDrawing)
{
    TestCanvas canvas(400, 240);
    LPaintContext& context = canvas.Context();
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(24, 26, 30)), 0, 0, 400, 240);
    // Fills: solid, translucent, anti-aliased off.
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(230, 120, 20)), 10, 10, 60, 40);
    LPaintSurface::FillRect(context, LGuiBrush(kBrushSolid, LGuiColorAlpha::FromRGBA(40, 160, 255, 128)), 40, 30,
                            60, 40);
    LPaintSurface::FillRectAA(context, LGuiColor::FromRGB(200, 200, 200), 110.3f, 10.3f, 30.0f, 30.0f);
    // Gradients: linear, blended, radial, two-colour.
    LGuiBrushGradientLinear linear(150, 0, 250, 0, LGuiColorAlpha::FromRGBA(0, 0, 0),
                                   LGuiColorAlpha::FromRGBA(255, 255, 255));
    LPaintSurface::FillRect(context, linear, 150, 10, 100, 30);
    LGuiBrushGradientLinear blended(150, 0, 250, 0, LGuiColorAlpha::FromRGBA(60, 200, 90),
                                    LGuiColorAlpha::FromRGBA(0, 0, 0));
    // Positions run along the gradient's 100 pixels, so 0.8 falls at x = 230 and the factor stays
    // at 1 from there to 250. The count passed to SetBlend must match both arrays.
    const float factors[] = {0, 0.25f, 1, 1}, positions[] = {0, 0.25f, 0.8f, 1};
    blended.SetBlend(factors, positions, 4);
    LPaintSurface::FillRect(context, blended, 150, 45, 100, 20);
    LGuiBrushGradientRadial radial(300, 40, 30, 30, LGuiColorAlpha::FromRGBA(66, 66, 66),
                                   LGuiColorAlpha::FromRGBA(255, 60, 60));
    // The 71 pixels run from 265 to 335, evenly around the centre at 300. That is 5 more than the
    // radius on each side, so the sheet also shows how the brush paints beyond its edge.
    LPaintSurface::FillRect(context, radial, 265, 5, 71, 71);
    LPaintSurface::_FillRectGradient(context, LGuiColor::FromRGB(10, 10, 80), LGuiColor::FromRGB(120, 160, 255),
                                     true, 345, 10, 45, 60);
    // Lines: solid, dashed, wide; an ellipse.
    LGuiPen pen;
    pen.mColour = LGuiColor::FromRGB(240, 240, 240);
    for (int i = 0; i < 5; ++i)
        LPaintSurface::DrawLine(context, pen, 10, 90 + i * 6, 150, 90 + i * 12);
    pen.bDashed = true;
    pen.mColour = LGuiColor::FromRGB(255, 210, 0);
    LPaintSurface::DrawLine(context, pen, 10, 160, 150, 160);
    pen.bDashed = false;
    pen.iWidth = 3;
    LPaintSurface::DrawLine(context, pen, 10, 175, 150, 175);
    LPaintSurface::DrawEllipseAA(context, LGuiColor::FromRGB(120, 220, 255), 170, 90, 250, 150, 2);
    // Paths: arcs filled with a gradient, stroked outline.
    LGraphicsPath disc;
    disc.AddArc(270, 90, 60, 60, 0, 300);
    // A zero-length line at the disc's centre gives the outline a corner there, so closing it
    // makes a wedge instead of cutting straight across the arc's ends.
    disc.AddLine(300, 120, 300, 120);
    disc.AddClose();
    LPaintSurface::FillPath(context, LGuiBrushGradientRadial(300, 120, 30, 30, LGuiColorAlpha::FromRGBA(0, 90, 40),
                                                             LGuiColorAlpha::FromRGBA(120, 255, 160)),
                            disc);
    LGraphicsPath outline;
    outline.AddArc(340, 90, 50, 60, -90, 180);
    LPaintSurface::DrawPath(context, LGuiColor::FromRGB(255, 255, 255), outline, 1.5f);
    // Painter output drawn as a picture.
    LGuiImage picture;
    {
        // The inner scope destroys the painter before the picture is drawn below. Only two
        // opposite quarters of the picture are painted.
        LImagePainter painter(picture, 40, 40);
        LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(LGuiColor::FromRGB(255, 0, 128)), 0, 0, 20, 20);
        LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(LGuiColor::FromRGB(0, 200, 255)), 20, 20, 20,
                                20);
    }
    picture.Draw(context, 10, 190, 40, 40);
    // Drawn at twice its width to show stretching.
    picture.Draw(context, 60, 190, 80, 40);
    LPaintSurface::FillRect(context, LGuiTextureBrush(picture, 0.5f), 160, 190, 100, 40);

    // Because cairo errors persist, this one check at the end covers every earlier draw on this
    // canvas.
    EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(canvas.Red(10, 10), 230);
    EXPECT_EQ(canvas.Red(10, 190), 255); // the painter's top-left quarter
    // The last pixel of the picture drawn at (10, 190) with size 40, so it belongs to the
    // painter's bottom-right quarter.
    EXPECT_EQ(canvas.Blue(49, 229), 255);
    EXPECT_FALSE(WriteScreenshot("paint-surface-sheet", canvas.surface).empty());
}

} // namespace
