// The index job over real files made by ffmpeg: B-frame trailers, clock
// jumps, re-basing, leading non-key packets, cut and garbage files, the entry
// array's growth; the repair job's naming and refusals.
#include "LVideoFileIndex.h"
#include "LVideoFileRepair.h"
#include "ScriptedVideoSource.h"
#include "VideoFileSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <unistd.h>

using namespace videofiletest;
using videotest::MakeVideo;
using videotest::RecordingJob;

namespace {

// Entries are packed: read their fields by value.
int64_t Dts(const LVideoFileIndex& index, size_t i)
{
    // The test macros take their operands by reference, and a packed field may not be aligned for
    // one. Returning a copy avoids that.
    return index.entries[i].decodeTime;
}
int64_t Pts(const LVideoFileIndex& index, size_t i)
{
    return index.entries[i].presentationTime;
}
int Key(const LVideoFileIndex& index, size_t i)
{
    return index.entries[i].keyFrame;
}

// Presentation times beyond the largest decode time: the index adds one
// entry for each after the packets.
size_t Trailing(const std::vector<PacketInfo>& packets)
{
    // Two passes are needed, since the largest decode time must be known before anything can be
    // counted. With decode times 0, 1, 2, 3 and presentation times 1, 4, 2, 3 the largest is 3 and
    // one packet, the 4, trails. Packets whose presentation time is INT64_MIN are left out.
    int64_t largest = INT64_MIN;
    for (const PacketInfo& p : packets)
        largest = std::max(largest, p.dts);
    size_t n = 0;
    for (const PacketInfo& p : packets)
        n += p.pts != INT64_MIN && p.pts > largest;
    return n;
}

// The result starts as failed, so a run that never happened cannot pass for a finished one.
struct Indexed {
    LProcessResult result = kProcessFailed;
    LVideoFileIndex index;
};

// Runs the job to its end on the calling test's own index. The job data holds bare pointers to the
// path and to out.index, so both must stay in place during the call. A small initialEntries forces
// the entry array to grow.
void RunIndex(const std::string& path, Indexed& out, size_t initialEntries = kVideoIndexInitialEntries)
{
    RecordingJob job;
    BuildVideoFileIndexData data;
    data.path = path.c_str();
    data.index = &out.index;
    data.initialEntries = initialEntries;
    out.result = Process(job, data);
}

class VideoFileIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFFmpeg())
            GTEST_SKIP() << "FFmpeg is needed";
    }
    // The limit is static and outlives the test that set it. Resetting it here, and not at the end
    // of that test, also covers a test that leaves early through a failed ASSERT.
    void TearDown() override { LVideoFileIndexEntries::SetAllocationLimitForTest(0); }
    fixtures::ScratchFolder scratch;
};

// None of the clips has B-frames, so nothing trails and the index must hold exactly one entry for
// each probed packet. Two seconds at 25 frames a second give the 50 packets.
TEST_F(VideoFileIndexTest, EveryPacketIsIndexedInFileOrderWithTheDuration)
{
    struct Row {
        const char* name;
        std::vector<std::string> codec;
    };
    const Row rows[] = {
        {"plain.mp4", {"-c:v", "mpeg4", "-bf", "0", "-g", "10"}},
        {"plain.mkv", {"-c:v", "mpeg4", "-bf", "0", "-g", "10"}},
        {"plain.avi", {"-c:v", "mjpeg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2"};
        // The codec options go in after the input because ffmpeg applies options to the file that
        // follows them, here the output that MakeVideo writes.
        args.insert(args.end(), row.codec.begin(), row.codec.end());
        const std::string path = MakeVideo(scratch, row.name, args);
        ASSERT_FALSE(path.empty());
        const std::vector<PacketInfo> packets = ProbePackets(path);
        ASSERT_EQ(packets.size(), 50u);
        Indexed run;
        RunIndex(path, run);
        ASSERT_EQ(run.result, kProcessDone);
        ASSERT_EQ(run.index.count, packets.size());
        EXPECT_EQ(run.index.entries.Capacity(), run.index.count) << "shrunk to fit";
        // The tolerance is one frame of 40 ms, since containers differ in whether the last frame's
        // own length is counted.
        EXPECT_NEAR(run.index.duration, 2000, 40);
        EXPECT_EQ(Key(run.index, 0), 1);
        for (uint32_t i = 1; i < run.index.count; ++i)
            EXPECT_GT(Dts(run.index, i), Dts(run.index, i - 1)) << i;
    }
}

// B-frames are stored after the later picture they refer to, so near the end some presentation
// times exceed the last decode time. Those get entries of their own behind the packets, with equal
// decode and presentation times and no key flag.
TEST_F(VideoFileIndexTest, BFramePresentationTimesTrailAscending)
{
    const std::string path = MakeVideo(scratch, "bframes.mp4",
                                       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-c:v", "libx264",
                                        "-bf", "3", "-g", "25", "-preset", "medium"});
    ASSERT_FALSE(path.empty());
    const std::vector<PacketInfo> packets = ProbePackets(path);
    ASSERT_EQ(packets.size(), 50u);
    Indexed run;
    RunIndex(path, run);
    ASSERT_EQ(run.result, kProcessDone);
    ASSERT_GT(run.index.count, packets.size()) << "presentation times beyond the last decode time follow";
    int64_t lastDecode = INT64_MIN;
    // Looks only at the entries that stand for packets. Including the trailing ones would raise
    // the maximum to their own times and make the comparison below fail.
    for (size_t i = 0; i < packets.size(); ++i)
        lastDecode = std::max(lastDecode, Dts(run.index, i));
    for (uint32_t i = uint32_t(packets.size()); i < run.index.count; ++i) {
        EXPECT_EQ(Dts(run.index, i), Pts(run.index, i));
        EXPECT_EQ(Key(run.index, i), 0);
        EXPECT_GT(Dts(run.index, i), lastDecode);
        // The first trailing entry has no trailing one before it; the comparison with lastDecode
        // already places it.
        if (i > packets.size()) {
            EXPECT_GT(Dts(run.index, i), Dts(run.index, i - 1));
        }
    }
}

