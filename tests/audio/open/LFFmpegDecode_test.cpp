// The in-process FFmpeg source: samples equal the ffmpeg program's 16-bit
// decoding, a seek lands exactly where decoding from the start would be,
// reading past the end gives zeros, and a file without sound fails.
#include "LFFmpegDecode.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;
using namespace opentest;

namespace {

constexpr int kShift = 4;

std::vector<int> PeerS16InGraphScale(const ScratchFolder& scratch, const std::string& path)
{
    const std::string out = scratch.Path("peer.raw");
    if (!RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-f", "s16le", out}))
        return {};
    const Bytes bytes = ReadBytes(out);
    std::vector<int> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t value;
        std::memcpy(&value, &bytes[i * 2], 2);
        samples[i] = value * (1 << kShift);
    }
    return samples;
}

class QTDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "1", "sine",
                                "200-2000", "sine", "300-3000", "vol", "0.5"}));
    }
    std::string Make(const std::string& name, std::vector<std::string> codec)
    {
        const std::string path = scratch.Path(name);
        std::vector<std::string> args = {"ffmpeg", "-v", "quiet", "-y", "-i", wave};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(path);
        EXPECT_TRUE(RunProgram(args));
        return path;
    }
    ScratchFolder scratch;
    const std::string wave = scratch.Path("tone.wav");
};

TEST_F(QTDecode, SamplesEqualTheFFmpegProgramsAndSeeksAreExact)
{
    struct Row {
        const char* name;
        std::vector<std::string> codec;
    };
    const Row rows[] = {
        // Without noise substitution: its random generator is not reset by a
        // seek, so no two decodes of such a stream agree after one.
        {"aac.m4a", {"-c:a", "aac", "-aac_pns", "0"}},
        {"alac.mov", {"-c:a", "alac"}},
        {"mp3.mkv", {"-c:a", "libmp3lame"}},
        {"vorbis.ogg", {"-c:a", "libvorbis"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Make(row.name, row.codec);
        LSoundSource source = LFFmpegDecode::OpenSource(path.c_str());
        ASSERT_EQ(kSoundStatusOk, source.GetStatus());
        EXPECT_EQ(44100, source.GetSampleRate());
        EXPECT_EQ(2, source.GetChannels());
        const std::vector<int> all = ReadAll(source);
        const std::vector<int> peer = PeerS16InGraphScale(scratch, path);
        const size_t common = std::min(all.size(), peer.size());
        ASSERT_GT(common, 40000u);
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + long(common), peer.begin()));

        // Seeking to N gives what decoding from the start gives at N.
        for (int target : {0, 1, 1023, 20000, 30001}) {
            source.Seek(target);
            EXPECT_EQ(target, source.GetPositionSample());
            std::vector<int> block(2000 * 2);
            source.Read(block.data(), 2000);
            EXPECT_TRUE(std::equal(block.begin(), block.end(), all.begin() + target * 2)) << target;
        }
        // Past the end: zeros, and the position keeps counting.
        const int end = source.GetEndSample();
        source.Seek(end - 10);
        std::vector<int> tail(100 * 2, 7);
        source.Read(tail.data(), 100);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 20, all.end() - 20));
        EXPECT_TRUE(std::all_of(tail.begin() + 20, tail.end(), [](int v) { return v == 0; }));
        EXPECT_EQ(end + 90, source.GetPositionSample());
        // Before the start: zeros, then the first frames.
        source.Seek(-5);
        std::vector<int> head(10 * 2, 7);
        source.Read(head.data(), 10);
        EXPECT_TRUE(std::all_of(head.begin(), head.begin() + 10, [](int v) { return v == 0; }));
        EXPECT_TRUE(std::equal(head.begin() + 10, head.end(), all.begin()));
    }
}

TEST_F(QTDecode, FilesWithoutSoundOrNotReadableFail)
{
    const std::string video = scratch.Path("video.mkv");
    ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "testsrc=d=0.2:s=32x32", video}));
    const std::string junk = scratch.Path("junk.m4a");
    WriteBytes(junk, Bytes(1000, 0x41));
    const std::string fifo = scratch.Path("pipe.wav");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600)); // would block an open for good
    for (const std::string& path : {video, junk, fifo, scratch.Path("missing.ogg"), std::string("")}) {
        LSoundSource source = LFFmpegDecode::OpenSource(path.c_str());
        EXPECT_EQ(kSoundStatusUpstreamError, source.GetStatus()) << path;
        std::vector<int> block(64, 7);
        source.Read(block.data(), 64);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int v) { return v == 0; }));
    }
    // A path that names a protocol is still a file name.
    const std::string protocolLike = scratch.Path("http:x.m4a");
    WriteBytes(protocolLike, ReadBytes(Make("ok.m4a", {"-c:a", "aac"})));
    EXPECT_EQ(kSoundStatusOk, LFFmpegDecode::OpenSource(protocolLike.c_str()).GetStatus());
}

TEST_F(QTDecode, TheOpenThreadDeliversItsResultOrStopsWhenAsked)
{
    const std::string path = Make("a.m4a", {"-c:a", "aac"});
    {
        LFFmpegDecode::OpenSourceThread thread(path.c_str());
        ASSERT_TRUE(thread.Start(LThread::kPriorityJob));
        ASSERT_TRUE(thread.GetCompletionSignal().WaitSignal(10000));
        EXPECT_EQ(kSoundStatusOk, thread.GetResult().GetStatus());
    }
    // Stopped at once: the open gives up and the thread ends without a result.
    for (int i = 0; i < 20; ++i) {
        LFFmpegDecode::OpenSourceThread thread(path.c_str());
        ASSERT_TRUE(thread.Start(LThread::kPriorityJob));
        thread.StopThreadAndWait();
        EXPECT_FALSE(thread.IsRunning());
    }
}

} // namespace
