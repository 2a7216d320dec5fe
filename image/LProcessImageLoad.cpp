/*
 * Loads a picture by handing the stream to the codec whose number the record carries. Process
 * turns away codecs without a load job, RunLoadJob picks the job type, and RunCodec runs it and
 * copies back the source depth. The reason for a refusal travels beside the result, through
 * LImageRefuse and LImageTakeRefusal, and ends up in the error text. It therefore has to be
 * cleared before the job and taken right after it.
 */
#include "LProcessImageLoad.h"

#include "LImageCodec.h"
#include "LProcessBMPLoad.h"
#include "LProcessPlatformImageFormatLoad.h"
#include "LProcessPCXLoad.h"
#include "LProcessPNMLoad.h"
#include "LProcessPSDLoad.h"
#include "LProcessRASLoad.h"
#include "LProcessTGALoad.h"
#include "LProcessWBMPLoad.h"

namespace {

constexpr const char* kLoadFailedText = "The image could not be loaded.";

// Declared early because RunLoadJob uses it above its definition.
bool IsCameraRawCodec(int32_t codec);

// Runs one codec's load job and takes over the source depth it reports.
template <template <class> class Load, class Depth>
LProcessResult RunCodec(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record, Depth depth)
{
    Load<LInputStreamBuffer> load(record.stream, record.buffer);
    const LProcessResult result = Process(job, load);
    // `depth` is a pointer to member, since the codecs name this field differently (bitsPerPixel,
    // pixelDepth, depth). The value is taken over after a failure too.
    record.depth = load.*depth;
    // The codec reads its own copy of the stream: a refusal after reading
    // past the end is a truncated file, unless the codec said otherwise.
    if constexpr (requires { load.stream.RanShort(); }) {
        if (result == kProcessFailed && load.stream.RanShort())
            LImageRefuse(LImageRefusal::kTruncated);
    }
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
    case kImageCodecPSD:
        return RunCodec<LProcessPSDLoad>(job, record, &LProcessPSDLoad<LInputStreamBuffer>::sourceBitsPerPixel);
    case kImageCodecJPEG:
        return RunCodec<LProcessJPEGLoad>(job, record, &LProcessJPEGLoad<LInputStreamBuffer>::depth);
    case kImageCodecPNG:
        return RunCodec<LProcessPNGLoad>(job, record, &LProcessPNGLoad<LInputStreamBuffer>::depth);
    case kImageCodecTIFF:
        return RunCodec<LProcessTIFFLoad>(job, record, &LProcessTIFFLoad<LInputStreamBuffer>::depth);
    case kImageCodecJPEG2000:
        return RunCodec<LProcessJPEG2000Load>(job, record, &LProcessJPEG2000Load<LInputStreamBuffer>::depth);
    default: {
        if (!IsCameraRawCodec(record.codec))
            return kProcessFailed;
        // This job also takes the codec number, as one type serves the whole raw range; it
        // therefore cannot go through RunCodec, whose constructor call has two arguments.
        LProcessCamRAWLoad<LInputStreamBuffer> raw(record.stream, record.buffer, record.codec);
        const LProcessResult result = Process(job, raw);
        record.depth = raw.depth;
        return result;
    }
    }
}

bool IsCameraRawCodec(int32_t codec)
{
    return codec == kImageCodecRAW || (codec >= kImageCodecRAWFirst && codec <= kImageCodecRAWLast);
}

// Must name the same codecs as the switch in RunLoadJob. One added only there would be rejected by
// Process before its job could run.
bool HasLoadJob(int32_t codec)
{
    return IsCameraRawCodec(codec) || codec == kImageCodecJPEG || codec == kImageCodecPNG || codec == kImageCodecTIFF ||
           codec == kImageCodecJPEG2000 || codec == kImageCodecPNM || codec == kImageCodecBMP || codec == kImageCodecPCX || codec == kImageCodecTGA ||
           codec == kImageCodecWBMP || codec == kImageCodecRAS || codec == kImageCodecPSD;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record)
{
    if (!record.stream.IsUsable())
        return kProcessFailed;
    record.depth = 0;
    if (!HasLoadJob(record.codec))
        return kProcessFailed;

    LImageTakeRefusal(); // nothing left over from an earlier job on this thread
    const LProcessResult result = RunLoadJob(job, record);
    const LImageRefusal reason = LImageTakeRefusal();
    // A codec that reports success but leaves no valid buffer goes on to the error text below and
    // counts as failed.
    if (result == kProcessDone && record.buffer.IsValid())
        return kProcessDone;
    // Stopping is no error, so no text is set.
    if (result == kProcessStopped)
        return kProcessStopped;
    // The temporary string behind c_str() lives until SetError has returned.
    job.SetError(LImageFailureText(kLoadFailedText, reason).c_str());
    return kProcessFailed;
}
