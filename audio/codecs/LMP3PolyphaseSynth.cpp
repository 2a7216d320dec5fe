/*
 * Turns 32 subband values per channel into 32 integer samples per channel. Synthesize moves the
 * history position down by one block of 64, lets MatrixMultiply fill that block for each channel,
 * and has VectorWindowSum weight the latest 16 blocks with the window D and convert the sums. Both
 * steps exist in an eight-lane and a four-lane form built from the same templates, chosen at each
 * call by Mp3UseAvx2(). The matrix coefficients are shared by all instances, while the history and
 * its position belong to one instance and carry over between calls.
 */
#include "LMP3PolyphaseSynth.h"

#include "LMP3LookupTables.h"
#include "LMP3Vector.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>

namespace {

// The first 257 coefficients of the standard's synthesis window; the rest
// mirror them: D[512 - i] = -D[i], except at multiples of 64 where the sign
// is kept.
constexpr float kWindowHalf[257] = {
    0.000000000f, -0.000015259f, -0.000015259f, -0.000015259f, -0.000015259f, -0.000015259f, -0.000015259f, -0.000030518f,
    -0.000030518f, -0.000030518f, -0.000030518f, -0.000045776f, -0.000045776f, -0.000061035f, -0.000061035f, -0.000076294f,
    -0.000076294f, -0.000091553f, -0.000106812f, -0.000106812f, -0.000122070f, -0.000137329f, -0.000152588f, -0.000167847f,
    -0.000198364f, -0.000213623f, -0.000244141f, -0.000259399f, -0.000289917f, -0.000320435f, -0.000366211f, -0.000396729f,
    -0.000442505f, -0.000473022f, -0.000534058f, -0.000579834f, -0.000625610f, -0.000686646f, -0.000747681f, -0.000808716f,
    -0.000885010f, -0.000961304f, -0.001037598f, -0.001113892f, -0.001205444f, -0.001296997f, -0.001388550f, -0.001480103f,
    -0.001586914f, -0.001693726f, -0.001785278f, -0.001907349f, -0.002014160f, -0.002120972f, -0.002243042f, -0.002349854f,
    -0.002456665f, -0.002578735f, -0.002685547f, -0.002792358f, -0.002899170f, -0.002990723f, -0.003082275f, -0.003173828f,
    0.003250122f, 0.003326416f, 0.003387451f, 0.003433228f, 0.003463745f, 0.003479004f, 0.003479004f, 0.003463745f,
    0.003417969f, 0.003372192f, 0.003280640f, 0.003173828f, 0.003051758f, 0.002883911f, 0.002700806f, 0.002487183f,
    0.002227783f, 0.001937866f, 0.001617432f, 0.001266479f, 0.000869751f, 0.000442505f, -0.000030518f, -0.000549316f,
    -0.001098633f, -0.001693726f, -0.002334595f, -0.003005981f, -0.003723145f, -0.004486084f, -0.005294800f, -0.006118774f,
    -0.007003784f, -0.007919312f, -0.008865356f, -0.009841919f, -0.010848999f, -0.011886597f, -0.012939453f, -0.014022827f,
    -0.015121460f, -0.016235352f, -0.017349243f, -0.018463135f, -0.019577026f, -0.020690918f, -0.021789551f, -0.022857666f,
    -0.023910522f, -0.024932861f, -0.025909424f, -0.026840210f, -0.027725220f, -0.028533936f, -0.029281616f, -0.029937744f,
    -0.030532837f, -0.031005859f, -0.031387329f, -0.031661987f, -0.031814575f, -0.031845093f, -0.031738281f, -0.031478882f,
    0.031082153f, 0.030517578f, 0.029785156f, 0.028884888f, 0.027801514f, 0.026535034f, 0.025085449f, 0.023422241f,
    0.021575928f, 0.019531250f, 0.017257690f, 0.014801025f, 0.012115479f, 0.009231567f, 0.006134033f, 0.002822876f,
    -0.000686646f, -0.004394531f, -0.008316040f, -0.012420654f, -0.016708374f, -0.021179199f, -0.025817871f, -0.030609131f,
    -0.035552979f, -0.040634155f, -0.045837402f, -0.051132202f, -0.056533813f, -0.061996460f, -0.067520142f, -0.073059082f,
    -0.078628540f, -0.084182739f, -0.089706421f, -0.095169067f, -0.100540161f, -0.105819702f, -0.110946655f, -0.115921021f,
    -0.120697021f, -0.125259399f, -0.129562378f, -0.133590698f, -0.137298584f, -0.140670776f, -0.143676758f, -0.146255493f,
    -0.148422241f, -0.150115967f, -0.151306152f, -0.151962280f, -0.152069092f, -0.151596069f, -0.150497437f, -0.148773193f,
    -0.146362305f, -0.143264771f, -0.139450073f, -0.134887695f, -0.129577637f, -0.123474121f, -0.116577148f, -0.108856201f,
    0.100311279f, 0.090927124f, 0.080688477f, 0.069595337f, 0.057617188f, 0.044784546f, 0.031082153f, 0.016510010f,
    0.001068115f, -0.015228271f, -0.032379150f, -0.050354004f, -0.069168091f, -0.088775635f, -0.109161377f, -0.130310059f,
    -0.152206421f, -0.174789429f, -0.198059082f, -0.221984863f, -0.246505737f, -0.271591187f, -0.297210693f, -0.323318481f,
    -0.349868774f, -0.376800537f, -0.404083252f, -0.431655884f, -0.459472656f, -0.487472534f, -0.515609741f, -0.543823242f,
    -0.572036743f, -0.600219727f, -0.628295898f, -0.656219482f, -0.683914185f, -0.711318970f, -0.738372803f, -0.765029907f,
    -0.791213989f, -0.816864014f, -0.841949463f, -0.866363525f, -0.890090942f, -0.913055420f, -0.935195923f, -0.956481934f,
    -0.976852417f, -0.996246338f, -1.014617920f, -1.031936646f, -1.048156738f, -1.063217163f, -1.077117920f, -1.089782715f,
    -1.101211548f, -1.111373901f, -1.120223999f, -1.127746582f, -1.133926392f, -1.138763428f, -1.142211914f, -1.144287109f,
    1.144989014f};

// Expands the half window to 512 entries at compile time. Entry 257 becomes -d[255], which is
// 1.144287109, while entry 320 is a multiple of 64 and copies d[192], 0.100311279, with its sign.
struct WindowTable {
    float d[512];
    constexpr WindowTable() : d()
    {
        for (int i = 0; i <= 256; ++i)
            d[i] = kWindowHalf[i];
        for (int i = 257; i < 512; ++i)
            d[i] = (i % 64 == 0) ? kWindowHalf[512 - i] : -kWindowHalf[512 - i];
    }
};
constexpr WindowTable kWindow;

// Start of the 32 history values that go with each window row m. Even rows read the first half of
// block m, at 64m, and odd rows the second half, at 64m + 32: row 2 starts at 128 and row 3 at
// 224. Block 0 is the newest.
constexpr int kWindowOffsets[16] = {0, 96, 128, 224, 256, 352, 384, 480, 512, 608, 640, 736, 768, 864, 896, 992};
// Largest float that converts to a 32-bit integer; garbage input saturates there.
constexpr float kIntLimit = 2147483520.0f;

}  // namespace