// The first clip's clock starts about 60 seconds late and the second's near zero, so the joined
// file steps back by about a minute in the middle. The index must carry on as if the clock had
// never jumped.
TEST_F(VideoFileIndexTest, TransportStreamClockJumpingBackStaysContinuous)
{
    const std::vector<std::string> codec = {"-c:v", "mpeg2video", "-bf", "0", "-g", "10", "-f", "mpegts"};
    std::vector<std::string> late = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-output_ts_offset", "60"};
    late.insert(late.end(), codec.begin(), codec.end());
    std::vector<std::string> early = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2"};
    early.insert(early.end(), codec.begin(), codec.end());
    const std::string first = MakeVideo(scratch, "first.ts", late);
    const std::string second = MakeVideo(scratch, "second.ts", early);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Transport streams can be joined byte by byte, because they consist of self-contained
    // 188-byte packets without a header for the whole file.
    fixtures::Bytes joined = fixtures::ReadBytes(first);
    const fixtures::Bytes tail = fixtures::ReadBytes(second);
    joined.insert(joined.end(), tail.begin(), tail.end());
    const std::string path = scratch.Path("jump.ts");
    fixtures::WriteBytes(path, joined);

    const std::vector<PacketInfo> packets = ProbePackets(path);
    ASSERT_EQ(packets.size(), 100u);
    // Confirms the jump in the probed packets first. If the joined file had steady times, the loop
    // below would pass without testing anything.
    ASSERT_LT(packets[50].dts, packets[49].dts) << "the fixture's clock does not jump back";
    Indexed run;
    RunIndex(path, run);
    ASSERT_EQ(run.result, kProcessDone);
    // Trailing entries are counted on the second clip alone. In the joined file the first clip's
    // raw times are the largest, so they would hide the ones that really come last.
    ASSERT_EQ(run.index.count, 100u + Trailing(ProbePackets(second)));
    // 90 kHz: one frame is 3600 units; no step is backwards or longer than two frames.
    for (uint32_t i = 1; i < run.index.count; ++i) {
        const int64_t step = Dts(run.index, i) - Dts(run.index, i - 1);
        EXPECT_GT(step, 0) << i;
        EXPECT_LE(step, 7200) << i;
    }
}

