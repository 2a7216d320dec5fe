#pragma once

#include "ImageSurface.h"
#include "LImageBuffer.h"
#include "LImageJob.h"

// The bridge between image buffers and the platform's images (Cairo image
// surfaces), in both directions, with straight alpha on the buffer side.
// Stateless: every operation is const and may be called on a temporary.
class LPlatformImageReader {
public:
    // Decodes an image file into a new surface (the caller releases it), or
    // null. Paths ending in ".bmp" or ".tga" (any case) give null without
    // opening the file.
    cairo_surface_t* LoadImageRefFromFile(const char* path) const;

    // Fills the buffer with the image as B8G8R8A8, top row first, asking the
    // job before each row whether to stop (1); 2 when the image cannot be
    // read or the buffer not made.
    LProcessResult GetImageBufferFromImageRef(LProcessInterface& job, LImageBuffer& buffer,
                                              cairo_surface_t* image) const;

    // A new surface of the buffer's pixels, or null. B8G8R8A8 keeps its alpha
    // unless skipAlpha; B8G8R8 and B5G5R5X1 are opaque; other formats give
    // null. Bottom-up buffers come out the right way up.
    cairo_surface_t* CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool skipAlpha) const;

    // Draws the image at (0, 0) into a B8G8R8A8 buffer of its size.
    void PaintImageToBGRAImageBuffer(LImageBuffer& buffer, cairo_surface_t* image) const;
};
