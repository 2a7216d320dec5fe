/*
 * Draws rectangles, gradients, textures, lines, paths and text through Cairo on the context handed
 * to each call, and sets the scale and transform that later calls draw under. Brush fills end in
 * FillCurrentPath, which fills directly for a solid colour and otherwise clips to the path and
 * paints a pattern over the clip. The context's overall alpha enters a fill once, either in the
 * source colour or when the pattern is painted. Source, line width, dashes and matrix stay on the
 * Cairo context between calls, so ApplyPen has to come before the line and rectangle calls that
 * take no pen.
 */
#include "LPaintSurface.h"

#include "LPaintSurfaceTextLayoutManager.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The context's origin is moved half a pixel, so whole coordinates name pixel centres. Filled
// areas and text boxes subtract this to start on a pixel's edge instead.
constexpr double kHalfPixel = 0.5;

void SetSource(const LPaintContext& context, const LGuiColorAlpha& colour)
{
    // The overall alpha is already in the source here, so what follows must be a plain fill,
    // stroke or paint; PaintSource would apply it a second time.
    cairo_set_source_rgba(context.pContext, LGuiChannel(colour.red), LGuiChannel(colour.green),
                          LGuiChannel(colour.blue), LGuiAlpha(colour.alpha) * context.fAlpha);
}

void SetOpaqueSource(const LPaintContext& context, const LGuiColor& colour)
{
    SetSource(context, LGuiColorAlpha::FromColor(colour));
}

// Paints the current source over the clip at the context's overall alpha.
void PaintSource(const LPaintContext& context)
{
    if (context.fAlpha >= 1.0f)
        cairo_paint(context.pContext);
    else
        cairo_paint_with_alpha(context.pContext, context.fAlpha);
}

// Switches anti-aliasing for one operation and puts both the context's flag
// and Cairo's setting back afterwards.
class AntiAliasScope {
public:
    AntiAliasScope(LPaintContext& context, bool on)
        : mContext(context), bSavedFlag(context.bAntiAlias), eSaved(cairo_get_antialias(context.pContext))
    {
        // Runs after the initialisers have saved both old values. The context must hold a Cairo
        // context by now, so callers test for null before they create the scope.
        context.SetAntiAlias(on);
    }
    ~AntiAliasScope()
    {
        mContext.bAntiAlias = bSavedFlag;
        cairo_set_antialias(mContext.pContext, eSaved);
    }
    AntiAliasScope(const AntiAliasScope&) = delete;
    AntiAliasScope& operator=(const AntiAliasScope&) = delete;

private:
    LPaintContext& mContext;
    bool bSavedFlag;
    cairo_antialias_t eSaved;
};

// Cairo turns a whole context into an error state when it is handed a matrix
// it cannot invert, so every transform from outside is checked first.
bool IsInvertible(const cairo_matrix_t& matrix)
{
    // cairo_matrix_invert overwrites its argument, hence the copy. It judges the scale and
    // rotation part only, so the translation is tested for NaN and infinity separately.
    cairo_matrix_t copy = matrix;
    return std::isfinite(matrix.x0) && std::isfinite(matrix.y0) && cairo_matrix_invert(&copy) == CAIRO_STATUS_SUCCESS;
}

void AddStop(cairo_pattern_t* pattern, double offset, const LGuiColorAlpha& colour)
{
    offset = offset > 0 ? std::min(offset, 1.0) : 0.0; // NaN too
    cairo_pattern_add_color_stop_rgba(pattern, offset, LGuiChannel(colour.red), LGuiChannel(colour.green),
                                      LGuiChannel(colour.blue), LGuiAlpha(colour.alpha));
}