// The macros spell out all 512 entries as constant expressions, so D is ready before any run-time
// initialisation.
const float LMP3PolyphaseSynth::D[512] = {
#define W8(i) kWindow.d[i], kWindow.d[i + 1], kWindow.d[i + 2], kWindow.d[i + 3], kWindow.d[i + 4], kWindow.d[i + 5], kWindow.d[i + 6], kWindow.d[i + 7]
#define W64(i) W8(i), W8(i + 8), W8(i + 16), W8(i + 24), W8(i + 32), W8(i + 40), W8(i + 48), W8(i + 56)
    W64(0), W64(64), W64(128), W64(192), W64(256), W64(320), W64(384), W64(448)
#undef W64
#undef W8
};

namespace {
// Declared ahead because the constructor calls Columns() before its definition appears.
struct SynthColumns;
const SynthColumns& Columns();
}  // namespace

LMP3PolyphaseSynth::LMP3PolyphaseSynth() : mHistory(new float[2 * kHistoryPerChannel]())
{
    Columns();  // built here, not on the first real-time call
    Reset();
}

LMP3PolyphaseSynth::~LMP3PolyphaseSynth() { delete[] mHistory; }

// Clears only from the reset position upwards. Lower places need no clearing, because the position
// moves down and each block is written before the window reads it.
void LMP3PolyphaseSynth::Reset()
{
    mPosition = kResetPosition;
    for (int ch = 0; ch < 2; ++ch)
        std::fill(mHistory + ch * kHistoryPerChannel + kResetPosition, mHistory + (ch + 1) * kHistoryPerChannel, 0.0f);
}

