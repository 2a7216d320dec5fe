#include "LProcessImageLoad.h"

#include "LImageCodec.h"
#include "LProcessPNMLoad.h"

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
    default:
        // The platform codecs (JPEG, PNG, TIFF, JPEG 2000, camera RAW) and
        // the BMP, PCX, PSD, Sun raster, TGA and WBMP codecs plug in here.
        return kProcessFailed;
    }
}

bool HasLoadJob(int32_t codec)
{
    return codec == kImageCodecPNM;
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
