// Layer III steps against the standard's formulas: Huffman decoding edge
// cases, stereo processing, the IMDCT for every block type, and the polyphase
// synthesis against a direct shift-register filterbank.
#include "LMP3PolyphaseSynth.h"
#include "LMP3Source.h"
#include "LMP3Vector.h"
#include "support/MP3Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <random>

using namespace mp3test;

namespace {

constexpr unsigned char kMpeg1Header[4] = {0xFF, 0xFB, 0x90, 0x64};

// A source over a silent stream, for the tables and state the steps use.
class MP3Layer3 : public testing::Test {
protected:
    void SetUp() override
    {
        mBytes = SilentStream(4, kMpeg1Header);
        mSource = std::make_unique<LMP3Source>(mBytes.data(), static_cast<int>(mBytes.size()), false, true);
        ASSERT_EQ(mSource->GetStatus(), LMP3Source::kOk);
        // The decoding steps are called directly with this shared data, so it needs the stream's
        // header, which normal decoding would have supplied.
        mShared.mHeader = mSource->mStreamHeader;
    }

    // Writes bits (a string of '0' and '1') into the reservoir.
    void SetBits(const std::string& bits)
    {
        // Bits are only ever switched on below, so those of an earlier call have to be cleared
        // first.
        std::fill(std::begin(mShared.mReservoir), std::end(mShared.mReservoir), 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i] == '1')
                mShared.mReservoir[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        // The bit count is rounded up to bytes and four spare bytes are added: 6 bits give 1 + 4 =
        // 5, and 64 bits give 8 + 4 = 12.
        mShared.mReservoirLength = static_cast<short>((bits.size() + 7) / 8 + 4);
        mShared.mBitPosition = 0;
    }

