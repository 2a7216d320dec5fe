#pragma once
// The background of a window's root view: a solid colour, or a picture
// rendered once per size (and per activation change) into a cached bitmap,
// from which every damaged rectangle is copied. LPaintBackground renders a
// horizontal two-colour gradient; LPaintBackgroundCustom renders the kind's
// fill and then the subclass painter, so a panel's face is drawn once per
// size, never on a plain redraw. Nothing is painted where a child covers
// every pixel with opaque colour (a nested background that fills its view, a
// painted control that says so): those parts of a frame are drawn once, by
// the child. Main thread only.

#include "LGuiColor.h"
#include "LGuiImage.h"
#include "LPaintSurface.h"
#include "LWindow.h"

typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

class LPaintBackground : public LPaintSurface {
public:
    enum Kind : int { kKindNone = 0, kKindSolid = 1, kKindGradientHorizontal = 4 };

    LPaintBackground() = default;
    ~LPaintBackground() override;
    LPaintBackground(const LPaintBackground&) = delete;
    LPaintBackground& operator=(const LPaintBackground&) = delete;

    // Neither repaints by itself.
    void SetBackgroundSolidColor(const LGuiColorRef& colour);
    void SetBackgroundGradientHorizontal(const LGuiColorRef& left, const LGuiColorRef& right);

    // Paints window's root view from now on (renders nothing yet).
    void PaintBackgroundInit(LWindow& window);
    void PaintBackgroundDestroy();
    // Renders at the window's client size (at least 1 x 1) and redraws.
    void Update();
    // Renders when the client size differs from the one rendered.
    void UpdateIfResized();

    virtual void PaintBackgroundBitmap(int width, int height);
    virtual void PaintSubBackground(LPaintContext& context);

    // The root view's draw (public for the signal trampoline).
    void DrawRootView(GtkWidget* view, cairo_t* cr);
    void OnRootResized();
    void OnRootStateChanged();

    const LGuiImage& GetCachedBitmap() const { return cachedBitmap; }
    int GetKind() const { return kind; }
    // Whether the background covers its whole view with opaque colour: a
    // solid or gradient kind, or a face that fills everything.
    bool IsOpaque() const { return kind != kKindNone || bFaceOpaque; }
    // The background of a window's root view, or null.
    static LPaintBackground* OfView(GtkWidget* view);

protected:
    // The kind's own fill over the bitmap (nothing for kind 0 and 1).
    void FillKind(LPaintContext& context, int width, int height, bool solidToo);
    // Copies the damaged rectangle of the bitmap onto the context.
    void CopyFromBitmap(LPaintContext& context);
    bool ClientSize(int& width, int& height) const;

    int sizeWidth = 0, sizeHeight = 0;
    LGuiImage cachedBitmap;
    int kind = kKindNone;
    LGuiColorRef solidColour;
    LGuiColorRef gradientLeft, gradientRight;
    LWindowHandle windowHandle = 0;
    GtkWidget* pView = nullptr;
    // Set by a face painter that fills the whole bitmap with opaque colour.
    bool bFaceOpaque = false;
};

class LPaintBackgroundCustom : public LPaintBackground {
public:
    void PaintBackgroundBitmap(int width, int height) override;
    void PaintSubBackground(LPaintContext& context) override;
    // The face, drawn into the bitmap over the kind's fill.
    virtual void PaintBackground(LPaintContext& context) = 0;
};
