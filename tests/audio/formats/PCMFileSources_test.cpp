// The file sources and sinks under the format readers and writers: silence before
// frame 0 and past the end, a WAV file read while it is still being written,
// seeks, files shorter than their headers, and sinks cut back by Seek.
#include "support/FormatFixtures.h"
#include "LAifFile.h"
#include "LAuFile.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Mono 16-bit WAV of n frames with the values 1..n (times 16 inside the graph).
Bytes Ramp(int n)
{
    Bytes data;
    for (int i = 1; i <= n; ++i)
        PutLE16(data, std::uint32_t(i));
    return MakeWave(1, 1, 8000, 16, data);
}

// An AU file of mono big-endian 16-bit frames 1..n with a given stored size.
Bytes AuRamp(int n, std::uint32_t storedBytes)
{
    Bytes b;
    PutText(b, ".snd");
    PutBE32(b, 24);
    PutBE32(b, storedBytes);
    PutBE32(b, 3);
    PutBE32(b, 8000);
    PutBE32(b, 1);
    for (int i = 1; i <= n; ++i)
        PutBE16(b, std::uint32_t(i));
    return b;
}

using Opener = LSoundSource (*)(const char*);

struct SourceKind {
    const char* name;
    Opener open;
    Bytes (*make)(int frames);
};

Bytes MakeAu(int n) { return AuRamp(n, std::uint32_t(n * 2)); }

class BothSources : public ::testing::TestWithParam<SourceKind> {
protected:
    LSoundSource Open(int frames)
    {
        const std::string path = scratch.Path("f");
        WriteBytes(path, GetParam().make(frames));
        return GetParam().open(path.c_str());
    }
    ScratchFolder scratch;
};

TEST_P(BothSources, NegativePositionGivesSilenceBeforeTheFirstFrame)
{
    LSoundSource source = Open(50);
    ASSERT_FALSE(source.Error());
    source.Seek(-100);
    EXPECT_EQ(-100, source.GetPositionSample());
    std::vector<int> out(103, 7);
    source.Read(out.data(), 103);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0, out[size_t(i)]);
    EXPECT_EQ(16, out[100]);
    EXPECT_EQ(48, out[102]);
    EXPECT_EQ(3, source.GetPositionSample());
}

TEST_P(BothSources, SeekPastTheEndKeepsThePositionAndReadsSilence)
{
    LSoundSource source = Open(50);
    source.Seek(80);
    EXPECT_EQ(80, source.GetPositionSample());
    std::vector<int> out(10, 7);
    source.Read(out.data(), 10);
    EXPECT_EQ(std::vector<int>(10, 0), out);
    EXPECT_EQ(90, source.GetPositionSample());
    source.Seek(45);
    source.Read(out.data(), 10);
    EXPECT_EQ(46 * 16, out[0]);
    EXPECT_EQ(50 * 16, out[4]);
    EXPECT_EQ(0, out[5]);
    EXPECT_EQ(55, source.GetPositionSample());
}

