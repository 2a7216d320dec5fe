/*
 * Compresses the sound in blocks, always holding the one being played and the one after it. The
 * next block's level gives a target gain through the curve, and the running gain moves towards it
 * by a fixed step per frame, so a change begins before the block that caused it is heard. Prime
 * fills both blocks at the start and after a seek; later each used-up block is refilled as the
 * next. Because upstream is read ahead, the position has to be corrected by the two blocks.
 */
#include "LSRCCompressorSimple.h"

#include "LBufferLevels.h"
#include "LEffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kMillisecondsPerSecond = 1000;
constexpr double kFullScaleSineMeanSquareInverse = 7.450749521186896e-9;  // 1 / 134214685
constexpr unsigned int kFullScaleSineMeanSquare = 134214685;
constexpr float kDecibelsPerSpeedUnit = 10.0f;

int AmplitudeOf(int dB)
{
    return LdB<signed char>(static_cast<signed char>(dB)).GetAmplitudeQ24();
}
} // namespace

LSRCCompressorSimple::LSRCCompressorSimple(LSoundSource& source, const LdB<signed char>& threshold, double factor,
                                           int attack, int release, const LdB<signed char>& limit)
    : LSoundProcessBase(source), table(threshold, factor, limit), attackMs(attack), releaseMs(release)
{
    SizeBlocks();
}

LSRCCompressorSimple::LSRCCompressorSimple(LSoundSource& source, const LCompressorTableGain& curve, int attack,
                                           int release)
    : LSoundProcessBase(source), table(curve), attackMs(attack), releaseMs(release)
{
    SizeBlocks();
}

void LSRCCompressorSimple::SizeBlocks()
{
    // At least one frame per block: rates below 50 Hz would give none.
    const long frames = static_cast<long>(sampleRate) * kBlockTimeMs / kMillisecondsPerSecond;
    // 44100 Hz gives 882 frames; the upper limit is reached at 204800 Hz.
    blockFrames = static_cast<int>(std::clamp<long>(frames, 1, kLargestBlockFrames));
    blocks.assign(static_cast<std::size_t>(2) * blockFrames * channels, 0);
    // A full readPosition marks the block as used up, which sends the first Read to Prime.
    readPosition = blockFrames;
    peakCeiling = kReportedCeiling;
}

int LSRCCompressorSimple::BlockLevel(const int* block, int frames, unsigned char channelCount)
{
    const unsigned int meanSquare = GetBufferMeanSquare(block, frames, channelCount);
    // Silence is handled apart because the logarithm of 0 is not finite.
    if (meanSquare == 0)
        return kWholeDecibelsLowest;
    // The cast cuts towards zero, so the half takes the sign of the result to round to the
    // nearest: half the full-scale mean square gives -3.01 - 0.5 = -3.51, cut to -3.
    const double half = meanSquare < kFullScaleSineMeanSquare ? -0.5 : 0.5;
    const int level = static_cast<int>(10.0 * std::log10(meanSquare * kFullScaleSineMeanSquareInverse) + half);
    return std::clamp(level, kWholeDecibelsLowest, kWholeDecibelsHighest);
}

int LSRCCompressorSimple::CurveDecibels(int level) const
{
    return LWholeDecibelsOf(double(table.GetGain(level)) / kQ24OneDouble);
}

