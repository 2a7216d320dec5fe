#include "LSRCPeakLimitNoBuffer.h"

#include "LBufferLevels.h"
#include "LEffectMath.h"
#include "LdB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr float kTargetShare = 0.9f;  // the hold gain brings the peak to 0.9 x ceiling
constexpr int kLowestTableDb = -128;
constexpr int kHighestTableDb = 127;
} // namespace

LSRCPeakLimitNoBuffer::LSRCPeakLimitNoBuffer(LSoundSource& source, int limit)
    : LSoundProcessBase(source), ceiling(limit), targetLevel(kTargetShare * static_cast<float>(limit))
{
    peakCeiling = limit;
}

void LSRCPeakLimitNoBuffer::ApplyGain(int* frame, int frameGain) const
{
    for (int c = 0; c < channels; ++c)
        frame[c] = LQ24Product(frameGain, frame[c]);
}

int LSRCPeakLimitNoBuffer::HoldGain(int peak) const
{
    const LdBTable& table = LdB<signed char>::GetTable();
    const float level = 20.0f * std::log10(targetLevel / static_cast<float>(peak));
    const double whole = std::floor(double(level));
    // Below the table (a tiny ceiling under a huge peak) the gain is silence.
    if (!(whole >= kLowestTableDb))
        return 0;
    const int k = static_cast<int>(std::min<double>(whole, kHighestTableDb - 1));
    const int below = table.amplitude[k + 128];
    if (double(level) == whole)
        return below;
    const double fraction = double(level) - whole;
    const int above = table.amplitude[k + 129];
    return below + LTruncToInt((double(above) - below) * fraction);
}

void LSRCPeakLimitNoBuffer::ContinueRelease(int* buffer, int frames)
{
    const int step = (kQ24One - gain) / releaseLeft;
    const int count = std::min(releaseLeft, frames);
    for (int f = 0; f < count; ++f) {
        ApplyGain(buffer + static_cast<long>(f) * channels, gain);
        gain += step;
    }
    releaseLeft -= count;
}

void LSRCPeakLimitNoBuffer::Limit(int* buffer, int frames, int peak)
{
    // First frame over the ceiling, and one past the last.
    const long count = static_cast<long>(frames) * channels;
    auto over = [&](int v) { return v > ceiling || std::int64_t(v) < -std::int64_t(ceiling); };
    long firstOver = 0;
    while (!over(buffer[firstOver]))
        ++firstOver;
    long lastOver = count - 1;
    while (!over(buffer[lastOver]))
        --lastOver;
    const int a = static_cast<int>(firstOver / channels);
    const int z = static_cast<int>(lastOver / channels) + 1;
    // The hold gain.
    const int hold = HoldGain(peak);
    // The attack ends where the first loud frame starts, so that frame already
    // has the hold gain (a loud first frame gets no ramp at all, never unity).
    int frameGain;
    int b;
    int step = 0;
    if (releaseLeft == 0) {
        b = std::max(a - kRampFrames, 0);
        frameGain = kQ24One;
        if (a > b)
            step = (kQ24One - hold) / (a - b);
    } else {
        b = 0;
        frameGain = gain;
        if (a > 0)
            step = static_cast<int>((std::int64_t(gain) - hold) / a);
    }
    for (int f = b; f < a; ++f) {
        ApplyGain(buffer + static_cast<long>(f) * channels, frameGain);
        frameGain -= step;
    }
    // The hold, at the hold gain itself: the truncated attack step can leave the
    // ramp up to one unit per ramp frame above it, enough to pass the ceiling
    // under a long ramp from a pending release.
    frameGain = hold;
    for (int f = a; f < z; ++f)
        ApplyGain(buffer + static_cast<long>(f) * channels, frameGain);
    // The release.
    const int releaseStep = (kQ24One - hold) / kRampFrames;
    const int releaseEnd = std::min(frames, z + kRampFrames);
    for (int f = z; f < releaseEnd; ++f) {
        ApplyGain(buffer + static_cast<long>(f) * channels, frameGain);
        frameGain += releaseStep;
    }
    // What the next blocks still owe.
    releaseLeft = kRampFrames - (releaseEnd - z);
    gain = frameGain;
}

void LSRCPeakLimitNoBuffer::Read(int* buffer, int frames)
{
    // The block and its peak.
    upstream.Read(buffer, frames);
    if (frames <= 0)
        return;
    const int peak = GetBufferPeak(buffer, frames, channels);
    const bool isOver = peak > ceiling;
    // Under the ceiling: only a pending release.
    if (!isOver) {
        if (releaseLeft > 0)
            ContinueRelease(buffer, frames);
        return;
    }
    Limit(buffer, frames, peak);
}
