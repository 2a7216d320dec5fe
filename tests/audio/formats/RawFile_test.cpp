// Headerless files: the raw settings per section, each codec of the raw reader,
// and the raw settings dialog's choices.
#include "support/FormatFixtures.h"
#include "LRawFile.h"
#include "LRawSettingsDialogModel.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace fixtures;

namespace {

// Settings land in a scratch home of their own.
class RawSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseScratchHome(scratch);
    }
    static std::string Get(const char* section, const char* name)
    {
        char out[kSettingValueBytes];
        _LUserSettingGetString(section, name, "<none>", out);
        return out;
    }
    ScratchFolder scratch;
};

TEST_F(RawSettingsTest, SectionsReadTheirKeysOrTheirOwnDefaults)
{
    // A null rate means that nothing is stored for the row, so the section's own defaults show:
    // 8000 Hz and codec 0 for VoxAudio, 44100 Hz and codec 3 for RawAudio. Channels are cut to 8
    // bits, so 258 becomes 2, and a count of 0 is raised to 1. Codec 12 passes through unchanged.
    struct Case {
        const char* what;
        const char* section;
        const char* rate;
        const char* channels;
        const char* codec;
        int expectRate;
        int expectChannels;
        std::uint32_t expectCodec;
    } cases[] = {
        {"vox defaults", "VoxAudio", nullptr, nullptr, nullptr, 8000, 1, 0},
        {"raw defaults", "RawAudio", nullptr, nullptr, nullptr, 44100, 1, 3},
        {"empty values are defaults", "RawAudio", "", "", "", 44100, 1, 3},
        {"stored values", "RawAudio", "22050", "2", "7", 22050, 2, 7},
        {"vox stored", "VoxAudio", "6000", "1", "0", 6000, 1, 0},
        {"channels 0 become 1", "RawAudio", "48000", "0", "3", 48000, 1, 3},
        {"channels held in 8 bits", "RawAudio", "48000", "258", "3", 48000, 2, 3},
        {"unknown codec kept for the reader to refuse", "RawAudio", "8000", "1", "12", 8000, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share a section, so the values of the row before must go first or the default rows
        // would read them.
        LUserSettingDeleteSection(c.section);
        if (c.rate) {
            ASSERT_TRUE(LUserSettingSetString(c.section, "SampleRate", c.rate));
            ASSERT_TRUE(LUserSettingSetString(c.section, "Channels", c.channels));
            ASSERT_TRUE(LUserSettingSetString(c.section, "Codec", c.codec));
        }
        const LRawSettings settings = LRawSettings::Load(c.section);
        EXPECT_EQ(c.expectRate, settings.sampleRate);
        EXPECT_EQ(c.expectChannels, settings.channels);
        EXPECT_EQ(c.expectCodec, settings.codec);
    }
    EXPECT_STREQ("RawAudio", szDefaultRawAudioHeader);
}

TEST_F(RawSettingsTest, RestoreDefaultsThenOkStoresPcm44100Mono)
{
    // The fields are rate, channels and codec. The dialog turns them into list positions, so 2
    // channels become selection 1.
    LRawSettings settings{8000, 2, 0};
    LRawSettingsDialogModel dialog(settings);
    EXPECT_EQ(0, dialog.GetCodecSelection());
    EXPECT_EQ(1, dialog.GetRateSelection());
    EXPECT_EQ(1, dialog.GetChannelSelection());

    // This changes the dialog's selections; the settings and the stored section are checked after
    // Ok has taken them over.
    dialog.RestoreDefaults();
    EXPECT_STREQ("16 bit PCM (Intel Endian)", szRawCodecNames[dialog.GetCodecSelection()]);
    EXPECT_STREQ("44100", szStandardSampleRatesList[dialog.GetRateSelection()]);
    EXPECT_STREQ("Mono", szStandardChannelList[dialog.GetChannelSelection()]);
    // Ok has two results to check: the three keys in the named section and the caller's settings
    // object.
    ASSERT_TRUE(dialog.Ok(settings, "RawAudio"));
    EXPECT_EQ("44100", Get("RawAudio", "SampleRate"));
    EXPECT_EQ("1", Get("RawAudio", "Channels"));
    EXPECT_EQ("3", Get("RawAudio", "Codec"));
    EXPECT_EQ(44100, settings.sampleRate);
    EXPECT_EQ(1, settings.channels);
    EXPECT_EQ(3u, settings.codec);
}

TEST_F(RawSettingsTest, RatesOutside6000To196000AreRefusedAndNothingIsStored)
{
    // Both limits are accepted, and the values next to them, 5999 and 196001, are not. The range
    // decides and not the list of standard rates, so 12345 passes. The 20-digit number is too
    // large for a 64-bit integer and must be refused, not wrapped into the range.
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"5999", false}, {"6000", true}, {"196000", true}, {"196001", false}, {"192000", true},
        {"", false},     {"abc", false}, {"-8000", false}, {"99999999999999999999", false}, {"12345", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LUserSettingDeleteSection("VoxAudio");
        LRawSettings settings{8000, 1, 0};
        LRawSettingsDialogModel dialog(settings);
        dialog.SetRateText(c.text);
        // The codec is changed along with the rate, so a refused Ok that still applied or stored
        // part of the input would be noticed.
        dialog.SetCodecSelection(4);
        EXPECT_EQ(c.accepted, dialog.Ok(settings, "VoxAudio"));
        if (c.accepted) {
            EXPECT_EQ(std::to_string(settings.sampleRate), c.text);
            EXPECT_EQ(4u, settings.codec);
            EXPECT_EQ(c.text, Get("VoxAudio", "SampleRate"));
        } else {
            EXPECT_EQ(8000, settings.sampleRate);
            EXPECT_EQ(0u, settings.codec);
            // The section was deleted at the top of the loop, so a missing key proves that the
            // refusal came before anything was stored.
            EXPECT_EQ("<none>", Get("VoxAudio", "SampleRate"));
        }
    }
    EXPECT_STREQ("Please select a sample rate between 6000 and 196000.", LRawSettingsDialogModel::kRateRefused);
}

