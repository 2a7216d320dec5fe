#include "LConvertRateBase.h"
#include "LRateFilterKernel.h"
#include "LSPConvertRate.h"
#include "LSPConvertSourceRateChannels.h"
#include "LSRCConvertRate.h"
#include "LSinkConvertRate.h"
#include "LSinkConvertRateBase.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int> ReadAll(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels());
    for (int done = 0; done < frames;) {
        const int n = std::min(4096, frames - done);
        source.Read(out.data() + static_cast<long>(done) * source.GetChannels(), n);
        done += n;
    }
    return out;
}

LSoundSource Tone(int rate, unsigned char channels, double hz, double amplitude, int end = kEndlessFrame)
{
    return LSoundSource(new LToneSource(rate, channels, hz, amplitude, end));
}

struct RatioCase {
    int in, out;
    bool approximate;
    int phases, step;
};

TEST(ConvertRateDesign, RatioTable)
{
    const RatioCase cases[] = {
        {44100, 48000, false, 160, 147}, {48000, 44100, false, 147, 160}, {22050, 44100, false, 2, 1},
        {88200, 44100, false, 1, 2},     {192000, 88200, false, 147, 320}, {44100, 43235, true, 50, 51},
        // Large coprime rates keep their exact ratio (a search for L with 32-bit
        // products would wrap here).
        {96001, 44100, false, 44100, 96001}, {44100, 44099, false, 44099, 44100}, {1, 44100, false, 44100, 1},
    };
    for (const RatioCase& c : cases) {
        int L = 0, M = 0;
        LConvertRateBase::ChooseRatio(c.in, c.out, c.approximate, L, M);
        EXPECT_EQ(L, c.phases) << c.in << " -> " << c.out;
        EXPECT_EQ(M, c.step) << c.in << " -> " << c.out;
    }
}

TEST(ConvertRateDesign, ManyPhasesShareATableOfNearestOffsets)
{
    LConvertRateBase design(44100, 44099, LSRCConvertRate::kTaps, false, false);
    ASSERT_EQ(design.GetPhases(), 44099);
    EXPECT_EQ(design.GetRowCount(), LConvertRateBase::kMaxTableRows + 1);
    // Phase p is the offset p / L; its row is the table's nearest step.
    EXPECT_EQ(design.GetRowIndex(0), 0);
    EXPECT_EQ(design.GetRowIndex(44098), LConvertRateBase::kMaxTableRows);   // almost a whole frame
    EXPECT_EQ(design.GetRowIndex(22050), LConvertRateBase::kMaxTableRows / 2);
    // The last row is the first one a frame later.
    const int* whole = design.GetTableRow(LConvertRateBase::kMaxTableRows);
    for (int k = 1; k < design.GetTaps(); ++k)
        EXPECT_EQ(whole[k], design.GetTableRow(0)[k - 1]) << k;
    LConvertRateBase small(44100, 48000, LSRCConvertRate::kTaps, false, false);
    EXPECT_EQ(small.GetRowCount(), 160);
    EXPECT_EQ(small.GetRowIndex(159), 159);
}

TEST(ConvertRateDesign, RowsOfTheDoublingDesignHaveUnityGain)
{
    LConvertRateBase design(22050, 44100, LSRCConvertRate::kTaps, false, false);
    ASSERT_EQ(design.GetPhases(), 2);
    EXPECT_EQ(design.GetRow(0)[31], 63898);
    for (int i = 0; i < design.GetPhases(); ++i) {
        long sum = 0;
        for (int k = 0; k < design.GetTaps(); ++k)
            sum += design.GetRow(i)[k];
        EXPECT_GE(sum, 65532) << "row " << i;
        EXPECT_LE(sum, 65548) << "row " << i;
    }
}

struct LevelCase {
    int in, out;
    double hz;
    double amplitude;
    double tolerance = 0.0003;
};

