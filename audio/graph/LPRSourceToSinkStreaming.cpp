/*
 * Copies a source whose end may still move while it streams. Each pass compares the position with
 * the current end: it copies what is there, waits if nothing is there but the source still
 * streams, and finishes once nothing is there and streaming is over. Stops are honoured between
 * these steps.
 */
#include "LPRSourceToSinkStreaming.h"

#include "LPRSourceToSink.h"
#include "LSoundTime.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

constexpr const char* kPleaseWaitText = "Please wait...";

std::int64_t NowMs()
{
    using namespace std::chrono;
    // A steady clock, so setting the system time does not disturb the report interval.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int FramesToMs(std::int64_t frames, std::int64_t rate)
{
    if (rate <= 0)
        return 0;
    // Converts whole seconds and the remainder apart: 66150 frames at 44100 give 1000 + 500 =
    // 1500.
    return static_cast<int>((frames / rate) * 1000 + ((frames % rate) * 1000) / rate);
}

void ReportPosition(LProcessInterface& job, int position, int rate, const char* text)
{
    char time[kSoundTimeTextBytes];
    LSoundTime(FramesToMs(position, rate))._GetTextHMMSS(time);
    char status[kStreamingStatusBytes];
    std::snprintf(status, sizeof status, "Read %s of %s", time, text);
    job.SetStatus(status, 0);
}

} // namespace

LProcessResult Process(LProcessInterface& job, LPRSourceToSinkStreaming& data)
{
    job.SetStatus(data.statusText, 0);
    job.SetStatus(kPleaseWaitText, 1);
    LSoundSource source = data.source;
    LSoundSink sink = data.sink;
    if (source.Error() || sink.Error())
        return kProcessFailed;
    LPrepareCopySource(source, sink);
    // Rewinds the prepared source, so the copy begins at frame 0 wherever the caller left it.
    source.Seek(0);
    const bool indeterminate = data.expectedMilliseconds == 0;
    if (indeterminate)
        job.SetProgressIndeterminateOn();
    else
        job.SetProgressIndeterminateOff();
    std::unique_ptr<int[]> buffer(new int[static_cast<long>(kCopyBlockFrames) * sink.GetChannels()]);
    std::int64_t lastReport = 0;
    while (true) {
        if (job.IsToStop())
            return kProcessStopped;
        const int position = source.GetPositionSample();
        // Read again on each pass, because a streaming source's end can grow.
        const int end = source.GetEndSample();
        if (NowMs() - lastReport > kStreamingReportIntervalMs) {
            ReportPosition(job, position, source.GetSampleRate(), data.statusText);
            lastReport = NowMs();
        }
        if (static_cast<std::int64_t>(end) - position < 1) {
            if (!source.IsStreaming()) {
                if (indeterminate)
                    job.SetProgressIndeterminateOff();
                return kProcessDone;
            }
            if (job.IsToStop())
                return kProcessStopped;
            source.WaitForStreamingData(kStreamingWaitMs);
            continue;
        }
        // Takes what is there instead of waiting for a full block: 3000 available frames are
        // copied at once.
        const int n = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(end) - position, kCopyBlockFrames));
        source.Read(buffer.get(), n);
        sink.Write(buffer.get(), n);
        if (sink.Error())
            return kProcessFailed;
        // Skipped when the expected length is 0, which would be the divisor; 10 seconds written of
        // 40000 ms gives 0.25.
        if (!indeterminate)
            job.SetProgress(static_cast<double>(FramesToMs(sink.GetFramesWritten(), sink.GetSampleRate())) /
                            data.expectedMilliseconds);
        if (job.IsToStop())
            return kProcessStopped;
    }
}
