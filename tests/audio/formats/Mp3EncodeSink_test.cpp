// MP3 recording through the encoder program: the stored settings, the rate and
// channel rules, the encoder's argument table, a 440 Hz tone encoded by lame and
// decoded by mpg123, and encoders that fail or end early.
#include "support/FormatFixtures.h"
#include "LMp3EncodeSinkPipe.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// Checks MP3 recording from the stored settings down to the bytes an encoder program receives.
// Settings are either stored as text in the MP3Encoder section and loaded by the
// LMp3EncodeSettings constructor, or built by Cbr and Vbr. They then decide the sample rate, the
// channel count and the argument list. Samples go through OpenMp3Sink and Write to the encoder's
// standard input, and LMp3FinishSink gives the final verdict. The tests share one piece of
// process-wide state, VORN_SYSTEM_ROOT, which selects where the encoder is looked up, so the
// fixture clears it before and after each test.
class Mp3SinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseScratchHome(scratch);
        // A value inherited from the calling shell would redirect the encoder lookup, and the tone
        // test needs the installed lame.
        unsetenv("VORN_SYSTEM_ROOT");
    }
    // The environment outlives the fixture, so a root left set here would still point later tests
    // in the same process at a script in this test's scratch folder.
    void TearDown() override { unsetenv("VORN_SYSTEM_ROOT"); }

    // An encoder of our own in place of lame: a shell script under a system root.
    std::string FakeEncoder(const std::string& body)
    {
        const std::string root = scratch.Path("root");
        // With -p an existing folder is no error, so a test can call FakeEncoder again to replace
        // the script with another one.
        RunProgram({"mkdir", "-p", root + "/usr/bin"});
        const std::string program = root + "/usr/bin/lame";
        WriteBytes(program, Bytes(body.begin(), body.end()));
        // The script is started as a program, so it needs its execute bits as well as its #! line.
        chmod(program.c_str(), 0755);
        // setenv copies the string, so the variable stays valid after root goes out of scope.
        setenv("VORN_SYSTEM_ROOT", root.c_str(), 1);
        return program;
    }

    static void Store(const char* name, const char* value) { LUserSettingSetString("MP3Encoder", name, value); }

    ScratchFolder scratch;
};