TEST_F(RawSettingsTest, ARateOutsideTheListIsShownAsItIsAndAnUnknownCodecAsTheDefault)
{
    LRawSettingsDialogModel dialog(LRawSettings{12345, 1, 12});
    // The selection is -1 because no list entry matches; the text still carries the rate, so it is
    // not lost.
    EXPECT_EQ(-1, dialog.GetRateSelection());
    EXPECT_STREQ("12345", dialog.GetRateText());
    // Codec 12 has no entry in the list, so the selection falls back to 3, the 16 bit PCM default.
    EXPECT_EQ(3, dialog.GetCodecSelection());
}

// Each codec of the reader on one file of known bytes: the first two samples,
// the length and the ceiling.
TEST(RawFile, EachCodecReadsItsStoredType)
{
    ScratchFolder scratch;
    // The same eight bytes give 8 samples for the one-byte codecs, 4 for the 16-bit ones and 2 for
    // codecs 7 and 8, which take four bytes each.
    const Bytes bytes = {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x3F};
    const std::string path = scratch.Path("f.raw");
    WriteBytes(path, bytes);
    // Expected values are in the graph's scale, 16 steps per 16-bit step, so an 8-bit step counts
    // 4096. Byte order shows in the first two bytes, 00 80: codec 3 reads them as -32768 and codec
    // 6 as 128.
    struct Case {
        std::uint32_t codec;
        int first;
        int second;
        int end;
        int ceiling;
    } cases[] = {
        {1, -32124 * 16, 32124 * 16, 8, 0x7E000},                    // mu-law 0x00, 0x80
        {2, -5504 * 16, 5504 * 16, 8, 0x7E000},                      // A-law 0x00, 0x80
        {3, -32768 * 16, 32767 * 16, 4, 0x7FFF0},                    // 8000, 7FFF
        {4, -128 * 4096, 0, 8, 0x7FFF0},                             // unsigned 0x00, 0x80
        {5, 0, -128 * 4096, 8, 0x7FFF0},                             // signed 0x00, 0x80
        {6, 128 * 16, -129 * 16, 4, 0x7FFF0},                        // 0080, FF7F
        {7, 0, 0, 2, 0x1000A8},
        {8, 0, 0, 2, 0x1000A8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        LSoundSource source = LRawFile::OpenSource(path.c_str(), LRawSettings{8000, 1, c.codec});
        ASSERT_FALSE(source.Error());
        EXPECT_EQ(c.end, source.GetEndSample());
        EXPECT_EQ(c.ceiling, source.GetPeakCeiling());
        EXPECT_EQ(8000, source.GetSampleRate());
        int out[2];
        source.Read(out, 2);
        // For codecs 7 and 8 the length, rate and ceiling are checked, but not the sample values.
        if (c.codec != 7 && c.codec != 8) {
            EXPECT_EQ(c.first, out[0]);
            EXPECT_EQ(c.second, out[1]);
        }
    }
}

TEST(RawFile, ALongerFileKeepsItsLengthPerCodecAndChannels)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("f.raw");
    WriteBytes(path, Bytes(1000, 0x11));
    // Two channels of 16 bits make 4 bytes per frame, so 1000 bytes hold 250 frames.
    EXPECT_EQ(250, LRawFile::OpenSource(path.c_str(), LRawSettings{44100, 2, 3}).GetEndSample());
    EXPECT_EQ(2, LRawFile::OpenSource(path.c_str(), LRawSettings{44100, 2, 3}).GetChannels());
    // Codec 0 packs two samples into a byte and is read as mono even when the settings ask for 2
    // channels, so 1000 bytes give 2000 frames.
    EXPECT_EQ(2000, LRawFile::OpenSource(path.c_str(), LRawSettings{8000, 2, 0}).GetEndSample());
    EXPECT_EQ(1, LRawFile::OpenSource(path.c_str(), LRawSettings{8000, 2, 0}).GetChannels());
    // Four bytes for each of two channels make 8 per frame, so 125 frames.
    EXPECT_EQ(125, LRawFile::OpenSource(path.c_str(), LRawSettings{8000, 2, 8}).GetEndSample());
}

