#pragma once

#include "LGuiColor.h"
#include "LGuiImage.h"

#include <cstdint>

typedef struct _cairo cairo_t;

enum LGuiBrushKind : int32_t {
    kBrushSolid = 0,
    kBrushGradientLinear = 1,
    kBrushGradientRadial = 2,
    kBrushTexture = 3,
};

// How an area is filled; handed to LPaintSurface::FillRect and FillPath,
// which dispatch on the kind.
class LGuiBrush {
public:
    LGuiBrush() = default;
    LGuiBrush(int32_t kind, const LGuiColorAlpha& colour) : iKind(kind), mColour(colour) {}
    virtual ~LGuiBrush() = default;

    // Makes the brush colour (alpha included) the source.
    virtual void Apply(cairo_t* context) const;
    virtual void Restore(cairo_t*) const {}

    int32_t iKind = kBrushSolid;
    LGuiColorAlpha mColour;
};

class LGuiSolidBrush : public LGuiBrush {
public:
    explicit LGuiSolidBrush(const LGuiColorRef& colour) : LGuiBrush(kBrushSolid, LGuiColorAlpha::FromColor(colour)) {}
};

// Opaque black; only kept for windows that hold one.
class LGuiTransparentBrush : public LGuiBrush {
};

constexpr int kGradientMaxStops = 20;
// Stops closer than this are one place: the gradient has a hard edge there.
constexpr float kGradientPositionEpsilon = 1.1920929e-7f;

// Up to 20 colour stops at ascending positions 0..1.
struct LGuiGradientStops {
    LGuiColorAlpha colours[kGradientMaxStops];
    float positions[kGradientMaxStops] = {};
    int32_t count = 0;

    // Replaces the stops by count stops blended between the current first
    // and last colour by factors; at most 20 are kept.
    void SetBlend(const float* factors, const float* positions, unsigned long count);
    void SetTwoStops(const LGuiColorAlpha& first, const LGuiColorAlpha& last);
};

// The gradient kinds: stops blended by SetBlend.
class LGuiBrushGradient : public LGuiBrush {
public:
    LGuiBrushGradient(int32_t kind, const LGuiColorAlpha& first, const LGuiColorAlpha& last) : LGuiBrush(kind, first)
    {
        mStops.SetTwoStops(first, last);
    }

    void SetBlend(const float* factors, const float* positions, unsigned long count)
    {
        mStops.SetBlend(factors, positions, count);
    }

    LGuiGradientStops mStops;
};

// Colour from the start point to the end point, the end colours beyond.
class LGuiBrushGradientLinear : public LGuiBrushGradient {
public:
    LGuiBrushGradientLinear(float x1, float y1, float x2, float y2, const LGuiColorAlpha& first,
                            const LGuiColorAlpha& last)
        : LGuiBrushGradient(kBrushGradientLinear, first, last), fStartX(x1), fStartY(y1), fEndX(x2), fEndY(y2)
    {
    }

    float fStartX, fStartY, fEndX, fEndY;
};

// Colour from the rim (position 0) of the ellipse with radii (rx, ry) about
// the centre to the centre (position 1), the rim colour outside.
class LGuiBrushGradientRadial : public LGuiBrushGradient {
public:
    LGuiBrushGradientRadial(float cx, float cy, float rx, float ry, const LGuiColorAlpha& rim,
                            const LGuiColorAlpha& centre)
        : LGuiBrushGradient(kBrushGradientRadial, rim, centre), fCentreX(cx), fCentreY(cy), fRadiusX(rx), fRadiusY(ry)
    {
    }

    float fCentreX, fCentreY, fRadiusX, fRadiusY;
};

// The image tiled at its shown size, rotated by an angle in radians.
class LGuiTextureBrush : public LGuiBrush {
public:
    LGuiTextureBrush(const LGuiImage& image, float angle) : LGuiBrush(kBrushTexture, {}), mImage(image), fAngle(angle) {}

    LGuiImage mImage;
    float fAngle;
};
