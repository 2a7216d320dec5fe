/*
 * Paints the layer into a picture only when the size asked for differs from the stored one, then
 * copies it; Invalidate stores a size that no drawable request matches.
 */
#include "DJCachedLayer.h"

#include "LImagePainter.h"
#include "LPaintContext.h"

void DJCachedLayer::Draw(LPaintContext& context, int width, int height, const Painter& paint)
{
    if (width <= 0 || height <= 0)
        return;
    if (width != iWidth || height != iHeight) {
        {
            // The inner scope ends the painter before the picture is copied.
            LImagePainter painter(mImage, width, height);
            // Drawn as on screen: anti-aliased lines and text.
            painter.GetContext().SetAntiAlias(true);
            paint(painter.GetContext(), width, height);
        }
        iWidth = width;
        iHeight = height;
    }
    mImage.Draw(context, 0, 0, width, height);
}
