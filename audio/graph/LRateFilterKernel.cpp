/*
 * Turns interleaved int input into 16-bit planes and filters those planes with split tap rows into
 * interleaved int output, in scalar, SSE2 and AVX2 forms that give the same integers. A run loop
 * walks a cursor over the planes, picks a row for each output frame, lets a frame function form
 * the sums and writes the position back through its reference arguments, so the next call
 * continues there. Rows with small enough high parts may take a shorter 32-bit path, chosen once
 * per run. The functions at the end map a kernel value to function pointers, and the atomic kernel
 * choice is the only mutable state shared between calls.
 */
#include "LRateFilterKernel.h"

#include <algorithm>
#include <atomic>
#include <limits>

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
// SSE2 is part of every x86-64 processor, so the SSE2 functions below need neither a target
// attribute nor a run-time check, while the AVX2 ones need both.
#define VORN_RATE_X86 1
#include <immintrin.h>
#else
#define VORN_RATE_X86 0
#endif

namespace {

// The high part is the floor of tap / 256 and the low part the non-negative rest: -300 splits into
// -2 and 212, and -2 x 256 + 212 gives -300 again.
constexpr int kLowBits = 8;
constexpr int kLowMask = (1 << kLowBits) - 1;
// High parts within +-2047 keep even the 32 products of a half row, summed in
// one 32-bit lane, below 2^31.
constexpr int kSplitLimit = (1 << 19) - (1 << kLowBits);

// Each partial sum is halved on its own, dropping its lowest bit, before the two are added. This
// differs from halving the total: 3 and 5 give 1 + 2 = 3, not 4. The vector kernels therefore have
// to keep the two halves of a row apart to match the scalar result.
inline int ScaleAndLimit(std::int64_t first, std::int64_t second, long long rounding, int outputShift)
{
    const std::int64_t sum = (first >> 1) + (second >> 1) + rounding;
    // A negative shift scales up by multiplication, which is defined for negative sums too; -2
    // multiplies by 4.
    const std::int64_t v = outputShift >= 0 ? sum >> outputShift : sum * (std::int64_t{1} << -outputShift);
    // The limits are applied while the value is still 64 bits wide, because the narrowing cast
    // below would wrap instead of saturating.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Where the frames of a run read: the tap start and the phase. Each output frame's
// whole input frames move to the tap start first; M is taken as whole frames plus
// a remainder below L so that no frame divides.
struct RunCursor {
    // The current tap start and the phase. After construction p stays in 0..L-1, given a
    // non-negative starting phase, and the other methods rely on that.
    int at, p;
    const int L, wholeSteps, partStep, rowCount, offsetSteps;

    RunCursor(const LRateRun& run, int readIndex, int phase)
        : at(readIndex), p(phase), L(run.phases), wholeSteps(run.step / run.phases), partStep(run.step % run.phases),
          rowCount(run.rowCount), offsetSteps(run.offsetSteps)
    {
        // A phase of L or more is folded into whole input frames first: with L = 147, a phase of
        // 300 advances the start by 2 and leaves 6.
        if (p >= L) {
            at += p / L;
            p %= L;
        }
    }
    int Row() const
    {
        // With one row per phase the phase is the index. Otherwise it is rounded to the nearest
        // offset step: for L = 1000 and 128 steps, phase 500 gives row 64 and phase 999 gives row
        // 128, which is why offsetSteps + 1 rows are needed. The product is formed in 64 bits so
        // that it cannot overflow an int.
        return rowCount == L ? p : static_cast<int>((static_cast<long long>(p) * offsetSteps + L / 2) / L);
    }
    void Step()
    {
        // For L = 160 and M = 147 the whole part is 0 and the rest 147, so the phase goes 0, 147,
        // then 294 - 160 = 134 with the start moved on by one.
        at += wholeSteps;
        p += partStep;
        // Both the phase and the added rest are below L, so their sum is below 2L and a single
        // subtraction is enough.
        if (p >= L) {
            p -= L;
            ++at;
        }
    }
};

// The frames of a run, one FRAME each; the run stops where the next frame's taps
// would pass limit.
#define VORN_RATE_RUN_LOOP(FRAME)                                                                               \
    /* Locals throughout: the output could alias the run's fields and the indices. */                         \
    const int channels = kChannels > 0 ? kChannels : run.channels;                                             \
    const LRateSplitRow* const rows = run.rows;                                                                 \
    const std::int16_t* const planes = run.planes;                                                              \
    const long stride = run.planeStride;                                                                        \
    const long long rounding = run.rounding;                                                                    \
    const int shift = run.outputShift;                                                                          \
    (void)rounding;                                                                                             \
    (void)shift;                                                                                                \
    RunCursor cursor(run, readIndex, phase);                                                                    \
    int made = 0;                                                                                               \
    for (; made < frames && cursor.at < limit; ++made) {                                                        \
        FRAME(rows[cursor.Row()], planes + cursor.at, stride, channels, rounding, shift, out);                  \
        out += channels;                                                                                        \
        cursor.Step();                                                                                          \
    }                                                                                                           \
    readIndex = cursor.at;                                                                                      \
    phase = cursor.p;                                                                                           \
    return made;

// The reference form of a frame: it rebuilds each tap and sums in 64 bits. Padded zero taps are
// processed like the others, so 64 values from the tap start on must be readable in each plane.
inline __attribute__((always_inline)) void FrameScalar(const LRateSplitRow& row, const std::int16_t* planes,
                                                       long planeStride, int channels, long long rounding,
                                                       int outputShift, int* out)
{
    for (int c = 0; c < channels; ++c) {
        const std::int16_t* v = planes + c * planeStride;
        std::int64_t sums[2] = {0, 0};
        for (int k = 0; k < LRateSplitRow::kPaddedTaps; ++k) {
            // The high part may be negative, so it is scaled by multiplication and not by a left
            // shift.
            const std::int64_t tap = std::int64_t{row.high[k]} * (1 << kLowBits) + row.low[k];
            // The integer division selects the partial sum: taps 0-31 go to index 0, taps 32-63 to
            // index 1.
            sums[k / LRateSplitRow::kFirstSumTaps] += tap * v[k];
        }
        out[c] = ScaleAndLimit(sums[0], sums[1], rounding, outputShift);
    }
}

// An ordinary function around the always-inlined body, so that its address can be handed out while
// the run loop still gets the body inlined.
void FilterFrameScalar(const LRateSplitRow& row, const std::int16_t* planes, long planeStride, int channels,
                       long long rounding, int outputShift, int* out)
{
    FrameScalar(row, planes, planeStride, channels, rounding, outputShift, out);
}

// A kChannels above 0 fixes the channel count at compile time; 0 makes the loop read it from the
// run. The macro supplies the whole body including the return, and it updates readIndex and phase
// to the next frame not yet made, whether the frames or the limit ended the loop.
template <int kChannels>
int RunScalarLoop(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)
{
    VORN_RATE_RUN_LOOP(FrameScalar)
}

#if VORN_RATE_X86

// Lanes of {high first, low first, high second, low second} summed into one vector.
inline __m128i ReduceFour(__m128i hf, __m128i lf, __m128i hs, __m128i ls)
{
    // The interleaving pairs lanes 0 and 2, and 1 and 3, of each input, so a holds {hf0+hf2,
    // lf0+lf2, hf1+hf3, lf1+lf3}. The last step adds its lower and upper pairs, and b works the
    // same way for the second half.
    const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(hf, lf), _mm_unpackhi_epi32(hf, lf));
    const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(hs, ls), _mm_unpackhi_epi32(hs, ls));
    return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

// Rebuilds the two partial sums from the reduced lanes. A high sum can come close to 2^31, so
// scaling it by 256 needs the 64-bit type.
inline int FromReduced(__m128i r, long long rounding, int outputShift)
{
    // The aligned store below requires this 16-byte alignment.
    alignas(16) std::int32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), r);
    const std::int64_t first = std::int64_t{s[0]} * (1 << kLowBits) + s[1];
    const std::int64_t second = std::int64_t{s[2]} * (1 << kLowBits) + s[3];
    return ScaleAndLimit(first, second, rounding, outputShift);
}

