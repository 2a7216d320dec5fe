// Accuracy of the MP3 decoder against mpg123 on files lame makes at test time.
#include "LMP3Source.h"
#include "support/MP3Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mp3test;

namespace {

// ISO/IEC 11172-4 limits in our sample scale (full scale 2^19).
const double kFullAccuracyRms = std::ldexp(1.0, -15) / std::sqrt(12.0) * kFullScale;
// With full scale at 2^19 the largest single error allowed is 2^-14 * 2^19 = 32 units; the RMS
// limit before it comes to 16 / sqrt(12), about 4.6.
const double kFullAccuracyMax = std::ldexp(1.0, -14) * kFullScale;
// Sixteen times looser than the full-accuracy RMS limit: 256 / sqrt(12) is about 73.9 units.
const double kLimitedAccuracyRms = std::ldexp(1.0, -11) / std::sqrt(12.0) * kFullScale;

struct Signal {
    const char* name;
    const char* format;
    const char* effects;
};
// -20 dBFS sweep 20 Hz..10 kHz, noise, clicks (short blocks), different left and right, loud music.
const Signal kSweep{"sweep", "-r 44100 -c 2", "synth 1.2 sine 20-10000 vol 0.1"};
const Signal kNoise{"noise", "-r 44100 -c 2", "synth 1.2 whitenoise vol 0.3"};
const Signal kClicks{"clicks", "-r 44100 -c 1", "synth 1.2 square 5 vol 0.5"};
const Signal kLeftRight{"leftright", "-r 44100 -c 2", "synth 1.2 sine 440 sine 3100 vol 0.3"};
const Signal kLoud{"loud", "-r 44100 -c 2", "synth 1.2 pinknoise synth 1.2 sine amod 3 vol 0.9"};

// The name serves twice: as the suffix of the test's name, where gtest accepts only letters,
// digits and underscores and no duplicates, and as the name Encode gets for the file.
struct Case {
    const char* name;
    const Signal* signal;
    const char* lame;
    bool tagged;   // lame writes its tag with the encoder delay (no tag: 529-sample lag to mpg123)
    bool limited;  // loud material: limited accuracy only
};

// The tagged flag cannot be worked out from the options alone: the 16 kbit/s row at 8 kHz is
// untagged although it has no -t, while the 24 kbit/s click row at the same rate is tagged.
const Case kCases[] = {
    {"Mpeg1_44100_Cbr128_Joint", &kSweep, "-b 128 -m j", true, false},
    {"Mpeg1_48000_Cbr320_Stereo", &kSweep, "--resample 48 -b 320 -m s", true, false},
    {"Mpeg1_32000_Vbr2_Joint", &kSweep, "--resample 32 -V 2", true, false},
    {"Mpeg1_44100_Abr96_Dual", &kSweep, "--abr 96 -m d", true, false},
    {"Mpeg1_44100_Cbr64_Mono", &kSweep, "-m m -b 64", true, false},
    {"Mpeg1_44100_Crc", &kSweep, "-p -b 160", true, false},
    {"Mpeg1_44100_NoReservoir", &kSweep, "--nores -b 128", true, false},
    {"Mpeg1_44100_Vbr0_NoTag", &kSweep, "-t -V 0", false, false},
    {"Mpeg2_22050_Cbr64", &kSweep, "--resample 22.05 -b 64", true, false},
    {"Mpeg2_24000_Vbr4_Mono", &kSweep, "--resample 24 -m m -V 4", true, false},
    {"Mpeg2_16000_Abr40_Dual", &kSweep, "--resample 16 --abr 40 -m d", true, false},
    {"Mpeg25_11025_Cbr32", &kSweep, "--resample 11.025 -b 32", true, false},
    {"Mpeg25_12000_Vbr5", &kSweep, "--resample 12 -V 5", true, false},
    {"Mpeg25_8000_Cbr16", &kSweep, "--resample 8 -b 16", false, false},
    {"Noise_Vbr0", &kNoise, "-V 0", true, false},
    {"Clicks_ShortBlocks", &kClicks, "-b 128", true, false},
    {"Clicks_ShortBlocks_8000", &kClicks, "--resample 8 -b 24", true, false},
    {"LeftRight_JointVbr4", &kLeftRight, "-m j -V 4", true, false},
    {"LoudMusic_Cbr320", &kLoud, "-b 320", true, true},
    {"LoudMusic_Vbr0", &kLoud, "-V 0", true, true},
};

class MP3DecodeAccuracy : public testing::TestWithParam<Case> {};

TEST_P(MP3DecodeAccuracy, MatchesReferenceDecoder)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox, lame or mpg123 missing (scripts/deps/mp3.txt)";
    const Case& c = GetParam();
    const std::string wav = MakeSignal(c.signal->name, c.signal->format, c.signal->effects);
    const std::string mp3 = Encode(c.name, wav, c.lame);
    const std::vector<double> reference = ReferenceDecode(mp3);
    // Without reference samples the error figures would say nothing, so an empty decode ends the
    // test here.
    ASSERT_FALSE(reference.empty());