void LSRCCompressorSimple::ReadNextBlockAndTarget()
{
    // A block too close to the end is read but not measured; the gain holds.
    const std::int64_t remaining = std::int64_t(upstream.GetEndSample()) - upstream.GetPositionSample();
    // The remaining length is taken before this read, which moves the upstream position.
    upstream.Read(Block(slotNext), blockFrames);
    if (remaining < blockFrames) {
        gainStep = 0;
        return;
    }
    // The level and the curve's gain for it.
    const int level = BlockLevel(Block(slotNext), blockFrames, channels);
    const int curve = CurveDecibels(level);
    // At most the release speed up, the attack speed down; 0 ms jumps.
    float aimed;
    // The direction comes from the block levels, not from the gains. With a release of 100 ms the
    // gain may rise by 10 * 20 / 100 = 2 dB per block, so from -10 dB it reaches -8 dB at most.
    if (level < previousLevel) {
        aimed = releaseMs > 0 ? std::min(float(gainDb) + kDecibelsPerSpeedUnit * kBlockTimeMs / releaseMs, float(curve))
                              : float(curve);
    } else {
        // An equal level also lands here; an attack of 10 ms allows a fall of 20 dB per block.
        aimed = attackMs > 0 ? std::max(float(gainDb) - kDecibelsPerSpeedUnit * kBlockTimeMs / attackMs, float(curve))
                             : float(curve);
    }
    // The new target.
    previousLevel = level;
    gainDb = LRoundWholeDecibels(aimed);
    targetNext = AmplitudeOf(gainDb);
    // Fall within 1.25 blocks; rise halfway to the next target over two blocks.
    const std::int64_t s = runningGain;
    // For 882 frames a fall is spread over 1102 frames and a rise over 1764.
    if (targetNext < runningGain)
        gainStep = static_cast<int>((targetNext - s) / (blockFrames + blockFrames / 4));
    else
        gainStep = static_cast<int>(((std::int64_t(targetNext) + targetCurrent) / 2 - s) / (2 * blockFrames));
}

void LSRCCompressorSimple::Prime()
{
    slotCurrent = 0;
    slotNext = 1;
    // The current block at the curve's gain for its own level.
    upstream.Read(Block(slotCurrent), blockFrames);
    const int level = BlockLevel(Block(slotCurrent), blockFrames, channels);
    const int curve = CurveDecibels(level);
    // Start there.
    gainDb = curve;
    // Must be set before ReadNextBlockAndTarget, which compares the next level with it and limits
    // its change from gainDb.
    previousLevel = level;
    runningGain = targetCurrent = AmplitudeOf(curve);
    // The next block.
    ReadNextBlockAndTarget();
    readPosition = 0;
    unprimed = false;
}

void LSRCCompressorSimple::Read(int* buffer, int frames)
{
    // A stage over a failed upstream is silent.
    if (status != kSoundStatusOk) {
        if (frames > 0)
            std::memset(buffer, 0, sizeof(int) * static_cast<std::size_t>(frames) * channels);
        return;
    }
    int delivered = 0;
    while (delivered < frames) {
        // A used-up block moves on (or the stage primes).
        if (readPosition >= blockFrames) {
            if (unprimed) {
                Prime();
            } else {
                // Only the slot numbers change places, no samples are copied. The target has to
                // move along before the call below replaces targetNext.
                std::swap(slotCurrent, slotNext);
                targetCurrent = targetNext;
                ReadNextBlockAndTarget();
                readPosition = 0;
            }
        }
        // Frames of the current block at the running gain.
        const int count = std::min(frames - delivered, blockFrames - readPosition);
        const int* from = Block(slotCurrent) + static_cast<long>(readPosition) * channels;
        int* to = buffer + static_cast<long>(delivered) * channels;
        for (int f = 0; f < count; ++f) {
            for (int c = 0; c < channels; ++c)
                to[f * channels + c] = LQ24Product(runningGain, from[f * channels + c]);
            // Stepped after all channels of the frame, so they share one gain.
            runningGain = LSaturateToInt(std::int64_t(runningGain) + gainStep);
        }
        readPosition += count;
        delivered += count;
    }
}

void LSRCCompressorSimple::Seek(int position)
{
    upstream.Seek(position);
    // Both held blocks are dropped: the next Read primes again and the gain starts from the curve
    // without a ramp.
    unprimed = true;
    readPosition = blockFrames;
}

int LSRCCompressorSimple::GetPositionSample() const
{
    const int p = upstream.GetPositionSample();
    // Upstream is two blocks ahead of the block start: with 882 frames, upstream at 1764 and
    // readPosition 100, the result is 100.
    return unprimed ? p : p + readPosition - 2 * blockFrames;
}

int LSRCCompressorSimple::GetEndSample() const
{
    const int end = upstream.GetEndSample();
    return upstream.IsStreaming() ? end - 2 * blockFrames : end;
}
