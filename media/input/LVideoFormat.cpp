/*
 * Tests whether a format describes a usable picture and reduces aspect ratios, turning a half-set
 * ratio into 0:0.
 */
#include "LVideoFormat.h"

bool LVideoFormat::IsUsable() const
{
    // Only a stride of zero is refused; a negative one passes.
    if (image.code == kPixelFormatNone || image.width <= 0 || image.height <= 0 || image.stride == 0)
        return false;
    return !LPixelFormatIsPlanar(image.code) || (image.strideU != 0 && image.strideV != 0);
}

LAspectRatio LAspectRatioReduced(LAspectRatio aspect)
{
    if (!LAspectRatioIsSet(aspect))
        return LAspectRatio {};
    aspect.Simplify();
    return aspect;
}
