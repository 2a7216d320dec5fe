#pragma once

#include "LPixelFormatTags.h"

#include <cstdint>

// Turns pixels grey in place: red, green and blue become one weighted level,
// alpha stays. Weights add up to 256 so a grey pixel keeps its level.
class LImageProcessBlackAndWhite {
public:
    static constexpr uint32_t kRedWeight = 76;
    static constexpr uint32_t kGreenWeight = 155;
    static constexpr uint32_t kBlueWeight = 25;

    static uint8_t Grey(uint8_t red, uint8_t green, uint8_t blue)
    {
        return uint8_t((kRedWeight * red + kGreenWeight * green + kBlueWeight * blue) >> 8);
    }

    void Process(LPFB8G8R8A8, uint8_t* pixel) const;
    void Process(LPFB8G8R8, uint8_t* pixel) const;
    void Process(LPFB5G6R5, uint8_t* pixel) const;
    void Process(LPFB5G5R5A1, uint8_t* pixel) const;
    void Process(LPFB5G5R5X1, uint8_t* pixel) const;
};