TEST(RawFile, MissingFilesAndUnknownCodecsGiveTheirStatus)
{
    ScratchFolder scratch;
    const std::string missing = scratch.Path("missing.raw");
    // The missing file must give the same status whichever codec is chosen, although the codecs
    // read different stored types.
    for (std::uint32_t codec = 0; codec < kRawCodecCount; ++codec)
        EXPECT_EQ(kSoundStatusCannotOpen, LRawFile::OpenSource(missing.c_str(), LRawSettings{8000, 1, codec}).GetStatus())
            << codec;
    // The file exists this time, so the status comes from the unknown codec and not from a failed
    // open.
    WriteBytes(scratch.Path("f.raw"), Bytes(10, 0));
    EXPECT_EQ(kSoundStatusErrorSource,
              LRawFile::OpenSource(scratch.Path("f.raw").c_str(), LRawSettings{8000, 1, 9}).GetStatus());
}

// The raw reader and sox agree on a sox-made file of each stored type sox writes.
TEST(RawFile, SoxMadeRawFilesDecodeAsSoxDecodesThem)
{
    ScratchFolder scratch;
    struct Case {
        std::uint32_t codec;
        std::vector<std::string> soxType;
    } cases[] = {
        {1, {"-e", "mu-law", "-b", "8"}},   {2, {"-e", "a-law", "-b", "8"}},
        {3, {"-e", "signed", "-b", "16", "-L"}}, {4, {"-e", "unsigned", "-b", "8"}},
        {5, {"-e", "signed", "-b", "8"}},   {6, {"-e", "signed", "-b", "16", "-B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string raw = scratch.Path("t" + std::to_string(c.codec) + ".raw");
        // With -n sox takes no input file and synth makes the signal: 0.1 seconds at 8000 Hz, 800
        // stereo frames. The channels get different tones, so swapped channels would not compare
        // equal.
        std::vector<std::string> make = {"sox", "-n", "-r", "8000", "-c", "2", "-t", "raw"};
        make.insert(make.end(), c.soxType.begin(), c.soxType.end());
        make.insert(make.end(), {raw, "synth", "0.1", "sine", "440", "sine", "1000", "vol", "0.7"});
        ASSERT_TRUE(RunProgram(make));
        // A raw file has no header, so sox must be told the rate, channels and stored type again,
        // ahead of the input name.
        std::vector<std::string> decode = {"sox", "-t", "raw", "-r", "8000", "-c", "2"};
        decode.insert(decode.end(), c.soxType.begin(), c.soxType.end());
        const std::string back = scratch.Path("back.raw");
        decode.insert(decode.end(), {raw, "-t", "raw", "-e", "signed", "-b", "16", "-L", back});
        ASSERT_TRUE(RunProgram(decode));
        const Bytes peer = ReadBytes(back);
        const std::vector<int> ours = ReadAll(LRawFile::OpenSource(raw.c_str(), LRawSettings{8000, 2, c.codec}));
        // The sizes must match before the loop, which indexes both buffers by the length of ours.
        ASSERT_EQ(peer.size() / 2, ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(std::int16_t(peer[2 * i] | peer[2 * i + 1] << 8), ours[i] / 16) << i;
    }
}

}