namespace {

// The matrixing: x[j] = sum over k of cos(j(2k + 1)pi/64) s[k] (the synthesis
// matrix of the lookup tables, which carries the output scale), and the 64
// history values v[i] = x[16 + i] with x[32] = 0, x[64 - j] = -x[j],
// x[64 + j] = -x[j], that is x[16 .. 31], 0, -x[31 .. 1], -x[0 .. 15]. Since the coefficient of s[31 - k] is (-1)^j times that
// of s[k], the even x come from the 16 sums s[k] + s[31 - k] and the odd x
// from the 16 differences: two 16 x 16 products.
struct SynthColumns {
    alignas(32) float even[16][16];  // [k][p]: coefficient of x[2p]
    alignas(32) float odd[16][16];   // [k][p]: coefficient of x[2p + 1]
    SynthColumns()
    {
        // Rows 0 to 15 are enough: the inputs of rows 16 to 31 are folded onto them by the sums
        // and differences in MatrixBody.
        const LMP3LookupTables& t = GetMp3LookUpTable();
        for (int k = 0; k < 16; ++k)
            for (int p = 0; p < 16; ++p) {
                even[k][p] = t.mSynthMatrix[k][2 * p];
                odd[k][p] = t.mSynthMatrix[k][2 * p + 1];
            }
    }
};

const SynthColumns& Columns()
{
    // Built once per process on the first call; concurrent first callers wait for it.
    static const SynthColumns columns;
    return columns;
}

// Computes one channel's block of 64 history values from 32 subbands. The folding leaves 2 * 16 *
// 16 = 512 products instead of 1024. The restrict qualifiers promise that the output block does
// not overlap the input.
template <class V>
VORN_MP3_INLINE void MatrixBody(float* __restrict history, const SynthColumns& m, const float* __restrict s)
{
    constexpr int W = kMp3Width<V>;
    constexpr int kHalf = 16 / W;  // vectors of 16 values
    alignas(32) float sums[16];
    alignas(32) float differences[16];
    // Input 31 - k has the angle j * pi minus that of input k, so its cosine is equal for even j
    // and negated for odd j. One coefficient therefore serves both inputs.
    for (int k = 0; k < 16; ++k) {
        sums[k] = s[k] + s[31 - k];
        differences[k] = s[k] - s[31 - k];
    }

    // Even x (x[0], x[2] .. x[30]) from the sums, odd x from the differences.
    V even[kHalf];
    V odd[kHalf];
    Mp3RowProduct<V, 16, 16>(even, sums, &m.even[0][0]);
    Mp3RowProduct<V, 16, 16>(odd, differences, &m.odd[0][0]);
    if constexpr (W == 8) {
        // even0 holds x[0], x[2] .. x[14] and even1 x[16] .. x[30]; odd0 and odd1 hold the odd
        // neighbours. Each shuffle interleaves an even and an odd vector back into consecutive x,
        // upwards or, for the mirrored part, downwards.
        const Mp3Vec8 even0 = even[0];
        const Mp3Vec8 even1 = even[1];
        const Mp3Vec8 odd0 = odd[0];
        const Mp3Vec8 odd1 = odd[1];
        // Lanes 0..7 of a shuffle are the first vector, 8..15 the second.
        Mp3At<V>(history).v = __builtin_shufflevector(even1, odd1, 0, 8, 1, 9, 2, 10, 3, 11);        // x[16 .. 23]
        Mp3At<V>(history + 8).v = __builtin_shufflevector(even1, odd1, 4, 12, 5, 13, 6, 14, 7, 15);  // x[24 .. 31]
        // This is x[32]: its cosines are taken at odd multiples of pi/2 and vanish.
        history[16] = 0.0f;
        Mp3At<V>(history + 17).v = -__builtin_shufflevector(even1, odd1, 15, 7, 14, 6, 13, 5, 12, 4);  // -x[31 .. 24]
        Mp3At<V>(history + 25).v = -__builtin_shufflevector(even1, odd1, 11, 3, 10, 2, 9, 1, 8, 0);   // -x[23 .. 16]
        Mp3At<V>(history + 33).v = -__builtin_shufflevector(even0, odd0, 15, 7, 14, 6, 13, 5, 12, 4);  // -x[15 .. 8]
        // Four vectors from 17 on cover 32 places, but the falling run has only 31, 17 to 47. The
        // last lane therefore lands on 48, where the next store puts the same value, -x[0].
        Mp3At<V>(history + 41).v = -__builtin_shufflevector(even0, odd0, 11, 3, 10, 2, 9, 1, 8, 0);    // -x[7 .. 0], 48 rewritten below
        Mp3At<V>(history + 48).v = -__builtin_shufflevector(even0, odd0, 0, 8, 1, 9, 2, 10, 3, 11);    // -x[0 .. 7]
        Mp3At<V>(history + 56).v = -__builtin_shufflevector(even0, odd0, 4, 12, 5, 13, 6, 14, 7, 15);  // -x[8 .. 15]
    } else {
        // With four lanes the products are first put back in order in x: lane 2 of vector 1 goes
        // to x[12] and x[13]. The loops below then write the same layout as the eight-lane branch.
        alignas(32) float x[32];
        for (int v = 0; v < kHalf; ++v)
            for (int l = 0; l < W; ++l) {
                x[2 * (W * v + l)] = even[v][l];
                x[2 * (W * v + l) + 1] = odd[v][l];
            }
        for (int i = 0; i < 16; ++i)
            history[i] = x[16 + i];
        history[16] = 0.0f;
        // Runs down from -x[31] at 17 to -x[1] at 47.
        for (int i = 17; i < 48; ++i)
            history[i] = -x[48 - i];
        // Runs up again from -x[0] at 48 to -x[15] at 63.
        for (int i = 48; i < 64; ++i)
            history[i] = -x[i - 48];
    }
}

// Windowing of `Channels` channels at once: sum[j] = sum over m of
// D[32m + j] * history[offset_m + j], the partial sums in registers (split
// over even and odd m where registers allow, so that additions do not wait
// on each other).
template <class V, int Channels>
VORN_MP3_INLINE void WindowBody(const float* __restrict D, const float* __restrict history, float* __restrict sums)
{
    constexpr int W = kMp3Width<V>;
    constexpr int kVectors = 32 / W;
    // Two sets are used only for one channel in eight lanes, which needs 4 vectors. Two channels
    // in eight lanes, or one in four lanes, already need 8 accumulators and keep a single set. The
    // order of additions thus differs between the forms, so their sums can differ in the last
    // bits.
    constexpr int kSets = Channels * kVectors <= 4 ? 2 : 1;
    V acc[kSets][Channels][kVectors] = {};
#pragma GCC unroll 16
    // Steps by the number of sets; 16 rows divide evenly by 1 and by 2, so no row is left over.
    for (int m = 0; m < 16; m += kSets) {
#pragma GCC unroll 2
        for (int set = 0; set < kSets; ++set) {
            const float* d = D + 32 * (m + set);
            const int offset = kWindowOffsets[m + set];
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) {
                // The window vector is loaded once and used for every channel.
                const V dv = Mp3At<V>(d + W * v).v;
#pragma GCC unroll 2
                for (int ch = 0; ch < Channels; ++ch)
                    acc[set][ch][v] +=
                        dv * Mp3At<V>(history + ch * LMP3PolyphaseSynth::kHistoryPerChannel + offset + W * v).v;
            }
        }
    }
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v)
        for (int ch = 0; ch < Channels; ++ch) {
            // Joins the even-row and odd-row partial sums when there are two sets. Channel ch
            // lands at sums + 32 * ch.
            V sum = acc[0][ch][v];
            if constexpr (kSets == 2)
                sum += acc[1][ch][v];
            Mp3At<V>(sums + 32 * ch + W * v).v = sum;
        }
}