inline __attribute__((always_inline)) void FrameSse2(const LRateSplitRow& row, const std::int16_t* planes,
                                                     long planeStride, int channels, long long rounding,
                                                     int outputShift, int* out)
{
    // The rows can be read with aligned loads because LRateSplitRow aligns both arrays to 32
    // bytes. The planes need unaligned loads, since the tap start moves in steps of single values.
    const auto* high = reinterpret_cast<const __m128i*>(row.high);
    const auto* low = reinterpret_cast<const __m128i*>(row.low);
    for (int c = 0; c < channels; ++c) {
        const auto* v = reinterpret_cast<const __m128i*>(planes + c * planeStride);
        // High first, low first, high second and low second: four separate sums, the order that
        // ReduceFour and FromReduced expect.
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        for (int i = 0; i < 8; ++i) {
            const __m128i x = _mm_loadu_si128(v + i);
            const int half = (i >> 2) * 2;  // 0 for taps 0-31, 2 for taps 32-63
            // The multiply-add forms eight 16-bit products and adds neighbours into four 32-bit
            // lanes. The split limit bounds the sum of all 32 products of a half, so neither these
            // additions nor the later joining of lanes can overflow.
            acc[half] = _mm_add_epi32(acc[half], _mm_madd_epi16(x, _mm_load_si128(high + i)));
            acc[half + 1] = _mm_add_epi32(acc[half + 1], _mm_madd_epi16(x, _mm_load_si128(low + i)));
        }
        out[c] = FromReduced(ReduceFour(acc[0], acc[1], acc[2], acc[3]), rounding, outputShift);
    }
}

