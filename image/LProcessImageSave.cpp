#include "LProcessImageSave.h"

#include "LImageCodec.h"
#include "LProcessPNMSave.h"

namespace {

constexpr const char* kSaveFailedText = "The image could not be saved";

bool HasSaveJob(int32_t codec)
{
    return codec == kImageCodecPNM;
}

LProcessResult RunSaveJob(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record)
{
    switch (record.codec) {
    case kImageCodecPNM: {
        LProcessPNMSave<LOutputStreamByteArray> pnm(record.source, record.settings.pnmKind, record.settings.pnmThreshold,
                                                    record.stream);
        return Process(job, pnm);
    }
    default:
        // The platform codecs and the BMP, PCX, PSD, Sun raster, TGA and
        // WBMP writers plug in here, each with the settings it takes.
        return kProcessFailed;
    }
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record)
{
    if (!record.source.IsValid() || !record.stream.HasArray())
        return kProcessFailed;
    if (!HasSaveJob(record.codec))
        return kProcessFailed;

    const LProcessResult result = RunSaveJob(job, record);
    if (result == kProcessFailed)
        job.SetError(kSaveFailedText);
    return result;
}