// Truncation toward zero of 32 sums per channel into (interleaved) samples;
// sums beyond the 32-bit range, and NaN from garbage input, saturate at the
// limits.
void ConvertSums(const float* sums, int* out, int channels)
{
#if defined(__SSE2__)
    // The clamp has to come before the conversion, which turns any value outside the 32-bit range
    // into the most negative integer; a loud positive peak would otherwise flip its sign.
    const __m128 high = _mm_set1_ps(kIntLimit);
    const __m128 low = _mm_set1_ps(-kIntLimit);
    for (int j = 0; j < 32; j += 4) {
        // max(x, low) gives low for NaN; min then keeps it.
        const __m128i left = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(sums + j), low), high));
        if (channels == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), left);
            continue;
        }
        const __m128i right = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(sums + 32 + j), low), high));
        // Interleaves four left and four right samples: the low unpack gives L0 R0 L1 R1, the high
        // one L2 R2 L3 R3. At j = 4 they go to out[8] to out[15].
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j), _mm_unpacklo_epi32(left, right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j + 4), _mm_unpackhi_epi32(left, right));
    }
#else
    for (int ch = 0; ch < channels; ++ch)
        for (int j = 0; j < 32; ++j) {
            const float v = sums[32 * ch + j];
            // Both comparisons are false for NaN, which therefore ends at the lower limit, as in
            // the vector form.
            const float s = v >= kIntLimit ? kIntLimit : (v > -kIntLimit ? v : -kIntLimit);
            // In stereo, sample 3 of channel 1 goes to out[7]; in mono the index is simply j.
            out[j * channels + ch] = static_cast<int>(s);
        }