// DC and sines keep their level through raising and reducing conversions, also
// near full scale where the buffered values are shifted down.
TEST(ConvertRateSource, LevelIsKeptWithinThreeHundredthsOfAPercent)
{
    const LevelCase cases[] = {
        {22050, 44100, 0, 0x40000},  {44100, 48000, 0, 0x7FFF0},   {48000, 44100, 0, -0x30000},
        {44100, 48000, 1000, 0x40000}, {48000, 44100, 1000, 0x40000}, {22050, 44100, 440, 0x7000},
        // Reductions by 2:1 and more have narrow rows whose gains spread more, and
        // the passband ripple of their shorter window (about 50 dB stopband).
        {96000, 44100, 0, 0x60000, 0.001}, {96000, 44100, 3000, 0x60000, 0.001},
        // Phases taken from the nearest of 1024 offset steps; close to 1:1 the
        // rows of every offset are used, and their gains spread as much as the
        // reductions' do.
        {44100, 44099, 0, 0x40000, 0.001}, {44100, 44099, 1000, 0x40000, 0.001}, {8000, 44101, 440, 0x40000},
    };
    for (const LevelCase& c : cases) {
        LSoundSource converted(new LSRCConvertRate(Tone(c.in, 2, c.hz, c.amplitude), c.out, false, false));
        const int frames = 8192;
        const std::vector<int> out = ReadAll(converted, frames);
        const int skip = 64;  // the filter's lead-in from silence
        for (int ch = 0; ch < 2; ++ch) {
            double level;
            if (c.hz == 0) {
                double sum = 0;
                for (int f = skip; f < frames; ++f)
                    sum += out[f * 2 + ch];
                level = sum / (frames - skip);
            } else {
                level = ToneAmplitude(out.data() + skip * 2, frames - skip, 2, ch, c.hz, c.out);
            }
            EXPECT_NEAR(level / c.amplitude, 1.0, c.tolerance) << c.in << " -> " << c.out << " at " << c.hz << " Hz";
        }
    }
}

struct AliasCase {
    int in, out;
    double hz;       // the input tone
    double aliasHz;  // where what leaks through lands in the output
    double minimumDb;
};

// Tones beyond the output band are rejected; the figures are recorded so that a
// weaker design shows up.
TEST(ConvertRateSource, RejectsWhatWouldAlias)
{
    const AliasCase cases[] = {
        {48000, 44100, 23000, 44100 - 23000, 45},  // above the new Nyquist frequency
        {44100, 48000, 10000, 44100 - 10000, 45},  // the image of raising the rate
        {96000, 44100, 30000, 44100 - 30000, 45},
    };
    for (const AliasCase& c : cases) {
        LSoundSource converted(new LSRCConvertRate(Tone(c.in, 1, c.hz, 0x40000), c.out, false, false));
        const int frames = 8192;
        const std::vector<int> out = ReadAll(converted, frames);
        const double leak = ToneAmplitude(out.data() + 64, frames - 64, 1, 0, c.aliasHz, c.out);
        const double rejectionDb = 20 * std::log10(0x40000 / std::max(leak, 1e-3));
        std::printf("alias rejection %d -> %d, %g Hz: %.1f dB\n", c.in, c.out, c.hz, rejectionDb);
        EXPECT_GE(rejectionDb, c.minimumDb) << c.in << " -> " << c.out;
    }
}

TEST(ConvertRateSource, SeekLandsWhereContinuousReadingIs)
{
    // Below 0x8000 no shift is applied, so both paths compute the same integers.
    LSoundSource continuous(new LSRCConvertRate(Tone(44100, 2, 997, 0x7000), 48000, false, false));
    const std::vector<int> all = ReadAll(continuous, 3000);
    LSoundSource sought(new LSRCConvertRate(Tone(44100, 2, 997, 0x7000), 48000, false, false));
    for (int target : {1000, 161, 0, 2500}) {
        sought.Seek(target);
        EXPECT_EQ(sought.GetPositionSample(), target);
        const std::vector<int> part = ReadAll(sought, 300);
        EXPECT_EQ(sought.GetPositionSample(), target + 300);
        for (int i = 0; i < 600 && target * 2 + i < static_cast<int>(all.size()); ++i)
            ASSERT_EQ(part[i], all[target * 2 + i]) << "seek " << target << " value " << i;
    }
}

TEST(ConvertRateSource, SeekToZeroStartsTheUpstreamBeforeItsStart)
{
    auto* tone = new LToneSource(44100, 1, 0, 1000, 44100);
    LSoundSource converted(new LSRCConvertRate(LSoundSource(tone), 48000, false, false));
    converted.Seek(0);
    ASSERT_FALSE(tone->seeks.empty());
    EXPECT_EQ(tone->seeks.back(), -32);
    EXPECT_EQ(tone->GetPositionSample(), -1);  // 31 frames of history read
    EXPECT_EQ(converted.GetPositionSample(), 0);
}