// A gradient of fewer than two stops is the colour of its one stop.
bool PaintSingleStop(LPaintContext& context, const LGuiGradientStops& stops)
{
    // True means the brush is dealt with, also with no stops at all, when nothing is painted; the
    // caller then builds no pattern.
    if (stops.count >= 2)
        return false;
    if (stops.count == 1) {
        SetSource(context, stops.colours[0]);
        // Not PaintSource: at an overall alpha of 0.5 an opaque stop is already 0.5 in the source
        // and would end up at 0.25.
        cairo_paint(context.pContext);
    }
    return true;
}

void PaintPattern(LPaintContext& context, cairo_pattern_t* pattern)
{
    // Takes over the caller's reference to the pattern and drops it on both ways out. A pattern in
    // error is not set as source, since that would put the whole context into the error state.
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        cairo_set_source(context.pContext, pattern);
        PaintSource(context);
    }
    cairo_pattern_destroy(pattern);
}

// Fills (or clips to and paints) the current path with the brush.
void FillCurrentPath(LPaintContext& context, const LGuiBrush& brush)
{
    // The kind decides the cast below, so iKind must match the brush's real type. Each way out
    // leaves the current path empty: cairo_fill and cairo_clip consume it, and an unknown kind
    // discards it undrawn.
    cairo_t* cr = context.pContext;
    switch (brush.iKind) {
    case kBrushSolid:
        SetSource(context, brush.mColour);
        cairo_fill(cr);
        return;
    case kBrushGradientLinear:
    case kBrushGradientRadial:
    case kBrushTexture:
        break;
    default:
        cairo_new_path(cr);
        return;
    }
    // The pattern functions paint everything inside the clip, so the clip must be the shape itself
    // and must be gone again before the next drawing.
    cairo_save(cr);
    cairo_clip(cr);
    if (brush.iKind == kBrushGradientLinear)
        LPaintSurface::ApplyLinearGradient(context, static_cast<const LGuiBrushGradientLinear&>(brush));
    else if (brush.iKind == kBrushGradientRadial)
        LPaintSurface::ApplyRadialGradient(context, static_cast<const LGuiBrushGradientRadial&>(brush));
    else
        LPaintSurface::ApplyTexturePattern(context, static_cast<const LGuiTextureBrush&>(brush));
    cairo_restore(cr);
}

} // namespace

// Fills

void LPaintSurface::FillRect(LPaintContext& context, const LGuiBrush& brush, float x, float y, float width,
                             float height)
{
    // With a solid brush the colour stays behind as the context's source; the pattern kinds
    // restore the earlier one.
    if (!context.pContext)
        return;
    cairo_new_path(context.pContext);
    cairo_rectangle(context.pContext, x, y, width, height);
    FillCurrentPath(context, brush);
}

void LPaintSurface::FillRect(LPaintContext& context, const LGuiBrush& brush, int x, int y, int width, int height)
{
    // For x = 10 and width = 4 the fill runs from 9.5 to 13.5, which is exactly the pixels 10 to
    // 13.
    FillRect(context, brush, float(x - kHalfPixel), float(y - kHalfPixel), float(width), float(height));
}

void LPaintSurface::FillRectAA(LPaintContext& context, const LGuiColorRef& colour, float x, float y, float width,
                               float height)
{
    if (!context.pContext)
        return;
    // Anti-aliasing is off for this fill, so a pixel is either filled or left alone and fractional
    // edges do not blend. The coordinates are used as given, without the half-pixel shift of the
    // whole-number FillRect.
    AntiAliasScope aa(context, false);
    cairo_new_path(context.pContext);
    cairo_rectangle(context.pContext, x, y, width, height);
    SetOpaqueSource(context, colour);
    cairo_fill(context.pContext);
}