void FilterFrameSse2(const LRateSplitRow& row, const std::int16_t* planes, long planeStride, int channels,
                     long long rounding, int outputShift, int* out)
{
    FrameSse2(row, planes, planeStride, channels, rounding, outputShift, out);
}

// Short sums (rows that fit LRateRowsFitWordSums, output shift at least 7): with
// H the high row's sum and F, S the low parts' sums of each half, the plain
// ((first >> 1) + (second >> 1) + rounding) >> shift is
// (H + (((F >> 1) + (S >> 1) + rounding) >> 7)) >> (shift - 7), since
// first = 256 x (high sum of the half) + F; every term stays within 32 bits.
constexpr int kWordSumsMinShift = kLowBits - 1;
constexpr int kWordSumsMaxShift = 15;  // the rounding stays within 15 bits

// Fitting rows alone are not enough. Below a shift of 7 the remaining shift would be negative, and
// above 15 the rounding could outgrow its bound; such runs take the general frame function
// instead, with the same results.
inline bool WordSumsApply(const LRateRun& run)
{
    return run.wordSums && run.outputShift >= kWordSumsMinShift && run.outputShift <= kWordSumsMaxShift;
}

// Outputs of two channels in lanes 0 and 1, from sums = {H a, H b, F a, F b} and
// seconds = {-, -, S a, S b}.
inline __m128i WordSumOutputs(__m128i sums, __m128i seconds, __m128i rounding, __m128i scaleCount)
{
    // Example with H = 10, F = 300, S = 100, rounding 128 and shift 8: 150 + 50 + 128 = 328, 328
    // >> 7 = 2, and (10 + 2) >> 1 = 6. The plain form gives 1280 + 328 = 1608, and 1608 >> 8 = 6
    // as well.
    const __m128i lows = _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(sums, 1), _mm_srai_epi32(seconds, 1)), rounding);
    // Only lanes 2 and 3 hold low sums here. The byte shift moves them under the high sums in
    // lanes 0 and 1 and drops what was computed from the high sums.
    const __m128i lowsDown = _mm_srli_si128(_mm_srai_epi32(lows, kLowBits - 1), 8);
    // The low part has to be added before this last shift, as its carry can change the result. No
    // limiting follows because the sum already fits 32 bits.
    return _mm_sra_epi32(_mm_add_epi32(sums, lowsDown), scaleCount);
}

// The four lane sums of a, b, c and d.
inline __m128i SumLanes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// The high sum spans all 64 taps, while the low parts stay split by half. Halving a partial sum is
// exact for its high share, a multiple of 256, so only the low share loses a bit that depends on
// the split.
struct WordSumsSse2 {
    __m128i high, first, second;
};

