/*
 * Encodes an image buffer as JPEG, JPEG 2000, PNG or TIFF through the platform's stream writer.
 * Each Process overload reduces its record to a target type and a quality, and Encode packs these
 * into the shared save record. The write function then maps the target to a file type, makes a
 * platform image from the source and hands it to the writer, whose success becomes the job result.
 */
#include "LProcessPlatformImageSave.h"

#include "LImageBufferPixels.h"
#include "LImageCodec.h"

namespace {

using Save = LProcessPlatformImageSave<LOutputStreamByteArray>;

constexpr int32_t kJPEG2000LosslessMode = 0;
constexpr int32_t kLosslessQuality = 100;

LProcessResult Encode(LProcessInterface& job, const char* statusName, const LImageBuffer& source,
                      LOutputStreamByteArray& stream, int32_t targetType, int32_t quality)
{
    LImageSetEncodingStatus(job, statusName);
    // The record holds source and stream by reference, so the writer works on the caller's own
    // stream.
    Save record{source, stream, targetType, quality};
    const LPlatformImageStreamWriter writer;
    return LPlatformImageSaveWriteImage(writer, record) ? kProcessDone : kProcessFailed;
}

} // namespace

template <>
bool LPlatformImageSaveWriteImage<LOutputStreamByteArray, LPlatformImageStreamWriter>(const LPlatformImageStreamWriter& writer,
                                                                           Save& record)
{
    ImageFileType type;
    switch (record.targetType) {
    case Save::kTargetJPEG: type = ImageFileType::kJPEG; break;
    case Save::kTargetJPEG2000: type = ImageFileType::kJPEG2000; break;
    case Save::kTargetPNG: type = ImageFileType::kPNG; break;
    case Save::kTargetTIFF: type = ImageFileType::kTIFF; break;
    // kTargetBMP ends here too, before an image is made.
    default: return false;
    }
    LImageBufferPixels image;
    if (!image.Make(record.source, record.targetType == Save::kTargetJPEG))
        return false;
    // PNG and TIFF get kNoQuality whatever the record's quality says.
    const bool withQuality = type == ImageFileType::kJPEG || type == ImageFileType::kJPEG2000;
    return writer.SaveImageRefToStream(image.Get(), record.stream, type,
                                       withQuality ? record.quality : LPlatformImageStreamWriter::kNoQuality);
}

LProcessResult Process(LProcessInterface& job, LProcessJPEGSave<LOutputStreamByteArray>& record)
{
    return Encode(job, "JPEG", record.source, record.stream, Save::kTargetJPEG, record.settings.GetQuality());
}

LProcessResult Process(LProcessInterface& job, LProcessJPEG2000Save<LOutputStreamByteArray>& record)
{
    // In lossless mode the quality setting is ignored and 100 is passed instead.
    const int32_t quality =
        record.settings.GetMode() != kJPEG2000LosslessMode ? record.settings.GetQuality() : kLosslessQuality;
    return Encode(job, "JPEG 2000", record.source, record.stream, Save::kTargetJPEG2000, quality);
}

LProcessResult Process(LProcessInterface& job, LProcessPNGSave<LOutputStreamByteArray>& record)
{
    return Encode(job, "PNG", record.source, record.stream, Save::kTargetPNG, LPlatformImageStreamWriter::kNoQuality);
}

LProcessResult Process(LProcessInterface& job, LProcessTIFFSave<LOutputStreamByteArray>& record)
{
    return Encode(job, "TIFF", record.source, record.stream, Save::kTargetTIFF, LPlatformImageStreamWriter::kNoQuality);
}