TEST(ConvertRateSource, PositionAndEndFollowTheRatio)
{
    LSoundSource converted(new LSRCConvertRate(Tone(44100, 2, 0, 100, 44100), 48000, false, false));
    EXPECT_EQ(converted.GetPositionSample(), 0);
    EXPECT_EQ(converted.GetEndSample(), 48000);
    ReadAll(converted, 1234);
    EXPECT_EQ(converted.GetPositionSample(), 1234);
    LSoundSource endless(new LSRCConvertRate(Tone(44100, 2, 0, 100), 48000, false, false));
    EXPECT_EQ(endless.GetEndSample(), kEndlessFrame);
}

struct LengthCase {
    int in, out;
    int inFrames;
    int expectedEnd;
};

// The converted length is the input length at the exact ratio, to the nearest
// frame, whatever the rates.
TEST(ConvertRateSource, LengthsFollowTheExactRatio)
{
    const LengthCase cases[] = {
        {44100, 44099, 44100, 44099}, {1, 44100, 1, 44100},          {1, 44100, 3, 132300},
        {44100, 48000, 44100, 48000}, {48000, 44100, 48000, 44100},  {96001, 44100, 96001, 44100},
        {44100, 44099, 12345, 12345}, {8000, 44101, 8000, 44101},    {192000, 88200, 192000, 88200},
        {44100, 44099, 100, 100},     {3, 2, 2, 1},                  {3, 2, 4, 3},
        {44100, 43999, 441000, 439990}, {11025, 96000, 11025, 96000}, {44099, 44100, 44099, 44100},
    };
    for (const LengthCase& c : cases) {
        LSoundSource converted(new LSRCConvertRate(Tone(c.in, 1, 0, 0x1000, c.inFrames), c.out, false, false));
        EXPECT_EQ(converted.GetEndSample(), c.expectedEnd) << c.in << " -> " << c.out;
        converted.Seek(c.expectedEnd);
        EXPECT_EQ(converted.GetPositionSample(), c.expectedEnd) << c.in << " -> " << c.out;
    }
    // Through the settings object, with two stages for 192 kHz.
    for (const auto& [in, out] : {std::pair{192000, 44100}, std::pair{44100, 44099}, std::pair{1, 44100}}) {
        LSoundSource source = Tone(in, 2, 0, 0x1000, in);
        LSoundSource converted = LSPConvertRate(out).OpenSource(source);
        EXPECT_EQ(converted.GetEndSample(), out) << in << " -> " << out;
    }
}

// Restores the kernel new converting stages use.
class KernelChoice {
public:
    explicit KernelChoice(LRateKernel kernel) : saved(LRateActiveKernel()) { LRateUseKernel(kernel); }
    ~KernelChoice() { LRateUseKernel(saved); }

private:
    LRateKernel saved;
};

std::vector<LRateKernel> SupportedKernels()
{
    std::vector<LRateKernel> kernels;
    for (LRateKernel k : {LRateKernel::kScalar, LRateKernel::kSse2, LRateKernel::kAvx2})
        if (LRateKernelSupported(k))
            kernels.push_back(k);
    return kernels;
}

struct KernelCase {
    int channels;
    int offset;  // values from this many past an aligned start
    int outputShift;
};

// Every vector kernel gives the integers of a plain 64-bit loop over the unsplit
// taps, for extreme taps and values, any alignment and channel count.
TEST(ConvertRateKernel, VectorKernelsMatchThePlainSums)
{
    const KernelCase cases[] = {{1, 0, 15}, {2, 1, 15}, {2, 7, 11}, {3, 3, 0}, {6, 13, -1}, {1, 15, 15}, {5, 9, 4}};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> value(-32768, 32767);
    constexpr int kMaxTap = (1 << 19) - 257;  // the largest tap the split holds
    std::uniform_int_distribution<int> tap(-kMaxTap, kMaxTap);
    constexpr long kStride = 200;
    for (const KernelCase& c : cases) {
        for (int trial = 0; trial < 50; ++trial) {
            int row[LSRCConvertRate::kTaps];
            for (int& t : row)
                t = trial == 0 ? kMaxTap : trial == 1 ? -kMaxTap : tap(random) >> (trial % 20);
            LRateSplitRow split;
            ASSERT_TRUE(LRateSplitRowFrom(row, LSRCConvertRate::kTaps, split));
            alignas(32) std::int16_t storage[kStride * 6 + 64];
            for (std::int16_t& v : storage)
                v = static_cast<std::int16_t>(trial == 0 ? 32767 : trial == 1 ? -32768 : value(random));
            const std::int16_t* planes = storage + c.offset;
            const long long rounding = c.outputShift > 0 ? (1LL << c.outputShift) >> 1 : 0;
            std::vector<int> expected(static_cast<size_t>(c.channels));
            for (int ch = 0; ch < c.channels; ++ch) {
                std::int64_t first = 0, second = 0;
                for (int k = 0; k < LSRCConvertRate::kTaps; ++k)
                    (k < 32 ? first : second) += std::int64_t{row[k]} * planes[ch * kStride + k];
                const std::int64_t sum = (first >> 1) + (second >> 1) + rounding;
                const std::int64_t v = c.outputShift >= 0 ? sum >> c.outputShift : sum * 2;
                expected[static_cast<size_t>(ch)] = static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
            }
            for (LRateKernel kernel : SupportedKernels()) {
                std::vector<int> out(static_cast<size_t>(c.channels), 0x12345);
                LRateFilterFrameFor(kernel)(split, planes, kStride, c.channels, rounding, c.outputShift, out.data());
                ASSERT_EQ(out, expected) << "kernel " << static_cast<int>(kernel) << " channels " << c.channels
                                         << " offset " << c.offset << " trial " << trial;
            }
        }
    }
    int tooLarge[2] = {0, -kMaxTap - 1};
    LRateSplitRow split;
    EXPECT_FALSE(LRateSplitRowFrom(tooLarge, 2, split));
}

