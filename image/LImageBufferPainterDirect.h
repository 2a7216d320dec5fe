#pragma once

#include "DirectPainter.h"
#include "LImageBuffer.h"

#include <memory>

// Paints with Cairo straight into a B8G8R8A8 buffer, which keeps straight
// alpha: what is drawn is turned back from Cairo's premultiplied form when
// the painter goes. y grows from the first memory row whatever the
// bottom-up flag. A buffer of any other format gets no context and is left
// unchanged. Nobody else may read the buffer while a painter exists.
class LImageBufferPainterDirect {
public:
    explicit LImageBufferPainterDirect(LImageBuffer& buffer);
    ~LImageBufferPainterDirect();
    LImageBufferPainterDirect(const LImageBufferPainterDirect&) = delete;
    LImageBufferPainterDirect& operator=(const LImageBufferPainterDirect&) = delete;

    // The Cairo context over the buffer, or null.
    cairo_t* GetContext() const { return mPainter ? mPainter->GetContext() : nullptr; }

    // Draws an image scaled into a rectangle (pixel corners).
    void DrawImage(cairo_surface_t* image, int32_t x, int32_t y, int32_t width, int32_t height);

private:
    std::unique_ptr<DirectPainter> mPainter;
};
