#pragma once

#include "LCODEC_BMP_Header.h"
#include "LImageBuffer.h"
#include "LImageEncodeSettings.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

template <class Stream>
class LProcessBMPSave;

// The ".bmp" writer's job record: the file header and an uncompressed DIB
// of 24 bits per pixel (alpha laid on the settings' background colour) or
// of 32 bits per pixel.
template <>
class LProcessBMPSave<LOutputStreamByteArray> {
public:
    LProcessBMPSave(const LImageBuffer& image, const LCODEC_BMP_EncodeSettings& encodeSettings,
                    LOutputStreamByteArray& output)
        : source(image), settings(encodeSettings), stream(output)
    {
    }

    // Writes the 14-byte file header ("BM" and the header's other fields);
    // 0, or 2 when the stream cannot grow.
    LProcessResult HeaderSave(LCODEC_BMP_Header& header);

    const LImageBuffer& source;
    LCODEC_BMP_EncodeSettings settings;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessBMPSave<LOutputStreamByteArray>& record);