// Signals at full scale (a 20-bit level whose values round up to 32768 when
// buffered, a loud tone) come out of every kernel identically, keeping their level.
TEST(ConvertRateKernel, KernelsAgreeOnFullScaleAudio)
{
    const LevelCase cases[] = {{44100, 48000, 0, 0x7FFFD},
                               {44100, 48000, 997, 0x7FFF0},
                               {48000, 44100, 0, -0x80000},
                               {44100, 44099, 997, 0x7FFF0, 0.001}};
    for (const LevelCase& c : cases) {
        for (const unsigned char channels : {1, 2, 3}) {  // mono and stereo have loops of their own
            std::vector<std::vector<int>> outputs;
            for (LRateKernel kernel : SupportedKernels()) {
                KernelChoice choice(kernel);
                LSoundSource converted(new LSRCConvertRate(Tone(c.in, channels, c.hz, c.amplitude), c.out, false, false));
                outputs.push_back(ReadAll(converted, 20000));
                converted.Seek(777);
                const std::vector<int> part = ReadAll(converted, 3000);
                outputs.back().insert(outputs.back().end(), part.begin(), part.end());
            }
            for (size_t k = 1; k < outputs.size(); ++k)
                ASSERT_EQ(outputs[k], outputs[0]) << "kernel " << k << " at " << c.hz << " Hz, " << int(channels);
            const int* settled = outputs[0].data() + channels * 256;
            const double level = c.hz == 0 ? settled[channels - 1]
                                           : ToneAmplitude(settled, 8000, channels, channels - 1, c.hz, c.out);
            EXPECT_NEAR(level / c.amplitude, 1.0, c.tolerance) << c.in << " -> " << c.out << " at " << c.hz << " Hz";
        }
    }
}

struct RunCase {
    int in, out;      // a designed 63-tap table; 0 for random taps too large for short sums
    int channels;
    int offset;       // planes start this many values past an aligned start
    int outputShift;  // 7 and above take the short sums where the rows allow
    int phase;        // at entry, possibly not yet reduced below L
    int limit;        // where the taps of a frame may start
};

