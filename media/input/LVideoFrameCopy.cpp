/*
 * Copies a whole frame by shaping the target like the source first and moving the pixels last.
 */
#include "LVideoFrameCopy.h"

#include "LImageBufferCopy.h"

bool LVideoFrameCopy(LVideoFrame& target, const LVideoFrame& source)
{
    if (&target == &source)
        return target.IsValid();
    // An invalid source leaves the target as it was.
    if (!source.IsValid())
        return false;
    const LImageFormat& format = source.image.GetFormat();
    target.image.Create(format.code, format.width, format.height);
    target.image.SetBottomUp(format.bottomUp);
    target.image.SetResolution(format.resolutionX, format.resolutionY);
    target.timeMs = source.timeMs;
    target.auxiliary = source.auxiliary;
    // Creating the store can fail, so this must come before the pixel copy.
    if (!target.IsValid())
        return false;
    LImageBufferCopy(target.image, source.image);
    return true;
}