void LPaintSurface::_FillRectGradient(LPaintContext& context, const LGuiColorRef& from, const LGuiColorRef& to,
                                      bool vertical, int x, int y, int width, int height)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    AntiAliasScope aa(context, false);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x - kHalfPixel, y - kHalfPixel, width, height);
    cairo_clip(cr);
    // The gradient line starts at the first pixel's centre while the clip starts at its edge. A
    // width of 4 gives its pixels t = 0, 0.25, 0.5 and 0.75, so the last one stops a step short of
    // the end colour.
    cairo_pattern_t* pattern =
        vertical ? cairo_pattern_create_linear(x, y, x, y + height) : cairo_pattern_create_linear(x, y, x + width, y);
    AddStop(pattern, 0, LGuiColorAlpha::FromColor(from));
    AddStop(pattern, 1, LGuiColorAlpha::FromColor(to));
    // The first pixel's centre is t = 0 exactly, which an unextended pattern
    // leaves out; inside the clip padding changes nothing else.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    PaintPattern(context, pattern);
    cairo_restore(cr);
}

// Brushes

void LPaintSurface::ApplyLinearGradient(LPaintContext& context, const LGuiBrushGradientLinear& brush)
{
    // Paints the whole clip, not a shape of its own: a caller from outside has to clip first. The
    // brush's points are in the coordinates in force at the call.
    if (!context.pContext || PaintSingleStop(context, brush.mStops))
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(brush.fStartX, brush.fStartY, brush.fEndX, brush.fEndY);
    for (int i = 0; i < brush.mStops.count; ++i)
        AddStop(pattern, brush.mStops.positions[i], brush.mStops.colours[i]);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    PaintPattern(context, pattern);
}

void LPaintSurface::ApplyRadialGradient(LPaintContext& context, const LGuiBrushGradientRadial& brush)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    // A flat ellipse covers nothing; scaling by its ratio would leave Cairo a
    // matrix it cannot invert.
    const double rx = std::fabs(brush.fRadiusX);
    // Written as a negated comparison so that a NaN radius is turned away too.
    if (!(rx >= kGradientPositionEpsilon))
        return;
    const double ratio = std::fabs(brush.fRadiusY) / rx;
    if (!(ratio >= kGradientPositionEpsilon) || !std::isfinite(ratio))
        return;
    // Comes after the radius tests, so that a flat ellipse paints nothing even when its brush is a
    // single colour.
    if (PaintSingleStop(context, brush.mStops))
        return;
    cairo_save(cr);
    // Scaled about the centre, so that unequal radii keep it in place.
    cairo_translate(cr, brush.fCentreX, brush.fCentreY);
    // Only y is scaled: radii 40 and 20 give a ratio of 0.5, and the circle of radius 40 below
    // becomes 20 high.
    cairo_scale(cr, 1, ratio);
    // Stops at positions 0 and 0.25 land at Cairo offsets 1 and 0.75.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, rx);
    // Position 0 is the rim, Cairo's offset 0 the centre: added from the last
    // stop so that equal positions keep their order of precedence.
    for (int i = brush.mStops.count - 1; i >= 0; --i)
        AddStop(pattern, 1.0 - brush.mStops.positions[i], brush.mStops.colours[i]);
    // Outside the rim the colour of the outermost stop carries on to the edge of the clip.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    PaintPattern(context, pattern);
    cairo_restore(cr);
}

void LPaintSurface::ApplyTexturePattern(LPaintContext& context, const LGuiTextureBrush& brush)
{
    cairo_surface_t* image = brush.mImage.GetSurface();
    if (!context.pContext || !image)
        return;
    // The image may hold more or fewer pixels than the size it is shown at; both sizes are needed
    // for the cell scale and neither may be zero.
    const int pixelWidth = cairo_image_surface_get_width(image);
    const int pixelHeight = cairo_image_surface_get_height(image);
    const int shownWidth = brush.mImage.GetWidth(), shownHeight = brush.mImage.GetHeight();
    if (pixelWidth < 1 || pixelHeight < 1 || shownWidth < 1 || shownHeight < 1)
        return;
    // Cells start on pixel corners, as pictures do.
    cairo_matrix_t cellToUser;
    // Cairo applies the step added last first: a point of the image is scaled, then turned, then
    // moved. An image 64 pixels wide shown at 32 is scaled by 0.5.
    cairo_matrix_init_translate(&cellToUser, -0.5, -0.5);
    cairo_matrix_rotate(&cellToUser, brush.fAngle);
    cairo_matrix_scale(&cellToUser, double(shownWidth) / pixelWidth, double(shownHeight) / pixelHeight);
    if (!IsInvertible(cellToUser))
        return;
    // A pattern's matrix leads from user space to the image, the opposite of what was built above.
    cairo_matrix_invert(&cellToUser);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_pattern_set_matrix(pattern, &cellToUser);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    PaintPattern(context, pattern);
}

