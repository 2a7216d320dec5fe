#include "LSRCConvertRate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

int ClampToInt(std::int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

LSRCConvertRate::LSRCConvertRate(const LSoundSource& source, int rate, bool narrow, bool approximate)
    : LSoundProcessBase(source),
      design(source.GetSampleRate(), rate > 0 ? rate : kDefaultSampleRateHz, kTaps, narrow, approximate),
      readScratch(new int[static_cast<long>(kMaxReadFrames) * source.GetChannels()]),
      filterValues(new std::int16_t[static_cast<long>(kSpanFrames) * source.GetChannels()]()),
      retained(new int[static_cast<long>(kTaps) * source.GetChannels()]()),
      splitRows(new LRateSplitRow[static_cast<size_t>(design.GetRowCount())]),
      filterRun(LRateFilterRunFor(LRateActiveKernel())), peakOf(LRatePeakFor(LRateActiveKernel())),
      toPlanes(LRateToPlanesFor(LRateActiveKernel()))
{
    for (int i = 0; i < design.GetRowCount(); ++i)
        LRateSplitRowFrom(design.GetTableRow(i), kTaps, splitRows[i]);
    wordSums = LRateRowsFitWordSums(splitRows.get(), design.GetRowCount());
    sampleRate = rate;
    if (rate <= 0) {
        sampleRate = kDefaultSampleRateHz;
        status = kSoundStatusBadFormat;
    }
    // Filtering overshoots near full scale: room for twice the upstream's ceiling.
    if (peakCeiling <= kDoubledCeilingLimit)
        peakCeiling *= 2;
}

void LSRCConvertRate::Read(int* buffer, int frames)
{
    const int L = design.GetPhases();
    LRateRun run{splitRows.get(), L, design.GetStep(), design.GetRowCount(), LConvertRateBase::kMaxTableRows,
                 wordSums, FilterPlane(0), kSpanFrames, channels, 0, 0};
    for (int f = 0; f < frames;) {
        // Whole input frames of the phase move to the read index.
        if (phase >= L) {
            readIndex += phase / L;
            phase %= L;
        }
        // The taps must lie within the buffered data.
        while (readIndex >= filled)
            Refill();
        // Filter each channel with the row of the phase and step on by M/L input
        // frames, for as many frames as the buffered data allows.
        run.rounding = rounding;
        run.outputShift = outputShift;
        const int made = filterRun(run, readIndex, phase, filled, buffer, frames - f);
        buffer += static_cast<long>(made) * channels;
        f += made;
    }
}

void LSRCConvertRate::CompactBuffer()
{
    for (int c = 0; c < channels; ++c)
        std::memmove(FilterPlane(c), FilterPlane(c) + filled, sizeof(std::int16_t) * kTaps);
    readIndex -= filled;
    filled = 0;
}

void LSRCConvertRate::RestoreRetainedFrames()
{
    if (retainedAtFullScale)  // a seek put them there
        return;
    for (int c = 0; c < channels; ++c) {
        const std::int16_t* v = FilterPlane(c) + filled;
        int* full = retained.get() + c * kTaps;
        for (int k = 0; k < kTaps; ++k)
            full[k] = static_cast<int>(static_cast<unsigned>(v[k]) << shift);
    }
}

void LSRCConvertRate::NormaliseFrames(int newFrames)
{
    // The peak over the retained frames and the new ones, all channels.
    const unsigned peak = std::max(peakOf(retained.get(), static_cast<long>(kTaps) * channels),
                                   peakOf(readScratch.get(), static_cast<long>(newFrames) * channels));
    shift = 0;
    while ((peak >> shift) > kMaxBufferedValue)
        ++shift;
    outputShift = kUnshiftedOutputShift - shift;
    rounding = outputShift > 0 ? (1LL << outputShift) >> 1 : 0;
    for (int c = 0; c < channels; ++c)
        toPlanes(retained.get() + c * kTaps, kTaps, 1, shift, FilterPlane(c) + filled, kSpanFrames);
    retainedAtFullScale = false;
    toPlanes(readScratch.get(), newFrames, channels, shift, FilterPlane(0) + filled + kTaps, kSpanFrames);
}

void LSRCConvertRate::Refill()
{
    // Keep only the filter span when the buffer is nearly full.
    if (filled > kCompactAboveFrames)
        CompactBuffer();
    // The retained span goes back to full scale before it is measured again.
    RestoreRetainedFrames();
    // Read what fits, no more than a streaming upstream already has.
    int space = kBufferFrames - filled;
    if (upstream.IsStreaming()) {
        const int remaining = upstream.GetEndSample() - upstream.GetPositionSample();
        space = std::min(space, remaining > 0 ? remaining : kStreamingProbeFrames);
    }
    const int n = std::min(space, kMaxReadFrames);
    upstream.Read(readScratch.get(), n);
    // Keep every buffered value within 16 bits.
    NormaliseFrames(n);
    filled += n;
}

int LSRCConvertRate::GetPositionSample() const
{
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    const std::int64_t k =
        static_cast<std::int64_t>(upstream.GetPositionSample()) + readIndex - filled - kStartReadIndex;
    return ClampToInt(L * FloorDiv(k, M) + FloorDiv(L * FloorMod(k, M) + phase, M));
}

int LSRCConvertRate::GetEndSample() const
{
    const int upstreamEnd = upstream.GetEndSample();
    if (upstreamEnd == kEndlessFrame)
        return kEndlessFrame;
    const bool streaming = upstream.IsStreaming();
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    const std::int64_t e = static_cast<std::int64_t>(upstreamEnd) - (streaming ? kStreamingEndMarginFrames : 0);
    // e input frames last e * L / M output frames, to the nearest frame.
    const std::int64_t end = L * FloorDiv(e, M) + FloorDiv(2 * L * FloorMod(e, M) + M, 2 * M) - (streaming ? 1 : 0);
    return end >= kEndlessFrame ? kEndlessFrame - 1 : ClampToInt(end);
}

void LSRCConvertRate::Seek(int frame)
{
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    // The input frame under the first output's centre tap, and its phase.
    const std::int64_t c = M * FloorMod(frame, L);
    const std::int64_t n = M * FloorDiv(frame, L) + c / L;
    phase = static_cast<int>(c % L);
    // Start the upstream 31 frames earlier so the taps before the centre are real.
    std::int64_t start = n - kHalfTaps;
    if (start < 0) {
        start = n - kHalfTaps - 1;
        phase += static_cast<int>(L);
    }
    upstream.Seek(ClampToInt(start));
    // Fresh buffer holding the 31 frames before the centre.
    readIndex = kStartReadIndex;
    filled = 0;
    shift = 0;
    outputShift = kUnshiftedOutputShift;
    rounding = (1LL << kUnshiftedOutputShift) >> 1;
    upstream.Read(readScratch.get(), kHalfTaps);
    for (int c = 0; c < channels; ++c) {
        int* full = retained.get() + c * kTaps;
        std::fill(full, full + kStartReadIndex, 0);
        for (int f = 0; f < kHalfTaps; ++f)
            full[kStartReadIndex + f] = readScratch[static_cast<long>(f) * channels + c];
    }
    retainedAtFullScale = true;
}

bool LSRCConvertRate::ControlMessage(int code, long* value)
{
    if (value == nullptr)
        return false;
    return upstream.ControlMessage(code, value);
}
