#include "LSinkConvertRateBase.h"

#include "LRateDotProduct.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The downstream's written frames as whole milliseconds, then as frames at inRate.
int WrittenFramesAtRate(const LSoundSink& downstream, int inRate)
{
    const std::int64_t frames = downstream.GetFramesWritten();
    const std::int64_t rate = downstream.GetSampleRate();
    if (rate <= 0)
        return 0;
    const std::int64_t ms = (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
    return static_cast<int>((ms / 1000) * inRate + (ms % 1000) * inRate / 1000);
}

} // namespace

LSinkConvertRateBase::LSinkConvertRateBase(const LSoundSink& sink, int inRate, bool approximate)
    : LSoundSinkBase(inRate, sink.GetChannels()),
      design(inRate, sink.GetSampleRate(), kTaps, false, approximate), downstream(sink),
      input(new int[static_cast<long>(kInputFrames) * sink.GetChannels()]()),
      output(new int[static_cast<long>(kMaxWriteFrames) * sink.GetChannels()])
{
    framesWritten = WrittenFramesAtRate(downstream, inRate);
    RestartHistory();
}

LSinkConvertRateBase::~LSinkConvertRateBase()
{
    Flush();
}

void LSinkConvertRateBase::RestartHistory()
{
    phase = 0;
    skipFrames = 0;
    heldValues = kHistoryFrames * channels;
    std::fill(input.get(), input.get() + heldValues, 0);
}

void LSinkConvertRateBase::AppendFrames(const int* buffer, int frames, int inputShift)
{
    const int skipped = std::min(skipFrames, frames);
    skipFrames -= skipped;
    buffer += static_cast<long>(skipped) * channels;
    const int values = (frames - skipped) * channels;
    int* to = input.get() + heldValues;
    for (int i = 0; i < values; ++i)
        to[i] = buffer[i] >> inputShift;
    heldValues += values;
}

int LSinkConvertRateBase::Write(const int* buffer, int frames)
{
    frames = std::clamp(frames, 0, kMaxWriteFrames);
    framesWritten += frames;
    AppendFrames(buffer, frames, kInputShift);
    Filter();
    return frames;
}

void LSinkConvertRateBase::Flush()
{
    const int zeros[kFlushFrames * 256] = {};
    AppendFrames(zeros, kFlushFrames, 0);
    Filter();
}

void LSinkConvertRateBase::Seek(int frame)
{
    Flush();
    framesWritten = frame;
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    downstream.Seek(static_cast<int>(L * (frame / M) + (L * (frame % M)) / M));
    RestartHistory();
}

void LSinkConvertRateBase::Filter()
{
    const unsigned L = static_cast<unsigned>(design.GetPhases());
    const unsigned M = static_cast<unsigned>(design.GetStep());
    const int n = heldValues / channels;
    int a = 0;
    int outFrames = 0;
    // 1.-4. Output frames while all 15 taps lie within the held frames.
    while (a < n - kTaps) {
        const int* row = design.GetRow(static_cast<int>(phase));
        int* out = output.get() + static_cast<long>(outFrames) * channels;
        for (int c = 0; c < channels; ++c) {
            int column[kTaps];
            for (int k = 0; k < kTaps; ++k)
                column[k] = input[static_cast<long>(a + k) * channels + c];
            const std::int64_t first = LRateDotProduct(row, column, kFirstSumTaps);
            const std::int64_t second = LRateDotProduct(row + kFirstSumTaps, column + kFirstSumTaps, kTaps - kFirstSumTaps);
            out[c] = static_cast<int>(((first >> 1) + (second >> 1) + kOutputRounding) >> kOutputShift);
        }
        if (++outFrames == kMaxWriteFrames) {
            downstream.Write(output.get(), outFrames);
            outFrames = 0;
        }
        phase += M;
        a += static_cast<int>(phase / L);
        phase %= L;
    }
    if (outFrames > 0)
        downstream.Write(output.get(), outFrames);
    // 5. Keep the frames from the tap start on; a step past them is skipped later.
    if (a < n) {
        std::memmove(input.get(), input.get() + static_cast<long>(a) * channels, sizeof(int) * (n - a) * channels);
        heldValues = (n - a) * channels;
    } else {
        skipFrames = a - n;
        heldValues = 0;
    }
}
