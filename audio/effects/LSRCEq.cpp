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
static_assert(kTransformBits <= LFFT::kSharedMaxBits, "the shared transform of this size exists");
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
    // The kernel and the frames are written whole below before anything reads
    // them: no clearing first.
    : LSoundProcessBase(source), kernel(std::make_unique_for_overwrite<double[]>(kHistoryFrames)),
      frames(std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(kBufferFrames) * channels)),
      filtered(std::make_unique<int[]>(static_cast<std::size_t>(kBlockFrames) * channels))
{
    // The kernel from the curve.
    DesignKernel(settings);
    passThrough = std::all_of(settings.curve, settings.curve + LSPEq::kCurvePoints,
                              [](double percent) { return percent == LSPEq::kUnityPercent; });
    // One filter for all channels.
    if (!passThrough)
        convolver.SetKernel(kernel.get(), kTaps, kFilterTransformBits);
    // Zeros, then the first 2048 frames, then the first block.
    std::fill_n(frames.get(), static_cast<std::size_t>(kZeroLeadFrames) * channels, 0);
    upstream.Read(Frame(kZeroLeadFrames), kFirstReadFrames);
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    blockPosition = 0;
    // The history in front of the block is the filter's.
    FilterBlock();
}

void LSRCEq::DesignKernel(const LSPEq& settings)
{
    constexpr int kPoints = LSPEq::kTransformPoints;
    auto re = std::make_unique<double[]>(kPoints);
    auto im = std::make_unique<double[]>(kPoints);  // zeros
    // A real, even spectrum: the zero-phase response of the curve.
    re[0] = UsableEntry(settings.curve[0]);
    for (int k = 1; k < kPoints / 2; ++k)
        re[k] = re[kPoints - k] = UsableEntry(settings.curve[k]);
    re[kPoints / 2] = UsableEntry(settings.curve[kPoints / 2 - 1]);
    // Back to time, unscaled.
    LFFT::Shared(kTransformBits)->DoInverseFFT(re.get(), im.get());
    // Rotated so that time 0 lies at the centre tap.
    for (int n = 0; n < kHistoryFrames; ++n)
        kernel[n] = re[(kKernelRotation + n) % kPoints] * kKernelScale;
}

void LSRCEq::FilterBlock()
{
    if (!passThrough)
        convolver.Apply(filtered.get(), Frame(kFirstFilteredFrame), kBlockFrames, channels);
}

void LSRCEq::NextBlock()
{
    // The last 4095 frames become the history, and a new block follows them.
    std::memmove(Frame(0), Frame(kBlockFrames), static_cast<std::size_t>(kHistoryFrames) * channels * sizeof(int));
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    blockPosition = 0;
    FilterBlock();
}

void LSRCEq::Read(int* buffer, int count)
{
    while (count > 0) {
        // Refill when the block is used up.
        if (blockPosition == kBlockFrames)
            NextBlock();
        // What this block still has.
        const int n = std::min(count, kBlockFrames - blockPosition);
        // The filtered frames (with a flat curve, the frames the centre tap would
        //    deliver).
        const int* from = passThrough ? Frame(kFirstFilteredFrame - kCentreTap + blockPosition)
                                      : filtered.get() + static_cast<long>(blockPosition) * channels;
        std::memcpy(buffer, from, static_cast<std::size_t>(n) * channels * sizeof(int));
        // Move on.
        blockPosition += n;
        buffer += static_cast<long>(n) * channels;
        count -= n;
    }
}

void LSRCEq::Seek(int frame)
{
    // The upstream goes back by the filter's delay.
    upstream.Seek(frame < INT_MIN + kCentreTap ? INT_MIN : frame - kCentreTap);
    // History and a whole block.
    upstream.Read(Frame(0), kHistoryFrames);
    upstream.Read(Frame(kHistoryFrames), kBlockFrames);
    // At the start of the block.
    blockPosition = 0;
    // Nothing of the former position remains: the block is filtered from the
    //    history just read.
    FilterBlock();
}

int LSRCEq::GetPositionSample() const
{
    return LSaturateToInt(static_cast<std::int64_t>(upstream.GetPositionSample()) + blockPosition -
                          kUpstreamLeadFrames);
}
