#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Draws with Cairo straight into rows of blue, green, red, alpha bytes with
// straight alpha: the rows are premultiplied in place while the painter
// exists and turned back to straight alpha when it goes, so nobody else may
// read them meanwhile. y grows from the first row in memory, integer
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
};
