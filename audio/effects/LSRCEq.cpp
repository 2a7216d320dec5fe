#include "LSRCEq.h"

#include "LEffectMath.h"
#include "LFFT.h"
#include "LSPEq.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
constexpr int kTransformBits = 12;                 // 4096 points
constexpr double kKernelScale = 2.44140625e-6;     // 1/409600: 1/4096 for the transform, 1/100 for percent
constexpr int kKernelRotation = LSPEq::kTransformPoints / 2 + 1;  // 2049: puts the centre at tap 2047
constexpr int kZeroLeadFrames = LSRCEq::kCentreTap;               // 2047 zero frames before the first input
constexpr int kFirstReadFrames = LSRCEq::kHistoryFrames - kZeroLeadFrames;  // 2048
constexpr int kFirstFilteredFrame = LSRCEq::kTaps;                // 4094
constexpr double kLargestCurvePercent = 1e12;

// A curve entry as the design uses it: finite, whatever a caller left there.
double UsableEntry(double percent)
{
    if (std::isnan(percent))
        return 0;
    return std::clamp(percent, -kLargestCurvePercent, kLargestCurvePercent);
}
} // namespace

LSRCEq::LSRCEq(LSoundSource& source, const LSPEq& settings)
    : LSoundProcessBase(source), kernel(std::make_unique<double[]>(kHistoryFrames)),
      frames(std::make_unique<int[]>(static_cast<std::size_t>(kBufferFrames) * channels)),
      primeScratch(std::make_unique<int[]>(static_cast<std::size_t>(kTaps) * channels)),
      filters(std::make_unique<LFiltFFT[]>(channels))
{
    // 1.-4. The kernel from the curve.
    DesignKernel(settings);
    passThrough = std::all_of(settings.curve, settings.curve + LSPEq::kCurvePoints,
                              [](double percent) { return percent == LSPEq::kUnityPercent; });
    // 5. One filter per channel, all with the same taps.
    for (int c = 0; c < channels; ++c) {
        filters[c].SetOrder(kTaps - 1);
        filters[c].SetBlkSize(kFilterBlockSize).SetCoeff(kernel.get(), kTaps - 1);
    }
    // 6. Zeros, then the first 2048 frames, then the first block.
    std::fill_n(frames.get(), static_cast<std::size_t>(kZeroLeadFrames) * channels, 0);
    upstream.Read(Frame(kZeroLeadFrames), kFirstReadFrames);
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    blockPosition = 0;
    // 7. The filters start with the history in them.
    PrimeFilters();
}

void LSRCEq::DesignKernel(const LSPEq& settings)
{
    constexpr int kPoints = LSPEq::kTransformPoints;
    auto re = std::make_unique<double[]>(kPoints);
    auto im = std::make_unique<double[]>(kPoints);  // zeros
    // 2. A real, even spectrum: the zero-phase response of the curve.
    re[0] = UsableEntry(settings.curve[0]);
    for (int k = 1; k < kPoints / 2; ++k)
        re[k] = re[kPoints - k] = UsableEntry(settings.curve[k]);
    re[kPoints / 2] = UsableEntry(settings.curve[kPoints / 2 - 1]);
    // 3. Back to time, unscaled.
    LFFT(kTransformBits).DoInverseFFT(re.get(), im.get());
    // 4. Rotated so that time 0 lies at the centre tap.
    for (int n = 0; n < kHistoryFrames; ++n)
        kernel[n] = re[(kKernelRotation + n) % kPoints] * kKernelScale;
}

void LSRCEq::PrimeFilters()
{
    if (passThrough)
        return;
    for (int c = 0; c < channels; ++c)
        filters[c].ApplyFilter(primeScratch.get() + c, Frame(0) + c, kTaps, channels);
}

void LSRCEq::NextBlock()
{
    // The last 4095 frames become the history, and a new block follows them.
    std::memmove(Frame(0), Frame(kBlockFrames), static_cast<std::size_t>(kHistoryFrames) * channels * sizeof(int));
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    blockPosition = 0;
}

void LSRCEq::Read(int* buffer, int count)
{
    while (count > 0) {
        // 1. Refill when the block is used up.
        if (blockPosition == kBlockFrames)
            NextBlock();
        // 2. What this block still has.
        const int n = std::min(count, kBlockFrames - blockPosition);
        // 3. Each channel through its own filter.
        const int* in = Frame(kFirstFilteredFrame + blockPosition);
        if (passThrough) {
            // The frame the filter's centre tap would deliver.
            std::memcpy(buffer, in - static_cast<long>(kCentreTap) * channels,
                        static_cast<std::size_t>(n) * channels * sizeof(int));
        } else {
            for (int c = 0; c < channels; ++c)
                filters[c].ApplyFilter(buffer + c, in + c, n, channels);
        }
        // 4. Move on.
        blockPosition += n;
        buffer += static_cast<long>(n) * channels;
        count -= n;
    }
}

void LSRCEq::Seek(int frame)
{
    // 1. The upstream goes back by the filter's delay.
    upstream.Seek(frame < INT_MIN + kCentreTap ? INT_MIN : frame - kCentreTap);
    // 2. History and a whole block.
    upstream.Read(Frame(0), kHistoryFrames);
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    // 3. At the start of the block.
    blockPosition = 0;
    // 4. The whole filter history comes from the new position.
    PrimeFilters();
}

int LSRCEq::GetPositionSample() const
{
    return LSaturateToInt(static_cast<std::int64_t>(upstream.GetPositionSample()) + blockPosition -
                          kUpstreamLeadFrames);
}
