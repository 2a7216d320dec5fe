#pragma once

#include "LGuiColor.h"
#include "LGuiFont.h"

typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

// An affine transform, Cairo's order: x' = a x + c y + tx, y' = b x + d y + ty.
struct LAffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The drawing state every Paint receives: the Cairo context to draw into
// (not owned), the view or none off screen, the area to draw, the current
// font and the text attributes, the anti-alias flag and the overall alpha.
// Whoever builds it has already moved the origin by half a pixel so that
// integer coordinates are pixel centres.
class LPaintContext {
public:
    LPaintContext(cairo_t* context, GtkWidget* view, float x, float y, float width, float height);
    virtual ~LPaintContext();
    LPaintContext(const LPaintContext&) = delete;
    LPaintContext& operator=(const LPaintContext&) = delete;

    // The view's size in whole pixels, or the area's size off screen.
    virtual void GetClientAreaDimensions(int& width, int& height) const;

    // Makes a copy of font current, in the context's text and outline
    // colours and outline width; the old one becomes the previous font.
    void SelectFont(const LGuiFont& font);
    void SetTextColour(const LGuiColor& colour);

    // The anti-alias setting on the Cairo context and in the flag together.
    void SetAntiAlias(bool on);

    cairo_t* pContext;
    GtkWidget* pView;
    float fAreaX, fAreaY, fAreaWidth, fAreaHeight;
    LGuiFont mFont;
    LGuiColorAlpha mTextColour;
    LGuiColorAlpha mTextOutlineColour;
    LGuiColorAlpha mTextShadowColour; // drawn opaque
    float fTextOutlineWidth = 1.5f;
    float fTextShadowX = 0;
    float fTextShadowY = 0;
    bool bAntiAlias = true;
    float fAlpha = 1.0f;
    LGuiFont mPreviousFont;
    LAffineTransform mBaseTransform;
};
