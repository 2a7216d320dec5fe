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

// Runs one codec's load job and takes over the source depth it reports.
template <template <class> class Load, class Depth>
LProcessResult RunCodec(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record, Depth depth)
{
    Load<LInputStreamBuffer> load(record.stream, record.buffer);
    const LProcessResult result = Process(job, load);
    record.depth = load.*depth;
    return result;
}

// Runs the codec's load job, reporting the source depth; 2 for a codec
// number without a load job.
LProcessResult RunLoadJob(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record)
{
    switch (record.codec) {
    case kImageCodecPNM:
        return RunCodec<LProcessPNMLoad>(job, record, &LProcessPNMLoad<LInputStreamBuffer>::sourceBitsPerPixel);
    case kImageCodecBMP:
        return RunCodec<LProcessBMPLoad>(job, record, &LProcessBMPLoad<LInputStreamBuffer>::bitsPerPixel);
    case kImageCodecPCX:
        return RunCodec<LProcessPCXLoad>(job, record, &LProcessPCXLoad<LInputStreamBuffer>::bitsPerPixel);
    case kImageCodecTGA:
        return RunCodec<LProcessTGALoad>(job, record, &LProcessTGALoad<LInputStreamBuffer>::pixelDepth);
    case kImageCodecWBMP:
        return RunCodec<LProcessWBMPLoad>(job, record, &LProcessWBMPLoad<LInputStreamBuffer>::depth);
    case kImageCodecRAS:
        return RunCodec<LProcessRASLoad>(job, record, &LProcessRASLoad<LInputStreamBuffer>::depth);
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