// A run of output frames from every vector kernel equals the scalar run (itself
// checked against the plain sums above): the same values, read index and phase,
// for odd frame counts, misaligned planes, both kinds of rows, any output shift,
// and values at full scale whose signs follow the taps.
TEST(ConvertRateKernel, VectorRunsMatchTheScalarRun)
{
    const RunCase cases[] = {
        {192000, 88200, 2, 1, 11, 0, 700},    {88200, 44100, 2, 3, 15, 1, 700}, {48000, 44100, 1, 5, 7, 300, 651},
        {44100, 48000, 3, 7, 8, 159, 700},    {44100, 48000, 2, 0, 6, 0, 700},  {96000, 44100, 5, 9, -1, 0, 123},
        {44100, 44099, 2, 11, 11, 44098, 700}, {0, 0, 2, 13, 11, 0, 700},        {0, 0, 1, 2, 15, 3, 700},
        {0, 0, 3, 1, 9, 0, 321},
    };
    constexpr long kStride = 1024;
    constexpr int kFrames = 333;
    std::mt19937 random(29);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (const RunCase& c : cases) {
        std::vector<LRateSplitRow> rows;
        int phases = 1, step = 1, offsetSteps = 1;
        if (c.in > 0) {
            const LConvertRateBase design(c.in, c.out, LSRCConvertRate::kTaps, false, false);
            rows.resize(static_cast<size_t>(design.GetRowCount()));
            for (int i = 0; i < design.GetRowCount(); ++i)
                ASSERT_TRUE(LRateSplitRowFrom(design.GetTableRow(i), LSRCConvertRate::kTaps, rows[i]));
            ASSERT_TRUE(LRateRowsFitWordSums(rows.data(), design.GetRowCount()));
            phases = design.GetPhases();
            step = design.GetStep();
            offsetSteps = LConvertRateBase::kMaxTableRows;
        } else {
            std::uniform_int_distribution<int> tap(-(1 << 19) + 257, (1 << 19) - 257);
            phases = 3, step = 2;
            rows.resize(3);
            for (LRateSplitRow& r : rows) {
                int taps[LSRCConvertRate::kTaps];
                for (int& t : taps)
                    t = tap(random);
                ASSERT_TRUE(LRateSplitRowFrom(taps, LSRCConvertRate::kTaps, r));
            }
            ASSERT_FALSE(LRateRowsFitWordSums(rows.data(), 3));
        }
        std::vector<std::int16_t> storage(static_cast<size_t>(kStride * c.channels + 64));
        for (std::int16_t& v : storage)
            v = static_cast<std::int16_t>(value(random));
        std::int16_t* planes = storage.data() + c.offset;
        // The first frame reads full scale with the signs of its taps.
        if (static_cast<int>(rows.size()) == phases) {
            const LRateSplitRow& firstRow = rows[static_cast<size_t>(c.phase % phases)];
            std::int16_t* first = planes + c.phase / phases;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int k = 0; k < LRateSplitRow::kPaddedTaps; ++k)
                    first[ch * kStride + k] = firstRow.high[k] < 0 ? -32768 : 32767;
        }
        const long long rounding = c.outputShift > 0 ? (1LL << c.outputShift) >> 1 : 0;
        const bool wordSums = LRateRowsFitWordSums(rows.data(), static_cast<int>(rows.size()));
        const LRateRun run{rows.data(), phases,  step,       static_cast<int>(rows.size()), offsetSteps, wordSums,
                           planes,      kStride, c.channels, rounding,                       c.outputShift};
        std::vector<int> expected(static_cast<size_t>(kFrames * c.channels), 0x5555);
        int expectedIndex = 0, expectedPhase = c.phase;
        const int expectedMade = LRateFilterRunFor(LRateKernel::kScalar)(run, expectedIndex, expectedPhase, c.limit,
                                                                        expected.data(), kFrames);
        ASSERT_GT(expectedMade, 50);
        for (LRateKernel kernel : SupportedKernels()) {
            std::vector<int> out(expected.size(), 0x5555);
            int index = 0, phase = c.phase;
            const int made = LRateFilterRunFor(kernel)(run, index, phase, c.limit, out.data(), kFrames);
            const std::string where = "kernel " + std::to_string(static_cast<int>(kernel)) + ", " +
                                      std::to_string(c.in) + " -> " + std::to_string(c.out) + ", " +
                                      std::to_string(c.channels) + " channels, shift " + std::to_string(c.outputShift);
            EXPECT_EQ(made, expectedMade) << where;
            EXPECT_EQ(index, expectedIndex) << where;
            EXPECT_EQ(phase, expectedPhase) << where;
            EXPECT_EQ(out, expected) << where;
        }
    }
}

struct PlaneCase {
    int channels;
    int frames;
    int offset;  // the interleaved input starts this many values past an aligned start
    int bits;    // the values' magnitude, from which the shift follows as in a refill
};

