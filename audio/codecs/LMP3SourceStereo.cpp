// Stereo processing, alias reduction, the inverse MDCT and the frame driver.
#include "LMP3LookupTables.h"
#include "LMP3Vector.h"
#include "LMP3Source.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kLines = 576;
// Marks lines outside intensity stereo. It shares the array with the transmitted positions, so a
// transmitted 7 also turns intensity off for its band.
constexpr int kNotIntensity = 7;
constexpr float kInvSqrt2 = 0.70710678118654752f;

// The 36-point IMDCT of the standard with the block type's window folded into
// its matrix, one 18 x 48 matrix per long block type: outputs 0..17 in columns
// 0..17 and outputs 18..35 in columns 24..41, each half padded with zeros to
// a multiple of the vector width. The 12-point IMDCT of short blocks carries
// the short window in its matrix. Exact to single-precision rounding.
struct LMP3ImdctTables {
    // 18 outputs rounded up to 24, a multiple of both vector widths: three vectors of 8 or six of
    // 4.
    static constexpr int kHalf = 24;  // padded columns of each half
    static constexpr int kLongColumns = 2 * kHalf;
    alignas(32) float longBlock[4][18][kLongColumns];  // [block type][input k][column], type 2 unused
    alignas(16) float shortBlock[6][12];
    // Frequency inversion: odd subbands negate their odd time slots.
    alignas(32) float inversion[2][kHalf];

    LMP3ImdctTables()
    {
        // Windows by block type. Everything not filled below stays zero, including all of type 2,
        // whose window is in shortBlock instead.
        double w[4][36] = {};
        for (int i = 0; i < 36; ++i)
            w[0][i] = std::sin(M_PI / 36 * (i + 0.5));
        // Type 1 leads from long to short blocks: long rise, flat top, short fall over 24..29,
        // then zeros.
        for (int i = 0; i < 18; ++i)
            w[1][i] = w[0][i];
        for (int i = 18; i < 24; ++i)
            w[1][i] = 1.0;
        for (int i = 24; i < 30; ++i)
            w[1][i] = std::sin(M_PI / 12 * (i - 18 + 0.5));
        // Type 3 is the mirror image for the way back: zeros, short rise over 6..11, flat top,
        // long fall.
        for (int i = 6; i < 12; ++i)
            w[3][i] = std::sin(M_PI / 12 * (i - 6 + 0.5));
        for (int i = 12; i < 18; ++i)
            w[3][i] = 1.0;
        for (int i = 18; i < 36; ++i)
            w[3][i] = w[0][i];
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 18; ++k)
                for (int c = 0; c < kLongColumns; ++c) {
                    // Column 26 is output 26 - 24 + 18 = 20. Padding columns of the second half
                    // give indices up to 41, past the window, so padding is tested before w is
                    // read.
                    const int i = c < kHalf ? c : c - kHalf + 18;  // output of the column
                    const bool padding = c % kHalf >= 18;
                    longBlock[t][k][c] = padding ? 0.0f
                                                 : static_cast<float>(w[t][i] * std::cos(M_PI / 72 * (2 * i + 19) * (2 * k + 1)));
                }
        for (int i = 0; i < kHalf; ++i) {
            inversion[0][i] = 1.0f;
            inversion[1][i] = (i & 1) ? -1.0f : 1.0f;
        }
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < 12; ++i)
                shortBlock[k][i] = static_cast<float>(std::cos(M_PI / 24 * (2 * i + 1 + 6) * (2 * k + 1))
                                                      * std::sin(M_PI / 12 * (i + 0.5)));
    }
};

const LMP3ImdctTables& ImdctTables()
{
    static const LMP3ImdctTables tables;
    return tables;
}

