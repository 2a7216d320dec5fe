#include "LProcessImageLoad.h"

#include "LImageCodec.h"
#include "LProcessBMPLoad.h"
#include "LProcessPCXLoad.h"
#include "LProcessPNMLoad.h"
#include "LProcessRASLoad.h"
#include "LProcessTGALoad.h"
#include "LProcessWBMPLoad.h"

namespace {

constexpr const char* kLoadFailedText = "The image could not be loaded.";

// Runs the codec's load job, reporting the source depth; 2 for a codec
// number without a load job.
LProcessResult RunLoadJob(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record)
{
    switch (record.codec) {
    case kImageCodecPNM: {
        LProcessPNMLoad<LInputStreamBuffer> pnm(record.stream, record.buffer);
        const LProcessResult result = Process(job, pnm);
        record.depth = pnm.sourceBitsPerPixel;
        return result;
    }
    case kImageCodecBMP: {
        LProcessBMPLoad<LInputStreamBuffer> bmp(record.stream, record.buffer);
        const LProcessResult result = Process(job, bmp);
        record.depth = bmp.bitsPerPixel;
        return result;
    }
    case kImageCodecPCX: {
        LProcessPCXLoad<LInputStreamBuffer> pcx(record.stream, record.buffer);
        const LProcessResult result = Process(job, pcx);
        record.depth = pcx.bitsPerPixel;
        return result;
    }
    case kImageCodecTGA: {
        LProcessTGALoad<LInputStreamBuffer> tga(record.stream, record.buffer);
        const LProcessResult result = Process(job, tga);
        record.depth = tga.pixelDepth;
        return result;
    }
    case kImageCodecWBMP: {
        LProcessWBMPLoad<LInputStreamBuffer> wbmp(record.stream, record.buffer);
        const LProcessResult result = Process(job, wbmp);
        record.depth = wbmp.depth;
        return result;
    }
    case kImageCodecRAS: {
        LProcessRASLoad<LInputStreamBuffer> ras(record.stream, record.buffer);
        const LProcessResult result = Process(job, ras);
        record.depth = ras.depth;
        return result;
    }
    default:
        // The platform codecs (JPEG, PNG, TIFF, JPEG 2000, camera RAW) and
        // the PSD codec plug in here.
        return kProcessFailed;
    }
}

bool HasLoadJob(int32_t codec)
{
    return codec == kImageCodecPNM || codec == kImageCodecBMP || codec == kImageCodecPCX || codec == kImageCodecTGA ||
           codec == kImageCodecWBMP || codec == kImageCodecRAS;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record)
{
    if (!record.stream.IsUsable())
        return kProcessFailed;
    record.depth = 0;
    if (!HasLoadJob(record.codec))
        return kProcessFailed;

    const LProcessResult result = RunLoadJob(job, record);
    if (result == kProcessDone && record.buffer.IsValid())
        return kProcessDone;
    if (result == kProcessStopped)
        return kProcessStopped;
    job.SetError(kLoadFailedText);
    return kProcessFailed;
}
