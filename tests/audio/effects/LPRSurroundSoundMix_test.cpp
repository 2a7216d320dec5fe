// The speaker-layout mix: the table of layout codes, the gains that fold one
// layout into another, and 5.1 folded to stereo next to ffmpeg's own fold.
#include "ChildProgram.h"
#include "EffectTestSources.h"
#include "LPRSurroundSoundMix.h"
#include "LPRSurroundSoundMixBase.h"
#include "LSpeakerMixMatrix.h"
#include "LSurroundResampler.h"
#include "LWaveFile.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The square root of one half, a gain of about -3 dB.
constexpr float kHalf = 0.70710678f;

TEST(LSpeakerLayout, CodesAndMasks)
{
    // The index is the layout code and each set bit is one speaker, so the channel count below
    // equals the number of bits: code 13 is 0x3F, six bits, six channels.
    const unsigned long long masks[kSpeakerLayoutCount] = {
        0x4,   0x3,   0xB,   0x103, 0x7,   0xF,   0x107, 0x10F, 0x603, 0x33,  0x607, 0x60F, 0x37,       0x3F,
        0x707, 0x6C3, 0x137, 0x70F, 0x13F, 0x6CB, 0x637, 0x6C7, 0x63F, 0x6CF, 0xFF,  0x737, 0x60000000,
    };
    const int channels[kSpeakerLayoutCount] = {1, 2, 3, 3, 3, 4, 4, 5, 4, 4, 5, 6, 5, 6,
                                               6, 6, 6, 7, 7, 7, 7, 7, 8, 8, 8, 8, 2};
    // Going from code to mask and back also requires the masks to be distinct, since a repeated
    // mask could lead back to only one of its codes.
    for (int code = 0; code < kSpeakerLayoutCount; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(LSpeakerLayoutMask(code), masks[code]);
        EXPECT_EQ(LSpeakerLayoutFromFFmpeg(masks[code]), code);
        EXPECT_EQ(LSpeakerLayoutChannels(masks[code]), channels[code]);
    }
    EXPECT_EQ(LSpeakerLayoutFromFFmpeg(0x3), 1);
    EXPECT_EQ(LSpeakerLayoutFromFFmpeg(0x4), 0);
    EXPECT_EQ(LSpeakerLayoutFromFFmpeg(0x60000000), 26);
    // A lone front left speaker is a valid bit but no layout in the table. The next mask has 0x3
    // in its low 32 bits, so a lookup that cut it to 32 bits would wrongly find stereo.
    EXPECT_EQ(LSpeakerLayoutFromFFmpeg(0x1), -1);
    EXPECT_EQ(LSpeakerLayoutFromFFmpeg(0x100000003ULL), -1);  // high bits must be 0
    EXPECT_EQ(LSpeakerLayoutMask(27), 0u);
    EXPECT_EQ(LSpeakerLayoutMask(-1), 0u);
}

