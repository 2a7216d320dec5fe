/*
 * Keeps two values per thread, the pixel cap and the first refusal reason, and builds the texts
 * that codecs and jobs show. A size over the cap is recorded through LImageRefuse, and the reason
 * waits until LImageTakeRefusal collects and clears it; LImageFailureText then makes a sentence of
 * it. The reason must be taken on the thread that recorded it.
 */
#include "LImageCodec.h"

#include <cstdio>

namespace {

constexpr size_t kStatusTextBytes = 260;

// Codecs run start to end on one thread, each load or save job on its own.
thread_local LImageRefusal tRefusal = LImageRefusal::kNone;
thread_local uint64_t tPixelCap = kImageMaxPixelCount;

void SetStatus(LProcessInterface& job, const char* format, const char* formatName)
{
    char text[kStatusTextBytes];
    // A text that does not fit is cut and still ends in a zero. `format` must hold exactly one %s.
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
    case kImageCodecGIF: return "GIF";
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

uint64_t LImagePixelCap()
{
    return tPixelCap;
}

void LImageSetThreadPixelCap(uint64_t pixels)
{
    // A value above kImageMaxPixelCount is brought down to it, so the cap can never be raised past
    // the default.
    tPixelCap = pixels < kImageMaxPixelCount ? pixels : kImageMaxPixelCount;
}

bool LImageSizeWithinPixelCap(int32_t width, int32_t height)
{
    // A negative side fails without a recorded reason. Past this test the 64-bit product cannot
    // overflow: at the default cap 16384 x 8192 just passes and 16385 x 8192 is refused.
    if (width < 0 || height < 0)
        return false;
    if (uint64_t(width) * uint64_t(height) <= tPixelCap)
        return true;
    LImageRefuse(LImageRefusal::kTooLarge);
    return false;
}

LProcessResult LImageRefuse(LImageRefusal reason)
{
    // A reason nobody has taken blocks later ones on the same thread until LImageTakeRefusal
    // clears it.
    if (tRefusal == LImageRefusal::kNone)
        tRefusal = reason;
    return kProcessFailed;
}

LImageRefusal LImageTakeRefusal()
{
    const LImageRefusal reason = tRefusal;
    tRefusal = LImageRefusal::kNone;
    return reason;
}

std::string LImageFailureText(const char* failure, LImageRefusal reason)
{
    std::string text = failure;
    if (reason != LImageRefusal::kNone)
        text.append(" ").append(LImageRefusalText(reason));
    return text;
}

const char* LImageRefusalText(LImageRefusal reason)
{
    switch (reason) {
    case LImageRefusal::kTooLarge: return "The image is larger than the size limit.";
    case LImageRefusal::kTruncated: return "The file is truncated.";
    case LImageRefusal::kUnsupported: return "The file uses a variant of its format that is not supported.";
    case LImageRefusal::kDamaged: return "The file is damaged.";
    case LImageRefusal::kPixelFormat: return "The image's pixel format cannot be written in this format.";
    case LImageRefusal::kNone: break;
    }
    return "";
}

void LImageSetDecodingStatus(LProcessInterface& job, const char* formatName)
{
    SetStatus(job, "Decoding %s image", formatName);
}

void LImageSetEncodingStatus(LProcessInterface& job, const char* formatName)
{
    SetStatus(job, "Encoding %s image", formatName);
}
