#pragma once

#include "LImageBuffer.h"
#include "LImageEncodeSettings.h"
#include "LSizedArray.h"

#include <cstddef>
#include <cstdint>

// The codec number an encoding selects, or -1.
int32_t LImageGetCodecFromEncoding(int32_t encoding);

// The one place where image files held in memory become image buffers and
// back. Every codec runs as a job with a job interface that never stops.
// Drawing buffers (Draw, AlphaDraw) belongs to the drawing layer and joins
// this class with it.
class LImage {
public:
    enum Encoding : int32_t {
        kEncodingJPEG = 0,
        kEncodingBMP = 1,
        kEncodingGIF = 2, // written only: loads fail
        kEncodingPCX = 3,
        kEncodingPNG = 4,
        kEncodingPNM = 5,
        kEncodingPSD = 6,
        kEncodingRAS = 7,
        kEncodingTGA = 8,
        kEncodingTIFF = 9,
        kEncodingWBMP = 10,
    };

    // Loads the file in (data, size), which the caller keeps; returns the
    // source depth the codec reported, 0 on any failure.
    static int32_t Load(LImageBuffer& buffer, const void* data, uint64_t size, int32_t encoding);

    // Replaces the array's contents with the encoded image. An encoding
    // without a codec leaves the array as it was; a failed save leaves what
    // the codec wrote, so callers test the array's length.
    static void Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& array, int32_t encoding,
                     const LImageEncodeSettings& settings);
    static void Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& array, int32_t encoding);

    // Loads skin image `id` from "resources/<ext>/<id>.<ext>" below the
    // program's resources folder; only JPEG, BMP and PNG are served.
    static int32_t LoadResource(LImageBuffer& buffer, int32_t id, int32_t encoding);

    static constexpr size_t kPathBytes = 260;
    // The path of skin image `id` below `resourcesFolder`; false for an
    // encoding that is not served or a path that does not fit.
    static bool MakeResourcePath(char (&path)[kPathBytes], const char* resourcesFolder, int32_t id, int32_t encoding);
    // LoadResource below a given resources folder.
    static int32_t LoadResourceFromFolder(LImageBuffer& buffer, const char* resourcesFolder, int32_t id, int32_t encoding);
};
