// The sink manager's H.264 kind: x264enc8 and aacenc4 encode, FFmpeg's
// muxers write through the manager's counting file stream.
#include "LMultiplexerFFMPEG.h"
#include "LSinkManagerNative.h"
#include "support/MuxPeers.h"
#include "support/OutputFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace muxtest;

namespace {

LVideoOutputSettings Settings(int format, const std::function<void(LVideoOutputSettings&)>& change = {})
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "FFmpegMultiplexerTest");
    s.Load(true);
    if (change)
        change(s);
    return s;
}

class FFmpegMultiplexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::FFmpegLibrary::Get().HasCore())
            GTEST_SKIP() << "FFmpeg's libraries are needed";
    }
    TempFolder m_folder;
};

TEST_F(FFmpegMultiplexer, ContainersOfTheProgramsH264AndAACReadBackClean)
{
    if (!HaveProgram("ffprobe") || !HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    struct Row {
        const char* file;
        int format;
        const char* container;
    };
    const Row rows[] = {{"kind1.mp4", kVideoOutputMP4, "mp4"},
                        {"kind1.mkv", kVideoOutputMKV, "matroska"},
                        {"kind1.flv", kVideoOutputFLV, "flv"},
                        {"kind1.mov", kVideoOutputMOV, "mov"}};
    constexpr int kFrames = 25;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = m_folder.Path(row.file);
        {
            LSinkManagerNative parts(VORN_ENCODER_PROGRAMS);
            auto manager = std::make_shared<LSinkManager>(Settings(row.format), false, path.c_str(), parts);
            ASSERT_EQ(manager->Kind(), kMuxFFmpeg);
            LEncoderVideoFormat format;
            format.width = 96;
            format.height = 64;
            format.framerate = 25;
            auto video = LSinkManager::GetVideoSink(manager, format);
            auto sound = LSinkManager::GetSoundSink(manager, 44100, 2);
            ASSERT_FALSE(video.Error());
            ASSERT_FALSE(sound.Error());
            ASSERT_TRUE(manager->Multiplexer()->Init());
            MovingPicture pictures(96, 64);
            const std::vector<int> tone = Tone(sound.SampleRate(), sound.Channels(), sound.SampleRate());
            const int block = sound.SampleRate() / kFrames;
            for (int i = 0; i < kFrames; ++i) {
                ASSERT_TRUE(video.WriteFrame(pictures.Frame(i, i * 40)));
                ASSERT_TRUE(sound.Write(tone.data() + size_t(i) * size_t(block * sound.Channels()), block));
            }
            video.Close();
            sound.Close();
            EXPECT_TRUE(manager->Finish());
        }
        KeepSample(path, row.file);
        const ProgramRun probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_streams",
                                             "-show_format", "-of", "flat", path});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        auto p = FlatFields(probe.out);
        EXPECT_NE(p["format.format_name"].find(row.container), std::string::npos);
        EXPECT_EQ(p["streams.stream.0.codec_name"], "h264");
        EXPECT_EQ(p["streams.stream.0.nb_read_frames"], std::to_string(kFrames));
        EXPECT_EQ(p["streams.stream.1.codec_name"], "aac");
        const ProgramRun check = RunProgram({"ffmpeg", "-v", "warning", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_EQ(check.err, "");
        // Sound stamps increase packet by packet: all of it reaches the file.
        const ProgramRun pcm =
            RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
        EXPECT_NEAR(double(pcm.out.size()) / 2 / 44100, 1.0, 2 * 1024.0 / 44100);
        if (row.format == kVideoOutputMP4) {
            const auto boxes = TopLevelBoxes(ReadFileBytes(path));
            const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
            ASSERT_NE(moov, boxes.end());
            EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat")) << "faststart";
        }
    }
}