// One long-block subband: y = x * matrix (18 inputs, 36 windowed outputs in
// two padded halves); the time slots are the first half plus the overlap,
// times the inversion signs, and the second half becomes the new overlap, all
// in registers.
template <class V>
VORN_MP3_INLINE void LongImdctBody(const float* __restrict x, const float* __restrict matrix,
                                   float* __restrict overlap, const float* __restrict signs, float* __restrict slots)
{
    // Six vectors in two halves of 3 with AVX2, twelve in halves of 6 with the 4-wide type; the
    // unroll count below covers the larger half.
    constexpr int W = kMp3Width<V>;
    constexpr int kVectors = LMP3ImdctTables::kLongColumns / W;
    constexpr int kHalfVectors = kVectors / 2;
    V y[kVectors];
    Mp3RowProduct<V, 18, LMP3ImdctTables::kLongColumns>(y, x, matrix);
#pragma GCC unroll 6
    for (int v = 0; v < kHalfVectors; ++v) {
        // The old overlap must be added before the next statement replaces it. Whole padded halves
        // are loaded and stored, so slots, overlap and signs each need room for 24 floats, not 18.
        Mp3At<V>(slots + W * v).v = (y[v] + Mp3At<V>(overlap + W * v).v) * Mp3At<V>(signs + W * v).v;
        Mp3At<V>(overlap + W * v).v = y[kHalfVectors + v];
    }
}

// May be called only if Mp3UseAvx2 reports support; the 4-wide version below does the same work
// otherwise.
VORN_MP3_UNTRACED VORN_MP3_AVX2 void LongImdctAvx2(const float* x, const float* matrix, float* overlap, const float* signs, float* slots)
{
    LongImdctBody<Mp3Vec8>(x, matrix, overlap, signs, slots);
}

VORN_MP3_UNTRACED void LongImdctBase(const float* x, const float* matrix, float* overlap, const float* signs, float* slots)
{
    LongImdctBody<Mp3Vec4>(x, matrix, overlap, signs, slots);
}

// A line's magnitude bits: zero for +0 and -0 only, as `!= 0.0f` tests.
inline std::uint32_t MagnitudeBits(const float* line)
{
    std::uint32_t bits;
    std::memcpy(&bits, line, sizeof bits);
    return bits & 0x7FFFFFFFu;
}

int LastNonZero(const float* lines)
{
    // Silent upper bands are the rule: skip them 8 lines per test.
    static_assert(kLines % 8 == 0);
    int groupEnd = kLines;
    while (groupEnd > 0) {
        const float* g = lines + groupEnd - 8;
        // The OR is zero only if all eight magnitudes are, which replaces eight float comparisons
        // by one test; masking the sign lets -0 count as silence.
        if ((MagnitudeBits(g) | MagnitudeBits(g + 1) | MagnitudeBits(g + 2) | MagnitudeBits(g + 3) | MagnitudeBits(g + 4)
             | MagnitudeBits(g + 5) | MagnitudeBits(g + 6) | MagnitudeBits(g + 7))
            != 0)
            break;
        groupEnd -= 8;
    }
    int i = groupEnd - 1;
    while (i >= 0 && lines[i] == 0.0f)
        --i;
    return i;
}

void MidSide(float* left, float* right, int from, int to)
{
    // Both inputs are copied first because each output needs both. The factor 1/sqrt(2) keeps the
    // energy: m = 1, s = 0 gives about 0.707 on each side.
    for (int i = from; i < to; ++i) {
        const float m = left[i];
        const float s = right[i];
        left[i] = (m + s) * kInvSqrt2;
        right[i] = (m - s) * kInvSqrt2;
    }
}

}  // namespace