#endif
}

// Reached only when Mp3UseAvx2() answers true, as is WindowAvx2.
VORN_MP3_UNTRACED VORN_MP3_AVX2 void MatrixAvx2(float* history, const SynthColumns& matrix, const float* subbands)
{
    MatrixBody<Mp3Vec8>(history, matrix, subbands);
}

VORN_MP3_UNTRACED void MatrixBase(float* history, const SynthColumns& matrix, const float* subbands)
{
    MatrixBody<Mp3Vec4>(history, matrix, subbands);
}

// Handles both channels in one pass over the window, with the channel count fixed at compile time
// for each case.
VORN_MP3_UNTRACED VORN_MP3_AVX2 void WindowAvx2(const float* D, const float* history, float* sums, int channels)
{
    if (channels == 2)
        WindowBody<Mp3Vec8, 2>(D, history, sums);
    else
        WindowBody<Mp3Vec8, 1>(D, history, sums);
}

// Takes the channels one after the other, since a single channel already needs eight accumulators
// at this width.
VORN_MP3_UNTRACED void WindowBase(const float* D, const float* history, float* sums, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        WindowBody<Mp3Vec4, 1>(D, history + ch * LMP3PolyphaseSynth::kHistoryPerChannel, sums + 32 * ch);
}

}  // namespace

// Writes exactly 64 floats at history, the newest block of one channel, from that channel's 32
// subbands.
void LMP3PolyphaseSynth::MatrixMultiply(float* history, const float* subbands)
{
    (Mp3UseAvx2() ? MatrixAvx2 : MatrixBase)(history, Columns(), subbands);
}

// history points at the newest block of channel 0; channel 1 is read kHistoryPerChannel floats
// further on. out receives 32 samples in mono and 64 in stereo, where left and right alternate.
void LMP3PolyphaseSynth::VectorWindowSum(const float* history, int* out, int channels)
{
    // Channel 1 uses the second 32 entries, which stay unset and unread in mono.
    alignas(32) float sums[64];
    (Mp3UseAvx2() ? WindowAvx2 : WindowBase)(D, history, sums, channels);
    ConvertSums(sums, out, channels);
}

// subbands holds the 32 values of the first channel, followed in stereo by the 32 of the second.
void LMP3PolyphaseSynth::Synthesize(const float* subbands, int* out, bool stereo)
{
    const int channels = stereo ? 2 : 1;
    mPosition -= 64;
    // No room is left below, so the lowest 1024 floats move up by 1024 and the position follows:
    // from 0 it goes to -64 and then to 960. The window reads 1024 floats from the position, here
    // 960 to 1983, so the earlier blocks are found behind the new one. Afterwards this copy is due
    // once in 16 calls, and the other calls move no history.
    if (mPosition < 0) {
        for (int ch = 0; ch < channels; ++ch)
            memcpy(mHistory + ch * kHistoryPerChannel + 1024, mHistory + ch * kHistoryPerChannel, 1024 * sizeof(float));
        mPosition += 1024;
    }
    // Must precede the window sum, whose first row already reads the block written here.
    for (int ch = 0; ch < channels; ++ch)
        MatrixMultiply(mHistory + ch * kHistoryPerChannel + mPosition, subbands + 32 * ch);
    VectorWindowSum(mHistory + mPosition, out, channels);
}