// The two rows lie on either side of the job's limit: a start at 30 seconds is moved to zero,
// while one at 5 seconds is kept.
TEST_F(VideoFileIndexTest, FirstDecodeTimeFarFromZeroIsRebased)
{
    struct Row {
        const char* name;
        const char* delay;
        int64_t firstUs;
    };
    const Row rows[] = {{"late30.ts", "30", 0}, {"late5.ts", "5", 5000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A short sound starts the file; the picture comes `delay` seconds later.
        const std::string path =
            MakeVideo(scratch, row.name,
                      {"-f", "lavfi", "-i", "sine=f=440:d=0.1", "-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1",
                       "-map", "1:v", "-map", "0:a", "-vf", std::string("setpts=PTS+") + row.delay + "/TB", "-c:v",
                       "mpeg2video", "-bf", "0", "-c:a", "mp2", "-f", "mpegts"});
        ASSERT_FALSE(path.empty());
        Indexed run;
        RunIndex(path, run);
        ASSERT_EQ(run.result, kProcessDone);
        ASSERT_GT(run.index.count, 0u);
        // Turns 90 kHz units into microseconds: 450000 x 1000000 / 90000 is 5000000, the 5 seconds
        // of the second row. Multiplying first keeps the precision and still fits easily in 64
        // bits.
        const int64_t firstUs = Dts(run.index, 0) * 1000000 / 90000;
        EXPECT_NEAR(double(firstUs), double(row.firstUs), 100000.0);
    }
}

TEST_F(VideoFileIndexTest, LeadingNonKeyPacketsAreDropped)
{
    const std::string whole = MakeVideo(scratch, "whole.ts",
                                        {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-c:v", "mpeg2video",
                                         "-bf", "0", "-g", "25", "-f", "mpegts"});
    ASSERT_FALSE(whole.empty());
    // Cut the front off in the middle of the first group of pictures.
    const fixtures::Bytes bytes = fixtures::ReadBytes(whole);
    // Rounds to whole transport packets, so the cut file still begins on a packet boundary: 18800
    // bytes are 100 packets, a quarter is 25, and the cut falls at 4700. Key frames are 25 frames
    // apart, which leaves a second group to start from.
    const size_t cut = (bytes.size() / 188) / 4 * 188;
    const std::string path = scratch.Path("cut-front.ts");
    fixtures::WriteBytes(path, fixtures::Bytes(bytes.begin() + long(cut), bytes.end()));
    const std::vector<PacketInfo> packets = ProbePackets(path);
    size_t leading = 0;
    // Counts the packets before the first key frame. The bound stops the loop in a file without
    // one, and the asserts after it require both a leading packet to drop and a key frame to begin
    // with.
    while (leading < packets.size() && !packets[leading].key)
        ++leading;
    ASSERT_GT(leading, 0u) << "the cut file starts with a key frame";
    ASSERT_LT(leading, packets.size());
    Indexed run;
    RunIndex(path, run);
    ASSERT_EQ(run.result, kProcessDone);
    // The leading packets are taken off and the trailing presentation times added, so the first
    // entry left must be a key frame.
    EXPECT_EQ(run.index.count, packets.size() - leading + Trailing(packets));
    EXPECT_EQ(Key(run.index, 0), 1);
}

TEST_F(VideoFileIndexTest, CutFilesStillIndexAndGarbageGivesNoDuration)
{
    const std::string whole = MakeVideo(scratch, "whole.ts",
                                        {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=4", "-c:v", "mpeg2video",
                                         "-bf", "0", "-g", "10", "-f", "mpegts"});
    ASSERT_FALSE(whole.empty());
    const std::string cut = scratch.Path("cut.ts");
    const size_t size = fixtures::ReadBytes(whole).size();
    // A block size of 1 makes the count a number of bytes, so the cut may fall inside a transport
    // packet. The whole clip has 100 frames, which is why the count must stay below that.
    ASSERT_TRUE(fixtures::RunProgram({"dd", "if=" + whole, "of=" + cut, "bs=1", "count=" + std::to_string(size / 2),
                                      "status=none"}));
    Indexed cutRun;
    RunIndex(cut, cutRun);
    EXPECT_EQ(cutRun.result, kProcessDone);
    EXPECT_GT(cutRun.index.count, 10u);
    EXPECT_LT(cutRun.index.count, 100u);
    EXPECT_GT(cutRun.index.duration, 0);

    const std::string garbage = scratch.Path("garbage.ts");
    fixtures::Bytes noise(64 * 1024);
    // The bytes come from a fixed formula and not from a random generator, so each run feeds the
    // job the same noise.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 2654435761u) >> 13);
    fixtures::WriteBytes(garbage, noise);
    Indexed garbageRun;
    RunIndex(garbage, garbageRun);
    EXPECT_EQ(garbageRun.result, kProcessFailed);
    EXPECT_EQ(garbageRun.index.duration, 0);
    EXPECT_EQ(garbageRun.index.count, 0u);
}

TEST_F(VideoFileIndexTest, AnArrayThatCannotGrowStopsTheJob)
{
    const std::string path = MakeVideo(scratch, "grow.mp4",
                                       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "mpeg4", "-bf", "0"});
    ASSERT_FALSE(path.empty());
    Indexed grown;
    // Runs first without a limit, to show that this file and this starting size work. The failure
    // further down can then be put down to the limit.
    RunIndex(path, grown, 4);
    ASSERT_EQ(grown.result, kProcessDone) << "growing from 4 entries";
    EXPECT_EQ(grown.index.count, 25u);

    LVideoFileIndexEntries::SetAllocationLimitForTest(5);
    Indexed stopped;
    RunIndex(path, stopped, 4);
    EXPECT_EQ(stopped.result, kProcessFailed);
    // The entries gathered before the array ran out must not be left behind: a failed job reports
    // an empty index, not a partial one.
    EXPECT_EQ(stopped.index.count, 0u);
    EXPECT_EQ(stopped.index.duration, 0);
}

