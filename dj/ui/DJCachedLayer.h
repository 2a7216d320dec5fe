#pragma once
// The part of a painted control that stays the same while it keeps its size
// (face, frame, track, scale and its labels), drawn once into a picture and
// copied on every paint; only what moves is painted each time. Laying out
// text is by far the dearest step of a slider's paint. Main thread only.

#include "LGuiImage.h"

#include <functional>

class LPaintContext;

class DJCachedLayer {
public:
    using Painter = std::function<void(LPaintContext& context, int width, int height)>;

    // Copies the layer to (0, 0, width, height) of context, painting it
    // first with paint when it is missing or was made at another size.
    void Draw(LPaintContext& context, int width, int height, const Painter& paint);
    // The next Draw paints the layer again.
    void Invalidate() { iWidth = iHeight = -1; }

private:
    LGuiImage mImage;
    int iWidth = -1, iHeight = -1;
};