    LMP3Source source(mp3.c_str(), false, true);
    ASSERT_EQ(source.GetStatus(), LMP3Source::kOk);
    const std::vector<int> ours = DecodeAll(source);
    const int channels = source.GetChannels();
    // Both sizes count single values, so a stereo frame counts as two. A mismatch is recorded
    // without stopping, and the accuracy below is still measured.
    EXPECT_EQ(ours.size(), reference.size()) << "sample counts differ";

    // Without the encoder's tag mpg123 keeps the decoder delay; we always drop it.
    const long offset = c.tagged ? 0 : LMP3Source::kDecoderDelaySamples * channels;
    // Our value i belongs to reference value i + offset. For an untagged stereo file the offset is
    // 529 * 2 = 1058, so our last 1058 values have no partner in a reference of equal length and
    // are cut off.
    std::vector<int> compared = ours;
    if (!c.tagged && compared.size() > static_cast<size_t>(offset))
        compared.resize(compared.size() - static_cast<size_t>(offset));
    const Difference d = Compare(compared, reference, offset);
    // Limited accuracy sets only an RMS bound; the peak error of loud material is not judged.
    if (c.limited) {
        EXPECT_LT(d.rms, kLimitedAccuracyRms);
    } else {
        EXPECT_LT(d.rms, kFullAccuracyRms);
        EXPECT_LE(d.max, kFullAccuracyMax) << "at sample " << d.maxAt;
    }
}

// The lambda puts the case name in place of gtest's running index, giving names such as
// Files/MP3DecodeAccuracy.MatchesReferenceDecoder/Noise_Vbr0.
INSTANTIATE_TEST_SUITE_P(Files, MP3DecodeAccuracy, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MP3DecodeScan, ScanFlagGivesExactLengthOfUntaggedVbrFromTheStart)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox, lame or mpg123 missing";
    const std::string wav = MakeSignal(kNoise.name, kNoise.format, kNoise.effects);
    const std::string mp3 = Encode("scan_vbr_notag", wav, "-t -V 0");
    // The second argument is the scan flag. A variable bit rate stream without a tag does not
    // state its length, so one source has to scan for it and the other starts from an estimate.
    LMP3Source scanned(mp3.c_str(), true, true);
    LMP3Source estimated(mp3.c_str(), false, true);
    ASSERT_EQ(scanned.GetStatus(), LMP3Source::kOk);
    // Taken before anything is decoded, so the length has to come from opening the file.
    const int exact = scanned.GetEndSample();
    const std::vector<int> all = DecodeAll(estimated);
    EXPECT_EQ(static_cast<int>(all.size()) / estimated.GetChannels(), exact);
    // The order matters: the estimate is compared only after DecodeAll has run, by which time the
    // source must have settled on the true length.
    EXPECT_EQ(estimated.GetEndSample(), exact);
}

}  // namespace