// A stop has its own result, distinct from failure. The duration stays 0, so an interrupted index
// does not look like a finished one.
TEST_F(VideoFileIndexTest, StopRequestReturnsOneWithoutDuration)
{
    const std::string path = MakeVideo(scratch, "stop.mp4",
                                       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "mpeg4"});
    ASSERT_FALSE(path.empty());
    RecordingJob job;
    job.stopAfterWaits = 0;
    LVideoFileIndex index;
    BuildVideoFileIndexData data;
    data.path = path.c_str();
    data.index = &index;
    EXPECT_EQ(Process(job, data), kProcessStopped);
    EXPECT_EQ(index.duration, 0);
}

// The lowest free number wins, so a gap is filled: with "Movie.avi" and "Movie 2.avi" present the
// answer is "Movie 1.avi". The extension follows the output settings and not the source's .mpg.
TEST(VideoFileUniquePath, TakenNamesGetTheNextNumber)
{
    fixtures::ScratchFolder scratch;
    struct Row {
        std::vector<const char*> existing;
        const char* expected;
    };
    const Row rows[] = {
        {{}, "Movie.avi"},
        {{"Movie.avi"}, "Movie 1.avi"},
        {{"Movie.avi", "Movie 1.avi"}, "Movie 2.avi"},
        {{"Movie.avi", "Movie 2.avi"}, "Movie 1.avi"},
    };
    const LVideoOutputSettings avi = DefaultSettings(kVideoOutputAVI);
    int n = 0;
    for (const Row& row : rows) {
        // Each row has a folder of its own, so files made for one case cannot take names in the
        // next.
        const std::string folder = scratch.Path("case" + std::to_string(n++));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const char* name : row.existing)
            fixtures::WriteBytes(folder + "/" + name, {1});
        char out[260];
        ASSERT_TRUE(LVideoFileRepairOutputPath("/videos/Movie.mpg", folder.c_str(), avi, out));
        EXPECT_EQ(std::string(out), folder + "/" + row.expected);
    }
    // A name that no longer fits the buffer once numbered is refused, never cut.
    const std::string base = scratch.Path("");
    // The subtraction below is unsigned and would wrap for a longer base. Below 140 there is
    // always some filling, and the folder path comes to exactly 150 characters.
    ASSERT_LT(base.size(), 140u);
    const std::string longFolder = base + std::string(150 - base.size(), 'f');
    ASSERT_EQ(mkdir(longFolder.c_str(), 0755), 0);
    // folder + "/" + name + ".avi" is 258 bytes: it fits, "name 1.avi" does not.
    const std::string name(258 - longFolder.size() - 5, 'm');
    // The plain name has to be taken, or no number would be needed. The path is 150 + 1 + 103 + 4
    // = 258 characters, 259 bytes with its terminator. Adding " 1" makes that 261, one more than
    // the buffer holds.
    fixtures::WriteBytes(longFolder + "/" + name + ".avi", {1});
    char path[260];
    std::snprintf(path, sizeof path, "%s/%s.avi", longFolder.c_str(), name.c_str());
    EXPECT_FALSE(CreateUniqueFilePath(path, sizeof path));
}

// Leaves out the two dot entries, so an empty folder gives an empty list. A folder that cannot be
// opened gives the same, which is why the tests assert that mkdir worked first. Names come in
// directory order, unsorted.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// The text file holds the same bytes as a valid clip, so the refusal can come only from its name.
// The output folder must stay empty and the thread count must end at 1, as after a successful
// repair.
TEST_F(VideoFileIndexTest, RepairRefusesIgnoredNamesAndLeavesNothing)
{
    NativeWriters writers;
    const std::string clip = MakeVideo(scratch, "clip.mp4",
                                       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "mpeg4"});
    ASSERT_FALSE(clip.empty());
    const std::string text = scratch.Path("clip.txt");
    fixtures::WriteBytes(text, fixtures::ReadBytes(clip));
    const std::string out = scratch.Path("Converted Videos");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    const LVideoOutputSettings avi = DefaultSettings(kVideoOutputAVI);
    char written[260] = "unchanged";
    // Holds pointers to the paths, the settings and the result buffer, so these must live until
    // Process returns.
    ConvertVideoFileForIndexData data {text.c_str(), out.c_str(), &avi, written};
    RecordingJob job;
    EXPECT_EQ(Process(job, data), kProcessFailed);
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_EQ(LFFMPEGManager::iThreadsCount.load(), 1);
}

