#pragma once

#include "LCODEC_TGA_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>
#include <vector>

template <class Stream>
class LProcessTGASave;

// The TGA writer's job record: writes the smallest of the colour-mapped,
// grey and true-colour forms (with alpha when any pixel is not opaque), run-
// length encoded when that is smaller still. Top row first.
template <>
class LProcessTGASave<LOutputStreamByteArray> {
public:
    enum ImageType : int32_t {
        kImageTypeColourMapped = 1,
        kImageTypeTrueColour = 2,
        kImageTypeGrey = 3,
    };
    static constexpr int kLargestPalette = 256;

    LProcessTGASave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    // The image's distinct colours (0xAARRGGBB) sorted ascending and their
    // count, or -1 when there are more than 256; whether any pixel is not
    // opaque and whether every pixel is grey.
    static int32_t GetPalette(const LImageBuffer& image, std::vector<uint32_t>& palette, bool& alpha, bool& grey);

    // The plain pixel values of the form into `data` (room for them
    // assumed); 0, 1 when stopped, 2 for an unknown form.
    static LProcessResult GetImageDataUncompressed(LProcessInterface& job, const LImageBuffer& image, ImageType type,
                                                   const std::vector<uint32_t>& palette, bool alpha, uint8_t* data,
                                                   uint64_t& length);
    // The pixel values in packets that never cross a row; 2 when they would
    // not stay below `limit` bytes, or for an unknown form.
    static LProcessResult GetImageDataRunLengthEncoded(LProcessInterface& job, const LImageBuffer& image,
                                                       ImageType type, const std::vector<uint32_t>& palette,
                                                       bool alpha, uint8_t* data, uint64_t limit, uint64_t& length);

    // 0, or 2 when the stream cannot grow.
    LProcessResult HeaderSave(const LCODEC_TGA_Header& header);
    LProcessResult WritePalette(const std::vector<uint32_t>& palette, int32_t count, bool alpha);

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessTGASave<LOutputStreamByteArray>& record);
