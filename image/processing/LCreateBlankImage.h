#pragma once

#include "LGuiColorAlpha.h"
#include "LImageBuffer.h"

// Fills every pixel of `buffer` with one colour, in any of the formats 0 to
// 8 (YUV formats get the colour's BT.601 value in their own range). Formats
// 9 and 10, and buffers that are not usable, are left as they are.
void LCreateBlankImage(LImageBuffer& buffer, const LGuiColorAlpha& colour);
