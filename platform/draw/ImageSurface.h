#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Cairo's own opaque types, named without including its header.
typedef struct _cairo_surface cairo_surface_t;

// The platform's images are Cairo image surfaces: ARGB32 with premultiplied
// alpha (RGB24 when opaque). These functions move pixels between them and
// plain memory rows with straight alpha.
class ImageSurface {
public:
    // A new surface with the pixels of rows of blue, green, red, alpha bytes
    // with straight alpha, or null. opaque makes an RGB24 surface.
    static cairo_surface_t* Create(const uint8_t* top, int32_t width, int32_t height, size_t stride, bool opaque);

    // The size of an image surface; false for any other surface.
    static bool GetSize(cairo_surface_t* surface, int32_t& width, int32_t& height);

    // Copies an image surface's pixels into straight blue, green, red, alpha
    // rows of its size (surfaces of other formats are drawn into ARGB32
    // first). rowDone, when given, runs after each row and stops the copy by
    // returning false. False on a stop or for a surface that cannot be read.
    static bool Read(cairo_surface_t* surface, uint8_t* top, size_t stride, const std::function<bool()>& rowDone);

    static void Release(cairo_surface_t* surface);
};
