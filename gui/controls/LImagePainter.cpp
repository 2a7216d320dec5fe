/*
 * Draws into a new Cairo image surface and hands it to the target on destruction. Until then the
 * target keeps its old picture, and it must outlive the painter.
 */
#include "LImagePainter.h"

#include <cairo.h>

namespace {

constexpr double kPixelCentre = 0.5;

} // namespace

LImagePainter::LImagePainter(LGuiImage& target, int width, int height) : mTarget(target)
{
    cairo_t* cr = nullptr;
    if (width > 0 && height > 0) {
        // A new image surface starts out transparent black.
        pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pSurface);
            pSurface = nullptr;
        }
    }
    if (pSurface) {
        cr = cairo_create(pSurface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_translate(cr, kPixelCentre, kPixelCentre);
    }
    mContext = std::make_unique<LPaintContext>(cr, nullptr, 0.0f, 0.0f, float(width), float(height));
}

LImagePainter::~LImagePainter()
{
    mTarget.Release();
    // Read before mContext goes, which holds the only copy of the pointer.
    cairo_t* cr = mContext->pContext;
    mContext.reset();
    if (cr)
        cairo_destroy(cr);
    if (!pSurface)
        return;
    cairo_surface_flush(pSurface);
    // The target takes over the surface reference, so it is not destroyed here.
    mTarget.SetSurface(pSurface);
}
