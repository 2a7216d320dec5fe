/*
 * Converts written audio to the downstream sink's rate by sliding a 15-tap filter over a buffer of
 * held frames. Write and Flush both append to that buffer and then run Filter, which sends
 * finished frames downstream and keeps the few that later output still needs. The tap start and
 * the phase carry over between calls, so block borders do not show in the result. Seek flushes
 * before it moves the downstream, then starts again with an empty history.
 */
#include "LSinkConvertRateBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The downstream's written frames as whole milliseconds, then as frames at inRate.
int WrittenFramesAtRate(const LSoundSink& downstream, int inRate)
{
    const std::int64_t frames = downstream.GetFramesWritten();
    const std::int64_t rate = downstream.GetSampleRate();
    // Guards the divisions below against a downstream without a rate.
    if (rate <= 0)
        return 0;
    // Splitting off whole seconds keeps the products small. For example, 72001 frames at 48000 Hz
    // are 1500 ms, which at 44100 Hz make 44100 + 22050 = 66150 frames.
    const std::int64_t ms = (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
    return static_cast<int>((ms / 1000) * inRate + (ms % 1000) * inRate / 1000);
}

int ClampToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

LSinkConvertRateBase::LSinkConvertRateBase(const LSoundSink& sink, int inRate, bool approximate)
    : LSoundSinkBase(inRate, sink.GetChannels()),
      design(inRate, sink.GetSampleRate(), kTaps, false, approximate), downstream(sink),
      input(new int[static_cast<long>(kInputFrames) * sink.GetChannels()]()),
      output(new int[static_cast<long>(kMaxWriteFrames) * sink.GetChannels()]),
      splitRows(new LRateSplitRow[static_cast<size_t>(design.GetRowCount())]),
      filterRun(LRateFilterRunFor(LRateActiveKernel())), peakOf(LRatePeakFor(LRateActiveKernel())),
      toPlanes(LRateToPlanesFor(LRateActiveKernel())),
      planes(new std::int16_t[static_cast<long>(kPlaneFrames) * sink.GetChannels()]())
{
    for (int i = 0; i < design.GetRowCount(); ++i) {
        // The places around the 15 taps stay zero, so the wider kernel row adds nothing from the
        // frames beside them.
        int row[LRateSplitRow::kPaddedTaps] = {};
        std::copy(design.GetTableRow(i), design.GetTableRow(i) + kTaps, row + kRowLeadTaps);
        LRateSplitRowFrom(row, kRowLeadTaps + kTaps, splitRows[i]);
    }
    // Needs every row split first, as it looks at the whole table.
    wordSums = LRateRowsFitWordSums(splitRows.get(), design.GetRowCount());
    framesWritten = WrittenFramesAtRate(downstream, inRate);
    RestartHistory();
}

LSinkConvertRateBase::~LSinkConvertRateBase()
{
    // The members still exist while this body runs, so the last frames can reach the downstream.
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
    // The buffer always has room: Filter leaves at most 15 frames, and a call adds at most 8192,
    // which together are kInputFrames.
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

// Goes around Write so that the zeros do not count in framesWritten. At equal rates, 7 history
// frames, 100 written ones and these 8 zeros make 115; the last tap start is then 99, and its
// middle tap lies on the 100th written frame.
void LSinkConvertRateBase::Flush()
{
    // Room for 256 channels, more than an unsigned char channel count can reach.
    const int zeros[kFlushFrames * 256] = {};
    AppendFrames(zeros, kFlushFrames, 0);
    Filter();
}

void LSinkConvertRateBase::Seek(int frame)
{
    // Must come first, so that the held audio is written at the old downstream position.
    Flush();
    framesWritten = frame;
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    // This is frame * L / M, rounded down for frames from 0 on. With L 160 and M 147, frame 300
    // gives 160 * 2 + 960 / 147 = 326.
    downstream.Seek(static_cast<int>(L * (frame / M) + (L * (frame % M)) / M));
    RestartHistory();
}

void LSinkConvertRateBase::OutputFrameMade(int& outFrames)
{
    if (++outFrames == kMaxWriteFrames) {
        downstream.Write(output.get(), outFrames);
        outFrames = 0;
    }
}

void LSinkConvertRateBase::FilterPlanes(int& a, int limit, int& outFrames)
{
    const int heldFrames = heldValues / channels;
    // The planes are filled kRowLeadTaps in, so that the first real tap of a row meets frame a.
    toPlanes(input.get(), heldFrames, channels, 0, planes.get() + kRowLeadTaps, kPlaneFrames);
    const LRateRun run{splitRows.get(), design.GetPhases(), design.GetStep(), design.GetRowCount(),
                       LConvertRateBase::kMaxTableRows, wordSums, planes.get(), kPlaneFrames, channels,
                       kOutputRounding, kOutputShift};
    int runPhase = static_cast<int>(phase);
    for (;;) {
        const int room = kMaxWriteFrames - outFrames;
        const int made = filterRun(run, a, runPhase, limit, output.get() + static_cast<long>(outFrames) * channels, room);
        outFrames += made;
        // Fewer frames than there was room for means the tap start reached the limit. A full
        // buffer is written out and the run goes on; what remains is left for Filter to write.
        if (made < room)
            break;
        downstream.Write(output.get(), outFrames);
        outFrames = 0;
    }
    phase = static_cast<unsigned>(runPhase);
}

void LSinkConvertRateBase::FilterWide(int& a, int limit, int& outFrames)
{
    const unsigned L = static_cast<unsigned>(design.GetPhases());
    const unsigned M = static_cast<unsigned>(design.GetStep());
    while (a < limit) {
        const int* row = design.GetRow(static_cast<int>(phase));
        const int* v = input.get() + static_cast<long>(a) * channels;
        int* out = output.get() + static_cast<long>(outFrames) * channels;
        for (int c = 0; c < channels; ++c) {
            std::int64_t sums[2] = {0, 0};
            for (int k = 0; k < kTaps; ++k)
                sums[k < kFirstSumTaps ? 0 : 1] += std::int64_t{row[k]} * v[static_cast<long>(k) * channels + c];
            // Each sum is halved before they are added, which can differ in the last bit from
            // halving the total: 3 and 5 give 1 + 2 = 3, not 4. The added 1024 is half of the
            // final divisor 2048, so the shift rounds to nearest.
            out[c] = ClampToInt(((sums[0] >> 1) + (sums[1] >> 1) + kOutputRounding) >> kOutputShift);
        }
        OutputFrameMade(outFrames);
        phase += M;
        // The tap start moves by the whole part of the step. With L 160 and M 147, phase 100
        // becomes 247, so a advances by 1 and the phase is 87.
        a += static_cast<int>(phase / L);
        phase %= L;
    }
}

void LSinkConvertRateBase::Filter()
{
    const int n = heldValues / channels;
    int a = 0;
    int outFrames = 0;
    // Output frames while all 15 taps lie within the held frames; audio within
    // 16 bits takes the vector kernel.
    if (n > kTaps) {
        // One louder value among the held ones sends the whole block through the 64-bit loop, as
        // it would not fit the 16-bit planes.
        if (peakOf(input.get(), heldValues) <= static_cast<unsigned>(std::numeric_limits<std::int16_t>::max()))
            FilterPlanes(a, n - kTaps, outFrames);
        else
            FilterWide(a, n - kTaps, outFrames);
    }
    if (outFrames > 0)
        downstream.Write(output.get(), outFrames);
    // Keep the frames from the tap start on; a step past them is skipped later.
    if (a < n) {
        // The two ranges may overlap, so memcpy would not do.
        std::memmove(input.get(), input.get() + static_cast<long>(a) * channels, sizeof(int) * (n - a) * channels);
        heldValues = (n - a) * channels;
    } else {
        // With 20 frames held and the next tap start at 22, two frames are still to be passed
        // over; AppendFrames takes them off the next input.
        skipFrames = a - n;
        heldValues = 0;
    }
}