inline __attribute__((always_inline)) WordSumsSse2 ChannelSumsSse2(const LRateSplitRow& row, const std::int16_t* v)
{
    const auto* high = reinterpret_cast<const __m128i*>(row.high);
    const auto* low = reinterpret_cast<const __m128i*>(row.low);
    const auto* x = reinterpret_cast<const __m128i*>(v);
    WordSumsSse2 s{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (int i = 0; i < 8; ++i) {
        const __m128i xi = _mm_loadu_si128(x + i);
        s.high = _mm_add_epi32(s.high, _mm_madd_epi16(xi, _mm_load_si128(high + i)));
        // Vectors 0-3 cover taps 0-31 and vectors 4-7 cover taps 32-63.
        __m128i& half = i < 4 ? s.first : s.second;
        half = _mm_add_epi32(half, _mm_madd_epi16(xi, _mm_load_si128(low + i)));
    }
    return s;
}

// Channels in pairs, the last one of an odd count beside silence.
inline __attribute__((always_inline)) void FrameWordsSse2(const LRateSplitRow& row, const std::int16_t* planes,
                                                          long planeStride, int channels, __m128i rounding,
                                                          __m128i scaleCount, int* out)
{
    int c = 0;
    for (; c + 2 <= channels; c += 2) {
        const WordSumsSse2 a = ChannelSumsSse2(row, planes + c * planeStride);
        const WordSumsSse2 b = ChannelSumsSse2(row, planes + (c + 1) * planeStride);
        const __m128i sums = SumLanes(a.high, b.high, a.first, b.first);
        // WordSumOutputs uses only lanes 2 and 3 of this vector, so the first two arguments merely
        // fill the other lanes.
        const __m128i seconds = SumLanes(a.second, b.second, a.second, b.second);
        // Stores just the two lower lanes, exactly the outputs of channels c and c + 1.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), WordSumOutputs(sums, seconds, rounding, scaleCount));
    }
    // A last single channel writes one int through out[c]; the two-lane store would run past the
    // frame.
    if (c < channels) {
        const WordSumsSse2 a = ChannelSumsSse2(row, planes + c * planeStride);
        const __m128i zero = _mm_setzero_si128();
        const __m128i sums = SumLanes(a.high, zero, a.first, zero);
        const __m128i seconds = SumLanes(a.second, zero, a.second, zero);
        out[c] = _mm_cvtsi128_si32(WordSumOutputs(sums, seconds, rounding, scaleCount));
    }
}

// Adapts the short-sum frame to the argument list of the run loop. The rounding and shift
// arguments are ignored, and the vectors roundingWords and scaleCount are taken from the scope
// where the macro expands, so both must be declared there under these names.
#define VORN_RATE_WORDS_FRAME_SSE2(ROW, V, STRIDE, CHANNELS, ROUNDING, SHIFT, OUT)                              \
    FrameWordsSse2(ROW, V, STRIDE, CHANNELS, roundingWords, scaleCount, OUT)

template <int kChannels>
int RunSse2Loop(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)
{
    // Decided once per run, outside the frame loop. The macro in this branch ends in a return, so
    // the general loop below runs only when the short sums do not apply.
    if (WordSumsApply(run)) {
        const __m128i roundingWords = _mm_set1_epi32(static_cast<int>(run.rounding));
        // The high sum counts units of 256 and the halving takes one bit, so 7 bits of the shift
        // are already accounted for: a shift of 15 leaves 8.
        const __m128i scaleCount = _mm_cvtsi32_si128(run.outputShift - kWordSumsMinShift);
        VORN_RATE_RUN_LOOP(VORN_RATE_WORDS_FRAME_SSE2)
    }
    VORN_RATE_RUN_LOOP(FrameSse2)
}

__attribute__((target("avx2"), always_inline)) inline void FrameAvx2(const LRateSplitRow& row,
                                                                     const std::int16_t* planes, long planeStride,
                                                                     int channels, long long rounding,
                                                                     int outputShift, int* out)
{
    const auto* high = reinterpret_cast<const __m256i*>(row.high);
    const auto* low = reinterpret_cast<const __m256i*>(row.low);
    // Four 16-value vectors cover the 64 taps. They are loaded once before the channel loop, as
    // every channel of the frame uses the same row.
    const __m256i h0 = _mm256_load_si256(high), h1 = _mm256_load_si256(high + 1);
    const __m256i h2 = _mm256_load_si256(high + 2), h3 = _mm256_load_si256(high + 3);
    const __m256i l0 = _mm256_load_si256(low), l1 = _mm256_load_si256(low + 1);
    const __m256i l2 = _mm256_load_si256(low + 2), l3 = _mm256_load_si256(low + 3);
    for (int c = 0; c < channels; ++c) {
        const auto* v = reinterpret_cast<const __m256i*>(planes + c * planeStride);
        const __m256i x0 = _mm256_loadu_si256(v), x1 = _mm256_loadu_si256(v + 1);
        const __m256i x2 = _mm256_loadu_si256(v + 2), x3 = _mm256_loadu_si256(v + 3);
        // Vectors 0 and 1 hold taps 0-31 and vectors 2 and 3 taps 32-63, so the partial sums split
        // at the same tap as in the scalar form.
        const __m256i hf = _mm256_add_epi32(_mm256_madd_epi16(x0, h0), _mm256_madd_epi16(x1, h1));
        const __m256i lf = _mm256_add_epi32(_mm256_madd_epi16(x0, l0), _mm256_madd_epi16(x1, l1));
        const __m256i hs = _mm256_add_epi32(_mm256_madd_epi16(x2, h2), _mm256_madd_epi16(x3, h3));
        const __m256i ls = _mm256_add_epi32(_mm256_madd_epi16(x2, l2), _mm256_madd_epi16(x3, l3));
        // Pairwise sums down to {high first, low first, high second, low second} in each half.
        const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(hf, lf), _mm256_hadd_epi32(hs, ls));
        // The horizontal adds work within each 128-bit half separately, so the two halves still
        // have to be added.
        const __m128i r = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const std::int64_t first = std::int64_t{_mm_cvtsi128_si32(r)} * (1 << kLowBits) + _mm_extract_epi32(r, 1);
        const std::int64_t second =
            std::int64_t{_mm_extract_epi32(r, 2)} * (1 << kLowBits) + _mm_extract_epi32(r, 3);
        out[c] = ScaleAndLimit(first, second, rounding, outputShift);
    }
}