TEST_F(FFmpegMultiplexer, SeekingAnswersOnlyFromTheStart)
{
    LOutputStreamFileNotify stream;
    const std::string path = m_folder.Path("seek.mp4");
    ASSERT_TRUE(stream.Open(path.c_str()));
    LMultiplexerFFMPEG mux(Settings(kVideoOutputMP4), stream, path.c_str());
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, 0, SEEK_CUR), -1);
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, 0, SEEK_END), -1);
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, 0, AVSEEK_SIZE), -1);
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, 100, SEEK_SET), 100);
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, -5, SEEK_SET), -1) << "the real answer, not the offset";
    stream.Close();
    EXPECT_EQ(LMultiplexerFFMPEG::SeekCallback(&mux, 0, SEEK_SET), -1);
}

TEST_F(FFmpegMultiplexer, ContainerAndTimeBaseFollowTheSettings)
{
    struct Row {
        const char* name;
        LVideoOutputSettings settings;
        const char* muxer; // nullptr: none
        double fps;
        AVRational timeBase;
    };
    const Row rows[] = {
        {"NTSC MP4", Settings(kVideoOutputMP4), "mp4", 30000.0 / 1001, {1001, 30000}},
        {"PAL MKV", Settings(kVideoOutputMKV), "matroska", 25, {1, 25}},
        {"no rate counts as 30", Settings(kVideoOutputFLV), "flv", 0, {1, 30}},
        {"PSP wins over iPod", Settings(kVideoOutputMP4, [](auto& s) { s.MP4.PSPMuxer = s.MP4.iPodMuxer = true; }),
         "psp", 25, {1, 25}},
        {"M4V is iPod", Settings(kVideoOutputM4V), "ipod", 25, {1, 25}},
        {"native AVI type", Settings(kVideoOutputAVI), "avi", 25, {1, 25}},
        {"AVI through FFmpeg codecs", Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), nullptr, 25,
         {}},
        {"MPEG-4 FLV", Settings(kVideoOutputFLV, [](auto& s) { s.FLV_VideoCodec = kStoredCodecFLV1; }), nullptr, 25,
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const char* muxer = LMultiplexerFFMPEG::OutputFormatName(r.settings);
        if (!r.muxer) {
            EXPECT_EQ(muxer, nullptr);
            continue;
        }
        ASSERT_NE(muxer, nullptr);
        EXPECT_STREQ(muxer, r.muxer);
        LOutputStreamFileNotify stream;
        LMultiplexerFFMPEG mux(r.settings, stream, m_folder.Path("tb").c_str());
        LMediaStreamInfo info;
        info.format.width = 63; // made even
        info.format.height = 48;
        info.format.framerate = r.fps;
        const int index = mux.AddVideoStream(info);
        ASSERT_EQ(index, 0);
        EXPECT_EQ(mux.StreamTimeBase(index).num, r.timeBase.num);
        EXPECT_EQ(mux.StreamTimeBase(index).den, r.timeBase.den);
        EXPECT_EQ(mux.AddVideoStream(info), -1) << "one video stream";
        EXPECT_FALSE(mux.Init()) << "no file open";
    }
}

TEST_F(FFmpegMultiplexer, AFullDeviceFailsTheWrite)
{
    LSinkManagerNative parts(VORN_ENCODER_PROGRAMS);
    auto manager = std::make_shared<LSinkManager>(Settings(kVideoOutputMKV), false, "/dev/full", parts);
    LEncoderVideoFormat format;
    format.width = 320;
    format.height = 240;
    format.framerate = 25;
    auto video = LSinkManager::GetVideoSink(manager, format);
    ASSERT_FALSE(video.Error());
    if (manager->Multiplexer()->Init()) {
        MovingPicture pictures(320, 240);
        bool failed = false;
        for (int i = 0; i < 200 && !failed; ++i)
            failed = !video.WriteFrame(pictures.Frame(i, i * 40));
        EXPECT_TRUE(failed);
    }
    video.Close();
    EXPECT_FALSE(manager->Finish());
}

} // namespace
