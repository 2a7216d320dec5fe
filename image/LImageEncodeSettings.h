#pragma once

#include "LPixelColour.h"

#include <cstdint>

// JPEG: quality 0 to 100.
class LCODEC_JPEG_EncodeSettings {
public:
    static constexpr int32_t kDefaultQuality = 100;

    int32_t GetQuality() const { return iQuality; }
    void SetQuality(int32_t quality) { iQuality = quality; }

private:
    int32_t iQuality = kDefaultQuality;
};

// JPEG 2000: mode 0 encodes at quality 100 whatever the quality field says;
// other modes use the quality field.
class LCODEC_JPEG2000_EncodeSettings {
public:
    static constexpr int32_t kDefaultMode = 1;
    static constexpr int32_t kDefaultQuality = 90;

    int32_t GetMode() const { return iMode; }
    int32_t GetQuality() const { return iQuality; }
    void SetMode(int32_t mode) { iMode = mode; }
    void SetQuality(int32_t quality) { iQuality = quality; }

private:
    int32_t iMode = kDefaultMode;
    int32_t iQuality = kDefaultQuality;
};

// BMP: the pixel format to write and the background colour behind alpha.
class LCODEC_BMP_EncodeSettings {
public:
    static constexpr int32_t kDefaultPixelFormat = 0;
    static constexpr LPixelColour kDefaultBackground = LPixelColour{255, 255, 255, 255}; // opaque white

    int32_t GetPixelFormat() const { return iPixelFormat; }
    LPixelColour GetBackgroundColour() const { return mBackground; }
    void SetPixelFormat(int32_t pixelFormat) { iPixelFormat = pixelFormat; }
    void SetBackgroundColour(LPixelColour colour) { mBackground = colour; }

private:
    int32_t iPixelFormat = kDefaultPixelFormat;
    LPixelColour mBackground = kDefaultBackground;
};

// PNM kinds: the digit of the file's magic minus 1.
constexpr int32_t kPNMKindPlainBitmap = 0;  // "P1"
constexpr int32_t kPNMKindPlainGreyMap = 1; // "P2"
constexpr int32_t kPNMKindPlainPixMap = 2;  // "P3"
constexpr int32_t kPNMKindRawBitmap = 3;    // "P4"
constexpr int32_t kPNMKindRawGreyMap = 4;   // "P5"
constexpr int32_t kPNMKindRawPixMap = 5;    // "P6"

// The encode settings of every codec, with the defaults the two-argument
// LImage::Save uses.
struct LImageEncodeSettings {
    static constexpr int32_t kDefaultPNMKind = kPNMKindRawPixMap;
    static constexpr int32_t kDefaultPNMThreshold = 32; // against grey levels 0..255

    LCODEC_JPEG_EncodeSettings jpeg;
    LCODEC_JPEG2000_EncodeSettings jpeg2000;
    LCODEC_BMP_EncodeSettings bmp;
    int32_t pnmKind = kDefaultPNMKind;
    int32_t pnmThreshold = kDefaultPNMThreshold;
};
