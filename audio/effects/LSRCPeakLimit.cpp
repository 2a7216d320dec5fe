/*
 * Delays the audio by three blocks so that the gain can fall before a peak arrives. Read plays the
 * current block under a linearly moving gain; once it is used up, Advance rotates the slots, reads
 * one more block and starts the next ramp. The first Read and each Seek fill all three blocks
 * through Restart. readPosition counts the frames played of the current block, and the position
 * and control calls derive the remaining delay from it.
 */
#include "LSRCPeakLimit.h"

#include "LBufferLevels.h"
#include "LEffectMath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kBlocksPerSecond = 35;
constexpr int kStreamingBlocksPerSecond = 70;
constexpr int kLargestBlockFrames = 8192;
constexpr int kSmallestBlockFrames = 16;
constexpr int kSmallBlockFrames = 15;  // this or fewer becomes the smallest
constexpr int kGainScale = 512;
constexpr int kPeakRoundingShift = 6;  // the peak is rounded up to a multiple of 64
constexpr int kPeakRounding = 1 << kPeakRoundingShift;
} // namespace

LSRCPeakLimit::LSRCPeakLimit(LSoundSource& source, int ceiling) : LSoundProcessBase(source)
{
    peakCeiling = std::min(ceiling, kLargestCeiling);
    const int rate = sampleRate;
    // At 44100 Hz a block is 1260 frames, or 630 over a streaming upstream, which halves the delay
    // there.
    int frames = rate / (upstream.IsStreaming() ? kStreamingBlocksPerSecond : kBlocksPerSecond);
    frames = std::min(frames, kLargestBlockFrames);
    if (frames <= kSmallBlockFrames)
        frames = kSmallestBlockFrames;
    blockFrames = frames;
    blocks.assign(static_cast<std::size_t>(3) * blockFrames * channels, 0);
    // Marks the stage as unfilled: the first Read then restarts, and until that the buffered
    // offset is 0.
    readPosition = BufferedFrames();
}

int LSRCPeakLimit::BlockGain(int peak, int ceiling)
{
    if (peak <= ceiling)
        return kQ24One;
    // 64-bit: the peak plus the rounding must not wrap for peaks near 2^31.
    const std::int64_t roundedPeak = (std::int64_t(peak) + kPeakRounding) >> kPeakRoundingShift;
    // Both roundings keep the gain low: ceiling 32767 and peak 65536 give a rounded peak of 1025,
    // then 16367, then 8379904, which turns that peak into 32734.
    return static_cast<int>((std::int64_t(ceiling) * kGainScale / roundedPeak) * kGainScale);
}

int LSRCPeakLimit::ReadBlock(int slot)
{
    int* block = Block(slot);
    upstream.Read(block, blockFrames);
    return BlockGain(GetBufferPeak(block, blockFrames, channels), peakCeiling);
}

void LSRCPeakLimit::StartRamp()
{
    const std::int64_t mean =
        (std::int64_t(gainPrevious) + gainCurrent + gainNext + gainAfterNext) / 4;
    // The mean smooths the gain, but the target exceeds neither this block's gain nor the next
    // one's. As the next ramp starts from this target, both ends of a block's ramp stay within
    // that block's gain.
    const int target = static_cast<int>(std::min<std::int64_t>(mean, std::min(gainCurrent, gainNext)));
    const int difference = target - runningGain;
    gainStep = difference / blockFrames;
    // The remainder goes in at once so that the ramp lands exactly on its target: -2500 over 1000
    // frames is -500 now and -2 a frame. Without it the gain could stop short of unity and miss
    // the plain copy in Read.
    runningGain += difference % blockFrames;
}

void LSRCPeakLimit::Restart()
{
    slotCurrent = 0;
    slotNext = 1;
    slotAfterNext = 2;
    // The current block sets both the previous and the current gain.
    gainCurrent = ReadBlock(slotCurrent);
    gainPrevious = gainCurrent;
    // The two blocks ahead.
    gainNext = ReadBlock(slotNext);
    gainAfterNext = ReadBlock(slotAfterNext);
    // The ramp from the current gain.
    readPosition = 0;
    runningGain = gainCurrent;
    StartRamp();
}

void LSRCPeakLimit::Advance()
{
    const int freed = slotCurrent;
    slotCurrent = slotNext;
    slotNext = slotAfterNext;
    // Only slot numbers rotate, no samples move; the block just played is overwritten by the read
    // below.
    slotAfterNext = freed;
    gainPrevious = gainCurrent;
    gainCurrent = gainNext;
    gainNext = gainAfterNext;
    gainAfterNext = ReadBlock(slotAfterNext);
    readPosition = 0;
    StartRamp();
}

void LSRCPeakLimit::Read(int* buffer, int frames)
{
    int delivered = 0;
    while (delivered < frames) {
        // A used-up block moves on; an unprimed stage fills all three.
        if (readPosition >= blockFrames) {
            if (readPosition < BufferedFrames())
                Advance();
            else
                Restart();
        }
        // The frames of the current block.
        const int count = std::min(frames - delivered, blockFrames - readPosition);
        const int* from = Block(slotCurrent) + static_cast<long>(readPosition) * channels;
        int* to = buffer + static_cast<long>(delivered) * channels;
        if (runningGain >= kQ24One && gainStep == 0) {
            // Unity and flat: copied unchanged.
            std::memcpy(to, from, sizeof(int) * static_cast<std::size_t>(count) * channels);
        } else {
            for (int f = 0; f < count; ++f) {
                for (int c = 0; c < channels; ++c)
                    to[f * channels + c] = LQ24Product(runningGain, from[f * channels + c]);
                runningGain += gainStep;
            }
        }
        readPosition += count;
        delivered += count;
    }
}

void LSRCPeakLimit::Seek(int position)
{
    upstream.Seek(position);
    Restart();
}

int LSRCPeakLimit::GetPositionSample() const
{
    const int p = upstream.GetPositionSample();
    // With blocks of 1260 frames and 260 played, the offset is 260 - 3780 = -3520 frames.
    return p + upstream.AdjustRelativeOffset(readPosition - BufferedFrames(), p);
}

int LSRCPeakLimit::GetEndSample() const
{
    const int end = upstream.GetEndSample();
    return upstream.IsStreaming() ? end - BufferedFrames() : end;
}

bool LSRCPeakLimit::ControlMessage(int code, long* value)
{
    if (code == kControlDelayCorrection) {
        long ahead = readPosition - BufferedFrames();
        // The upstream may rescale the offset before it is used. It is negative, so subtracting it
        // raises the value.
        upstream.ControlMessage(kControlTranslateOffset, &ahead);
        *value -= ahead;
        upstream.ControlMessage(kControlDelayCorrection, value);
        return true;
    }
    if (code == kControlFramesBuffered) {
        *value = BufferedFrames() - readPosition;
        return true;
    }
    return upstream.ControlMessage(code, value);
}
