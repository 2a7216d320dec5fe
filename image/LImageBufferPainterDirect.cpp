/*
 * Hands a B8G8R8A8 buffer's first plane to a DirectPainter and forwards drawing to it; a refused
 * buffer or a failed allocation leaves no painter, and DrawImage then does nothing.
 */
#include "LImageBufferPainterDirect.h"

#include <new>

LImageBufferPainterDirect::LImageBufferPainterDirect(LImageBuffer& buffer)
{
    if (!buffer.IsValid() || buffer.GetCode() != kPixelFormatB8G8R8A8)
        return;
    mPainter.reset(new (std::nothrow)
                       DirectPainter(buffer.GetPlaneData(0), buffer.GetWidth(), buffer.GetHeight(), buffer.GetStride()));
}

LImageBufferPainterDirect::~LImageBufferPainterDirect() = default;

void LImageBufferPainterDirect::DrawImage(cairo_surface_t* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (mPainter)
        mPainter->DrawImage(image, x, y, width, height);
}