// Measuring and splitting a refill: every kernel finds the scalar peak and fills
// the planes alike, for counts that leave a remainder, misaligned input, values
// that round up to 32768 (held at 32767), and the most negative value.
TEST(ConvertRateKernel, VectorPlaneFillingMatchesTheScalarOne)
{
    const PlaneCase cases[] = {{2, 333, 1, 20}, {1, 9, 3, 16}, {2, 7, 0, 15}, {1, 8, 2, 12}, {2, 8192, 0, 20},
                               {3, 101, 1, 20}, {2, 64, 3, 32}, {1, 0, 0, 20}, {2, 17, 2, 18}};
    constexpr long kStride = 9000;
    std::mt19937 random(41);
    for (const PlaneCase& c : cases) {
        const long count = static_cast<long>(c.frames) * c.channels;
        std::vector<int> storage(static_cast<size_t>(count + 8));
        const long long top = (1LL << (c.bits - 1)) - 1;
        std::uniform_int_distribution<long long> value(-top, top);
        for (int& v : storage)
            v = static_cast<int>(value(random));
        int* in = storage.data() + c.offset;
        if (count > 4) {
            in[0] = static_cast<int>(top);       // the peak
            in[1] = c.bits == 32 ? INT32_MIN : static_cast<int>(-top);
            in[2] = static_cast<int>(top - 7);   // rounds up to the peak's reduced value
        }
        const unsigned peak = LRatePeakFor(LRateKernel::kScalar)(in, count);
        int shift = 0;
        while ((peak >> shift) > 0x7FFF)
            ++shift;
        std::vector<std::int16_t> expected(static_cast<size_t>(kStride * c.channels), 7);
        LRateToPlanesFor(LRateKernel::kScalar)(in, c.frames, c.channels, shift, expected.data(), kStride);
        for (LRateKernel kernel : SupportedKernels()) {
            const std::string where = "kernel " + std::to_string(static_cast<int>(kernel)) + ", " +
                                      std::to_string(c.channels) + " x " + std::to_string(c.frames);
            EXPECT_EQ(LRatePeakFor(kernel)(in, count), peak) << where;
            std::vector<std::int16_t> planes(expected.size(), 7);
            LRateToPlanesFor(kernel)(in, c.frames, c.channels, shift, planes.data(), kStride);
            EXPECT_EQ(planes, expected) << where;
        }
        if (count > 4 && c.bits > 16 && c.bits < 32) {
            EXPECT_EQ(expected[0], 0x7FFF) << c.bits;  // (top + half) >> shift would be 32768
        }
    }
}

struct CeilingCase {
    int upstreamCeiling, expected;
};

TEST(ConvertRateSource, CeilingAndStatus)
{
    const CeilingCase cases[] = {{0x7FFF0, 0xFFFE0}, {0x100000, 0x200000}, {0x200000, 0x200000}};
    for (const CeilingCase& c : cases) {
        LSoundSource upstream(new LToneSource(44100, 1, 0, 0, 100, c.upstreamCeiling));
        LSoundSource converted(new LSRCConvertRate(upstream, 48000, false, false));
        EXPECT_EQ(converted.GetPeakCeiling(), c.expected);
        EXPECT_FALSE(converted.Error());
    }
    LSoundSource badRate(new LSRCConvertRate(Tone(44100, 1, 0, 0), 0, false, false));
    EXPECT_EQ(badRate.GetSampleRate(), 44100);
    EXPECT_EQ(badRate.GetStatus(), kSoundStatusBadFormat);
    LSoundSource broken(new LSRCConvertRate(LSoundSource(kSoundStatusCannotOpen), 48000, false, false));
    EXPECT_EQ(broken.GetStatus(), kSoundStatusUpstreamError);
    const std::vector<int> silence = ReadAll(broken, 100);
    for (int v : silence)
        ASSERT_EQ(v, 0);
}

TEST(ConvertRateProcess, SameRateAndErrorsPassThrough)
{
    LSoundSource same = Tone(44100, 2, 0, 0);
    LSPConvertRate convert(44100);
    EXPECT_TRUE(convert.OpenSource(same).IsSameNode(same));
    LSoundSource broken(kSoundStatusCannotOpen);
    EXPECT_TRUE(convert.OpenSource(broken).IsSameNode(broken));
}

TEST(ConvertRateProcess, ReductionsBeyondFourToOneUseTwoStages)
{
    LSoundSource source = Tone(192000, 2, 1000, 0x40000);
    LSoundSource original = source;
    LSPConvertRate convert(44100);
    LSoundSource converted = convert.OpenSource(source);
    EXPECT_FALSE(source.IsSameNode(original));  // the caller's handle holds the first stage
    EXPECT_EQ(source.GetSampleRate(), 88200);
    EXPECT_EQ(converted.GetSampleRate(), 44100);
    auto* last = dynamic_cast<LSRCConvertRate*>(converted.Get());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->GetUpstream().IsSameNode(source));
    const std::vector<int> out = ReadAll(converted, 8192);
    // Two reducing designs in a row: their ripples add.
    EXPECT_NEAR(ToneAmplitude(out.data() + 256, 8192 - 256, 2, 0, 1000, 44100) / 0x40000, 1.0, 0.001);
    LSoundSource dc = Tone(192000, 1, 0, 0x40000);
    const std::vector<int> level = ReadAll(convert.OpenSource(dc), 4096);
    for (int f = 256; f < 4096; ++f)
        ASSERT_NEAR(level[f], 0x40000, 0x40000 * 0.001) << f;

    LSoundSource fourToOne = Tone(176400, 1, 0, 0);
    LSoundSource kept = fourToOne;
    convert.OpenSource(fourToOne);
    EXPECT_TRUE(fourToOne.IsSameNode(kept));  // exactly 4:1 is one stage
}