// Contains AVX2 instructions, so it may be called only where the processor has them;
// LRateFilterFrameFor checks this before returning it.
__attribute__((target("avx2"))) void FilterFrameAvx2(const LRateSplitRow& row, const std::int16_t* planes,
                                                     long planeStride, int channels, long long rounding,
                                                     int outputShift, int* out)
{
    FrameAvx2(row, planes, planeStride, channels, rounding, outputShift, out);
}

struct WordSumsAvx2 {
    __m256i high, first, second;
};

// Gives the same three sums as ChannelSumsSse2, spread over eight lanes instead of four.
__attribute__((target("avx2"), always_inline)) inline WordSumsAvx2 ChannelSumsAvx2(const LRateSplitRow& row,
                                                                                   const std::int16_t* v)
{
    const auto* high = reinterpret_cast<const __m256i*>(row.high);
    const auto* low = reinterpret_cast<const __m256i*>(row.low);
    const auto* x = reinterpret_cast<const __m256i*>(v);
    const __m256i x0 = _mm256_loadu_si256(x), x1 = _mm256_loadu_si256(x + 1);
    const __m256i x2 = _mm256_loadu_si256(x + 2), x3 = _mm256_loadu_si256(x + 3);
    const __m256i h01 = _mm256_add_epi32(_mm256_madd_epi16(x0, _mm256_load_si256(high)),
                                         _mm256_madd_epi16(x1, _mm256_load_si256(high + 1)));
    const __m256i h23 = _mm256_add_epi32(_mm256_madd_epi16(x2, _mm256_load_si256(high + 2)),
                                         _mm256_madd_epi16(x3, _mm256_load_si256(high + 3)));
    // The order must follow the fields of WordSumsAvx2: high, first, second.
    return {_mm256_add_epi32(h01, h23),
            _mm256_add_epi32(_mm256_madd_epi16(x0, _mm256_load_si256(low)),
                             _mm256_madd_epi16(x1, _mm256_load_si256(low + 1))),
            _mm256_add_epi32(_mm256_madd_epi16(x2, _mm256_load_si256(low + 2)),
                             _mm256_madd_epi16(x3, _mm256_load_si256(low + 3)))};
}

// {H a, H b, F a, F b} and {S a, S b, S a, S b} of two channels' sums.
__attribute__((target("avx2"), always_inline)) inline __m128i PairOutputsAvx2(const WordSumsAvx2& a,
                                                                              const WordSumsAvx2& b,
                                                                              __m128i rounding,
                                                                              __m128i scaleCount)
{
    const __m256i sums8 = _mm256_hadd_epi32(_mm256_hadd_epi32(a.high, b.high), _mm256_hadd_epi32(a.first, b.first));
    const __m256i pairs = _mm256_hadd_epi32(a.second, b.second);
    const __m256i seconds8 = _mm256_hadd_epi32(pairs, pairs);
    // Joining the two 128-bit halves leaves the same lane layout as the SSE2 path, so both share
    // WordSumOutputs.
    const __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(sums8), _mm256_extracti128_si256(sums8, 1));
    const __m128i seconds = _mm_add_epi32(_mm256_castsi256_si128(seconds8), _mm256_extracti128_si256(seconds8, 1));
    return WordSumOutputs(sums, seconds, rounding, scaleCount);
}

