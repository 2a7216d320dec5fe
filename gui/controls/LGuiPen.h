#pragma once

#include "LGuiColor.h"

#include <cstdint>

// A stroke: colour (opaque), width in pixels, and a 3-on 2-off dash when
// dashed.
struct LGuiPen {
    bool bDashed = false;
    LGuiColorRef mColour;
    int32_t iWidth = 1;
};