struct ChainCase {
    int rate;
    unsigned char channels;
    int targetRate;
    unsigned char targetChannels;
};

TEST(ConvertSourceRateChannels, ReachesRateAndChannels)
{
    const ChainCase cases[] = {{22050, 1, 44100, 2}, {48000, 6, 44100, 2}, {44100, 2, 44100, 1}, {44100, 2, 44100, 2}};
    for (const ChainCase& c : cases) {
        LSoundSource source = Tone(c.rate, c.channels, 0, 0x1000);
        LSoundSource original = source;
        LSPConvertSourceRateChannels(c.targetRate, c.targetChannels, source);
        EXPECT_EQ(source.GetSampleRate(), c.targetRate);
        EXPECT_EQ(source.GetChannels(), c.targetChannels);
        EXPECT_EQ(source.IsSameNode(original), c.rate == c.targetRate && c.channels == c.targetChannels);
    }
    LSoundSource broken(kSoundStatusCannotOpen);
    LSoundSource before = broken;
    LSPConvertSourceRateChannels(48000, 2, broken);
    EXPECT_TRUE(broken.IsSameNode(before));
}

// Keeps the sizes of the blocks it is given.
class LBlockSink : public LCollectSink {
public:
    using LCollectSink::LCollectSink;
    int Write(const int* buffer, int frames) override
    {
        blocks.push_back(frames);
        return LCollectSink::Write(buffer, frames);
    }
    void Seek(int frame) override { seeks.push_back(frame); }
    std::vector<int> blocks;
    std::vector<int> seeks;
};

TEST(ConvertRateSink, WritesTheDownstreamRateInBlocksOfAtMost8192)
{
    auto* collect = new LBlockSink(48000, 2);
    LSoundSink downstream(collect);
    {
        LSinkConvertRate factory(44100);
        LSoundSink converting = factory.OpenSink(downstream, false);
        ASSERT_FALSE(converting.IsSameNode(downstream));
        std::vector<int> dc(8192 * 2, 0x40000);
        for (int written = 0; written < 44100;) {
            const int n = std::min(8192, 44100 - written);
            EXPECT_EQ(converting.Write(dc.data(), n), n);
            written += n;
        }
        EXPECT_EQ(converting.GetFramesWritten(), 44100);
    }  // the last handle flushes
    const long frames = static_cast<long>(collect->values.size()) / 2;
    EXPECT_NEAR(frames, 48000, 16);
    for (int b : collect->blocks)
        EXPECT_LE(b, 8192);
    // The short 15-tap rows sum to within about 0.2 % of unity.
    for (long f = 32; f < 47000; ++f)
        ASSERT_NEAR(collect->values[f * 2], 0x40000, 0x40000 * 0.002) << f;
}

// The converting sink's output in one pass over the whole input: 7 frames of zero
// history, the written frames at 16-bit scale, 8 frames of zeros; each frame
// ((first >> 1) + (second >> 1) + 1024) >> 11 in 64 bits, limited to 32 bits.
std::vector<int> PlainSinkOutput(const std::vector<int>& written, int channels, int inRate, int outRate)
{
    const LConvertRateBase design(inRate, outRate, LSinkConvertRateBase::kTaps, false, false);
    std::vector<std::int64_t> held(static_cast<size_t>(LSinkConvertRateBase::kHistoryFrames * channels), 0);
    for (int v : written)
        held.push_back(v >> LSinkConvertRateBase::kInputShift);
    held.resize(held.size() + static_cast<size_t>(LSinkConvertRateBase::kFlushFrames * channels), 0);
    const int n = static_cast<int>(held.size()) / channels;
    std::vector<int> out;
    long long a = 0, phase = 0;
    while (a < n - LSinkConvertRateBase::kTaps) {
        const int* row = design.GetRow(static_cast<int>(phase));
        for (int c = 0; c < channels; ++c) {
            std::int64_t first = 0, second = 0;
            for (int k = 0; k < LSinkConvertRateBase::kTaps; ++k)
                (k < LSinkConvertRateBase::kFirstSumTaps ? first : second) += row[k] * held[(a + k) * channels + c];
            out.push_back(static_cast<int>(std::clamp<std::int64_t>(((first >> 1) + (second >> 1) + 1024) >> 11,
                                                                    INT32_MIN, INT32_MAX)));
        }
        phase += design.GetStep();
        a += phase / design.GetPhases();
        phase %= design.GetPhases();
    }
    return out;
}