// Lines and outlines

void LPaintSurface::DrawEllipseAA(LPaintContext& context, const LGuiColorRef& colour, float x1, float y1, float x2,
                                  float y2, float width)
{
    cairo_t* cr = context.pContext;
    // The two points are opposite corners of the bounding box, in either order, since a negative
    // radius only mirrors the circle. From x = 10 to 30 the radius is 10 and the centre 20.
    const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
    if (!cr || rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry))
        return;
    AntiAliasScope aa(context, true);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x1 + rx, y1 + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr); // the stroke keeps its width whatever the radii
    SetOpaqueSource(context, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void LPaintSurface::ApplyPen(LPaintContext& context, const LGuiPen& pen)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    // All of this stays on the context after the call and is what the strokes without a pen use.
    SetOpaqueSource(context, pen.mColour);
    cairo_set_line_width(cr, pen.iWidth);
    static constexpr double kDash[2] = {kDashOn, kDashOff};
    // A count of 0 switches dashing off, which clears the dashes a previous pen left.
    cairo_set_dash(cr, kDash, pen.bDashed ? 2 : 0, 0);
}

// Pulls the end point back towards the start along each axis that has at least half the other's
// length. From (0, 0), an end at (10, 0) moves in x only, (3, 10) in y only and (10, 10) in both.
// Equal points pass both tests and give a short line instead of none.
LPointTemplate<float> LPaintSurface::LineEnd(int x1, int y1, int x2, int y2)
{
    // Taken in 64 bits, because the difference of two far apart ints and its double can overflow
    // an int.
    const int64_t adx = std::llabs(int64_t(x2) - x1), ady = std::llabs(int64_t(y2) - y1);
    LPointTemplate<float> end{float(x2), float(y2)};
    if (2 * adx >= ady)
        end.x += x2 < x1 ? kLineEndPullBack : -kLineEndPullBack;
    if (2 * ady >= adx)
        end.y += y2 < y1 ? kLineEndPullBack : -kLineEndPullBack;
    return end;
}

void LPaintSurface::DrawLine(LPaintContext& context, int x1, int y1, int x2, int y2)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    // Only the end is adjusted; the start is used as given, so swapping the two points does not
    // give the same line.
    const LPointTemplate<float> end = LineEnd(x1, y1, x2, y2);
    cairo_new_path(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, end.x, end.y);
    cairo_stroke(cr);
}

void LPaintSurface::DrawLines(LPaintContext& context, const LPointTemplate<int>* ends, size_t count)
{
    cairo_t* cr = context.pContext;
    if (!cr || count < 2)
        return;
    cairo_new_path(cr);
    // Points are taken in pairs and one left over is ignored: five points draw two lines.
    for (size_t i = 0; i + 1 < count; i += 2) {
        const LPointTemplate<float> end = LineEnd(ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
        cairo_move_to(cr, ends[i].x, ends[i].y);
        cairo_line_to(cr, end.x, end.y);
    }
    // One stroke for all segments, so that a translucent colour is not laid down twice where they
    // cross.
    cairo_stroke(cr);
}

void LPaintSurface::DrawLine(LPaintContext& context, const LGuiPen& pen, int x1, int y1, int x2, int y2)
{
    ApplyPen(context, pen);
    DrawLine(context, x1, y1, x2, y2);
}

void LPaintSurface::StrokeRect(LPaintContext& context, float x, float y, float width, float height)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    cairo_new_path(cr);
    // The outline is centred on these edges: with whole coordinates, no scale and a pen 1 wide, a
    // width of 10 covers 11 pixels across.
    cairo_rectangle(cr, x, y, width, height);
    cairo_stroke(cr);
}