// Rebuilds left and right in place from the coded pair. Bit 0 of the mode extension turns on
// intensity stereo, bit 1 mid/side; with both set, each line gets one or the other. Intensity
// applies only above the right channel's last nonzero line.
void LMP3Source::JointStereoProcessing(const LMP3SideInfo& si, float (*lines)[576], const int* scaleFactors,
                                       const LMP3SharedData* shared) const
{
    const LMP3Header& h = shared->mHeader;
    const int extension = h.mModeExtension;
    float* left = lines[0];
    float* right = lines[1];
    if (extension == 0)
        return;
    if (extension == 2) {
        MidSide(left, right, 0, kLines);
        return;
    }

    // Intensity stereo: mark each line with its intensity position.
    unsigned char position[kLines];
    memset(position, kNotIntensity, sizeof position);
    const int v = std::min(h.mVersion, 2);
    const int r = h.mSampleRateIndex;
    const short* longStart = sfb_start_long[v][r];
    const short* shortStart = sfb_start_short[v][r];
    if (si.block_type != 2) {
        // The limit isn't transmitted: it follows from where the right channel falls silent. If
        // its last value lies in band 5, intensity starts at band 6; a silent right channel makes
        // all bands intensity.
        const int last = LastNonZero(right);
        int band = 0;
        if (last >= 0) {
            while (band < 22 && longStart[band + 1] <= last)
                ++band;
            ++band;  // the band after the one holding the last nonzero line
        }
        for (int b = band; b < 22; ++b) {
            // Band 21 has no transmitted factor, so it takes the position of band 20.
            const int p = scaleFactors[b < 21 ? b : 20];
            for (int l = longStart[b]; l < longStart[b + 1]; ++l)
                position[l] = static_cast<unsigned char>(p);
        }
    } else {
        const bool mixed = si.mixed_block_flag != 0;
        const int longBands = mixed ? (h.mVersion == 0 ? 8 : 6) : 0;
        const int firstShort = mixed ? 3 : 0;
        bool upperZero = true;  // no nonzero right value in short band 3 or above
        // Each window finds its own limit, so one window can use intensity in a band where another
        // still has right-channel values.
        for (int w = 0; w < 3; ++w) {
            int last = -1;
            // Lines of the three windows alternate, so window w is searched from 573 + w down in
            // steps of 3.
            for (int p = kLines - 3 + w; p >= 0; p -= 3)
                if (right[p] != 0.0f) {
                    last = p;
                    break;
                }
            int band = firstShort;
            if (last >= shortStart[firstShort]) {
                while (band < 13 && shortStart[band + 1] <= last)
                    ++band;
                ++band;
            }
            if (last >= shortStart[3])
                upperZero = false;
            for (int b = band; b < 13; ++b) {
                // As with long blocks, the top band borrows its position from the one below.
                const int sb = b < 12 ? b : 11;
                const int p = scaleFactors[longBands + (sb - firstShort) * 3 + w];
                for (int l = shortStart[b] + w; l < shortStart[b + 1]; l += 3)
                    position[l] = static_cast<unsigned char>(p);
            }
        }
        // The long bands of a mixed block can use intensity only if the right channel is silent in
        // all short bands above them; otherwise the limit lies higher up.
        if (mixed && upperZero) {
            const int last = LastNonZero(right);
            int band = 0;
            if (last >= 0) {
                while (band < longBands && longStart[band + 1] <= last)
                    ++band;
                ++band;
            }
            for (int b = band; b < longBands; ++b)
                for (int l = longStart[b]; l < longStart[b + 1]; ++l)
                    position[l] = static_cast<unsigned char>(scaleFactors[b]);
        }
    }

    const bool midSide = (extension & 2) != 0;
    const int row = si.intensity_scale;
    for (int l = 0; l < kLines; ++l) {
        const int p = position[l] & 31;
        if (position[l] == kNotIntensity) {
            if (midSide)
                MidSide(left, right, l, l + 1);
        } else {
            // The right value must be computed first, since it comes from the left value that the
            // next statement overwrites.
            right[l] = left[l] * Kr[row][p];
            left[l] = left[l] * Kl[row][p];
        }
    }
}

// Applies butterflies across the borders between neighbouring long-block subbands. It must run
// before the inverse MDCT, and it can carry values up into a subband that was silent.
VORN_MP3_UNTRACED void LMP3Source::AliasReduction(const LMP3SideInfo& si, float* lines) const
{
    int boundaries = 31;
    if (si.block_type == 2) {
        if (!si.mixed_block_flag)
            return;
        const int v = std::min(mShared->mHeader.mVersion, 2);
        // Only borders inside the long part of a mixed block count: a long part of 36 lines is two
        // subbands with one border.
        boundaries = sfb_start_short[v][mShared->mHeader.mSampleRateIndex][3] / 18 - 1;
    }
    for (int j = 1; j <= boundaries; ++j) {
        float* a = lines + 18 * j - 1;
        float* b = lines + 18 * j;
        for (int i = 0; i < 8; ++i) {
            // Both values are copied because each result needs both old ones.
            const float x = a[-i];
            const float y = b[i];
            a[-i] = x * Cs[i] - y * Ca[i];
            b[i] = y * Cs[i] + x * Ca[i];
        }
    }
}

