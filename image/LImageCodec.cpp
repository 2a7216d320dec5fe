#include "LImageCodec.h"

#include <cstdio>

namespace {

constexpr size_t kStatusTextBytes = 260;

void SetStatus(LProcessInterface& job, const char* format, const char* formatName)
{
    char text[kStatusTextBytes];
    std::snprintf(text, sizeof text, format, formatName);
    job.SetStatus(text, 0);
}

} // namespace

const char* LImageGetCodecName(int32_t codec)
{
    if (codec >= kImageCodecRAWFirst && codec <= kImageCodecRAWLast)
        return "RAW";
    switch (codec) {
    case kImageCodecBMP: return "BMP";
    case kImageCodecRAW: return "RAW";
    case kImageCodecJPEG: return "JPEG";
    case kImageCodecJPEG2000: return "JPEG 2000";
    case kImageCodecPCX: return "PCX";
    case kImageCodecPNG: return "PNG";
    case kImageCodecPNM: return "PNM";
    case kImageCodecPSD: return "PSD";
    case kImageCodecRAS: return "RAS";
    case kImageCodecTGA: return "TGA";
    case kImageCodecTIFF: return "TIFF";
    case kImageCodecWBMP: return "WBMP";
    default: return nullptr;
    }
}

bool LImageSizeWithinPixelCap(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return false;
    return uint64_t(width) * uint64_t(height) <= kImageMaxPixelCount;
}

void LImageSetDecodingStatus(LProcessInterface& job, const char* formatName)
{
    SetStatus(job, "Decoding %s image", formatName);
}

void LImageSetEncodingStatus(LProcessInterface& job, const char* formatName)
{
    SetStatus(job, "Encoding %s image", formatName);
}
