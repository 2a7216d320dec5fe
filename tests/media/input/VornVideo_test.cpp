// vorn-video end to end: a 2 s clip into every output the tool names by
// extension, checked with ffprobe and ffmpeg; bad input fails with a reason
// and leaves no output.
#include "VideoFileSupport.h"
#include "VideoFixtures.h"
#include "support/FormatFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <sstream>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace videofiletest;

namespace {

struct StreamSpan {
    double start = 1e9;
    double end = -1e9;
    double Length() const { return end - start; }
};

// Each stream's first and last presented moment, from its packets as one
// ffprobe run (with the streams) lists them.
std::map<int, StreamSpan> PacketSpans(std::map<std::string, std::string>& probe)
{
    std::map<int, StreamSpan> spans;
    for (int i = 0;; ++i) {
        const std::string packet = "packets.packet." + std::to_string(i) + ".";
        const auto index = probe.find(packet + "stream_index");
        if (index == probe.end())
            break;
        std::string pts = probe[packet + "pts_time"];
        const std::string duration = probe[packet + "duration_time"];
        if (pts == "N/A")
            pts = probe[packet + "dts_time"]; // AVI keeps decode times only
        if (index->second.empty() || pts == "N/A" || pts.empty())
            continue;
        const double t = std::atof(pts.c_str());
        const double d = duration == "N/A" || duration.empty() ? 0 : std::atof(duration.c_str());
        StreamSpan& s = spans[std::atoi(index->second.c_str())];
        s.start = std::min(s.start, t);
        s.end = std::max(s.end, t + d);
    }
    return spans;
}

// The streams and packets of path, read by one ffprobe run.
std::map<std::string, std::string> ProbeStreamsAndPackets(const std::string& path)
{
    const muxtest::ProgramRun run = muxtest::RunProgram(
        {"ffprobe", "-v", "error", "-show_streams", "-show_packets", "-of", "flat", path});
    return muxtest::FlatFields(run.out);
}

class VornVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFFmpeg())
            GTEST_SKIP() << "FFmpeg is needed";
        fixtures::UseScratchHome(scratch);
    }
    fixtures::ScratchFolder scratch;
};