TEST(LSpeakerMixMatrix, FoldsLayoutsWithTheUsualGains)
{
    // Rows are outputs and columns are inputs, both in rising order of their mask bits. A new case
    // must list its gains in that order, since the loop below compares by position.
    struct Case {
        LSpeakerLayout from, to;
        std::vector<std::vector<float>> gains;  // [output][input]
    } cases[] = {
        // FL FR FC LFE BL BR -> L R: centre and surrounds at -3 dB, no LFE.
        {13, 1, {{1, 0, kHalf, 0, kHalf, 0}, {0, 1, kHalf, 0, 0, kHalf}}},
        // FL FR FC LFE SL SR -> L R.
        {11, 1, {{1, 0, kHalf, 0, kHalf, 0}, {0, 1, kHalf, 0, 0, kHalf}}},
        {1, 0, {{kHalf, kHalf}}},
        {0, 1, {{kHalf}, {kHalf}}},
        // 5.1 (side) -> quad (back): the sides move to the back at unity.
        {11, 9, {{1, 0, kHalf, 0, 0, 0}, {0, 1, kHalf, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
        // 7.1 -> 5.1 (side): the backs join the sides at -3 dB.
        {22, 11, {{1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0},
                  {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, kHalf, 0, 1, 0}, {0, 0, 0, 0, 0, kHalf, 0, 1}}},
        // 3.0 (back) -> stereo: the back centre at -6 dB on both sides.
        {3, 1, {{1, 0, 0.5f}, {0, 1, 0.5f}}},
        {26, 1, {{1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        LSpeakerMixMatrix matrix;
        ASSERT_TRUE(matrix.Build(LSpeakerLayoutMask(c.from), LSpeakerLayoutMask(c.to)));
        // The sizes are asserted first because the loops index the expected table with the
        // matrix's own dimensions.
        ASSERT_EQ(matrix.GetOutputs(), static_cast<int>(c.gains.size()));
        ASSERT_EQ(matrix.GetInputs(), static_cast<int>(c.gains[0].size()));
        for (int o = 0; o < matrix.GetOutputs(); ++o)
            for (int i = 0; i < matrix.GetInputs(); ++i)
                EXPECT_NEAR(matrix.GetGain(o, i), c.gains[static_cast<std::size_t>(o)][static_cast<std::size_t>(i)],
                            1e-6)
                    << o << "," << i;
    }
    LSpeakerMixMatrix none;
    EXPECT_FALSE(none.Build(0, 0x3));
}

TEST(LPRSurroundSoundMix, StereoToMonoAndStagesThatCannotMix)
{
    // Left rises by 1 a frame and right by 2, so a mono result shifted by one frame would be off
    // by 3 × 0.7071, about 2.1, which is over the tolerance of 1.
    std::vector<int> stereo;
    for (int f = 0; f < 20000; ++f) {
        stereo.push_back(1000 + f);
        stereo.push_back(-3000 + 2 * f);
    }
    LSoundSource upstream(new LValuesSource(stereo, 2));
    LPRSurroundSoundMix toMono(kSpeakerLayoutStereo, kSpeakerLayoutMono);
    LSoundSource mono = toMono.OpenSource(upstream);
    ASSERT_FALSE(mono.Error());
    EXPECT_EQ(mono.GetChannels(), 1);
    EXPECT_EQ(mono.GetPeakCeiling(), 1 << 21);
    // One read of more than a block.
    const std::vector<int> out = ReadAll(mono, 20000, 20000);
    // Frames 8191 and 8192 sit on either side of a block edge, and the other two are the ends. At
    // frame 0 the expected value is (1000 - 3000) × 0.7071, about -1414; the divisions by 524288
    // cancel against the final factor.
    for (int f : {0, 8191, 8192, 19999}) {
        const float l = static_cast<float>(1000 + f) / 524288.0f;
        const float r = static_cast<float>(-3000 + 2 * f) / 524288.0f;
        EXPECT_NEAR(out[static_cast<std::size_t>(f)], (l + r) * kHalf * 524288.0f, 1.0) << f;
    }

    // Two pairs use code 27, one past the last layout, on the output and then on the input side.
    // The third names a 5.1 input while the source has two channels.
    struct Bad {
        LSpeakerLayout from, to;
    } bad[] = {{kSpeakerLayoutStereo, 27}, {27, kSpeakerLayoutStereo}, {kSpeakerLayout5Point1, kSpeakerLayoutStereo}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.from << " -> " << b.to);
        LSoundSource source(new LValuesSource(stereo, 2));
        LPRSurroundSoundMix mix(b.from, b.to);
        LSoundSource stage = mix.OpenSource(source);
        EXPECT_EQ(stage.GetStatus(), kSoundStatusBadFormat);
        // The buffer is filled with 777 so that the test can tell a stage that writes silence from
        // one that leaves the buffer alone. It has room for four channels a frame.
        std::vector<int> frames(4 * 100, 777);
        stage.Read(frames.data(), 100);
        EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 100 * stage.GetChannels()),
                  std::vector<int>(100 * stage.GetChannels(), 0));
    }
    // An upstream in error comes back as it is.
    LSoundSource broken;
    LPRSurroundSoundMix mix(kSpeakerLayoutMono, kSpeakerLayoutStereo);
    EXPECT_TRUE(mix.OpenSource(broken).IsSameNode(broken));
}

// A resampler installed in place of the gains: every output value is the frame count.
struct FakeResampler {
    // The hooks are plain functions without an object, so what they record lives in statics.
    // Nothing resets the counters, so they cover the whole process.
    static inline int opened = 0;
    static inline int closed = 0;
    static inline std::uint64_t masks[2] = {};
    static void* Open(std::uint64_t in, std::uint64_t out, int)
    {
        masks[0] = in;
        masks[1] = out;
        ++opened;
        // Convert and Close ignore their context, so the address of a counter serves as one.
        return &opened;
    }
    static bool Convert(void*, const float*, float* out, int frames)
    {
        // Writes two values a frame, which fits only a stereo output.
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = 0.25f;
        return true;
    }
    static void Close(void*) { ++closed; }
};

TEST(LPRSurroundSoundMix, UsesAnInstalledResamplerAndClosesItsContext)
{
    // The installed hooks are global. The inner block ends the lives of the stage and the mix
    // before the counts are checked, and the empty set installed afterwards keeps later tests from
    // using the fake.
    LSetSurroundResampler({&FakeResampler::Open, &FakeResampler::Convert, &FakeResampler::Close});
    {
        LSoundSource upstream(new LValuesSource(std::vector<int>(6 * 100, 5), 6));
        LPRSurroundSoundMix mix(kSpeakerLayout5Point1Back, kSpeakerLayoutStereo);
        LSoundSource stage = mix.OpenSource(upstream);
        EXPECT_EQ(FakeResampler::masks[0], 0x3Fu);
        EXPECT_EQ(FakeResampler::masks[1], 0x3u);
        // 0.25 × 524288 = 131072 = 1 << 17. Inputs of 5 folded by gains would stay tiny, so this
        // value can come only from the fake.
        EXPECT_EQ(ReadAll(stage, 10, 10), std::vector<int>(20, 1 << 17));
    }
    LSetSurroundResampler({});
    EXPECT_EQ(FakeResampler::opened, 1);
    EXPECT_EQ(FakeResampler::closed, 1);
}

// Copies the bytes as floats in the machine's own order, which matches ffmpeg's f32le on a
// little-endian host. Bytes past the last whole float are dropped.
std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

TEST(LPRSurroundSoundMix, FoldsToStereoLikeFFmpegWithinOneLSB)
{
    struct Case {
        int channels;
        LSpeakerLayout layout;  // the one sox's channel mask names
    } cases[] = {{6, kSpeakerLayout5Point1Back}, {8, kSpeakerLayout7Point1}, {1, kSpeakerLayoutMono}};
    std::string folder = testsupport::TempPattern("vorn-surround");
    // mkdtemp writes the final name into the string itself, so the file paths can be built only
    // after it.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string wav = folder + "/surround.wav";
    const std::string raw = folder + "/stereo.f32";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // Different tones near full scale, so every fold shows and the sums exceed it.
        std::vector<std::string> sox = {"sox", "-n", "-r", "44100", "-b", "16", "-c", std::to_string(c.channels),
                                        wav, "synth", "1"};
        // sox takes one wave type and frequency per channel: 300 Hz for the first, 500 Hz for the
        // second, up to 1700 Hz for the eighth. A swapped or missing channel therefore changes the
        // sum.
        for (int ch = 0; ch < c.channels; ++ch) {
            sox.push_back("sine");
            sox.push_back(std::to_string(300 + 200 * ch));
        }
        sox.push_back("gain");
        sox.push_back("-1");
        ASSERT_EQ(RunChildProgram(sox), 0);
        // Float output can carry values beyond 1.0, which a fold of loud channels reaches and
        // integer samples would clip.
        ASSERT_EQ(
            RunChildProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-ac", "2", "-f", "f32le", raw}), 0);
        const std::vector<float> reference = ReadFloats(raw);
        ASSERT_EQ(reference.size(), 2u * 44100);

        LSoundSource file = LWaveFile::OpenSource(wav.c_str());
        ASSERT_FALSE(file.Error());
        ASSERT_EQ(file.GetChannels(), c.channels);
        LPRSurroundSoundMix fold(c.layout, kSpeakerLayoutStereo);
        LSoundSource stereo = fold.OpenSource(file);
        ASSERT_EQ(stereo.GetChannels(), 2);
        const std::vector<int> ours = ReadAll(stereo, 44100, 4096);
        constexpr double kOneLSB = 16;  // one step of 16-bit audio in the graph's scale
        double worst = 0;
        double loudest = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // A float of 1.0 is 524288 in the graph's scale, and 524288 / 32768 gives the 16 units
            // of one 16-bit step.
            const double expected = reference[i] * 524288.0;
            worst = std::max(worst, std::fabs(ours[i] - expected));
            loudest = std::max(loudest, std::fabs(expected));
        }
        EXPECT_LE(worst, kOneLSB);
        // Mono is left out because each side gets it at about 0.707 and stays below full scale.
        // For 5.1, peaks of about 0.89 can add up to 0.89 × (1 + 0.707 + 0.707), about 2.15.
        if (c.channels > 2) {
            EXPECT_GT(loudest, 524288.0);  // the fold is not scaled down
        }
    }
    // rmdir removes only an empty folder, so both files go first.
    std::remove(wav.c_str());
    std::remove(raw.c_str());
    rmdir(folder.c_str());
}

} // namespace