__attribute__((target("avx2"), always_inline)) inline void FrameWordsAvx2(const LRateSplitRow& row,
                                                                         const std::int16_t* planes,
                                                                         long planeStride, int channels,
                                                                         __m128i rounding, __m128i scaleCount,
                                                                         int* out)
{
    int c = 0;
    for (; c + 2 <= channels; c += 2) {
        const WordSumsAvx2 a = ChannelSumsAvx2(row, planes + c * planeStride);
        const WordSumsAvx2 b = ChannelSumsAvx2(row, planes + (c + 1) * planeStride);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), PairOutputsAvx2(a, b, rounding, scaleCount));
    }
    // The odd channel is paired with zero sums and only lane 0 is written.
    if (c < channels) {
        const WordSumsAvx2 a = ChannelSumsAvx2(row, planes + c * planeStride);
        const __m256i zero = _mm256_setzero_si256();
        out[c] = _mm_cvtsi128_si32(PairOutputsAvx2(a, {zero, zero, zero}, rounding, scaleCount));
    }
}

#define VORN_RATE_WORDS_FRAME_AVX2(ROW, V, STRIDE, CHANNELS, ROUNDING, SHIFT, OUT)                              \
    FrameWordsAvx2(ROW, V, STRIDE, CHANNELS, roundingWords, scaleCount, OUT)

// The function carries the AVX2 target itself because the compiler can inline the AVX2 frame
// bodies only into a caller with that target.
template <int kChannels>
__attribute__((target("avx2"))) int RunAvx2Loop(const LRateRun& run, int& readIndex, int& phase, int limit,
                                                int* out, int frames)
{
    if (WordSumsApply(run)) {
        // The cast loses nothing: WordSumsApply has limited the shift, and with it the rounding,
        // to the 15-bit range.
        const __m128i roundingWords = _mm_set1_epi32(static_cast<int>(run.rounding));
        const __m128i scaleCount = _mm_cvtsi32_si128(run.outputShift - kWordSumsMinShift);
        VORN_RATE_RUN_LOOP(VORN_RATE_WORDS_FRAME_AVX2)
    }
    VORN_RATE_RUN_LOOP(FrameAvx2)
}

#endif

// Buffer filling. The scalar forms are the reference; the vector ones do mono and
// stereo and hand other counts to the scalar loop.

inline unsigned Magnitude(int v)
{
    // Negating as unsigned keeps the most negative int defined: it gives 2147483648, where a
    // signed negation would overflow.
    return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
}

// Returns 0 for an empty range, which lets PeakAvx2 pass its remainder here even when nothing is
// left.
unsigned PeakScalar(const int* values, long count)
{
    unsigned peak = 0;
    for (long i = 0; i < count; ++i)
        peak = std::max(peak, Magnitude(values[i]));
    return peak;
}

// (value + half) >> shift, for shift above 0 without a wider type: the bit below
// the kept ones rounds. A value that rounds up to 32768 is held at 32767.
inline std::int16_t Reduced(int value, int shift)
{
    // Shift 0 needs its own case, since the rounding bit below would be read with a shift of -1.
    // The cast relies on the caller's shift bringing the peak within 16 bits.
    if (shift == 0)
        return static_cast<std::int16_t>(value);
    // With shift 2, 7 gives 1 + 1 = 2 and -6 gives -2 + 1 = -1, the same as (value + 2) >> 2.
    // Adding the half first could overflow for values near the int limit.
    return static_cast<std::int16_t>(std::min((value >> shift) + ((value >> (shift - 1)) & 1), 0x7FFF));
}

void ToPlanesScalar(const int* in, int frames, int channels, int shift, std::int16_t* planes, long planeStride)
{
    // Goes plane by plane, picking every channels-th value of the input.
    for (int c = 0; c < channels; ++c) {
        std::int16_t* out = planes + c * planeStride;
        for (int f = 0; f < frames; ++f)
            out[f] = Reduced(in[static_cast<long>(f) * channels + c], shift);
    }
}

#if VORN_RATE_X86

// Four values reduced as Reduced does; the hold at 32767 is the saturation of the
// pack that follows (nothing falls below -32768 where the peak allows the shift).
inline __m128i ReducedFour(__m128i v, __m128i shiftLess1)
{
    const __m128i one = _mm_set1_epi32(1);
    // Shifts by one less than asked, adds one and shifts once more: 7 with shift 2 becomes 3, 4,
    // then 2, as in Reduced.
    return _mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(v, shiftLess1), one), 1);
}