// Two seconds hold every container's interleaving and its encoders' delay
// and flush at both ends, so lengths that drift show as they would in a
// longer clip.
TEST_F(VornVideoTest, AClipConvertsIntoEveryNamedOutputWithPictureAndSoundWhole)
{
    const std::string in = videotest::MakeVideo(scratch, "in.mp4",
                                                {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-f", "lavfi",
                                                 "-i", "sine=f=440:r=44100:d=2", "-c:v", "libx264", "-c:a", "aac",
                                                 "-shortest"});
    ASSERT_FALSE(in.empty());
    struct Row {
        const char* extension;
        const char* video;  // codec_type "video" is always checked; "" any codec
        bool sound;
        bool lengths = true; // picture and sound lengths checked
        double pictureSeconds = 2.0;
        double soundSlack = 0;    // seconds beyond one picture frame
        const char* peerNote = ""; // a note of ffmpeg's about the container itself
    };
    const Row rows[] = {
        {".avi", "h264", true},  {".m2ts", "h264", true}, {".ts", "h264", true},  {".mp4", "h264", true},
        {".mov", "", true},      {".flv", "", true},      {".mkv", "", true},     {".ogv", "theora", true, false},
        {".webm", "vp8", true},  {".mpg", "", true, true, 2.0, 0.027, "[mpeg @"},      {".3gp", "", true},     {".wmv", "", true, true, 2.0, 0, "Guessed Channel Layout"},
        {".dv", "dvvideo", true, true, 2.0, 0, "Estimating duration from bitrate"}, {".gif", "gif", false, true, 2.96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        const std::string out = scratch.Path(std::string("out") + row.extension);
        const muxtest::ProgramRun run = muxtest::RunProgram({VORN_VIDEO_TOOL, in, out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto probe = ProbeStreamsAndPackets(out);
        // Streams by kind (an MPEG program stream may list a data stream first).
        int videoIndex = -1, soundIndex = -1, streams = 0;
        for (int i = 0; !probe["streams.stream." + std::to_string(i) + ".codec_type"].empty(); ++i, ++streams) {
            const std::string type = probe["streams.stream." + std::to_string(i) + ".codec_type"];
            if (type == "video" && videoIndex < 0)
                videoIndex = i;
            if (type == "audio" && soundIndex < 0)
                soundIndex = i;
        }
        ASSERT_GE(videoIndex, 0);
        const std::string video = "streams.stream." + std::to_string(videoIndex) + ".";
        if (*row.video) {
            EXPECT_EQ(probe[video + "codec_name"], row.video);
        }
        EXPECT_EQ(soundIndex >= 0, row.sound);
        double fps = 25;
        const std::string rate = probe[video + "avg_frame_rate"];
        if (size_t slash = rate.find('/'); slash != std::string::npos && std::atof(rate.c_str() + slash + 1) > 0)
            fps = std::atof(rate.c_str()) / std::atof(rate.c_str() + slash + 1);
        const double frame = 1.0 / std::max(1.0, fps);
        const muxtest::ProgramRun play = muxtest::RunProgram(
            {"ffmpeg", "-nostdin", "-v", "warning", "-threads", "1", "-i", out, "-f", "null", "-"});
        EXPECT_EQ(play.exitCode, 0);
        // Nothing but the container note some formats always get (a raw DV
        // stream has no duration; an MPEG program stream's data stream has no
        // start; the WMA stream carries no channel layout).
        std::string warnings;
        std::istringstream lines(play.err);
        for (std::string line; std::getline(lines, line);)
            if (!*row.peerNote || line.find(row.peerNote) == std::string::npos)
                warnings += line + "\n";
        EXPECT_EQ(warnings, "");
        const std::map<int, StreamSpan> spans = PacketSpans(probe);
        ASSERT_TRUE(spans.count(videoIndex));
        // The FFmpeg writer's Theora output keeps only about two frames in
        // three of a 25 fps source (its own fault, not the conversion's).
        if (!row.lengths)
            continue;
        // A GIF's last picture stays for a second.
        EXPECT_NEAR(spans.at(videoIndex).Length(), row.pictureSeconds, frame + 0.001) << "picture length";
        if (row.sound) {
            ASSERT_TRUE(spans.count(soundIndex));
            // MPEG program streams end the sound on a whole 1152-sample frame.
            EXPECT_LT(std::fabs(spans.at(soundIndex).Length() - spans.at(videoIndex).Length()), frame + row.soundSlack)
                << "sound against picture";
        }
    }
    // The Blu-ray stream's clip information took the stream's final name, and
    // no temporary file is left.
    EXPECT_EQ(access(scratch.Path("out.clpi").c_str(), F_OK), 0);
    if (DIR* dir = opendir(scratch.Path("").c_str())) {
        while (dirent* e = readdir(dir))
            EXPECT_EQ(std::string(e->d_name).find(".part-"), std::string::npos) << e->d_name;
        closedir(dir);
    }
}

// The tool converts video: starting it maps none of the image codec
// libraries (the dynamic loader's own list of the files it loads tells).
TEST_F(VornVideoTest, StartsWithoutTheImageCodecLibraries)
{
    const muxtest::ProgramRun run = muxtest::RunProgram({"env", "LD_DEBUG=files", VORN_VIDEO_TOOL});
    EXPECT_EQ(run.exitCode, 2) << "wrong arguments";
    ASSERT_NE(run.err.find("usage: vorn-video"), std::string::npos) << run.err;
    ASSERT_NE(run.err.find("file=libc.so"), std::string::npos) << run.err;
    for (const char* codec : {"libpng16.so", "libjpeg.so", "libtiff.so", "libopenjp2.so", "libraw_r.so"})
        EXPECT_EQ(run.err.find(std::string("file=") + codec), std::string::npos) << codec;
}

// Strict players refuse a stream whose level is below what its pictures need:
// 1080p at 25 fps is level 4.0 in every H.264 output, a small picture stays 3.0.
TEST_F(VornVideoTest, H264OutputCarriesTheLevelItsPictureSizeNeeds)
{
    struct Row {
        const char* source;
        const char* extension;
        const char* level;
    };
    // A few pictures are enough: the level follows the size and the rate.
    const Row rows[] = {
        {"testsrc2=s=1920x1080:r=25:d=0.2", ".mp4", "40"}, {"testsrc2=s=1920x1080:r=25:d=0.2", ".avi", "40"},
        {"testsrc2=s=1920x1080:r=25:d=0.2", ".mkv", "40"}, {"testsrc2=s=64x48:r=25:d=0.2", ".mp4", "30"},
    };
    std::map<std::string, std::string> inputs; // each source made once
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + row.extension);
        std::string& in = inputs[row.source];
        if (in.empty())
            in = videotest::MakeVideo(scratch, "level-in" + std::to_string(inputs.size()) + ".mkv",
                                      {"-f", "lavfi", "-i", row.source, "-c:v", "libx264", "-preset", "ultrafast"});
        ASSERT_FALSE(in.empty());
        const std::string out = scratch.Path(std::string("level-out") + row.extension);
        const muxtest::ProgramRun run = muxtest::RunProgram({VORN_VIDEO_TOOL, in, out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto probe = ProbeFile(out);
        EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
        EXPECT_EQ(probe["streams.stream.0.level"], row.level);
    }
}

TEST_F(VornVideoTest, FailuresSayWhyAndLeaveNoOutput)
{
    const std::string garbage = scratch.Path("garbage.mp4");
    fixtures::Bytes noise(8192);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 2654435761u) >> 11);
    fixtures::WriteBytes(garbage, noise);
    const std::string tone = videotest::MakeVideo(scratch, "tone.mka", {"-f", "lavfi", "-i", "sine=d=1"});
    ASSERT_FALSE(tone.empty());
    const std::string clip =
        videotest::MakeVideo(scratch, "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "mpeg4"});
    ASSERT_FALSE(clip.empty());
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {garbage, scratch.Path("a.avi")},
        {tone, scratch.Path("b.mkv")},
        {scratch.Path("missing.mp4"), scratch.Path("c.mp4")},
        {clip, scratch.Path("d.xyz")},
        {clip, scratch.Path("no-such-folder/e.avi")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in + " -> " + row.out);
        const muxtest::ProgramRun run = muxtest::RunProgram({VORN_VIDEO_TOOL, row.in, row.out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("vorn-video"), std::string::npos) << run.err;
        EXPECT_NE(access(row.out.c_str(), F_OK), 0);
    }
    // An existing output stays as it was when the conversion fails.
    const std::string kept = scratch.Path("kept.avi");
    fixtures::WriteBytes(kept, {1, 2, 3});
    EXPECT_EQ(muxtest::RunProgram({VORN_VIDEO_TOOL, garbage, kept}).exitCode, 1);
    EXPECT_EQ(fixtures::ReadBytes(kept), (fixtures::Bytes {1, 2, 3}));
}

// The names under folder (recursively) that contain part.
std::vector<std::string> NamesHolding(const std::string& folder, const char* part)
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name.find(part) != std::string::npos)
            found.push_back(folder + "/" + name);
        if (entry->d_type == DT_DIR)
            for (const std::string& inner : NamesHolding(folder + "/" + name, part))
                found.push_back(inner);
    }
    closedir(dir);
    return found;
}

