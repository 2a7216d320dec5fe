#pragma once
// The frames a video node delivers or accepts: image format, plane layout,
// frame rate and display aspect ratio.

#include "LAspectRatio.h"
#include "LImageBuffer.h"
#include "LImageFormat.h"

#include <cstdint>

struct LVideoFormat {
    static constexpr double kDefaultFrameRate = 30.0;

    LImageFormat image;                           // code -1 and all sizes 0 when fresh
    int32_t planeLayout = kImageStoreModeBlock;   // as an image buffer's store mode
    double frameRate = kDefaultFrameRate;         // frames per second
    LAspectRatio aspect {};                       // display aspect; 0:0 (either term 0) = square pixels

    pixelformat_t GetCode() const { return image.code; }
    int32_t GetWidth() const { return image.width; }
    int32_t GetHeight() const { return image.height; }
    // Code, size, strides and chroma geometry usable for frames (the frame
    // validity rule without the store).
    bool IsUsable() const;
    // Back to the fresh format.
    void Reset() { *this = LVideoFormat(); }
};

// Whether the ratio is set (both terms non-zero).
inline bool LAspectRatioIsSet(LAspectRatio aspect)
{
    return aspect.num != 0 && aspect.den != 0;
}

// The ratio reduced, or 0:0 when it is not set.
LAspectRatio LAspectRatioReduced(LAspectRatio aspect);
