/*
 * Copies a source of known length into a sink, reading a batch of blocks and then writing it.
 * LPrepareCopySource first fits the source to the sink, and the streaming copy shares that step.
 * Process checks for a stop after each block, so a stopped copy may leave the sink partly written.
 */
#include "LPRSourceToSink.h"

#include "LCopyJobStages.h"
#include "LSPConvertSourceRateChannels.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {
constexpr const char* kPleaseWaitText = "Please wait...";
}

void LPrepareCopySource(LSoundSource& source, const LSoundSink& sink)
{
    LSPConvertSourceRateChannels(sink.GetSampleRate(), sink.GetChannels(), source);
    const LCopyJobStages& stages = LGetCopyJobStages();
    // Asked after the conversion, since the converted audio is what gets written; without a
    // peakLimit stage it passes unlimited.
    if (source.GetPeakCeiling() > kCopyLimitLevel && stages.peakLimit)
        source = stages.peakLimit(source, kCopyLimitLevel);
}

int LCopyCrossMixFadeFrames(int rate, int totalFrames)
{
    // At 44100 Hz, a copy of 30000 frames fades over min(4410, 3000) = 3000. Rates below 20 give
    // 1.
    if (rate / kCrossMixMaxFadeDivisor > 1)
        return std::min(rate / kCrossMixMaxFadeDivisor, totalFrames / kCrossMixMaxFadeDivisor);
    return 1;
}

LProcessResult Process(LProcessInterface& job, LPRSourceToSink& data)
{
    job.SetStatus(data.statusText, 0);
    job.SetStatus(kPleaseWaitText, 1);
    job.SetProgress(0);
    job.SetProgressIndeterminateOn();
    LSoundSource source = data.source;
    LSoundSink sink = data.sink;
    if (job.IsToStop())
        return kProcessStopped;
    if (source.Error() || sink.Error())
        return kProcessFailed;
    LPrepareCopySource(source, sink);
    // Counted from the source's current position, so a source already moved on is copied from
    // there.
    const int total = source.GetEndSample() - source.GetPositionSample();
    if (data.crossMix && LGetCopyJobStages().crossMix)
        source = LGetCopyJobStages().crossMix(source, data.partner,
                                              LCopyCrossMixFadeFrames(source.GetSampleRate(), total));
    const long frameValues = sink.GetChannels();
    int blocks = kCopyBlocks;
    // If the full batch cannot be allocated, the copy goes on with one block at a time.
    std::unique_ptr<int[]> buffer(new (std::nothrow) int[kCopyBlocks * kCopyBlockFrames * frameValues]);
    if (!buffer) {
        blocks = 1;
        buffer.reset(new int[kCopyBlockFrames * frameValues]);
    }
    if (total < 1)
        return kProcessDone;
    // The share of the copy one batch covers: 81920 of 409600 frames is 0.2.
    const double step = static_cast<double>(blocks) * kCopyBlockFrames / total;
    double progress = 0;
    int remaining = total;
    while (true) {
        if (job.IsToStop())
            return kProcessStopped;
        int sizes[kCopyBlocks] = {};
        int read = 0;
        int toRead = remaining;
        for (int b = 0; b < blocks && toRead > 0; ++b) {
            // With 10000 frames remaining, the blocks are 8192 and 1808 and the others stay 0.
            sizes[b] = std::min(toRead, kCopyBlockFrames);
            source.Read(buffer.get() + b * kCopyBlockFrames * frameValues, sizes[b]);
            toRead -= sizes[b];
            ++read;
            if (job.IsToStop())
                return kProcessStopped;
        }
        for (int b = 0; b < read; ++b) {
            sink.Write(buffer.get() + b * kCopyBlockFrames * frameValues, sizes[b]);
            if (job.IsToStop())
                return kProcessStopped;
            if (sink.Error())
                return kProcessFailed;
            remaining -= sizes[b];
        }
        job.SetProgressIndeterminateOff();
        job.SetProgress(std::min(progress, 1.0));
        progress += step;
        if (remaining <= 0)
            return kProcessDone;
    }
}
