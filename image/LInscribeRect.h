#pragma once

#include <cstdint>

// The largest size of the source's aspect that fits the box (at least one
// pixel each way); 0 x 0 when any size is 0.
void LInscribeRect(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth, int32_t boxHeight, int32_t& outWidth,
                   int32_t& outHeight);
