// Opening a video file: the in-house writer where it has a multiplexer, the
// FFmpeg writer otherwise and when the in-house one cannot start.
#include "LSubtitleContainer.h"
#include "LVideoOutputFile.h"
#include "support/MuxPeers.h"
#include "support/OutputFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

using namespace muxtest;

namespace {

LVideoOutputSettings Settings(int format, const std::function<void(LVideoOutputSettings&)>& change = {})
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "VideoOutputFileTest");
    s.Load(true);
    if (change)
        change(s);
    return s;
}

TEST(VideoOutputFile, TheWriterFollowsTheSettingsAndFallsBackToFFmpeg)
{
    if (!platform::FFmpegLibrary::Get().HasCore() || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "FFmpeg's libraries and ffprobe are needed";
    TempFolder folder;
    const std::string noPrograms = folder.Path(""); // the encoder programs are not here
    struct Row {
        const char* file;
        LVideoOutputSettings settings;
        std::string programs;
        LVideoOutputFile::Writer writer;
        const char* video;
    };
    const Row rows[] = {
        {"inhouse.mp4", Settings(kVideoOutputMP4), VORN_ENCODER_PROGRAMS, LVideoOutputFile::kWriterInHouse, "h264"},
        {"ffmpeg.avi", Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), VORN_ENCODER_PROGRAMS,
         LVideoOutputFile::kWriterFFmpeg, "mpeg4"},
        {"fallback.mp4", Settings(kVideoOutputMP4), noPrograms, LVideoOutputFile::kWriterFFmpeg, "h264"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = folder.Path(row.file);
        LEncoderVideoFormat format;
        format.width = 64;
        format.height = 48;
        format.framerate = 25;
        LVideoOutputFile out;
        ASSERT_TRUE(out.Open(row.settings, path.c_str(), format, 44100, 2, row.programs));
        EXPECT_EQ(out.GetWriter(), row.writer);
        MovingPicture pictures(64, 48);
        const std::vector<int> tone = Tone(out.SampleRate(), out.Channels(), out.SampleRate() / 25);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(out.WriteFrame(pictures.Frame(i, i * 40)));
            ASSERT_TRUE(out.WriteSound(tone.data(), out.SampleRate() / 25));
        }
        EXPECT_TRUE(out.Finish());
        const ProgramRun probe =
            RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "flat", path});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        auto p = FlatFields(probe.out);
        EXPECT_EQ(p["streams.stream.0.codec_name"], row.video);
        EXPECT_EQ(p["streams.stream.0.nb_read_frames"], "10");
    }
}

TEST(VideoOutputFile, SettingsWithoutAWriterCreateNoFile)
{
    TempFolder folder;
    const std::string path = folder.Path("never.avi");
    LEncoderVideoFormat format;
    format.width = 64;
    format.height = 48;
    format.framerate = 25;
    LVideoOutputFile out;
    EXPECT_FALSE(out.Open(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_Type = 1; }), path.c_str(), format, 44100, 2));
    EXPECT_EQ(out.GetWriter(), LVideoOutputFile::kWriterNone);
    EXPECT_FALSE(out.WriteFrame(MovingPicture(64, 48).Frame(0, 0)));
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(VideoOutputFile, AttachedSubtitlesGoToTheFFmpegWriterInTheContainersTextForm)
{
    if (!platform::FFmpegLibrary::Get().HasCore() || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "FFmpeg's libraries and ffprobe are needed";
    TempFolder folder;
    const struct {
        const char* file;
        LVideoOutputSettings settings;
        const char* subtitle;
    } rows[] = {
        {"text.mkv", Settings(kVideoOutputMKV), "subrip"},
        {"text.mp4", Settings(kVideoOutputMP4), "mov_text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        LSubtitleContainer subtitles;
        subtitles.SetStreamCount(1);
        subtitles.GetStream(0)->kind = 2;
        auto* item = new LSubtitleClip;
        item->startMs = 120;
        item->durationMs = 200;
        item->text = new char[6];
        std::strcpy(item->text, "Hello");
        subtitles.GetStream(0)->clips.Append(item);
        const std::string path = folder.Path(row.file);
        const LEncoderVideoFormat format = EncoderFormat(64, 48, 25);
        LVideoOutputFile out;
        LVideoOutputAttachments attachments;
        attachments.subtitles = &subtitles;
        ASSERT_TRUE(out.Open(row.settings, path.c_str(), format, 0, 0, VORN_ENCODER_PROGRAMS, attachments));
        EXPECT_EQ(out.GetWriter(), LVideoOutputFile::kWriterFFmpeg) << "the in-house writers carry no subtitles";
        MovingPicture pictures(64, 48);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(out.WriteFrame(pictures.Frame(i, i * 40)));
        EXPECT_TRUE(out.Finish());
        EXPECT_TRUE(item->written);
        const ProgramRun probe = RunProgram({"ffprobe", "-v", "error", "-show_streams", "-of", "flat", path});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        auto p = FlatFields(probe.out);
        EXPECT_EQ(p["streams.stream.1.codec_type"], "subtitle");
        EXPECT_EQ(p["streams.stream.1.codec_name"], row.subtitle);
    }
}

} // namespace