template <bool kShifted>
void ToPlanesVectors(const int* in, int frames, int channels, int shift, std::int16_t* planes, long planeStride)
{
    // The count is forced to 0 for the unshifted form, where shift - 1 would be negative; the
    // lambda then returns its input unchanged.
    const __m128i shiftLess1 = _mm_cvtsi32_si128(kShifted ? shift - 1 : 0);
    auto reduce = [shiftLess1](__m128i v) { return kShifted ? ReducedFour(v, shiftLess1) : v; };
    const auto* x = reinterpret_cast<const __m128i*>(in);
    int f = 0;
    // The other branch assumes exactly two channels, which ToPlanesSse2 ensures by sending larger
    // counts elsewhere.
    if (channels == 1) {
        for (; f + 8 <= frames; f += 8, x += 2) {
            // The pack narrows eight 32-bit values to 16 bits with signed saturation, turning a
            // value rounded up to 32768 into 32767.
            const __m128i packed = _mm_packs_epi32(reduce(_mm_loadu_si128(x)), reduce(_mm_loadu_si128(x + 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + f), packed);
        }
    } else {
        std::int16_t* right = planes + planeStride;
        for (; f + 8 <= frames; f += 8, x += 4) {
            // {l0 r0 l1 r1} -> {l0 l1 r0 r1}, then the left and right halves joined.
            const __m128i a = _mm_shuffle_epi32(_mm_loadu_si128(x), 0xD8);
            const __m128i b = _mm_shuffle_epi32(_mm_loadu_si128(x + 1), 0xD8);
            const __m128i c = _mm_shuffle_epi32(_mm_loadu_si128(x + 2), 0xD8);
            const __m128i d = _mm_shuffle_epi32(_mm_loadu_si128(x + 3), 0xD8);
            const __m128i leftPacked = _mm_packs_epi32(reduce(_mm_unpacklo_epi64(a, b)), reduce(_mm_unpacklo_epi64(c, d)));
            const __m128i rightPacked =
                _mm_packs_epi32(reduce(_mm_unpackhi_epi64(a, b)), reduce(_mm_unpackhi_epi64(c, d)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + f), leftPacked);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(right + f), rightPacked);
        }
    }
    // The scalar loop finishes the last 0 to 7 frames. Input and planes both start at frame f,
    // while the stride stays the same because it separates planes, not frames.
    ToPlanesScalar(in + static_cast<long>(f) * channels, frames - f, channels, shift, planes + f, planeStride);
}

void ToPlanesSse2(const int* in, int frames, int channels, int shift, std::int16_t* planes, long planeStride)
{
    if (channels > 2)
        ToPlanesScalar(in, frames, channels, shift, planes, planeStride);
    else if (shift == 0)
        ToPlanesVectors<false>(in, frames, channels, shift, planes, planeStride);
    else
        ToPlanesVectors<true>(in, frames, channels, shift, planes, planeStride);
}

__attribute__((target("avx2"))) unsigned PeakAvx2(const int* values, long count)
{
    __m256i peaks = _mm256_setzero_si256();
    long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        // The absolute value leaves the most negative int with its bits unchanged; the unsigned
        // maximum reads them as 2^31, matching Magnitude.
        peaks = _mm256_max_epu32(peaks, _mm256_abs_epi32(v));
    }
    alignas(32) unsigned lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), peaks);
    // The values after the last full group of eight are measured by the scalar form, then merged
    // with the eight lane maxima.
    unsigned peak = PeakScalar(values + i, count - i);
    for (const unsigned lane : lanes)
        peak = std::max(peak, lane);
    return peak;
}

#endif

// Mono and stereo get loops of their own; other counts share one.
#define VORN_RATE_RUN_ENTRY(NAME, LOOP)                                                                         \
    int NAME(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)                \
    {                                                                                                           \
        switch (run.channels) {                                                                                 \
        case 1:                                                                                                 \
            return LOOP<1>(run, readIndex, phase, limit, out, frames);                                          \
        case 2:                                                                                                 \
            return LOOP<2>(run, readIndex, phase, limit, out, frames);                                          \
        default:                                                                                                \
            return LOOP<0>(run, readIndex, phase, limit, out, frames);                                          \
        }                                                                                                       \
    }

VORN_RATE_RUN_ENTRY(RunScalar, RunScalarLoop)
#if VORN_RATE_X86
VORN_RATE_RUN_ENTRY(RunSse2, RunSse2Loop)
VORN_RATE_RUN_ENTRY(RunAvx2, RunAvx2Loop)
#endif

LRateKernel BestKernel()
{
#if VORN_RATE_X86
    // SSE2 is the lowest choice on this platform, so only AVX2 has to be asked for at run time.
    return __builtin_cpu_supports("avx2") ? LRateKernel::kAvx2 : LRateKernel::kSse2;
#else
    return LRateKernel::kScalar;
#endif
}