    // Declared before the source that is built on its data, so it is destroyed after it.
    std::vector<unsigned char> mBytes;
    std::unique_ptr<LMP3Source> mSource;
    LMP3SharedData mShared;
    float mLines[576] = {};
};

TEST_F(MP3Layer3, TablesFourAndFourteenGiveZerosWithoutReadingBits)
{
    // With ones everywhere, a decoder that did read would move the bit position or produce nonzero
    // values.
    SetBits(std::string(64, '1'));
    LMP3SideInfo si;
    si.big_values = 20;
    si.table_select[0] = 4;
    si.table_select[1] = 14;
    si.table_select[2] = 4;
    si.region0_count = 3;
    si.region1_count = 3;
    mSource->DecodeHuffmanData(si, mLines, 0, &mShared);
    EXPECT_EQ(mShared.mBitPosition, 0);
    for (const float v : mLines)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(MP3Layer3, BigValuesAbove288DecodeAllLinesAndNoCount1Part)
{
    std::string bits;
    for (int pair = 0; pair < 288; ++pair)
        bits += "010";  // table 1: x = 1 (code 01), sign +, y = 0
    // These 40 bits lie before the end given to the decoder. Stopping at bit 864 therefore shows
    // that the lines ran out, not the data.
    bits += std::string(40, '0');
    SetBits(bits);
    LMP3SideInfo si;
    // 300 pairs would fill 600 lines, past the 576 there are, so only 288 may be decoded.
    si.big_values = 300;
    si.table_select[0] = si.table_select[1] = si.table_select[2] = 1;
    // The counts stand for 16 + 8 = 24 bands, more than the 22 long bands, so the region limits
    // have to be held inside the band table as well.
    si.region0_count = 15;
    si.region1_count = 7;
    mSource->DecodeHuffmanData(si, mLines, static_cast<int>(bits.size()), &mShared);
    EXPECT_EQ(mShared.mBitPosition, 288 * 3);
    for (int i = 0; i < 576; ++i)
        ASSERT_EQ(mLines[i], i % 2 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(MP3Layer3, Count1QuadrupleEndingAtTheEndIsKeptAndOneRunningPastIsTakenBack)
{
    // Table A: 0000 is "1"; v = 1 alone is "0111", then its sign bit.
    const std::string bits = "1" "0111" "1";
    LMP3SideInfo si;
    SetBits(bits);
    mSource->DecodeHuffmanData(si, mLines, 6, &mShared);
    EXPECT_EQ(mLines[4], -1.0f);
    EXPECT_EQ(mShared.mBitPosition, 6);

    // The first decode moved the bit position, so the reservoir is set up again.
    SetBits(bits);
    // With an end of 5 the code itself fits but its sign bit does not, so the whole quadruple has
    // to be dropped, not just left without a sign.
    mSource->DecodeHuffmanData(si, mLines, 5, &mShared);
    EXPECT_EQ(mLines[4], 0.0f);
}

struct StereoCase {
    const char* name;
    int modeExtension;
    int rightNonZeroLine;  // -1: right channel all zero
};

TEST_F(MP3Layer3, JointStereoModes)
{
    const StereoCase cases[] = {
        {"nothing", 0, 5},
        {"mid/side", 2, 5},
        {"intensity, right all zero", 1, -1},
        {"intensity above line 100", 1, 100},
    };
    // All scale factors below are 2, so a single pair of ratios serves every intensity line.
    const float kl = LMP3Source::Kl[2][2];
    const float kr = LMP3Source::Kr[2][2];
    const short* starts = LMP3Source::sfb_start_long[0][0];
    for (const StereoCase& c : cases) {
        float lines[2][576];
        for (int i = 0; i < 576; ++i) {
            lines[0][i] = 0.5f + 0.001f * static_cast<float>(i);
            lines[1][i] = 0.0f;
        }
        if (c.rightNonZeroLine >= 0)
            for (int i = 0; i <= c.rightNonZeroLine; ++i)
                lines[1][i] = 0.25f;
        // The processing works in place, so the input is kept for working out the expected values.
        float before[2][576];
        std::copy(&lines[0][0], &lines[0][0] + 2 * 576, &before[0][0]);
        int scaleFactors[39];
        std::fill(std::begin(scaleFactors), std::end(scaleFactors), 2);
        mShared.mHeader.mChannelMode = 1;
        mShared.mHeader.mModeExtension = c.modeExtension;
        LMP3SideInfo right;
        right.channel = 1;
        mSource->JointStereoProcessing(right, lines, scaleFactors, &mShared);

        // 576 means no intensity lines. Otherwise the loop finds the band holding the last nonzero
        // right line and the step after it moves on to the next band. An all-zero right channel
        // stays at band 0, so intensity covers the whole spectrum.
        int firstIntensity = 576;
        if (c.modeExtension & 1) {
            int band = 0;
            if (c.rightNonZeroLine >= 0) {
                while (starts[band + 1] <= c.rightNonZeroLine)
                    ++band;
                ++band;
            }
            firstIntensity = starts[band];
        }
        for (int i = 0; i < 576; ++i) {
            float l = before[0][i];
            float r = before[1][i];
            // Intensity is tested first: above its start the right channel carries no signal, and
            // both outputs are the left input times a ratio.
            if (i >= firstIntensity) {
                r = before[0][i] * kr;
                l = before[0][i] * kl;
            } else if (c.modeExtension & 2) {
                l = (before[0][i] + before[1][i]) / std::sqrt(2.0f);
                r = (before[0][i] - before[1][i]) / std::sqrt(2.0f);
            }
            ASSERT_NEAR(lines[0][i], l, 1e-6) << c.name << " line " << i;
            ASSERT_NEAR(lines[1][i], r, 1e-6) << c.name << " line " << i;
        }
    }
}

// The standard's IMDCT, windows, overlap-add and frequency inversion, in double.
struct ReferenceImdct {
    // The second half of each subband's last transform, waiting for the next block. It carries
    // state between calls, so Run has to see the blocks in the same order as the decoder.
    double overlap[32][18] = {};

    // Type 1 rises like the normal window, stays at 1 for i = 18 to 23, falls over six values and
    // ends in six zeros. Type 3 is its mirror image: Window(3, i) equals Window(1, 35 - i). Type 2
    // does not come here, because Run windows short blocks itself.
    static double Window(int type, int i)
    {
        const double normal = std::sin(M_PI / 36 * (i + 0.5));
        switch (type) {
        case 1: return i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? std::sin(M_PI / 12 * (i - 18 + 0.5)) : 0.0;
        case 3: return i < 6 ? 0.0 : i < 12 ? std::sin(M_PI / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal;
        default: return normal;
        }
    }

    void Run(const float* lines, int blockType, bool mixed, double out[18][32])
    {
        for (int sb = 0; sb < 32; ++sb) {
            const int type = (mixed && sb < 2) ? 0 : blockType;
            double y[36] = {};
            if (type != 2) {
                for (int i = 0; i < 36; ++i) {
                    double s = 0;
                    for (int k = 0; k < 18; ++k)
                        s += lines[18 * sb + k] * std::cos(M_PI / 72 * (2 * i + 1 + 18) * (2 * k + 1));
                    y[i] = s * Window(type, i);
                }
            } else {
                // The lines of the three short windows are interleaved, so window w takes every
                // third line from w on. Their 12 outputs start at 6, 12 and 18 and overlap by
                // half, which is why they are added; values 0 to 5 and 30 to 35 stay zero.
                for (int w = 0; w < 3; ++w)
                    for (int i = 0; i < 12; ++i) {
                        double s = 0;
                        for (int k = 0; k < 6; ++k)
                            s += lines[18 * sb + 3 * k + w] * std::cos(M_PI / 24 * (2 * i + 1 + 6) * (2 * k + 1));
                        y[6 + 6 * w + i] += s * std::sin(M_PI / 12 * (i + 0.5));
                    }
            }
            for (int i = 0; i < 18; ++i) {
                // The first half completes the previous block and the second half is stored for
                // the next one; the old overlap must be used before it is replaced.
                double v = y[i] + overlap[sb][i];
                overlap[sb][i] = y[18 + i];
                // Odd time slots of odd subbands change sign, which undoes the frequency inversion
                // of the polyphase filterbank's odd subbands.
                if ((sb & 1) && (i & 1))
                    v = -v;
                out[i][sb] = v;
            }
        }
    }
};

TEST_F(MP3Layer3, ImdctMatchesTheStandardForEveryBlockTypeSequence)
{
    struct Block {
        int type;
        bool mixed;
    };
    // Start blocks lead into short blocks and stop blocks lead out, as in a real stream. The run
    // has two short blocks in a row and one mixed block, so the overlap of each type is added to a
    // block that may follow it.
    const Block sequence[] = {{0, false}, {1, false}, {2, false}, {2, false}, {3, false},
                              {0, false}, {1, false}, {2, true}, {3, false}, {0, false}};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    ReferenceImdct reference;
    // The reference starts with an empty overlap, so the source must too; otherwise the first
    // block would already differ.
    std::memset(mSource->mOverlap, 0, sizeof mSource->mOverlap);
    for (const Block& b : sequence) {
        float lines[576];
        for (float& v : lines)
            v = value(random);
        LMP3SideInfo si;
        si.channel = 0;
        si.block_type = b.type;
        si.mixed_block_flag = b.mixed;
        float out[18][2][32];
        mSource->IMDCTSynthesize(si, lines, out);
        double expected[18][32];
        // The reference reads the same array after the decoder has run, so the comparison relies
        // on IMDCTSynthesize leaving its input lines unchanged.
        reference.Run(lines, b.type, b.mixed, expected);
        for (int t = 0; t < 18; ++t)
            for (int sb = 0; sb < 32; ++sb)
                ASSERT_NEAR(out[t][0][sb], expected[t][sb], 2e-5)
                    << "type " << b.type << (b.mixed ? " mixed" : "") << " slot " << t << " subband " << sb;
    }
}

TEST(MP3Synthesis, WindowHoldsTheStandardsCoefficients)
{
    // The picks lie at the ends, around the peak at 256 and in between. Entries i and 512 - i have
    // the same size, and for the pairs 1 and 511, 255 and 257 the signs are opposite.
    const float* d = LMP3PolyphaseSynth::D;
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[1], -0.000015259f);
    EXPECT_FLOAT_EQ(d[255], -1.144287109f);
    EXPECT_FLOAT_EQ(d[256], 1.144989014f);
    EXPECT_FLOAT_EQ(d[257], 1.144287109f);
    EXPECT_FLOAT_EQ(d[320], 0.100311279f);
    EXPECT_FLOAT_EQ(d[448], 0.003250122f);
    EXPECT_FLOAT_EQ(d[511], 0.000015259f);
}

TEST(MP3Synthesis, MatchesADirectShiftRegisterFilterbankAcrossTheWrap)
{
    LMP3PolyphaseSynth synth;
    // One register of 1024 values for each channel, holding the last 16 vectors of 64. Forty calls
    // replace its contents more than twice.
    std::vector<double> v[2] = {std::vector<double>(1024, 0.0), std::vector<double>(1024, 0.0)};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    for (int call = 0; call < 40; ++call) {
        // The 32 subbands of channel 0 come first, then those of channel 1, while the output
        // alternates between the channels.
        float subbands[64];
        for (float& s : subbands)
            s = value(random);
        int out[64];
        synth.Synthesize(subbands, out, true);
        for (int ch = 0; ch < 2; ++ch) {
            // The register moves up by 64 values and the oldest 64 drop out. Source and target
            // overlap, so the copy has to run from the back.
            std::copy_backward(v[ch].begin(), v[ch].end() - 64, v[ch].end());
            for (int i = 0; i < 64; ++i) {
                double s = 0;
                for (int k = 0; k < 32; ++k)
                    s += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * subbands[32 * ch + k];
                v[ch][static_cast<size_t>(i)] = s;
            }
            // Each sample sums 16 products, two for each i. The highest indexes, at i = 7 and j =
            // 31, are 1023 in the register and 511 in the window, so both are used right to their
            // ends.
            for (int j = 0; j < 32; ++j) {
                double sum = 0;
                for (int i = 0; i < 8; ++i)
                    sum += LMP3PolyphaseSynth::D[j + 64 * i] * v[ch][static_cast<size_t>(128 * i + j)]
                        + LMP3PolyphaseSynth::D[j + 64 * i + 32] * v[ch][static_cast<size_t>(128 * i + 96 + j)];
                // 524288 is full scale, 2^19. The tolerance of 2 leaves room for the truncation to
                // an integer, which costs less than 1, and for float rounding.
                ASSERT_NEAR(out[2 * j + ch], sum * 524288.0, 2.0) << "call " << call << " sample " << j;
            }
        }
    }
}

TEST(MP3Synthesis, OutputIsTruncatedTowardZero)
{
    std::vector<float> history(2 * LMP3PolyphaseSynth::kHistoryPerChannel, 0.0f);
    int out[32];
    // The three sums rule out other conversions: rounding down would give -1 for -0.7 and -2 for
    // -1.3, and rounding to nearest would give -1 for -0.7 and 2 for 1.7.
    for (const auto& [sum, expected] : {std::pair{-0.7, 0}, std::pair{-1.3, -1}, std::pair{1.7, 1}}) {
        // Dividing by the window value makes the one nonzero product equal to the wanted sum. No
        // factor of 2^19 is needed, because the history already holds scaled values.
        history[96] = static_cast<float>(sum / LMP3PolyphaseSynth::D[32]);  // term m = 1 of sample 0
        LMP3PolyphaseSynth::VectorWindowSum(history.data(), out, 1);
        EXPECT_EQ(out[0], expected) << sum;
    }
}

TEST(MP3Synthesis, SingleChannelLeavesTheSecondHistoryAlone)
{
    LMP3PolyphaseSynth synth;
    float* second = synth.mHistory + LMP3PolyphaseSynth::kHistoryPerChannel;
    // 42 is a marker that a mono call has no reason to write, so any change shows up as an access
    // to the wrong channel.
    std::fill(second, second + LMP3PolyphaseSynth::kHistoryPerChannel, 42.0f);
    float subbands[32];
    for (int k = 0; k < 32; ++k)
        subbands[k] = 0.01f * static_cast<float>(k);
    int out[32];
    for (int call = 0; call < 20; ++call)
        synth.Synthesize(subbands, out, false);
    for (int i = 0; i < LMP3PolyphaseSynth::kHistoryPerChannel; ++i)
        ASSERT_EQ(second[i], 42.0f);
}

TEST(MP3Synthesis, SilenceAfterResetGivesZeros)
{
    // A new synthesizer must start with a zeroed history: leftover values would be windowed into
    // the output of the first calls.
    LMP3PolyphaseSynth synth;
    const float zeros[64] = {};
    int out[64];
    for (int call = 0; call < 20; ++call) {
        synth.Synthesize(zeros, out, true);
        for (const int s : out)
            ASSERT_EQ(s, 0);
    }
}

}  // namespace

namespace {

// Runs the code below on the baseline or the AVX2 path, and restores the choice.
class VectorPath {
public:
    // Members are initialized in the order of their declaration, so saved reads the current choice
    // before Mp3SelectAvx2 changes it. Swapping the two declarations would save the new choice.
    explicit VectorPath(bool avx2) : saved(Mp3UseAvx2()), available(Mp3SelectAvx2(avx2)) {}
    // Restoring in the destructor also covers the early exits of the tests: a failed ASSERT, a
    // skip or a continue.
    ~VectorPath() { Mp3SelectAvx2(saved); }
    bool Available() const { return available; }

private:
    bool saved;
    bool available;
};

// Synthesis of random subbands through the history's wrap, into buffers that
// start one value past their alignment.
std::vector<int> SynthesizeRandom(bool stereo, int offset)
{
    LMP3PolyphaseSynth synth;
    // The fixed seed gives each call the same subbands whatever the path or offset, so the results
    // can be compared directly.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> value(-0.7f, 0.7f);
    const int channels = stereo ? 2 : 1;
    std::vector<int> all;
    // The arrays are aligned to 32 bytes, so an offset of 1 or 3 starts 4 or 12 bytes past that
    // boundary. Eight spare values keep the shifted data inside.
    alignas(32) float subbands[64 + 8];
    alignas(32) int out[64 + 8];
    for (int call = 0; call < 70; ++call) {
        for (int i = 0; i < 32 * channels; ++i)
            subbands[offset + i] = value(random);
        synth.Synthesize(subbands + offset, out + offset, stereo);
        all.insert(all.end(), out + offset, out + offset + 32 * channels);
    }
    return all;
}

TEST(MP3Vector, SynthesisPathsAgreeOnAnyAlignment)
{
    for (const bool stereo : {false, true}) {
        std::vector<int> baseline;
        {
            // The block limits this guard to the baseline runs; the earlier choice is back before
            // the AVX2 guard is made.
            VectorPath path(false);
            baseline = SynthesizeRandom(stereo, 0);
            // On one path the alignment may not change a single bit of the result, so these are
            // compared exactly.
            EXPECT_EQ(SynthesizeRandom(stereo, 1), baseline);
            EXPECT_EQ(SynthesizeRandom(stereo, 3), baseline);
        }
        VectorPath path(true);
        if (!path.Available())
            continue;
        const std::vector<int> avx2 = SynthesizeRandom(stereo, 1);
        ASSERT_EQ(avx2.size(), baseline.size());
        for (size_t i = 0; i < avx2.size(); ++i)  // fused multiply-adds round differently
            ASSERT_NEAR(avx2[i], baseline[i], 1) << (stereo ? "stereo" : "mono") << " value " << i;
    }
}

TEST_F(MP3Layer3, ImdctPathsAgreeForEveryBlockType)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int type : {0, 1, 2, 3}) {
        float lines[576];
        for (float& v : lines)
            v = value(random);
        LMP3SideInfo si;
        si.channel = 0;
        si.block_type = type;
        si.mixed_block_flag = false;
        float out[2][18][2][32];
        for (const bool avx2 : {false, true}) {
            VectorPath path(avx2);
            if (!path.Available())
                GTEST_SKIP() << "no AVX2";
            float copy[576];
            // Both paths get a fresh copy of the lines and an empty overlap. Without the clearing,
            // the second run would add what the first one left behind.
            std::memcpy(copy, lines, sizeof copy);
            std::memset(mSource->mOverlap, 0, sizeof mSource->mOverlap);
            mSource->IMDCTSynthesize(si, copy, out[avx2 ? 1 : 0]);
        }
        for (int t = 0; t < 18; ++t)
            for (int sb = 0; sb < 32; ++sb)
                ASSERT_NEAR(out[1][t][0][sb], out[0][t][0][sb], 1e-5) << "type " << type << " slot " << t;
    }
}

// Reads of odd lengths into misaligned buffers (partly straight from the
// decoder, partly through its frame buffer) give the samples of whole-file reads.
TEST(MP3Vector, OddReadsIntoMisalignedBuffersMatchWholeReads)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox or lame missing";
    const std::string wav = MakeSignal("vector-sweep", "-r 44100 -c 2", "synth 0.5 sine 100-9000 vol 0.5");
    const std::string mp3 = Encode("vector-sweep", wav, "-b 192");
    LMP3Source whole(mp3.c_str(), false, true);
    ASSERT_EQ(whole.GetStatus(), LMP3Source::kOk);
    const std::vector<int> expected = DecodeAll(whole, 4000);
    LMP3Source pieces(mp3.c_str(), false, true);
    std::vector<int> got;
    // Room for 3000 stereo frames and the one value by which the reads are shifted; the largest
    // read, 2999 frames, uses 5998 values.
    std::vector<int> buffer(2 * 3000 + 1);
    // An MPEG-1 Layer III frame has 1152 samples in two granules of 576. The sizes miss these
    // boundaries by one, as 1151, 1153, 577 and 2305 = 2 * 1152 + 1 do, or lie far from them.
    const int sizes[] = {1, 1151, 1153, 2305, 577, 3, 2999};
    for (int i = 0; pieces.GetPositionSample() < pieces.GetEndSample(); ++i) {
        // The last read is cut to what remains. The loop condition keeps n at 1 or more.
        const int n = std::min(sizes[i % 7], pieces.GetEndSample() - pieces.GetPositionSample());
        pieces.Read(buffer.data() + 1, n);
        got.insert(got.end(), buffer.begin() + 1, buffer.begin() + 1 + 2 * n);
    }
    EXPECT_EQ(got, expected);
}

// The count1 codes of a quadruple tree, found by walking it: code bits for each value 0..15.
void Count1Codes(const short* tree, int node, const std::string& prefix, std::string (&codes)[16])
{
    // A value of zero or more is a leaf whose low four bits are the quadruple; the path taken to
    // it is its code.
    if (tree[node] >= 0) {
        codes[tree[node] & 15] = prefix;
        return;
    }
    // The branch for bit 0 follows its node directly. The branch for bit 1 lies further on by the
    // size of the negative entry: a node 0 holding -5 has its branches at 1 and 6.
    Count1Codes(tree, node + 1, prefix + "0", codes);
    Count1Codes(tree, node + 1 - tree[node], prefix + "1", codes);
}

TEST_F(MP3Layer3, EveryCount1CodeOfBothTablesDecodesWithItsSigns)
{
    for (const int table : {0, 1}) {
        std::string codes[16];
        Count1Codes(table ? LMP3Source::HuffmanCodeTableB : LMP3Source::HuffmanCodeTableA, 0, "", codes);
        for (int quad = 0; quad < 16; ++quad) {
            // The quadruple, then a sign for each nonzero value (alternating -, +),
            // then the next quadruple (0000) that must not be read past the end.
            std::string bits = codes[quad];
            float expected[4] = {};
            bool negative = true;
            for (int k = 0; k < 4; ++k)
                if (quad & (8 >> k)) {
                    bits += negative ? "1" : "0";
                    expected[k] = negative ? -1.0f : 1.0f;
                    negative = !negative;
                }
            const int end = static_cast<int>(bits.size());
            // A complete code for another quadruple follows the end, then ones. A decoder that
            // overlooked the end could read on without trouble, and its bit position would give it
            // away.
            SetBits(bits + codes[0] + std::string(16, '1'));
            LMP3SideInfo si;
            si.count1table_select = table;
            // Starting from 7 shows that the decoder writes the zeros itself instead of relying on
            // a cleared array.
            std::fill(std::begin(mLines), std::end(mLines), 7.0f);
            mSource->DecodeHuffmanData(si, mLines, end, &mShared);
            EXPECT_EQ(mShared.mBitPosition, end) << "table " << table << " quadruple " << quad;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(mLines[k], expected[k]) << "table " << table << " quadruple " << quad << " value " << k;
            for (int l = 4; l < 576; ++l)
                ASSERT_EQ(mLines[l], 0.0f) << "table " << table << " quadruple " << quad << " line " << l;
        }
    }
}

// The matrixing on either path into a history that starts one value past its
// alignment gives the 64 values of the standard's formula and writes nothing else.
TEST(MP3Vector, MatrixingPathsMatchTheFormulaAndStayInTheirVector)
{
    std::mt19937 random(41);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // One value more than the 32 subbands, since odd offsets below also shift the input by one.
    alignas(32) float subbands[33];
    for (float& v : subbands)
        v = value(random);
    for (const bool avx2 : {false, true}) {
        VectorPath path(avx2);
        if (!path.Available())
            continue;
        for (const int offset : {0, 1, 3}) {
            // Four marker values lie before the vector at offset 0, and at offset 3 one is still
            // left behind it: 4 + 3 + 64 = 71 of 72.
            alignas(32) float history[72];
            std::fill(std::begin(history), std::end(history), 99.0f);
            LMP3PolyphaseSynth::MatrixMultiply(history + 4 + offset, subbands + offset % 2);
            for (int i = 0; i < 72; ++i) {
                const int n = i - 4 - offset;
                if (n < 0 || n >= 64) {
                    ASSERT_EQ(history[i], 99.0f) << "written outside the vector at " << n;
                    continue;
                }
                double expected = 0;
                for (int k = 0; k < 32; ++k)
                    expected += std::cos((16 + n) * (2 * k + 1) * M_PI / 64) * subbands[offset % 2 + k];
                // MatrixMultiply already applies the sample scale, so the formula's result is
                // scaled too and the tolerance of 16 is in scaled units.
                expected *= LMP3PolyphaseSynth::kSampleScale;
                ASSERT_NEAR(history[i], expected, 16.0) << (avx2 ? "AVX2" : "baseline") << " value " << n;
            }
        }
    }
}

// Sums beyond the 32-bit range, and NaN from damaged data, saturate on both
// paths instead of converting to an undefined value.
TEST(MP3Vector, WindowingSaturatesHugeSumsAndNaNOnBothPaths)
{
    // The largest float below 2^31, which is 2^31 - 128. The next float up is 2^31 itself, which
    // no longer fits an int.
    constexpr int kLimit = 2147483520;
    for (const bool avx2 : {false, true}) {
        VectorPath path(avx2);
        if (!path.Available())
            continue;
        std::vector<float> history(2 * LMP3PolyphaseSynth::kHistoryPerChannel, 0.0f);
        // Term m = 1 of samples 0, 1 and 2 in channel 0; sample 3 in channel 1.
        history[96] = 1e30f / LMP3PolyphaseSynth::D[32];
        // Index 96 + j is paired with window entry 32 + j for sample j, so dividing by that entry
        // leaves sums of about 1e30 or -1e30 whatever its sign.
        history[97] = -1e30f / LMP3PolyphaseSynth::D[33];
        history[98] = std::nanf("");
        history[LMP3PolyphaseSynth::kHistoryPerChannel + 99] = 1e30f / LMP3PolyphaseSynth::D[35];
        int out[64];
        LMP3PolyphaseSynth::VectorWindowSum(history.data(), out, 2);
        // The output alternates between channels, so sample j of channel ch is at 2 * j + ch:
        // channel 0 is at 0, 2 and 4, and sample 3 of channel 1 is at 7.
        EXPECT_EQ(out[0], kLimit);
        EXPECT_EQ(out[2], -kLimit);
        // NaN has no sign to follow; both paths must send it to the lower limit.
        EXPECT_EQ(out[4], -kLimit);
        EXPECT_EQ(out[7], kLimit);
        // The other channel's values for samples 0 and 3 stay zero, so a saturated sum does not
        // spill into its neighbour.
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[6], 0);
    }
}

}  // namespace
