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
      frameBuffer(new int[static_cast<long>(kSpanFrames) * source.GetChannels()]()),
      readScratch(new int[static_cast<long>(kMaxReadFrames) * source.GetChannels()])
{
    sampleRate = rate;
    if (rate <= 0) {
        sampleRate = kDefaultSampleRateHz;
        status = kSoundStatusBadFormat;
    }
    // Filtering overshoots near full scale: room for twice the upstream's ceiling.
    if (peakCeiling <= kDoubledCeilingLimit)
        peakCeiling *= 2;
}

namespace {

// One output frame of every channel: both partial sums of the row against each
// channel's plane, halved, rounded and brought back to full scale. Compiled twice
// below; the loops have fixed lengths so that the compiler vectorises them.
inline __attribute__((always_inline)) void FilterFrameBody(const int* row, const int* planes, long planeStride,
                                                           int channels, long long rounding, int outputShift,
                                                           int* out)
{
    for (int c = 0; c < channels; ++c) {
        const int* v = planes + c * planeStride;
        std::int64_t first = 0;
        for (int k = 0; k < LSRCConvertRate::kFirstSumTaps; ++k)
            first += static_cast<std::int64_t>(row[k]) * v[k];
        std::int64_t second = 0;
        for (int k = LSRCConvertRate::kFirstSumTaps; k < LSRCConvertRate::kTaps; ++k)
            second += static_cast<std::int64_t>(row[k]) * v[k];
        const std::int64_t sum = (first >> 1) + (second >> 1) + rounding;
        out[c] = ClampToInt(outputShift >= 0 ? sum >> outputShift : sum * (std::int64_t{1} << -outputShift));
    }
}

void FilterFrameBaseline(const int* row, const int* planes, long planeStride, int channels, long long rounding,
                         int outputShift, int* out)
{
    FilterFrameBody(row, planes, planeStride, channels, rounding, outputShift, out);
}

__attribute__((target("avx2"))) void FilterFrameAvx2(const int* row, const int* planes, long planeStride,
                                                     int channels, long long rounding, int outputShift, int* out)
{
    FilterFrameBody(row, planes, planeStride, channels, rounding, outputShift, out);
}

const auto kFilterFrame = __builtin_cpu_supports("avx2") ? FilterFrameAvx2 : FilterFrameBaseline;

} // namespace

void LSRCConvertRate::Read(int* buffer, int frames)
{
    const int L = design.GetPhases();
    const int M = design.GetStep();
    for (int f = 0; f < frames; ++f) {
        // 1. Whole input frames of the phase move to the read index.
        readIndex += phase / L;
        phase %= L;
        // 2. The taps must lie within the buffered data.
        while (readIndex >= filled)
            Refill();
        // 3. Filter each channel with the row of the phase.
        kFilterFrame(design.GetRow(phase), Plane(0) + readIndex, kSpanFrames, channels, rounding, outputShift,
                     buffer);
        buffer += channels;
        // 4. On by M/L input frames.
        phase += M;
    }
}

void LSRCConvertRate::CompactBuffer()
{
    for (int c = 0; c < channels; ++c)
        std::memmove(Plane(c), Plane(c) + filled, sizeof(int) * kTaps);
    readIndex -= filled;
    filled = 0;
}

void LSRCConvertRate::RestoreRetainedFrames()
{
    for (int c = 0; c < channels; ++c) {
        int* v = Plane(c) + filled;
        for (int k = 0; k < kTaps; ++k)
            v[k] = static_cast<int>(static_cast<unsigned>(v[k]) << shift);
    }
}

int LSRCConvertRate::ReadUpstreamInto(int firstFrame, int frames)
{
    upstream.Read(readScratch.get(), frames);
    const int* in = readScratch.get();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            Plane(c)[firstFrame + f] = *in++;
    return frames;
}

void LSRCConvertRate::NormaliseFrames(int firstFrame, int count)
{
    long long peak = 0;
    for (int c = 0; c < channels; ++c) {
        const int* v = Plane(c) + firstFrame;
        for (int k = 0; k < count; ++k) {
            const long long magnitude = v[k] < 0 ? -static_cast<long long>(v[k]) : v[k];
            peak = std::max(peak, magnitude);
        }
    }
    shift = 0;
    while ((peak >> shift) > kMaxBufferedValue)
        ++shift;
    outputShift = kUnshiftedOutputShift - shift;
    rounding = outputShift > 0 ? (1LL << outputShift) >> 1 : 0;
    if (shift == 0)
        return;
    const int half = (1 << shift) >> 1;
    for (int c = 0; c < channels; ++c) {
        int* v = Plane(c) + firstFrame;
        for (int k = 0; k < count; ++k)
            v[k] = static_cast<int>((static_cast<long long>(v[k]) + half) >> shift);
    }
}

void LSRCConvertRate::Refill()
{
    // 1. Keep only the filter span when the buffer is nearly full.
    if (filled > kCompactAboveFrames)
        CompactBuffer();
    // 2. The retained span goes back to full scale before it is measured again.
    if (shift != 0)
        RestoreRetainedFrames();
    // 3. Read what fits, no more than a streaming upstream already has.
    int space = kBufferFrames - filled;
    if (upstream.IsStreaming()) {
        const int remaining = upstream.GetEndSample() - upstream.GetPositionSample();
        space = std::min(space, remaining > 0 ? remaining : kStreamingProbeFrames);
    }
    const int n = ReadUpstreamInto(filled + kTaps, std::min(space, kMaxReadFrames));
    // 4. Keep every buffered value within 16 bits.
    NormaliseFrames(filled, kTaps + n);
    // 5.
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
    const std::int64_t end = L * FloorDiv(e, M) + FloorDiv(L * FloorMod(e, M), M) - (streaming ? 1 : 0);
    return end >= kEndlessFrame ? kEndlessFrame - 1 : ClampToInt(end);
}

void LSRCConvertRate::Seek(int frame)
{
    const std::int64_t L = design.GetPhases();
    const std::int64_t M = design.GetStep();
    // 1. The input frame under the first output's centre tap, and its phase.
    const std::int64_t c = M * FloorMod(frame, L);
    const std::int64_t n = M * FloorDiv(frame, L) + c / L;
    phase = static_cast<int>(c % L);
    // 2. Start the upstream 31 frames earlier so the taps before the centre are real.
    std::int64_t start = n - kHalfTaps;
    if (start < 0) {
        start = n - kHalfTaps - 1;
        phase += static_cast<int>(L);
    }
    upstream.Seek(ClampToInt(start));
    // 3. Fresh buffer holding the 31 frames before the centre.
    readIndex = kStartReadIndex;
    filled = 0;
    shift = 0;
    outputShift = kUnshiftedOutputShift;
    rounding = (1LL << kUnshiftedOutputShift) >> 1;
    ReadUpstreamInto(kStartReadIndex, kHalfTaps);
}

bool LSRCConvertRate::ControlMessage(int code, long* value)
{
    if (value == nullptr)
        return false;
    return upstream.ControlMessage(code, value);
}