// Paths

void LPaintSurface::FillPath(LPaintContext& context, const LGuiBrush& brush, const LGraphicsPath& path)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    // Restores the source a solid brush would otherwise leave changed.
    cairo_save(cr);
    cairo_new_path(cr);
    path.AddToContext(cr);
    FillCurrentPath(context, brush);
    cairo_restore(cr);
}

void LPaintSurface::FillPath(LPaintContext& context, const LGuiColorRef& colour, const LGraphicsPath& path)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    AntiAliasScope aa(context, true);
    cairo_new_path(cr);
    path.AddToContext(cr);
    SetOpaqueSource(context, colour);
    cairo_fill(cr);
}

void LPaintSurface::DrawPath(LPaintContext& context, const LGuiColor& colour, const LGraphicsPath& path, float width)
{
    cairo_t* cr = context.pContext;
    if (!cr)
        return;
    // The colour and width given here last for this stroke only, so a pen set earlier survives;
    // its dashes, if any, apply to this outline as well.
    cairo_save(cr);
    cairo_new_path(cr);
    path.AddToContext(cr);
    SetOpaqueSource(context, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Transforms

void LPaintSurface::NativeTransform(LPaintContext& context, const LMatrix<float>& matrix)
{
    if (!context.pContext)
        return;
    cairo_matrix_t m;
    // The matrix keeps its translation in row 3, so x becomes m[0][0] * x + m[1][0] * y + m[3][0].
    // One that cannot be inverted is skipped and the transform in force stays.
    cairo_matrix_init(&m, matrix.m[0][0], matrix.m[0][1], matrix.m[1][0], matrix.m[1][1], matrix.m[3][0],
                      matrix.m[3][1]);
    if (IsInvertible(m))
        cairo_transform(context.pContext, &m);
}

void LPaintSurface::TransformTranslate(LPaintContext& context, float x, float y)
{
    // Relies on a new matrix being the identity, as only the translation is filled in.
    LMatrix<float> matrix;
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    NativeTransform(context, matrix);
}

static void ScaleOrigin(cairo_t* cr, float& outX, float& outY)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation is included: with a scale of 2 and an origin at 0.5, the result is 2.5.
    outX = float(m.xx + m.xy + m.x0);
    outY = float(m.yx + m.yy + m.y0);
}

static bool IsResetMode(ScaleMode mode)
{
    return mode == kScaleResetAnisotropic || mode == kScaleResetIsotropic;
}

static bool IsIsotropic(ScaleMode mode)
{
    return mode == kScaleResetIsotropic || mode == kScaleIsotropic;
}

// Reports where logical (1, 1) lands, drops the scale in force for the reset
// modes and scales by (sx, sy), or by isotropic both ways for those modes.
static void ApplyScale(cairo_t* cr, ScaleMode mode, double sx, double sy, double isotropic, float& outX, float& outY)
{
    // Must be read before the matrix changes, since the caller is told about the old scale.
    ScaleOrigin(cr, outX, outY);
    if (IsResetMode(mode)) {
        cairo_matrix_t current;
        cairo_get_matrix(cr, &current);
        cairo_matrix_t origin;
        // Keeps where the origin lies and drops scale and rotation, so a new factor of 2 over an
        // old 3 gives 2, not 6.
        cairo_matrix_init_translate(&origin, current.x0, current.y0);
        cairo_set_matrix(cr, &origin);
    }
    if (IsIsotropic(mode))
        sx = sy = isotropic;
    // A zero factor (a control not sized yet) would leave Cairo a matrix it
    // cannot invert.
    if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    cairo_scale(cr, sx, sy);
}

void LPaintSurface::SetScale(LPaintContext& context, float sx, float sy, float& outX, float& outY, ScaleMode mode)
{
    // On this way out outX and outY are left untouched, so the caller should have set them.
    if (!context.pContext || sx == 0 || sy == 0)
        return;
    // sx and sy are logical units per pixel: 4 scales by 0.25. The isotropic modes go by the
    // smaller one, so 2 and 4 scale both axes by 0.5.
    ApplyScale(context.pContext, mode, 1.0 / sx, 1.0 / sy, 1.0 / std::min(sx, sy), outX, outY);
}

void LPaintSurface::SetScaleFromLogicalExtents(LPaintContext& context, float extentX, float extentY, float& outX,
                                               float& outY, ScaleMode mode)
{
    if (!context.pContext || extentX == 0 || extentY == 0)
        return;
    // Stretches the extents over the surface: 200 pixels for an extent of 100 scale by 2. The
    // isotropic factor is the shorter side over the longer extent, so with positive extents both
    // fit: 200 by 100 pixels for 50 by 100 units gives 1.
    ApplyScale(context.pContext, mode, double(iWidth) / extentX, double(iHeight) / extentY,
               double(std::min(iWidth, iHeight)) / std::max(extentX, extentY), outX, outY);
}

void LPaintSurface::GetScale(LPaintContext& context, float& sx, float& sy)
{
    if (!context.pContext)
        return;
    cairo_matrix_t m;
    cairo_get_matrix(context.pContext, &m);
    // Undoes SetScale's reciprocal: a matrix scale of 0.25 reads back as 4. A sum of zero is
    // reported as 0 instead of being divided by.
    const double x = m.xx + m.xy, y = m.yx + m.yy;
    sx = x != 0 ? float(1.0 / x) : 0.0f;
    sy = y != 0 ? float(1.0 / y) : 0.0f;
}

// Text

void LPaintSurface::DrawText(LPaintContext& context, const char* text, int x, int y, int width, int height,
                             LAlignmentX alignX, LAlignmentY alignY, LTextWrapping wrapping, LTextTrimming trimming)
{
    _DrawText(context, text, x, y, width, height, alignX, alignY, wrapping, trimming, !context.mFont.bBackground);
}

void LPaintSurface::_DrawText(LPaintContext& context, const char* text, int x, int y, int width, int height,
                              LAlignmentX alignX, LAlignmentY alignY, LTextWrapping wrapping, LTextTrimming trimming,
                              bool noBackground)
{
    if (!text || !*text)
        return;
    LPaintSurfaceTextLayoutManager layout(context, text);
    // The box is shifted like the whole-number fills, so text and a filled rectangle given the
    // same numbers cover the same area.
    if (layout.Create(float(width), float(height), alignX, alignY, wrapping, trimming))
        layout.DrawText(float(x - kHalfPixel), float(y - kHalfPixel), noBackground);
}

void LPaintSurface::_MeasureText(LPaintContext& context, const char* text, int wrapWidth, int& width, int& height)
{
    // Set first, so that empty text or a layout that cannot be created measures as 0 by 0.
    width = height = 0;
    if (!text || !*text)
        return;
    LPaintSurfaceTextLayoutManager layout(context, text);
    // A wrap width of 0 means no wrapping, not a column of no width.
    if (!layout.Create(float(wrapWidth), 0, kAlignLeft, kAlignTop, wrapWidth != 0 ? kWrapAtWidth : kWrapNone,
                       kTrimNone))
        return;
    // Rounded up so that the box holds the whole text: 41.2 becomes 42.
    width = int(std::ceil(layout.GetWidestWidth()));
    height = int(std::ceil(layout.GetTotalHeight()));
}