// Turns 576 lines into 18 time slots of 32 subband samples for one channel. mOverlap carries the
// second half of each block into the next call, so granules must come in order and exactly once
// per channel.
VORN_MP3_UNTRACED void LMP3Source::IMDCTSynthesize(const LMP3SideInfo& si, float* lines, float (*out)[2][32])
{
    const LMP3ImdctTables& t = ImdctTables();
    const int ch = si.channel;
    int longSubbands = 0;
    if (si.block_type == 2 && si.mixed_block_flag) {
        const int v = std::min(mShared->mHeader.mVersion, 2);
        longSubbands = sfb_start_short[v][mShared->mHeader.mSampleRateIndex][3] / 18;
    }
    const int active = LastNonZero(lines) / 18 + 1;
    for (int sb = 0; sb < 32; ++sb) {
        float* overlap = mOverlap[ch][sb];
        const float* signs = t.inversion[sb & 1];
        alignas(32) float slots[LMP3ImdctTables::kHalf];
        // The low subbands of a mixed block are transformed as normal long blocks.
        const int type = (sb < longSubbands) ? 0 : si.block_type;
        if (sb >= active) {
            // No lines: what is left is the previous block's overlap.
            for (int i = 0; i < 18; ++i) {
                // Gives the same result as transforming zeros. The overlap still has to be played
                // out and then cleared, or the end of the previous sound would be cut off or
                // repeated.
                out[i][ch][sb] = overlap[i] * signs[i];
                overlap[i] = 0.0f;
            }
            continue;
        }
        if (type != 2) {
            (Mp3UseAvx2() ? LongImdctAvx2 : LongImdctBase)(lines + 18 * sb, &t.longBlock[type][0][0], overlap, signs,
                                                           slots);
        } else {
            float y[36] = {};
            const float* x = lines + 18 * sb;
            for (int w = 0; w < 3; ++w) {
                float z[12] = {};
                for (int k = 0; k < 6; ++k) {
                    const float xk = x[3 * k + w];
                    for (int i = 0; i < 12; ++i)
                        z[i] += xk * t.shortBlock[k][i];
                }
                // The three 12-point results overlap by half, at offsets 6, 12 and 18: window 1
                // adds to outputs 12..23. Outputs 0..5 and 30..35 stay zero.
                for (int i = 0; i < 12; ++i)
                    y[6 + 6 * w + i] += z[i];
            }
            for (int i = 0; i < 18; ++i) {
                // Same overlap-add and sign inversion as LongImdctBody, so long and short blocks
                // can follow each other in the same overlap buffer.
                slots[i] = (y[i] + overlap[i]) * signs[i];
                overlap[i] = y[18 + i];
            }
        }
        // Stored by time slot first, because the synthesis takes one slot of 32 subbands at a
        // time.
        for (int i = 0; i < 18; ++i)
            out[i][ch][sb] = slots[i];
    }
}

// Decodes one frame to interleaved or mono samples. out needs room for 576 samples per granule and
// channel: 1152 * 2 = 2304 values for an MPEG-1 stereo frame. On false nothing has been written to
// it.
bool LMP3Source::DecodeFrame(int* out)
{
    if (!ReadFrameAndDecode(mShared))
        return false;
    const LMP3Header& h = mShared->mHeader;
    const int granules = h.mVersion == 0 ? 2 : 1;
    const int channels = h.Channels();
    for (int gr = 0; gr < granules; ++gr) {
        // Both channels must be in mSubbands before the slot loop, as each Synthesize call handles
        // one slot for all channels.
        for (int ch = 0; ch < channels; ++ch) {
            const LMP3SideInfo& si = mShared->mSideInfo[gr][ch];
            float* lines = mShared->mSpectrum[gr][ch];
            AliasReduction(si, lines);
            IMDCTSynthesize(si, lines, mSubbands);
        }
        for (int slot = 0; slot < 18; ++slot) {
            mSynth.Synthesize(&mSubbands[slot][0][0], out, channels == 2);
            out += 32 * channels;
        }
    }
    return true;
}
