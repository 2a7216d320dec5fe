#include "LPaintCache.h"

#include "LPaintContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double kPixelCentre = 0.5;

} // namespace

LPaintCache::~LPaintCache()
{
    Release();
}

void LPaintCache::Release()
{
    if (pSurface != nullptr)
        cairo_surface_destroy(pSurface);
    pSurface = nullptr;
    iWidth = iHeight = 0;
}

bool LPaintCache::Resize(int width, int height)
{
    if (pSurface != nullptr && width == iWidth && height == iHeight)
        return true;
    Release();
    if (width <= 0 || height <= 0)
        return false;
    // Opaque pixels in the screen's own format: a draw copies them as they are.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    pSurface = surface;
    iWidth = width;
    iHeight = height;
    return true;
}

void LPaintCache::ScrollColumns(int dx)
{
    if (pSurface == nullptr || dx == 0)
        return;
    if (std::abs(dx) >= iWidth)
        return;
    cairo_surface_flush(pSurface);
    unsigned char* data = cairo_image_surface_get_data(pSurface);
    const int stride = cairo_image_surface_get_stride(pSurface);
    const size_t kept = size_t(iWidth - std::abs(dx)) * 4;
    for (int y = 0; y < iHeight; ++y) {
        unsigned char* row = data + size_t(y) * size_t(stride);
        if (dx > 0)
            std::memmove(row, row + size_t(dx) * 4, kept);
        else
            std::memmove(row + size_t(-dx) * 4, row, kept);
    }
    cairo_surface_mark_dirty(pSurface);
}

void LPaintCache::PaintColumns(const std::vector<Span>& spans, const Painter& paint, const LPaintContext& screen)
{
    if (pSurface == nullptr || spans.empty())
        return;
    cairo_t* cr = cairo_create(pSurface);
    // Text as the screen's surface would lay it out (hinting, anti-aliasing).
    if (screen.pContext != nullptr) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(cairo_get_target(screen.pContext), options);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    // One paint per span, each under a single rectangle: a clip of several
    // rectangles takes Cairo another way, whose edge coverage of a line's
    // end may differ by one level from the drawing without a clip.
    for (const Span& s : spans) {
        const int l = std::max(s.left, 0), r = std::min(s.right, iWidth);
        if (l >= r)
            continue;
        cairo_save(cr);
        cairo_rectangle(cr, l, 0, r - l, iHeight);
        cairo_clip(cr);
        cairo_translate(cr, kPixelCentre, kPixelCentre);
        {
            LPaintContext context(cr, screen.pView, float(l), 0.0f, float(r - l), float(iHeight));
            paint(context);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(pSurface);
}

void LPaintCache::Draw(LPaintContext& context) const
{
    cairo_t* cr = context.pContext;
    if (pSurface == nullptr || cr == nullptr)
        return;
    cairo_save(cr);
    // The context's origin sits half a pixel in: the picture goes on whole pixels.
    cairo_set_source_surface(cr, pSurface, -kPixelCentre, -kPixelCentre);
    cairo_rectangle(cr, double(context.fAreaX) - kPixelCentre, double(context.fAreaY) - kPixelCentre,
                    double(context.fAreaWidth), double(context.fAreaHeight));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_restore(cr);
}

std::vector<LPaintCache::Span> LPaintCache::Merge(std::vector<Span> spans, int width, int margin)
{
    std::vector<Span> merged;
    for (Span& s : spans) {
        s.left = std::max(s.left - margin, 0);
        s.right = std::min(s.right + margin, width);
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    for (const Span& s : spans) {
        if (s.left >= s.right)
            continue;
        if (!merged.empty() && s.left <= merged.back().right)
            merged.back().right = std::max(merged.back().right, s.right);
        else
            merged.push_back(s);
    }
    return merged;
}