TEST_F(VideoFileIndexTest, StoppedRepairLeavesNoFileBehind)
{
    NativeWriters writers;
    const std::string clip = MakeVideo(scratch, "clip.ts",
                                       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-f", "lavfi", "-i",
                                        "sine=d=2", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"});
    ASSERT_FALSE(clip.empty());
    const std::string out = scratch.Path("Converted Videos");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    const LVideoOutputSettings avi = DefaultSettings(kVideoOutputAVI);
    char written[260] = {};
    ConvertVideoFileForIndexData data {clip.c_str(), out.c_str(), &avi, written};
    // Stops once the copy loop reports its first position.
    struct StopWhenCopying : RecordingJob {
        // Stopping before the copy starts could end the job with no file made yet, and an empty
        // folder would then prove nothing about the clean-up.
        bool IsToStop() override { return copying; }
        void SetStatus(const char* text, int line) override
        {
            // Once set, the flag stays set, because a later status text without these words would
            // otherwise take the stop request back. The null check is needed since a std::string
            // cannot be built from a null pointer.
            copying = copying || std::string(text ? text : "").find("Video position") != std::string::npos;
            RecordingJob::SetStatus(text, line);
        }
        bool copying = false;
    } stopper;
    EXPECT_EQ(Process(stopper, data), kProcessStopped);
    EXPECT_TRUE(FolderNames(out).empty()) << "a stopped repair leaves neither the copy nor its temporary file";
    EXPECT_STREQ(written, "");
}

// Follows a repair from end to end: cut a clip short, repair it, then play, index and probe the
// result. The source keeps the name x.ts in a folder of its own, so the output must be called
// x.avi.
TEST_F(VideoFileIndexTest, DamagedTransportStreamIsRepairedIntoAPlayableAVI)
{
    NativeWriters writers;
    const std::string whole = MakeVideo(scratch, "x.ts",
                                        {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=4", "-f", "lavfi", "-i",
                                         "sine=f=440:d=4", "-c:v", "mpeg2video", "-g", "10", "-c:a", "mp2", "-f",
                                         "mpegts"});
    ASSERT_FALSE(whole.empty());
    const std::string damaged = scratch.Path("damaged/x.ts");
    ASSERT_EQ(mkdir(scratch.Path("damaged").c_str(), 0755), 0);
    const size_t size = fixtures::ReadBytes(whole).size();
    // Copies three fifths of the transport packets: of 1000 packets 600 remain, about 2.4 of the 4
    // seconds. That is why the duration is only expected to exceed 1500 ms.
    ASSERT_TRUE(fixtures::RunProgram({"dd", "if=" + whole, "of=" + damaged, "bs=188",
                                      "count=" + std::to_string(size / 188 * 3 / 5), "status=none"}));
    const std::string out = scratch.Path("Converted Videos");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    const LVideoOutputSettings avi = DefaultSettings(kVideoOutputAVI);
    char written[260] = {};
    ConvertVideoFileForIndexData data {damaged.c_str(), out.c_str(), &avi, written};
    RecordingJob job;
    ASSERT_EQ(Process(job, data), kProcessDone);
    EXPECT_EQ(std::string(written), out + "/x.avi");
    // An exact list and not a search for the name, so a leftover temporary file would fail the
    // test as well.
    EXPECT_EQ(FolderNames(out), std::vector<std::string>({"x.avi"}));
    EXPECT_EQ(LFFMPEGManager::iThreadsCount.load(), 1);
    // It plays to its end without a complaint and indexes.
    const muxtest::ProgramRun play =
        muxtest::RunProgram({"ffmpeg", "-nostdin", "-v", "warning", "-i", written, "-f", "null", "-"});
    // The exit code alone is not enough, since ffmpeg can finish normally after complaining. At
    // this log level warnings go to the error output, which must therefore be empty.
    EXPECT_EQ(play.exitCode, 0);
    EXPECT_EQ(play.err, "");
    Indexed run;
    RunIndex(written, run);
    EXPECT_EQ(run.result, kProcessDone);
    EXPECT_GT(run.index.duration, 1500);
    auto probe = ProbeFile(written);
    // The source holds MPEG-2 video and MP2 sound, so these names show that both streams were
    // encoded anew and not copied.
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
    EXPECT_EQ(probe["streams.stream.1.codec_name"], "mp3");
}

} // namespace
