/*
 * Compares the two aspect ratios, pins the side that limits the fit to the box and derives the
 * other, rounded.
 */
#include "LInscribeRect.h"

#include <algorithm>

void LInscribeRect(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth, int32_t boxHeight, int32_t& outWidth,
                   int32_t& outHeight)
{
    if (sourceWidth == 0 || sourceHeight == 0 || boxWidth == 0 || boxHeight == 0) {
        outWidth = outHeight = 0;
        return;
    }
    const double ratio = double(sourceWidth) / double(sourceHeight);
    if (ratio >= double(boxWidth) / double(boxHeight)) {
        outWidth = boxWidth;
        // 400 x 200 in a 100 x 100 box has ratio 2, giving height 50.
        outHeight = std::max<int32_t>(1, int32_t(double(boxWidth) / ratio + 0.5));
    } else {
        outHeight = boxHeight;
        outWidth = std::max<int32_t>(1, int32_t(ratio * double(boxHeight) + 0.5));
    }
}
