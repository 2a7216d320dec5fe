#pragma once

#include "LAlignment.h"
#include "LGraphicsPath.h"
#include "LGuiBrush.h"
#include "LGuiColor.h"
#include "LGuiPen.h"
#include "LPaintContext.h"

#include <cstdint>

// Row-major 4 x 4 matrix; translation in the fourth row.
template <typename T> struct LMatrix {
    T m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// How SetScale and SetScaleFromLogicalExtents map logical units: the reset
// modes first drop any scale already in force, the isotropic ones scale both
// axes alike.
enum ScaleMode : int32_t {
    kScaleResetAnisotropic = 0,
    kScaleAnisotropic = 1,
    kScaleResetIsotropic = 2,
    kScaleIsotropic = 3,
};

enum LAlignmentY : int32_t { kAlignTop = 0, kAlignCentreY = 1, kAlignBottom = 2 };
enum LTextWrapping : int32_t { kWrapNone = 0, kWrapAtWidth = 1 };
// 2 and 3 both cut the last visible row with an ellipsis.
enum LTextTrimming : int32_t { kTrimNone = 0, kTrimNone1 = 1, kTrimEllipsis = 2, kTrimEllipsis3 = 3 };

// The drawing operations of every painted control and off-screen painter.
// Coordinates are pixels from the top-left corner with integer coordinates
// on pixel centres (the context was set up so): integer rectangles cover
// whole pixels and a line between integer points leaves out its last pixel.
class LPaintSurface {
public:
    // A line's end is pulled back towards its start by this on each axis
    // that carries it, so that the last pixel is not drawn.
    static constexpr float kLineEndPullBack = 0.75f;
    static constexpr double kDashOn = 3, kDashOff = 2;

    LPaintSurface() = default;
    virtual ~LPaintSurface() = default;

    // Scales drawing to logical units (nothing for a zero factor); outX and
    // outY receive where logical (1, 1) lands.
    virtual void SetScale(LPaintContext& context, float sx, float sy, float& outX, float& outY, ScaleMode mode);
    virtual void SetScaleFromLogicalExtents(LPaintContext& context, float extentX, float extentY, float& outX,
                                            float& outY, ScaleMode mode);
    virtual void GetScale(LPaintContext& context, float& sx, float& sy);

    // Fills
    static void FillRect(LPaintContext& context, const LGuiBrush& brush, float x, float y, float width, float height);
    // Covers exactly the pixels x .. x + width - 1, y .. y + height - 1.
    static void FillRect(LPaintContext& context, const LGuiBrush& brush, int x, int y, int width, int height);
    static void FillRectAA(LPaintContext& context, const LGuiColorRef& colour, float x, float y, float width,
                           float height);
    static void _FillRectGradient(LPaintContext& context, const LGuiColorRef& from, const LGuiColorRef& to,
                                  bool vertical, int x, int y, int width, int height);

    // Brushes over the current clip
    static void ApplyLinearGradient(LPaintContext& context, const LGuiBrushGradientLinear& brush);
    static void ApplyRadialGradient(LPaintContext& context, const LGuiBrushGradientRadial& brush);
    static void ApplyTexturePattern(LPaintContext& context, const LGuiTextureBrush& brush);

    // Lines and outlines
    static void DrawEllipseAA(LPaintContext& context, const LGuiColorRef& colour, float x1, float y1, float x2,
                              float y2, float width);
    static void ApplyPen(LPaintContext& context, const LGuiPen& pen);
    // Strokes with the stroke set up by ApplyPen.
    static void DrawLine(LPaintContext& context, int x1, int y1, int x2, int y2);
    static void DrawLine(LPaintContext& context, const LGuiPen& pen, int x1, int y1, int x2, int y2);
    // The lines from ends[2i] to ends[2i + 1], as DrawLine draws each, in one
    // stroke: a waveform's columns cost one rasterization instead of one
    // each. The lines must not overlap (where they do, a translucent pen
    // covers the overlap once instead of twice).
    static void DrawLines(LPaintContext& context, const LPointTemplate<int>* ends, size_t count);
    // The outline of a rectangle through the pixel centres of its corners,
    // with the stroke set up by ApplyPen.
    static void StrokeRect(LPaintContext& context, float x, float y, float width, float height);
    // Where a line from (x1, y1) to (x2, y2) really ends.
    static LPointTemplate<float> LineEnd(int x1, int y1, int x2, int y2);

    // Paths
    static void FillPath(LPaintContext& context, const LGuiBrush& brush, const LGraphicsPath& path);
    static void FillPath(LPaintContext& context, const LGuiColorRef& colour, const LGraphicsPath& path);
    static void DrawPath(LPaintContext& context, const LGuiColor& colour, const LGraphicsPath& path, float width);

    // Transforms
    static void NativeTransform(LPaintContext& context, const LMatrix<float>& matrix);
    static void TransformTranslate(LPaintContext& context, float x, float y);

    // Text in the context's current font inside a box, with a background box
    // when the font asks for one. Bytes that are not UTF-8 show as U+FFFD.
    static void DrawText(LPaintContext& context, const char* text, int x, int y, int width, int height,
                         LAlignmentX alignX, LAlignmentY alignY, LTextWrapping wrapping, LTextTrimming trimming);
    static void _DrawText(LPaintContext& context, const char* text, int x, int y, int width, int height,
                          LAlignmentX alignX, LAlignmentY alignY, LTextWrapping wrapping, LTextTrimming trimming,
                          bool noBackground);
    // The widest line and the total height in whole pixels; wrapWidth 0
    // breaks at hard breaks only.
    static void _MeasureText(LPaintContext& context, const char* text, int wrapWidth, int& width, int& height);

    int32_t iWidth = 0;
    int32_t iHeight = 0;
    int32_t iOriginX = 0;
    int32_t iOriginY = 0;
};
