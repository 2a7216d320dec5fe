#pragma once

#include "LPlatformImageStreamWriter.h"
#include "LImageBuffer.h"
#include "LImageEncodeSettings.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
struct LProcessPlatformImageSave;

// The encode record that every library-encoded format shares.
template <>
struct LProcessPlatformImageSave<LOutputStreamByteArray> {
    enum TargetType : int32_t {
        kTargetBMP = 0, // no library encoder: the image library writes BMP itself
        kTargetJPEG = 1,
        kTargetJPEG2000 = 2,
        kTargetPNG = 3,
        kTargetTIFF = 4,
    };

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
    int32_t targetType = kTargetPNG;
    int32_t quality = LPlatformImageStreamWriter::kNoQuality; // 0..100 or -1
};

// Encodes the record's source (B8G8R8A8, B8G8R8 or B5G5R5X1; alpha dropped
// for JPEG) with the writer; false when the image cannot be made, the type
// has no encoder, or encoding fails.
template <class Stream, class Writer>
bool LPlatformImageSaveWriteImage(const Writer& writer, LProcessPlatformImageSave<Stream>& record);
template <>
bool LPlatformImageSaveWriteImage<LOutputStreamByteArray, LPlatformImageStreamWriter>(
    const LPlatformImageStreamWriter& writer, LProcessPlatformImageSave<LOutputStreamByteArray>& record);

template <class Stream>
struct LProcessJPEGSave;
template <class Stream>
struct LProcessJPEG2000Save;
template <class Stream>
struct LProcessPNGSave;
template <class Stream>
struct LProcessTIFFSave;

template <>
struct LProcessJPEGSave<LOutputStreamByteArray> {
    const LImageBuffer& source;
    const LCODEC_JPEG_EncodeSettings& settings;
    LOutputStreamByteArray& stream;
};

template <>
struct LProcessJPEG2000Save<LOutputStreamByteArray> {
    const LImageBuffer& source;
    const LCODEC_JPEG2000_EncodeSettings& settings;
    LOutputStreamByteArray& stream;
};

template <>
struct LProcessPNGSave<LOutputStreamByteArray> {
    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

template <>
struct LProcessTIFFSave<LOutputStreamByteArray> {
    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

// 0 written, 2 failed (no text: the save dispatch words it).
LProcessResult Process(LProcessInterface& job, LProcessJPEGSave<LOutputStreamByteArray>& record);
LProcessResult Process(LProcessInterface& job, LProcessJPEG2000Save<LOutputStreamByteArray>& record);
LProcessResult Process(LProcessInterface& job, LProcessPNGSave<LOutputStreamByteArray>& record);
LProcessResult Process(LProcessInterface& job, LProcessTIFFSave<LOutputStreamByteArray>& record);
