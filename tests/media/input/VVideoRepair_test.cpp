// The player's repair service: a clip converted through media output's
// repair lands under the key name the loading job asked for, and a file
// that does not convert leaves nothing there.
#include "LVideoFileIndex.h"
#include "ScriptedVideoSource.h"
#include "VVideoRepairService.h"
#include "VideoFileSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace videofiletest;
using videotest::MakeVideo;
using videotest::RecordingJob;

namespace {

TEST(VideoRepairService, TheRepairedCopyTakesTheKeyedName)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    NativeWriters writers;
    const std::string clip =
        MakeVideo(scratch, "clip.mp4", { "-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "mpeg4" });
    ASSERT_FALSE(clip.empty());
    const std::string folder = scratch.Path("Converted Videos");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string target = folder + "/clip 0123456789abcdef.avi";
    VVideoRepairService service;
    RecordingJob job;
    char out[kVideoPathBytes] = {};
    ASSERT_EQ(service.Convert(job, clip.c_str(), target.c_str(), out, sizeof out), kProcessDone);
    EXPECT_EQ(std::string(out), target);
    int duration = 0;
    EXPECT_EQ(service.BuildIndex(job, out, duration), kProcessDone);
    EXPECT_GT(duration, 500);

    const std::string text = scratch.Path("notes.txt");
    fixtures::WriteBytes(text, fixtures::ReadBytes(clip));
    const std::string other = folder + "/notes 1.avi";
    char none[kVideoPathBytes] = "x";
    EXPECT_EQ(service.Convert(job, text.c_str(), other.c_str(), none, sizeof none), kProcessFailed);
    EXPECT_STREQ(none, "");
    EXPECT_NE(access(other.c_str(), F_OK), 0);
}

} // namespace
