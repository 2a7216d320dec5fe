// vorn-stretch: a WAV file made by sox comes out shorter or longer by the ratio, at the
// same pitch with --lock and at a pitch changed by the ratio without it; bad
// arguments and bad files give a failure text and exit status 1, and leave no output.
#include "ChildProgram.h"
#include "LWaveFile.h"
#include "TempoTestSignals.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the built vorn-stretch as a child process and judges it from outside, by its exit status,
// its error text and the file it writes. The fixture gives each test a fresh folder holding a
// three-second tone and removes it afterwards. One test reads the outputs back and measures length
// and frequency; the other compares failures with the exact text expected.
const std::string kTool = std::string(VORN_BINARY_DIR) + "/bin/vorn-stretch";

// Gives the whole file as text; a file that cannot be opened gives an empty string.
std::string Text(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VornStretch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing X's in place, so the pattern has to be a writable string,
        // and it holds the folder's name afterwards.
        std::string pattern = testsupport::TempPattern("vorn-stretch-test");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        input = folder + "/tone.wav";
        // Three seconds of a 1 kHz tone, stereo, 16-bit, made by sox.
        ASSERT_EQ(0, RunChildProgram({"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "3", "sine",
                          "1000", "vol", "0.5"}));
    }
    // gtest also calls this after a fatal failure in SetUp, so the folder is removed even when sox
    // fails.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string input;
};

TEST_F(VornStretch, ChangesLengthByTheRatioWithAndWithoutPitchLock)
{
    struct Case {
        const char* ratio;
        bool lock;
        double frequency;
    };
    // With the lock the tone stays at 1000 Hz; without it the frequency is 1000 times the ratio,
    // so 0.8 gives 800.
    const Case cases[] = {
        {"1.1", true, 1000}, {"0.5", true, 1000}, {"2", true, 1000}, {"1.25", true, 1000},
        {"1.1", false, 1100}, {"0.5", false, 500}, {"2", false, 2000}, {"0.8", false, 800},
    };
    for (const Case& c : cases) {
        const std::string out = folder + "/out.wav";
        std::vector<std::string> args = {kTool, input, out, c.ratio};
        if (c.lock)
            args.push_back("--lock");
        ASSERT_EQ(0, RunChildProgram(args)) << c.ratio;
        LSoundSource result = LWaveFile::OpenSource(out.c_str());
        ASSERT_FALSE(result.Error()) << c.ratio;
        EXPECT_EQ(result.GetSampleRate(), 44100);
        EXPECT_EQ(result.GetChannels(), 2);
        const double ratio = std::stod(c.ratio);
        // The tone has 3 * 44100 = 132300 frames, so a ratio of 2 should leave 66150, give or take
        // 0.2 percent or 132 frames.
        EXPECT_NEAR(result.GetEndSample(), 132300 / ratio, 132300 / ratio * 0.002) << c.ratio;
        const int frames = result.GetEndSample();
        const std::vector<int> samples = ReadAll(result, frames);
        EXPECT_NEAR(MeasuredFrequency(samples, 2, 0, 4096, frames - 4096), c.frequency, c.frequency * 0.005)
            << c.ratio << (c.lock ? " locked" : "");
    }
}

TEST_F(VornStretch, FailuresPrintWhyAndExitWith1)
{
    const std::string out = folder + "/out.wav";
    const std::string err = folder + "/err";
    struct Case {
        std::vector<std::string> args;
        std::string message;
        int status = 1; // 2 for wrong arguments
    };
    const std::string bad = folder + "/bad.wav";
    // The temporary stream closes at the end of this statement, so the 50 bytes are on disk before
    // the tool runs.
    std::ofstream(bad) << std::string(50, 'x');
    // "nan" has its own case because number parsers commonly accept it, and nan < 0.1 and nan > 8
    // are both false.
    const Case cases[] = {
        {{kTool, input, out, "fast"}, "The ratio \"fast\" is not a number from 0.1 to 8.\n"},
        {{kTool, input, out, "0"}, "The ratio \"0\" is not a number from 0.1 to 8.\n"},
        {{kTool, input, out, "nan", "--lock"}, "The ratio \"nan\" is not a number from 0.1 to 8.\n"},
        {{kTool, input, out}, "usage: vorn-stretch IN.wav OUT.wav RATIO [--lock]\n", 2},
        {{kTool, input, out, "1.1", "--fast"}, "usage: vorn-stretch IN.wav OUT.wav RATIO [--lock]\n", 2},
        {{kTool, bad, out, "1.1"}, "Cannot open the file \"" + bad + "\" because it is corrupt.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, RunChildProgram(c.args, err)) << c.message;
        EXPECT_EQ(Text(err), c.message);
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
    EXPECT_EQ(1, RunChildProgram({kTool, folder + "/missing.wav", out, "1.1"}, err));
    EXPECT_FALSE(Text(err).empty());
    // The input is left as it was.
    LSoundSource source = LWaveFile::OpenSource(input.c_str());
    EXPECT_EQ(source.GetEndSample(), 132300);
}

} // namespace
