#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Draws with Cairo straight into rows of blue, green, red, alpha bytes with
// straight alpha: the rows are premultiplied in place while the painter
// exists and turned back to straight alpha when it goes, so nobody else may
// read them meanwhile. Pixels nothing was drawn on get their exact bytes
// back (premultiplying loses the colour of faint pixels). y grows from the first row in memory, integer
// coordinates hit pixel centres and antialiasing is off.
class DirectPainter {
public:
    DirectPainter(uint8_t* top, int32_t width, int32_t height, size_t stride);
    ~DirectPainter();
    DirectPainter(const DirectPainter&) = delete;
    DirectPainter& operator=(const DirectPainter&) = delete;

    // Null when the rows cannot be drawn into.
    cairo_t* GetContext() const { return pContext; }

    // Draws an image scaled into the rectangle whose top-left pixel corner is
    // (x, y); nothing without a context.
    void DrawImage(cairo_surface_t* image, int32_t x, int32_t y, int32_t width, int32_t height);

private:
    uint8_t* pTop;
    int32_t iWidth;
    int32_t iHeight;
    size_t iStride;
    cairo_surface_t* pSurface = nullptr;
    cairo_t* pContext = nullptr;
    // The straight rows as they were, packed; null when there was no memory
    // for them (untouched faint pixels then come back rounded).
    std::unique_ptr<uint8_t[]> pOriginal;
};