TEST_P(BothSources, ReadsLongerThanOneBufferAreSplit)
{
    LSoundSource source = Open(20000);
    std::vector<int> out(20000);
    source.Read(out.data(), 20000);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(std::int16_t(i + 1) * 16, out[size_t(i)]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothSources,
                         ::testing::Values(SourceKind{"wav", LWaveFile::OpenSource, Ramp},
                                           SourceKind{"au", LAuFile::OpenSource, MakeAu}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PCMFileSource, FileStillBeingWrittenStreamsUntilTheWriterCloses)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("live.wav");
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 8000, 2, 16, 0);
    std::vector<int> block(1000 * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int(i) * 16;
    sink.Write(block.data(), 1000);

    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(source.Error());
    EXPECT_TRUE(source.IsStreaming());
    EXPECT_EQ(1000, source.GetEndSample());  // what the file holds so far
    std::vector<int> out(1500 * 2, 99);
    source.Read(out.data(), 1500);
    // Only what arrived moves the position; the rest of the request is silence.
    EXPECT_EQ(1000, source.GetPositionSample());
    EXPECT_EQ(block, std::vector<int>(out.begin(), out.begin() + 2000));
    EXPECT_EQ(std::vector<int>(1000, 0), std::vector<int>(out.begin() + 2000, out.end()));

    sink.Write(block.data(), 500);
    EXPECT_EQ(1500, source.GetEndSample());
    sink.Close();
    EXPECT_EQ(1500, source.GetEndSample());
    EXPECT_FALSE(source.IsStreaming());
    source.Read(out.data(), 600);
    EXPECT_EQ(1600, source.GetPositionSample());
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(16 * 999, out[999]);
    EXPECT_EQ(0, out[1000]);
}

TEST(PCMFileSource, PartFrameStillBeingWrittenIsReadOnceComplete)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("part.wav");
    Bytes file = MakeWave(1, 2, 8000, 16, {1, 0, 2, 0, 3, 0});  // a frame and a half
    // Unknown size, as a writer leaves it until it closes.
    file[40] = 0xD9;
    file[41] = file[42] = file[43] = 0xFF;
    WriteBytes(path, file);
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    int out[4] = {9, 9, 9, 9};
    source.Read(out, 2);
    EXPECT_EQ(1, source.GetPositionSample());
    EXPECT_EQ(16, out[0]);
    EXPECT_EQ(0, out[2]);
    file.insert(file.end(), {4, 0});
    WriteBytes(path, file);
    source.Read(out, 1);
    EXPECT_EQ(48, out[0]);
    EXPECT_EQ(64, out[1]);
}

// A file cut short ends where its data end (a partial last frame counts):
// no silence is made up to the length its header claims.
TEST(RawDataSource, FileShorterThanItsHeaderEndsWithItsData)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("short.au");
    Bytes file = AuRamp(10, 100);
    file.push_back(0x7F);  // a partial last frame
    WriteBytes(path, file);
    LSoundSource source = LAuFile::OpenSource(path.c_str());
    EXPECT_EQ(11, source.GetEndSample());
    std::vector<int> out(20, 5);
    source.Read(out.data(), 20);
    EXPECT_EQ(20, source.GetPositionSample());
    EXPECT_EQ(16, out[0]);
    EXPECT_EQ(160, out[9]);
    for (size_t i = 10; i < out.size(); ++i)
        EXPECT_EQ(0, out[i]) << i;
}

TEST(RawDataSource, UnknownSizeFollowsTheFile)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("grow.au");
    WriteBytes(path, AuRamp(10, 0xFFFFFFFF));
    LSoundSource source = LAuFile::OpenSource(path.c_str());
    EXPECT_EQ(10, source.GetEndSample());
    WriteBytes(path, AuRamp(30, 0xFFFFFFFF));
    EXPECT_EQ(30, source.GetEndSample());
}

TEST(FileSinks, SeekCutsTheFileBack)
{
    ScratchFolder scratch;
    std::vector<int> block(1000 * 2, 32);
    {
        LSoundSink wav = LWaveFile::OpenSinkPCM(scratch.Path("a.wav").c_str(), 8000, 2, 16, 0);
        LSoundSink aiff = OpenAIFFSink(scratch.Path("a.aiff").c_str(), 8000, 2, 16, kAIFFPCM);
        for (LSoundSink* sink : {&wav, &aiff}) {
            sink->Write(block.data(), 1000);
            sink->Seek(2000);
            EXPECT_EQ(1000, sink->GetFramesWritten());
            sink->Seek(400);
            EXPECT_EQ(400, sink->GetFramesWritten());
        }
        EXPECT_EQ(46u + 1600u, ReadBytes(scratch.Path("a.wav")).size());
        wav.Seek(0);
        aiff.Seek(-5);
        EXPECT_EQ(0, aiff.GetFramesWritten());
    }
    const Bytes wav = ReadBytes(scratch.Path("a.wav"));
    ASSERT_EQ(46u, wav.size());
    EXPECT_EQ(0u, GetLE32(wav, 42));
    const Bytes aiff = ReadBytes(scratch.Path("a.aiff"));
    ASSERT_EQ(54u, aiff.size());
    EXPECT_EQ(8u, GetBE32(aiff, 42));
}

}
