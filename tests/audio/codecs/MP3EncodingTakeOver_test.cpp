// MP3 settings that copy an existing MP3 file's encoding: constant and variable
// bit rate files made by lame, and files that are not MP3.
#include "support/MP3Fixtures.h"
#include "LMP3FileEncoding.h"
#include "LMp3EncodeSettings.h"
#include "LUserSetting.h"
#include "LWaveCodecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace mp3test;

namespace {

// Gives each test a settings store under a temporary home with known MP3 values in it, so that a
// value taken from a file can be told from one that fell back to the store.
class MP3EncodingTakeOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Missing tools fail these tests instead of skipping them; a fatal failure in SetUp also
        // keeps the test body from running.
        ASSERT_TRUE(ToolsPresent());
        home = TempDir() + "/takeover-home";
        std::filesystem::create_directories(home);
        // The directories are redirected before the first codec or settings call, so that code
        // looking them up from here on finds the temporary ones. The last argument 1 replaces
        // values already in the environment.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        LWaveCodecsRegister();
        LUserSettingDeleteSection("MP3Encoder");
        // Neither 224 nor mode 2 occurs among the constant bit rate cases, so a setting that was
        // not taken over cannot pass there by chance.
        LUserSettingSetString("MP3Encoder", "CBRBitRate", "224");
        LUserSettingSetString("MP3Encoder", "ChannelMode", "2");
    }
    std::string home;
};

TEST_F(MP3EncodingTakeOver, ConstantBitRateFilesGiveTheirRateAndMode)
{
    const std::string wav = MakeSignal("takeover-stereo", "-r 44100 -c 2 -b 16", "synth 1 sine 440 sine 660");
    // The mode numbers are those of the MPEG audio header: 0 stereo, 1 joint stereo, 3 mono. Mode
    // 2, dual channel, is left to the stored setting.
    struct Case {
        const char* options;
        unsigned short kbps;
        unsigned char mode;
        bool protection;
    } cases[] = {
        {"--cbr -b 128 -m j", 128, 1, false},
        {"--cbr -b 192 -m s -p", 192, 0, true},
        {"--cbr -b 64 -m m", 64, 3, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The counter gives each encoding its own name, so one case does not reuse or overwrite
        // the file of another.
        const std::string mp3 = Encode("takeover-cbr" + std::to_string(n++), wav, c.options);
        const LMp3EncodeSettings settings(mp3.c_str());
        EXPECT_TRUE(settings.constantBitRate);
        EXPECT_EQ(c.kbps, settings.cbrBitRate);
        EXPECT_EQ(c.mode, settings.channelMode);
        EXPECT_EQ(c.protection, settings.errorProtection);
        // Searching backwards from position 0 can match only at the start, so the result is 0
        // exactly when the string begins with LAME.
        EXPECT_EQ(0, std::string(settings.versionStr).rfind("LAME", 0)) << settings.versionStr;
    }
}

TEST_F(MP3EncodingTakeOver, VariableBitRateFilesGiveTheirQuality)
{
    const std::string wav = MakeSignal("takeover-stereo", "-r 44100 -c 2 -b 16", "synth 1 sine 440 sine 660");
    const std::string mp3 = Encode("takeover-vbr", wav, "-V 2 -b 96");
    const LMp3EncodeSettings settings(mp3.c_str());
    EXPECT_FALSE(settings.constantBitRate);
    EXPECT_EQ(2, settings.vbrQuality);
    EXPECT_EQ(96, settings.vbrMinBitRate);
}

TEST_F(MP3EncodingTakeOver, OtherFilesKeepTheStoredSettings)
{
    const std::string wav = MakeSignal("takeover-stereo", "-r 44100 -c 2 -b 16", "synth 1 sine 440 sine 660");
    const std::string notMp3 = TempDir() + "/takeover-noise.mp3";
    // A run of 0x11 bytes holds no 0xFF, so no MPEG frame sync can be found in it.
    WriteFileBytes(notMp3, std::vector<unsigned char>(5000, 0x11));
    // Four ways to have no MP3 encoding: another audio format, bytes without a frame, a file that
    // does not exist and an empty path.
    for (const std::string& path : {wav, notMp3, TempDir() + "/missing.mp3", std::string()}) {
        SCOPED_TRACE(path);
        const LMp3EncodeSettings settings(path.c_str());
        EXPECT_TRUE(settings.constantBitRate);
        EXPECT_EQ(224, settings.cbrBitRate);
        EXPECT_EQ(2, settings.channelMode);
    }
    LMp3FileEncoding encoding;
    EXPECT_FALSE(LMP3ReadFileEncoding(notMp3.c_str(), encoding));
}

}
