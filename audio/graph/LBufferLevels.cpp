/*
 * Measures the peak and mean-square levels of interleaved samples and scales samples in place by a
 * fixed-point gain. The level functions turn frames and channels into a count and a stride, 1 for
 * the whole buffer or the channel count for a single channel, and two shared loops do the
 * scanning. The overload that reports the peak's frame runs its own loop, since it must also
 * remember positions.
 */
#include "LBufferLevels.h"

#include <cstdint>
#include <limits>

namespace {
constexpr int kMeanSquareInputShift = 5;  // keeps a 16-bit full-scale sample below 2^15
constexpr int kMeanSquareSplitBits = 13;
constexpr std::int64_t kMeanSquareLowMask = (1 << kMeanSquareSplitBits) - 1;
constexpr int kGainShift = 9;             // gain 512 is unity

// Works in 64 bits because minus the lowest int, 2147483648, does not fit an int; that peak is
// returned as 2147483647.
int PeakOfExtremes(std::int64_t largest, std::int64_t smallest)
{
    const std::int64_t magnitude = largest >= -smallest ? largest : -smallest;
    return magnitude > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                       : static_cast<int>(magnitude);
}

int StridedPeak(const int* buffer, long count, long stride)
{
    // Both extremes start at 0, so smallest decides an all-negative buffer and an empty one gives
    // 0.
    int largest = 0;
    int smallest = 0;
    for (long i = 0; i < count; ++i) {
        const int v = buffer[i * stride];
        largest = v > largest ? v : largest;
        smallest = v < smallest ? v : smallest;
    }
    return PeakOfExtremes(largest, smallest);
}

// The squares are 64-bit: (v >> 5)^2 overflows 32 bits above about 1.48 M, below the
// mixer's ceiling. Results equal the 32-bit split sums wherever those do not overflow.
unsigned int StridedMeanSquare(const int* buffer, long count, long stride)
{
    if (count <= 0)
        return 0;
    std::int64_t high = 0;
    std::int64_t low = 0;
    for (long i = 0; i < count; ++i) {
        // The shift rounds down, so -1 stays -1 and squares to 1, while 31 becomes 0.
        const std::int64_t reduced = buffer[i * stride] >> kMeanSquareInputShift;
        const std::int64_t square = reduced * reduced;
        // A sample of 0x7FFF0 reduces to 16383, whose square 268402689 splits into 32764 here and
        // 1 in low.
        high += square >> kMeanSquareSplitBits;
        low += square & kMeanSquareLowMask;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(high) + (static_cast<std::uint64_t>(low) >> kMeanSquareSplitBits);
    const std::uint64_t n = static_cast<std::uint64_t>(count);
    const std::uint64_t scale = 1u << kMeanSquareSplitBits;
    // Dividing before scaling keeps the products small, and the remainder term restores the
    // fraction: total 10 over 3 values gives 24576 + 2730 = 27306.
    const std::uint64_t mean = (total / n) * scale + ((total % n) * scale) / n;
    return mean > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                           : static_cast<unsigned int>(mean);
}
} // namespace

int GetBufferPeak(const int* buffer, int frames, unsigned char channels)
{
    return StridedPeak(buffer, static_cast<long>(frames) * channels, 1);
}

int GetBufferPeak(const int* buffer, int frames, unsigned char channels, int& peakFrame)
{
    const long count = static_cast<long>(frames) * channels;
    int largest = 0;
    int smallest = 0;
    long largestIndex = 0;
    long smallestIndex = 0;
    for (long i = 0; i < count; ++i) {
        const int v = buffer[i];
        // Strict comparisons keep the first index of equal values.
        if (v > largest) {
            largest = v;
            largestIndex = i;
        }
        if (v < smallest) {
            smallest = v;
            smallestIndex = i;
        }
    }
    const bool largestWins = static_cast<std::int64_t>(largest) >= -static_cast<std::int64_t>(smallest);
    // Dividing the value index by the channels gives the frame: index 7 in stereo is frame 3. The
    // count test also avoids dividing by zero channels.
    peakFrame = count > 0 ? static_cast<int>((largestWins ? largestIndex : smallestIndex) / channels) : 0;
    return PeakOfExtremes(largest, smallest);
}

int GetBufferPeakChan(unsigned char channel, const int* buffer, int frames, unsigned char channels)
{
    // A mono buffer answers for whatever channel number is asked, before the range check.
    if (channels == 1)
        return GetBufferPeak(buffer, frames, channels);
    if (channel >= channels)
        return 0;
    return StridedPeak(buffer + channel, frames, channels);
}

unsigned int GetBufferMeanSquare(const int* buffer, int frames, unsigned char channels)
{
    return StridedMeanSquare(buffer, static_cast<long>(frames) * channels, 1);
}

unsigned int GetBufferMeanSquareChan(unsigned char channel, const int* buffer, int frames, unsigned char channels)
{
    if (frames <= 0)
        return 0;
    if (channels == 1)
        return GetBufferMeanSquare(buffer, frames, channels);
    if (channel >= channels)
        return 0;
    return StridedMeanSquare(buffer + channel, frames, channels);
}

// 64-bit products: gain x value overflows 32 bits for large gains on mixer-level
// samples; results equal the 32-bit form wherever that does not overflow.
void GainAudioBufferQuick(int gain, int* buffer, int count)
{
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    for (int i = 0; i < count; ++i) {
        // The shift rounds down: at gain 256, 3 becomes 1 but -3 becomes -2.
        std::int64_t scaled = (static_cast<std::int64_t>(gain) * buffer[i]) >> kGainShift;
        scaled = scaled > kMax ? kMax : (scaled < kMin ? kMin : scaled);
        buffer[i] = static_cast<int>(scaled);
    }
}