TEST_F(Mp3SinkTest, StoredSettingsParseWithTheirDefaults)
{
    // Nothing is stored in the scratch home yet, so the constructor falls back to its own default
    // for every field.
    LMp3EncodeSettings defaults;
    EXPECT_TRUE(defaults.constantBitRate);
    EXPECT_EQ(160, defaults.cbrBitRate);
    EXPECT_TRUE(defaults.highQuality);
    EXPECT_EQ(32, defaults.vbrMinBitRate);
    EXPECT_EQ(320, defaults.vbrMaxBitRate);
    EXPECT_EQ(4, defaults.vbrQuality);
    EXPECT_FALSE(defaults.errorProtection);
    EXPECT_EQ(0, defaults.channelMode);
    EXPECT_STREQ("", defaults.versionStr);
    EXPECT_EQ(3, defaults.quality);
    EXPECT_EQ(1, defaults.bitRateControlMethod);
    EXPECT_EQ(0, defaults.lowpass);
    EXPECT_EQ(0, defaults.abrBitRate);

    // Each row stores one value and checks the one field it feeds. The lambdas capture nothing,
    // which lets them convert to plain function pointers. For ConstantBitRate a leading 0 turns
    // the flag off, so "07" is off, while "no" and an empty value leave it on. An empty
    // ErrorProtection is off, which is that field's default.
    struct Case {
        const char* name;
        const char* value;
        bool (*check)(const LMp3EncodeSettings&);
    } cases[] = {
        {"ConstantBitRate", "0", [](const LMp3EncodeSettings& s) { return !s.constantBitRate; }},
        {"ConstantBitRate", "07", [](const LMp3EncodeSettings& s) { return !s.constantBitRate; }},
        {"ConstantBitRate", "no", [](const LMp3EncodeSettings& s) { return s.constantBitRate; }},
        {"ConstantBitRate", "", [](const LMp3EncodeSettings& s) { return s.constantBitRate; }},
        {"HighQuality", "0", [](const LMp3EncodeSettings& s) { return !s.highQuality; }},
        {"ErrorProtection", "1", [](const LMp3EncodeSettings& s) { return s.errorProtection; }},
        {"ErrorProtection", "0", [](const LMp3EncodeSettings& s) { return !s.errorProtection; }},
        {"ErrorProtection", "", [](const LMp3EncodeSettings& s) { return !s.errorProtection; }},
        {"CBRBitRate", "320", [](const LMp3EncodeSettings& s) { return s.cbrBitRate == 320; }},
        {"VBRQuality", "7", [](const LMp3EncodeSettings& s) { return s.vbrQuality == 7; }},
        {"ChannelMode", "3", [](const LMp3EncodeSettings& s) { return s.channelMode == 3; }},
        {"VersionStr", "3.100.1234567", [](const LMp3EncodeSettings& s) {
             // The version is cut to nine characters: the 13 of "3.100.1234567" become
             // "3.100.123".
             return std::string(s.versionStr) == "3.100.123";
         }},
        {"Quality", "2", [](const LMp3EncodeSettings& s) { return s.quality == 2; }},
        {"BitRateControlMethod", "2", [](const LMp3EncodeSettings& s) { return s.bitRateControlMethod == 2; }},
        {"Lowpass", "19", [](const LMp3EncodeSettings& s) { return s.lowpass == 19; }},
        // Average bit rates above 255 kbit/s are common: held whole.
        {"ABRBitRate", "256", [](const LMp3EncodeSettings& s) { return s.abrBitRate == 256; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Without this, a value stored by an earlier row would still be loaded along with the new
        // one.
        LUserSettingDeleteSection("MP3Encoder");
        Store(c.name, c.value);
        EXPECT_TRUE(c.check(LMp3EncodeSettings()));
    }

    // A VBR maximum above 160 lifts a minimum below 32.
    LUserSettingDeleteSection("MP3Encoder");
    Store("VBRMinBitRate", "16");
    Store("VBRMaxBitRate", "192");
    EXPECT_EQ(32, LMp3EncodeSettings().vbrMinBitRate);
    // The limit is strict: a maximum of exactly 160 does not lift the minimum. The stored 16 comes
    // back here, which also shows that the lift to 32 changed the loaded settings and not the
    // stored value.
    Store("VBRMaxBitRate", "160");
    EXPECT_EQ(16, LMp3EncodeSettings().vbrMinBitRate);
}

// Fields not set here keep what the constructor loaded. With nothing stored those are the
// defaults, and the expected argument lists below rely on them.
LMp3EncodeSettings Cbr(unsigned short kbps)
{
    LMp3EncodeSettings s;
    s.constantBitRate = true;
    s.cbrBitRate = kbps;
    return s;
}

// The bit rate control method stays at its default of 1, so this is plain VBR unless the caller
// changes it.
LMp3EncodeSettings Vbr(unsigned short minKbps, unsigned short maxKbps)
{
    LMp3EncodeSettings s;
    s.constantBitRate = false;
    s.vbrMinBitRate = minKbps;
    s.vbrMaxBitRate = maxKbps;
    return s;
}

TEST_F(Mp3SinkTest, RatesAndChannelsFollowTheMpegRatesAndBitRates)
{
    // The rate and channel choices are checked separately, each from the settings and its own
    // input. The bit rate moves the result too: 12000 Hz becomes 11025 at CBR 64 but 22050 at CBR
    // 128, while a VBR maximum of 128 leaves it at 11025. For VBR the minimum decides mono: 23
    // forces it and 24 does not. The odd rates sit near the switching points, such as 32001, which
    // already goes up to 44100.
    struct Case {
        const char* what;
        LMp3EncodeSettings settings;
        int rate;
        unsigned char channels;
        int expectRate;
        unsigned char expectChannels;
    } cases[] = {
        {"defaults", Cbr(160), 44100, 2, 44100, 2},
        {"48 kHz at 192 stays", Cbr(192), 48000, 2, 48000, 2},
        {"22050 at 192 becomes 44100", Cbr(192), 22050, 2, 44100, 2},
        {"96 kHz becomes 48 kHz", Cbr(160), 96000, 2, 48000, 2},
        {"12000 at 64 becomes 11025", Cbr(64), 12000, 1, 11025, 1},
        {"12000 at 128 CBR becomes 22050", Cbr(128), 12000, 1, 22050, 1},
        {"12000 at VBR 128 max stays 11025", Vbr(64, 128), 12000, 1, 11025, 1},
        {"low bit rate caps at 22050", Cbr(24), 44100, 2, 22050, 2},
        {"CBR 16 forces mono", Cbr(16), 44100, 2, 22050, 1},
        {"VBR minimum 23 forces mono", Vbr(23, 128), 32000, 2, 22050, 1},
        {"VBR minimum 24 keeps stereo", Vbr(24, 128), 32000, 2, 22050, 2},
        {"more than 2 channels become 2", Cbr(160), 44100, 6, 44100, 2},
        {"between MPEG rates", Cbr(96), 46000, 2, 44100, 2},
        {"32001 rounds up", Cbr(96), 32001, 2, 44100, 2},
        {"24001 gives 32000", Cbr(96), 24001, 2, 32000, 2},
        {"23000 gives 22050", Cbr(96), 23000, 2, 22050, 2},
        {"16000 stays", Cbr(64), 16000, 1, 16000, 1},
        {"9000 gives 11025", Cbr(64), 9000, 1, 11025, 1},
        {"7000 gives 8000", Cbr(64), 7000, 1, 8000, 1},
        {"8000 stays", Cbr(64), 8000, 1, 8000, 1},
        {"24000 stays", Cbr(64), 24000, 1, 24000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expectRate, LMp3ChooseSampleRate(c.settings, c.rate));
        EXPECT_EQ(c.expectChannels, LMp3ChooseChannels(c.settings, c.channels));
    }
}

TEST_F(Mp3SinkTest, EncoderArgumentsFollowTheSettings)
{
    // The script's full path is the first item of each expected list, so this also checks which
    // program the lookup finds.
    const std::string lame = FakeEncoder("#!/bin/sh\nexit 0\n");
    auto mode3 = [] {
        LMp3EncodeSettings s = Cbr(128);
        s.channelMode = 3;
        return s;
    };
    auto vbr = [] {
        LMp3EncodeSettings s = Vbr(64, 256);
        s.vbrQuality = 2;
        s.quality = 5;
        s.errorProtection = true;
        s.channelMode = 1;
        return s;
    };
    // Method 2 replaces the -b minimum with --abr and the average rate. The -V 4 and -q 3 expected
    // for it are the untouched defaults.
    auto abr = [] {
        LMp3EncodeSettings s = Vbr(64, 256);
        s.bitRateControlMethod = 2;
        s.abrBitRate = 200;
        s.channelMode = 9;
        return s;
    };
    using Args = std::vector<std::string>;
    // The rate is passed in kHz with three decimals, so 22050 becomes "22.050", and the lone "-"
    // makes lame read standard input. The downmix option -a appears when stereo input meets a mono
    // mode; CBR 16 with one input channel gets "-m m" without it.
    struct Case {
        const char* what;
        LMp3EncodeSettings settings;
        int rate;
        unsigned char channels;
        Args args;
    } cases[] = {
        {"defaults, 44100 stereo", LMp3EncodeSettings(), 44100, 2,
         {lame, "-m", "s", "--cbr", "-b", "160", "-r", "-s", "44.100", "-S", "-", "/out/a b.mp3"}},
        {"mono input", Cbr(96), 22050, 1,
         {lame, "-m", "m", "--cbr", "-b", "96", "-r", "-s", "22.050", "-S", "-", "/out/a b.mp3"}},
        {"CBR 16 is mono without downmix", Cbr(16), 22050, 1,
         {lame, "-m", "m", "--cbr", "-b", "16", "-r", "-s", "22.050", "-S", "-", "/out/a b.mp3"}},
        {"channel mode 3 with stereo input downmixes", mode3(), 44100, 2,
         {lame, "-a", "-m", "m", "--cbr", "-b", "128", "-r", "-s", "44.100", "-S", "-", "/out/a b.mp3"}},
        {"VBR with protection and joint stereo", vbr(), 48000, 2,
         {lame, "-m", "j", "-p", "-b", "64", "-V", "2", "-q", "5", "-r", "-s", "48.000", "-S", "-",
          "/out/a b.mp3"}},
        {"ABR; a channel mode out of range is stereo", abr(), 32000, 2,
         {lame, "-m", "s", "--abr", "200", "-V", "4", "-q", "3", "-r", "-s", "32.000", "-S", "-",
          "/out/a b.mp3"}},
        {"8 kHz", Cbr(32), 8000, 1,
         {lame, "-m", "m", "--cbr", "-b", "32", "-r", "-s", "8.000", "-S", "-", "/out/a b.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The space in the output name must survive inside one list item, since the arguments are
        // a list and not a command line to be split.
        LMp3Encoder encoder("/out/a b.mp3", c.settings);
        LChildArguments args;
        ASSERT_TRUE(encoder.CreateCommand(args, c.rate, c.channels));
        EXPECT_EQ(c.args, args.items);
    }

    // A relative output name that looks like an option stays a file name.
    LMp3Encoder dashed("-x.mp3", LMp3EncodeSettings());
    LChildArguments dashedArgs;
    ASSERT_TRUE(dashed.CreateCommand(dashedArgs, 44100, 2));
    EXPECT_EQ("./-x.mp3", dashedArgs.items.back());
    EXPECT_EQ(dashedArgs.items.end(), std::find(dashedArgs.items.begin(), dashedArgs.items.end(), "-x"));

    // No encoder installed: no command, and the sink is in error with no pipe.
    setenv("VORN_SYSTEM_ROOT", scratch.Path("empty").c_str(), 1);
    LMp3EncodeSettings settings;
    LMp3Encoder encoder("/out/x.mp3", settings);
    LChildArguments args;
    EXPECT_FALSE(encoder.CreateCommand(args, 44100, 2));
    LSoundSink sink = OpenMp3Sink(scratch.Path("x.mp3").c_str(), settings, 44100, 2);
    EXPECT_TRUE(sink.Error());
    // 200 values are 100 stereo frames. A sink in error must take the call, report 0 frames
    // written and then fail to finish.
    const std::vector<int> frames(200, 0);
    EXPECT_EQ(0, sink.Write(frames.data(), 100));
    EXPECT_FALSE(LMp3FinishSink(sink));
}

TEST_F(Mp3SinkTest, AHostilePathReachesTheEncoderAsOneArgumentWithThePcm)
{
    const std::string log = scratch.Path("args.txt");
    const std::string pcm = scratch.Path("stdin.raw");
    // The script writes one argument per line, then copies its standard input to a file. The
    // quoted "$@" keeps an argument with spaces whole, so a path that had been split would show up
    // as extra lines.
    FakeEncoder("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\ncat > '" + pcm +
                "'\n");
    // A shell would expand or split nearly every part of this name, so it arrives unchanged only
    // if no shell parses it on the way.
    const std::string path = scratch.Path("it's a \"$HOME\" `x`; rm -rf $(y).mp3");
    LSoundSink sink = OpenMp3Sink(path.c_str(), LMp3EncodeSettings(), 44100, 2);
    ASSERT_FALSE(sink.Error());
    EXPECT_EQ(44100, sink.GetSampleRate());
    EXPECT_EQ(2, sink.GetChannels());
    // Sink samples carry 16 steps per 16-bit step: 0x7FFF0 becomes 0x7FFF and -0x80000 becomes
    // -0x8000. The value 8 is half a step and rounds up to 1, and 1 << 30 is clipped to 0x7FFF.
    const std::vector<int> frames = {0x7FFF0, -0x80000, 16, -16, 1 << 30, 8};
    EXPECT_EQ(3, sink.Write(frames.data(), 3));
    EXPECT_EQ(3, sink.GetFramesWritten());
    // The two files are read after this call, because the script's cat ends when its input is
    // closed.
    EXPECT_TRUE(LMp3FinishSink(sink));
    const Bytes args = ReadBytes(log);
    const std::string text(args.begin(), args.end());
    EXPECT_EQ("-m\ns\n--cbr\n-b\n160\n-r\n-s\n44.100\n-S\n-\n" + path + "\n", text);
    // 16-bit little-endian, rounded and clipped.
    EXPECT_EQ((Bytes{0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}), ReadBytes(pcm));
    // No test file is left behind in the folder.
    EXPECT_FALSE(RunProgram({"sh", "-c", "ls '" + scratch.Path("") + "' | grep -q __wt"}));
}

TEST_F(Mp3SinkTest, FailedOrVanishedEncodersFailTheRecording)
{
    const std::vector<int> frames(8192 * 2, 1000);
    {
        SCOPED_TRACE("encoder takes everything, then fails");
        FakeEncoder("#!/bin/sh\ncat > /dev/null\nexit 3\n");
        LSoundSink sink = OpenMp3Sink(scratch.Path("a.mp3").c_str(), LMp3EncodeSettings(), 44100, 2);
        EXPECT_EQ(8192, sink.Write(frames.data(), 8192));
        EXPECT_FALSE(sink.Error());
        // Every frame was accepted, so the exit status of 3 is the first sign of failure and it
        // shows when the sink is finished.
        EXPECT_FALSE(LMp3FinishSink(sink));
        EXPECT_TRUE(sink.Error());
    }
    {
        SCOPED_TRACE("encoder ends at once: the pipe breaks");
        FakeEncoder("#!/bin/sh\nexit 0\n");
        LSoundSink sink = OpenMp3Sink(scratch.Path("b.mp3").c_str(), LMp3EncodeSettings(), 44100, 2);
        // The first writes may still succeed, because the pipe can buffer them or the script may
        // not have ended yet. 64 rounds of 8192 stereo 16-bit frames are 2 MiB, far more than a
        // pipe normally holds, so the break must show within the loop.
        for (int i = 0; i < 64 && !sink.Error(); ++i)
            sink.Write(frames.data(), 8192);
        EXPECT_TRUE(sink.Error());
        // The script exits with 0, so a clean exit status does not make up for samples that were
        // never taken.
        EXPECT_FALSE(LMp3FinishSink(sink));
    }
    {
        SCOPED_TRACE("a folder that cannot take the file");
        LSoundSink sink = OpenMp3Sink(scratch.Path("no/such/folder/c.mp3").c_str(), LMp3EncodeSettings(), 48000, 2);
        EXPECT_TRUE(sink.Error());
        // A sink that failed to open reports 44100 Hz mono, not the 48000 Hz stereo that was asked
        // for.
        EXPECT_EQ(44100, sink.GetSampleRate());
        EXPECT_EQ(1, sink.GetChannels());
    }
}

struct Tone {
    double frequencyHz;
    double rmsDb;
};

// The frequency from the zero crossings and the level of a decoded channel.
Tone Measure(const std::vector<std::int16_t>& samples, int channels, int channel, int rate)
{
    std::vector<double> x;
    for (size_t i = channel; i < samples.size(); i += channels)
        x.push_back(samples[i] / 32768.0);
    // A tenth is dropped at each end, so the encoder's padding and the tone's start and stop do
    // not disturb the measurement.
    const size_t from = x.size() / 10;
    const size_t to = x.size() - x.size() / 10;
    int crossings = 0;
    double power = 0;
    for (size_t i = from + 1; i < to; ++i) {
        // A sine changes sign twice per period, hence the division by 2 below. At 440 Hz, 1.6
        // seconds give about 1408 crossings, so 704 periods and 440 Hz again.
        if ((x[i - 1] < 0) != (x[i] < 0))
            ++crossings;
        power += x[i] * x[i];
    }
    const double seconds = double(to - from - 1) / rate;
    // The mean of the squares is a power, so the factor is 10; this equals 20 times the logarithm
    // of the RMS value.
    return {crossings / 2.0 / seconds, 10 * std::log10(power / double(to - from - 1))};
}

TEST_F(Mp3SinkTest, ToneEncodedByLameDecodesAtItsFrequencyAndLevel)
{
    // Each rate is one that its settings leave unchanged, otherwise the GetSampleRate check below
    // would stop the test.
    struct Case {
        int rate;
        unsigned char channels;
        LMp3EncodeSettings settings;
    } cases[] = {{44100, 2, LMp3EncodeSettings()}, {22050, 1, Cbr(64)}, {48000, 2, Vbr(64, 256)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = scratch.Path("tone.mp3");
        {
            LSoundSink sink = OpenMp3Sink(path.c_str(), c.settings, c.rate, c.channels);
            ASSERT_FALSE(sink.Error());
            ASSERT_EQ(c.rate, sink.GetSampleRate());
            const int frames = c.rate * 2;
            constexpr double kAmplitude = 0.5 * 0x7FFF0;
            std::vector<int> block(size_t(4096) * c.channels);
            for (int at = 0; at < frames; at += 4096) {
                // The last block is shorter: 88200 frames are 21 blocks of 4096 and a rest of
                // 2184. The sine is computed from at + i, so its phase runs on across blocks.
                const int n = std::min(4096, frames - at);
                for (int i = 0; i < n; ++i)
                    for (int ch = 0; ch < c.channels; ++ch)
                        block[size_t(i) * c.channels + ch] =
                            int(std::lround(kAmplitude * std::sin(2 * M_PI * 440 * (at + i) / c.rate)));
                ASSERT_EQ(n, sink.Write(block.data(), n));
            }
            EXPECT_TRUE(LMp3FinishSink(sink));
        }
        const std::string raw = scratch.Path("tone.raw");
        // mpg123 -s writes the decoded samples to standard output, which RunProgram puts into the
        // raw file.
        ASSERT_TRUE(RunProgram({"mpg123", "-q", "-s", path}, raw));
        const Bytes bytes = ReadBytes(raw);
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        // MP3 works in fixed-size frames and adds padding, so the length is compared within 5
        // percent of a second per channel instead of exactly.
        ASSERT_NEAR(double(samples.size()) / c.channels, 2.0 * c.rate, c.rate * 0.05);
        for (int ch = 0; ch < c.channels; ++ch) {
            const Tone tone = Measure(samples, c.channels, ch, c.rate);
            EXPECT_NEAR(440.0, tone.frequencyHz, 2.0);
            // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about -9.03 dB.
            EXPECT_NEAR(20 * std::log10(0.5 / std::sqrt(2.0)), tone.rmsDb, 0.5);
        }
    }
}

}