// Starts with the best kernel and is atomic, so one thread may change the choice while another
// reads it.
std::atomic<LRateKernel> gActiveKernel{BestKernel()};

} // namespace

bool LRateSplitRowFrom(const int* row, int taps, LRateSplitRow& split)
{
    bool fits = true;
    // Fills all 64 places whatever the value of taps, because the kernels read the full row
    // without knowing its real length.
    for (int k = 0; k < LRateSplitRow::kPaddedTaps; ++k) {
        int tap = k < taps ? row[k] : 0;
        // A tap out of range is stored as 0 and the rest are still split, so the row is complete
        // but no longer the requested filter. The caller has to act on the false result.
        if (tap <= -kSplitLimit || tap >= kSplitLimit) {
            fits = false;
            tap = 0;
        }
        split.high[k] = static_cast<std::int16_t>(tap >> kLowBits);  // arithmetic shift: floor
        // The mask matches the floor above for negative taps too: -1 gives high -1 and low 255.
        split.low[k] = static_cast<std::int16_t>(tap & kLowMask);
    }
    return fits;
}

bool LRateRowsFitWordSums(const LRateSplitRow* rows, int count)
{
    // The largest accepted sum, 65279, times 32768 is 2139062272, about 8.4 million below 2^31.
    // The low parts add at most 32 x 255 x 32768 / 128 = 2088960 plus a small rounding share, so
    // the total in WordSumOutputs still fits.
    constexpr int kMaxHighMagnitude = (1 << 16) - (1 << kLowBits);
    for (int i = 0; i < count; ++i) {
        int magnitude = 0;
        for (const std::int16_t high : rows[i].high)
            magnitude += high < 0 ? -high : high;
        // One row that is too large rules out the short path for the whole set, since a run may
        // use any of its rows. An empty set passes.
        if (magnitude >= kMaxHighMagnitude)
            return false;
    }
    return true;
}

bool LRateKernelSupported(LRateKernel kernel)
{
    switch (kernel) {
    case LRateKernel::kScalar:
        return true;
    case LRateKernel::kSse2:
        return VORN_RATE_X86 != 0;
    case LRateKernel::kAvx2:
        // Covers both the build and the processor: without x86 support BestKernel returns the
        // scalar kernel, so this is false there.
        return BestKernel() == LRateKernel::kAvx2;
    }
    // Reached only for a value that is none of the enumerators.
    return false;
}

LRateFilterFrameFn LRateFilterFrameFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    // An AVX2 request on a processor without it falls through to the scalar form, not to SSE2.
    if (kernel == LRateKernel::kAvx2 && LRateKernelSupported(kernel))
        return FilterFrameAvx2;
    if (kernel == LRateKernel::kSse2)
        return FilterFrameSse2;
#else
    (void)kernel;
#endif
    return FilterFrameScalar;
}

LRatePeakFn LRatePeakFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    // There is no SSE2 form, so that kernel gets the scalar peak; the 32-bit absolute value and
    // unsigned maximum belong to later instruction sets.
    if (kernel == LRateKernel::kAvx2 && LRateKernelSupported(kernel))
        return PeakAvx2;
#else
    (void)kernel;
#endif
    return PeakScalar;
}

LRateToPlanesFn LRateToPlanesFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    // Both vector kernels share the SSE2 form, so no processor check is needed even for AVX2.
    if (kernel != LRateKernel::kScalar)
        return ToPlanesSse2;
#else
    (void)kernel;
#endif
    return ToPlanesScalar;
}

LRateFilterRunFn LRateFilterRunFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    // Follows the same selection as LRateFilterFrameFor, so a frame and a run requested for one
    // kernel use the same arithmetic.
    if (kernel == LRateKernel::kAvx2 && LRateKernelSupported(kernel))
        return RunAvx2;
    if (kernel == LRateKernel::kSse2)
        return RunSse2;
#else
    (void)kernel;
#endif
    return RunScalar;
}

LRateKernel LRateActiveKernel()
{
    // Relaxed order is enough because the value stands alone and no other data is published with
    // it.
    return gActiveKernel.load(std::memory_order_relaxed);
}

void LRateUseKernel(LRateKernel kernel)
{
    // An unsupported request is replaced by the best kernel, so the stored value can run on this
    // processor. Function pointers obtained earlier are not affected by the change.
    gActiveKernel.store(LRateKernelSupported(kernel) ? kernel : BestKernel(), std::memory_order_relaxed);
}
