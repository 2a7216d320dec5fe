#pragma once
#include <cstdint>

// The filter loop of the converting source. A row of up to 64 taps is split for
// 16-bit multiply-adds, tap = high x 256 + low with low in 0..255, so that each
// product of a 16-bit value stays within 27 bits and the 32-bit lanes of a half
// row cannot overflow; the two partial sums (taps 0-31 and 32-63) are rebuilt in
// 64 bits, so every kernel gives exactly the integers of the plain 64-bit loop.
struct LRateSplitRow {
    static constexpr int kPaddedTaps = 64;
    static constexpr int kFirstSumTaps = 32;
    alignas(32) std::int16_t high[kPaddedTaps];
    alignas(32) std::int16_t low[kPaddedTaps];
};

// Splits taps (at most 64; the rest are zero). False when a tap lies outside
// what the split holds (|tap| >= 2^19 - 256, almost eight times unity gain); a designed row
// never does.
bool LRateSplitRowFrom(const int* row, int taps, LRateSplitRow& split);

// True when the high parts of every row are small enough (sum of magnitudes below
// 2^16 - 256) that one 32-bit sum over a whole row of 16-bit values is exact. The
// vector kernels then keep only three 32-bit sums per channel (the high row and the
// low parts of each half) and scale the output in 32 bits. Designed rows qualify.
bool LRateRowsFitWordSums(const LRateSplitRow* rows, int count);

enum class LRateKernel { kScalar, kSse2, kAvx2 };

// One output frame of every channel: the row against 64 values of each channel's
// 16-bit plane (planes planeStride values apart, starting at the row's first
// tap), ((first >> 1) + (second >> 1) + rounding) >> outputShift, a negative
// shift scaling up, limited to 32 bits. Runs on the feeder thread.
using LRateFilterFrameFn = void (*)(const LRateSplitRow& row, const std::int16_t* planes, long planeStride,
                                    int channels, long long rounding, int outputShift, int* out);

// What a run of output frames reads: the split rows, the ratio L/M (rows
// rowCount: L, or offsetSteps + 1 rows of the nearest offset steps), whether the
// rows fit the short sums (LRateRowsFitWordSums), the planes from the buffer's
// start, and the output scaling.
struct LRateRun {
    const LRateSplitRow* rows;
    int phases, step;
    int rowCount, offsetSteps;
    bool wordSums;
    const std::int16_t* planes;
    long planeStride;
    int channels;
    long long rounding;
    int outputShift;
};

// Makes up to frames output frames (interleaved) while the taps start below
// limit: per frame the whole input frames of the phase move to readIndex, the
// frame is filtered, and M is added to the phase. Returns the frames made.
// Runs on the feeder thread.
using LRateFilterRunFn = int (*)(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames);

// Filling the buffer of a converting source: the largest magnitude of count
// values (2^31 for the most negative), and frames of interleaved values into
// 16-bit planes (planeStride values apart), each (value + ((1 << shift) >> 1)) >> shift
// and held at 32767, where the peak >> shift is within 16 bits. Run on the feeder thread.
using LRatePeakFn = unsigned (*)(const int* values, long count);
using LRateToPlanesFn = void (*)(const int* in, int frames, int channels, int shift, std::int16_t* planes,
                                 long planeStride);

bool LRateKernelSupported(LRateKernel kernel);
LRatePeakFn LRatePeakFor(LRateKernel kernel);
LRateToPlanesFn LRateToPlanesFor(LRateKernel kernel);
LRateFilterRunFn LRateFilterRunFor(LRateKernel kernel);
LRateFilterFrameFn LRateFilterFrameFor(LRateKernel kernel);  // the scalar loop when unsupported here

// The kernel new converting stages use: the fastest this processor has, unless a
// test or benchmark chose another.
LRateKernel LRateActiveKernel();
void LRateUseKernel(LRateKernel kernel);
