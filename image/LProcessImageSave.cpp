#include "LProcessImageSave.h"

#include "LImageCodec.h"
#include "LProcessBMPSave.h"
#include "LProcessPCXSave.h"
#include "LProcessPNMSave.h"
#include "LProcessRASSave.h"
#include "LProcessTGASave.h"
#include "LProcessWBMPSave.h"

namespace {

constexpr const char* kSaveFailedText = "The image could not be saved";

bool HasSaveJob(int32_t codec)
{
    return codec == kImageCodecPNM || codec == kImageCodecBMP || codec == kImageCodecPCX || codec == kImageCodecTGA ||
           codec == kImageCodecWBMP || codec == kImageCodecRAS;
}

LProcessResult RunSaveJob(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record)
{
    switch (record.codec) {
    case kImageCodecPNM: {
        LProcessPNMSave<LOutputStreamByteArray> pnm(record.source, record.settings.pnmKind, record.settings.pnmThreshold,
                                                    record.stream);
        return Process(job, pnm);
    }
    case kImageCodecBMP: {
        LProcessBMPSave<LOutputStreamByteArray> bmp(record.source, record.settings.bmp, record.stream);
        return Process(job, bmp);
    }
    case kImageCodecPCX: {
        LProcessPCXSave<LOutputStreamByteArray> pcx(record.source, record.stream);
        return Process(job, pcx);
    }
    case kImageCodecTGA: {
        LProcessTGASave<LOutputStreamByteArray> tga(record.source, record.stream);
        return Process(job, tga);
    }
    case kImageCodecWBMP: {
        LProcessWBMPSave<LOutputStreamByteArray> wbmp(record.source, record.stream);
        return Process(job, wbmp);
    }
    case kImageCodecRAS: {
        LProcessRASSave<LOutputStreamByteArray> ras(record.source, record.stream);
        return Process(job, ras);
    }
    default:
        // The platform codecs and the PSD writer plug in here, each with the
        // settings it takes.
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
