#pragma once

#include "LImageJob.h"

#include <cstdint>
#include <string>

// Helpers every image codec shares.

// Codec numbers (LImageGetCodecFromEncoding maps encodings onto them).
constexpr int32_t kImageCodecBMP = 0;
constexpr int32_t kImageCodecRAW = 1;
constexpr int32_t kImageCodecGIF = 2; // written only
constexpr int32_t kImageCodecJPEG = 3;
constexpr int32_t kImageCodecJPEG2000 = 4;
constexpr int32_t kImageCodecPCX = 5;
constexpr int32_t kImageCodecPNG = 6;
constexpr int32_t kImageCodecPNM = 7;
constexpr int32_t kImageCodecPSD = 8;
constexpr int32_t kImageCodecRAS = 9;
constexpr int32_t kImageCodecRAWFirst = 10; // 10 to 22: camera RAW variants
constexpr int32_t kImageCodecRAWLast = 22;
constexpr int32_t kImageCodecTGA = 23;
constexpr int32_t kImageCodecTIFF = 24;
constexpr int32_t kImageCodecWBMP = 25;

// The format name a codec shows in its status line, or null for a number
// without a codec.
const char* LImageGetCodecName(int32_t codec);

// The most pixels a loader allocates for: about 134 megapixels (16384 x
// 8192), 512 MiB as B8G8R8A8. A header asking for more is refused before
// anything is allocated, so a few bytes of a file never ask for gigabytes.
constexpr uint64_t kImageMaxPixelCount = uint64_t(1) << 27;

// The cap the loaders on this thread apply: kImageMaxPixelCount unless
// lowered for this thread (a fuzzer, whose every input must decode in
// moments, lowers it; the program never does).
uint64_t LImagePixelCap();
void LImageSetThreadPixelCap(uint64_t pixels);

// Whether a loader may allocate an image of this size. A size over the cap
// is recorded as the refusal reason.
bool LImageSizeWithinPixelCap(int32_t width, int32_t height);

// Why the codec running on this thread refused its file or image. The codec
// records it where it refuses; the load and save jobs take it and add its
// text to their failure text. The first reason recorded stands.
enum class LImageRefusal : int {
    kNone = 0,
    kTooLarge,      // the image is over the size limit
    kTruncated,     // the data ends before the image does
    kUnsupported,   // a variant of the format this codec does not read
    kDamaged,       // data that breaks the format's rules
    kPixelFormat,   // the writer cannot take the image's pixel format
};

// Records the reason and returns kProcessFailed.
LProcessResult LImageRefuse(LImageRefusal reason);
// The reason recorded since the last call, and clears it.
LImageRefusal LImageTakeRefusal();
// A sentence for the failure text ("" for kNone).
const char* LImageRefusalText(LImageRefusal reason);
// The job's failure text followed by the reason's sentence, if any.
std::string LImageFailureText(const char* failure, LImageRefusal reason);

// Status line 0 of a codec: "Decoding %s image" and "Encoding %s image".
void LImageSetDecodingStatus(LProcessInterface& job, const char* formatName);
void LImageSetEncodingStatus(LProcessInterface& job, const char* formatName);
