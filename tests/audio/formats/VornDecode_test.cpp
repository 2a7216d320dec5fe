// vorn-decode: a file opened through the readers comes out as a 16-bit or float
// WAV file holding the same audio; a file that does not open gives the failure
// text on stderr and exit status 1.
#include "ChildProgram.h"
#include "support/FormatFixtures.h"
#include "LAifFile.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace fixtures;

namespace {

const std::string kTool = std::string(VORN_BINARY_DIR) + "/bin/vorn-decode";

// Exit status of the tool; its standard error goes to errPath.
int RunTool(std::vector<std::string> args, const std::string& errPath)
{
    args.insert(args.begin(), kTool);
    return RunChildProgram(args, errPath);
}

TEST(VornDecode, WritesTheAudioAs16BitOrFloatWave)
{
    ScratchFolder scratch;
    const std::string in = scratch.Path("in.aiff");
    std::vector<int> signal(3000 * 2);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (int(i % 2001) - 1000) * 160;
    {
        LSoundSink sink = OpenAIFFSink(in.c_str(), 22050, 2, 24, kAIFFPCM);
        sink.Write(signal.data(), 3000);
    }
    ASSERT_EQ(0, RunTool({in, scratch.Path("out16.wav")}, scratch.Path("err")));
    LSoundSource pcm = LWaveFile::OpenSource(scratch.Path("out16.wav").c_str());
    ASSERT_FALSE(pcm.Error());
    EXPECT_EQ(22050, pcm.GetSampleRate());
    EXPECT_EQ(2, pcm.GetChannels());
    EXPECT_TRUE(ReadAll(pcm) == signal);

    ASSERT_EQ(0, RunTool({in, scratch.Path("outf.wav"), "--float"}, scratch.Path("err")));
    const Bytes header = ReadBytes(scratch.Path("outf.wav"));
    ASSERT_GT(header.size(), 46u);
    EXPECT_EQ(3, header[20]);  // IEEE float
    std::vector<float> floats = PeerDecodeF32(scratch, scratch.Path("outf.wav"));
    ASSERT_EQ(signal.size(), floats.size());
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ(float(signal[i]) / 524288.0f, floats[i]) << i;
}

TEST(VornDecode, FailureTextGoesToStderrWithStatus1)
{
    ScratchFolder scratch;
    const std::string bad = scratch.Path("bad.wav");
    WriteBytes(bad, Bytes(50, 'x'));
    EXPECT_EQ(1, RunTool({bad, scratch.Path("o.wav")}, scratch.Path("err")));
    const Bytes err = ReadBytes(scratch.Path("err"));
    EXPECT_EQ("Cannot open the file \"" + bad + "\" because it is corrupt.\n", std::string(err.begin(), err.end()));
    EXPECT_EQ(1, RunTool({scratch.Path("missing.au"), scratch.Path("o.wav")}, scratch.Path("err")));
    EXPECT_EQ(1, RunTool({bad}, scratch.Path("err")));
}

TEST(VornDecode, OpensAnyFileTheDispatcherOpens)
{
    ScratchFolder scratch;
    const std::string wav = scratch.Path("in.wav");
    ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    const std::string ogg = scratch.Path("in.ogg");
    if (!RunProgram({"oggenc", "-Q", "-o", ogg, wav}))
        GTEST_SKIP() << "oggenc makes the fixture";
    const std::string out = scratch.Path("out.wav");
    ASSERT_EQ(0, RunTool({ogg, out}, scratch.Path("err")));
    LSoundSource written = LWaveFile::OpenSource(out.c_str());
    EXPECT_EQ(22050, written.GetEndSample());
    EXPECT_TRUE(ReadBytes(scratch.Path("err")).empty());

    const std::string junk = scratch.Path("junk.ogg");
    WriteBytes(junk, Bytes(100, 'j'));
    EXPECT_EQ(1, RunTool({junk, out}, scratch.Path("err")));
    const Bytes err = ReadBytes(scratch.Path("err"));
    EXPECT_NE(std::string::npos, std::string(err.begin(), err.end()).find("The decoder process failed"));
}

}

TEST(VornDecode, ARunCutOffHalfWayLeavesTheOutputAsItWas)
{
    ScratchFolder scratch;
    const std::string in = scratch.Path("in.aiff");
    std::vector<int> signal(20000 * 2, 1000);
    {
        LSoundSink sink = OpenAIFFSink(in.c_str(), 44100, 2, 16, kAIFFPCM);
        sink.Write(signal.data(), 20000);
    }
    const std::string out = scratch.Path("out.wav");
    WriteBytes(out, Bytes(7, 'p'));
    // The file size limit stops the tool part-way through its output, as a
    // full disk or a kill would.
    rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit small = old;
    small.rlim_cur = 16384;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int status = RunTool({in, out}, scratch.Path("err"));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));
    EXPECT_NE(0, status);
    EXPECT_TRUE(ReadBytes(out) == Bytes(7, 'p'));
}