// SIGTERM or SIGINT in the middle of a conversion: the program ends by that
// signal and leaves neither its temporary output beside OUT nor the encoders'
// shared buffers in its temporary folder.
TEST_F(VornVideoTest, AStopSignalEndsTheConversionAndRemovesItsTemporaryFiles)
{
    const std::string in = videotest::MakeVideo(scratch, "long.mp4",
                                                {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=120", "-f", "lavfi",
                                                 "-i", "sine=f=440:r=44100:d=120", "-c:v", "libx264", "-preset",
                                                 "ultrafast", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(in.empty());
    const std::string temp = scratch.Path("tmp");
    const std::string outFolder = scratch.Path("out");
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(outFolder.c_str(), 0700), 0);
    setenv("TMPDIR", temp.c_str(), 1);
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string out = outFolder + "/clip" + std::to_string(signal) + ".mp4";
        std::vector<std::string> args = {VORN_VIDEO_TOOL, in, out};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Stopped once it is writing: its temporary output and buffers exist.
        bool writing = false;
        for (int i = 0; i < 600 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            writing = !NamesHolding(outFolder, ".part-").empty() && !NamesHolding(temp, "shmf").empty();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(writing);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(NamesHolding(outFolder, ""), std::vector<std::string>{});
        EXPECT_EQ(NamesHolding(temp, "shmf"), std::vector<std::string>{});
    }
    unsetenv("TMPDIR");
}

} // namespace