struct SinkCase {
    int inRate, outRate, channels;
    int level;  // graph values up to this; beyond 2^19 they leave 16 bits
};

// Whatever the chunks written, the sink gives exactly the one-pass result, with
// audio within 16 bits (the vector kernel), louder audio (the 64-bit loop), a mix
// of both, and values near the 32-bit limits, which stay at the limits instead of
// wrapping around.
TEST(ConvertRateSink, OutputIsThePlainFilterOfEverythingWritten)
{
    const SinkCase cases[] = {{48000, 44100, 2, 0x7FFFF}, {44100, 48000, 2, 0x7FFFF}, {44100, 22050, 3, 0x7FFFF},
                              {44100, 48000, 1, 0x7FFFFFF}, {48000, 44100, 2, INT32_MAX}};
    const int chunks[] = {1000, 7, 8192, 333, 1, 4096, 15, 16, 8000};
    for (const SinkCase& c : cases) {
        std::mt19937 random(53);
        std::uniform_int_distribution<int> value(-c.level, c.level);
        for (LRateKernel kernel : SupportedKernels()) {
            KernelChoice choice(kernel);
            auto* collect = new LBlockSink(c.outRate, static_cast<unsigned char>(c.channels));
            LSoundSink downstream(collect);
            std::vector<int> written;
            {
                LSoundSink converting = LSinkConvertRate(c.inRate).OpenSink(downstream, false);
                int chunkIndex = 0;
                for (const int frames : chunks) {
                    std::vector<int> block(static_cast<size_t>(frames * c.channels));
                    // Every third chunk loud where the case is quiet, a DC at the limit where it is not.
                    const bool loud = ++chunkIndex % 3 == 0 && c.level < 0x100000;
                    for (int& v : block)
                        v = c.level == INT32_MAX ? INT32_MAX : loud ? value(random) * 16 : value(random);
                    converting.Write(block.data(), frames);
                    written.insert(written.end(), block.begin(), block.end());
                }
            }  // the last handle flushes
            const std::vector<int> expected = PlainSinkOutput(written, c.channels, c.inRate, c.outRate);
            ASSERT_EQ(collect->values, expected)
                << "kernel " << static_cast<int>(kernel) << ", " << c.inRate << " -> " << c.outRate;
            if (c.level == INT32_MAX) {
                const auto settled = std::minmax_element(expected.begin() + 32 * c.channels,
                                                         expected.end() - 32 * c.channels);
                EXPECT_GT(*settled.first, INT32_MAX / 2);  // nothing wrapped to a negative value
                EXPECT_EQ(*settled.second, INT32_MAX);      // rows above unity gain reach the limit
            }
        }
    }
}

TEST(ConvertRateSink, SameRateIsTheSinkItselfAndSeekMapsTheFrame)
{
    LSoundSink direct(new LBlockSink(44100, 2));
    EXPECT_TRUE(LSinkConvertRate(44100).OpenSink(direct, false).IsSameNode(direct));

    auto* collect = new LBlockSink(48000, 1);
    LSoundSink downstream(collect);
    LSoundSink converting = LSinkConvertRate(44100).OpenSink(downstream, false);
    converting.Seek(44100);
    ASSERT_EQ(collect->seeks.size(), 1u);
    EXPECT_EQ(collect->seeks[0], 48000);
    EXPECT_EQ(converting.GetFramesWritten(), 44100);
}

TEST(ConvertRateSink, StartsAtTheDownstreamsWrittenTime)
{
    auto* collect = new LBlockSink(48000, 1);
    LSoundSink downstream(collect);
    std::vector<int> zeros(24000, 0);
    downstream.Write(zeros.data(), 24000);  // half a second
    LSoundSink converting = LSinkConvertRate(44100).OpenSink(downstream, false);
    EXPECT_EQ(converting.GetFramesWritten(), 22050);
}

} // namespace
