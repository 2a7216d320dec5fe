// The video file facade: which extensions count as video, the playback and
// conversion opens (refusals before any read, turned pictures, sound-only
// files, declined sound components) and the choice of writer.
#include "LVideoFile.h"
#include "LFFMPEGSourceManager.h"
#include "LVideoFileSinks.h"
#include "ScriptedVideoSource.h"
#include "VideoFileSupport.h"
#include "VideoFixtures.h"
#include "VideoTestSources.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LVideoProcessSourceBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace videofiletest;
using videotest::MakeVideo;
using videotest::RecordingJob;

namespace {

// Each row is asked of both lists, so a row with two false values proves that the extension
// belongs to neither, as with .wav. The dot is part of the key: mp4 without its dot, the empty
// string and an extension with a trailing blank match nothing.
TEST(VideoFileExtensions, SupportedAndIgnoredListsIgnoreCase)
{
    struct Row {
        const char* extension;
        bool supported;
        bool ignored;
    };
    const Row rows[] = {
        {".MP4", true, false},   {".mp4", true, false},   {".Mkv", true, false},  {".dvr-ms", true, false},
        {".ts4", true, false},   {".xvid", true, false},  {".EXE", false, true},  {".txt", false, true},
        {".vpj", false, true},   {".Com", false, true},   {".wav", false, false}, {"mp4", false, false},
        {"", false, false},      {".mp4 ", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(LVidSourceIsSupported(row.extension), row.supported);
        EXPECT_EQ(LVidSourceIsIgnored(row.extension), row.ignored);
    }
    // A null pointer is a question the lists have to answer: it is on neither of them.
    EXPECT_FALSE(LVidSourceIsSupported(nullptr));
    EXPECT_FALSE(LVidSourceIsIgnored(nullptr));
}

// The extension comes back in lower case with its dot. A dot counts only when it stands after the
// last slash or backslash, so /a.dir/clip gives an empty string, and of several dots the last one
// wins: clip.tar.GZ gives .gz.
TEST(VideoFileExtensions, ExtensionIsTakenAfterTheLastSeparator)
{
    struct Row {
        const char* path;
        const char* extension;
    };
    const Row rows[] = {
        {"/a/b/Clip.MP4", ".mp4"}, {"/a.dir/clip", ""}, {"C:\\x.y\\clip", ""}, {"clip.tar.GZ", ".gz"}, {"", ""},
    };
    for (const Row& row : rows) {
        char extension[32];
        LVideoFileGetExtension(row.path, extension, sizeof extension);
        EXPECT_STREQ(extension, row.extension) << row.path;
    }
}

// Three files are refused for three different reasons: an ignored extension over good video bytes,
// a file of zero bytes and a path where nothing exists. The caller sees the same error code for
// each, and the open counter tells that no FFmpeg open took place.
TEST(VideoFileOpen, RefusalsComeBeforeFFmpegSeesTheFile)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    const std::string clip =
        MakeVideo(scratch, "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.4", "-c:v", "mpeg4"});
    ASSERT_FALSE(clip.empty());
    // The copy holds the very bytes of the clip that opens at the end of the test, so only its
    // name can lead to the refusal.
    const std::string exe = scratch.Path("clip.EXE");
    fixtures::WriteBytes(exe, fixtures::ReadBytes(clip));
    const std::string empty = scratch.Path("empty.mp4");
    fixtures::WriteBytes(empty, {});
    const std::string missing = scratch.Path("missing.mp4");

    // The counter has to exist before the first open, and the same object later measures the open
    // that succeeds.
    CountedOpens counted;
    RecordingJob job;
    for (const std::string& path : {exe, empty, missing}) {
        LVideoSource source = LVideoFile::OpenSource(job, path.c_str());
        EXPECT_TRUE(source.Error()) << path;
        EXPECT_EQ(source.GetErrorCode(), kVideoErrorNoSource) << path;
    }
    // Zero has to be checked here, because opening the good clip below raises the same counter.
    EXPECT_EQ(counted.Opens(), 0);
    // The same bytes under a video name do reach FFmpeg and open.
    LVideoSource opened = LVideoFile::OpenSource(job, clip.c_str());
    EXPECT_FALSE(opened.Error());
    // At least one, because the test does not fix how many FFmpeg opens a single clip takes.
    EXPECT_GE(counted.Opens(), 1);
}

// This file has a video extension and is not empty, so it passes the early refusals tested above
// and fails only when its content is read. The caller gets the same code either way.
TEST(VideoFileOpen, GarbageUnderAVideoNameGivesCodeOne)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    const std::string path = scratch.Path("garbage.mkv");
    fixtures::Bytes bytes(4096);
    // A fixed pattern, so every run reads the same garbage. Byte 0 is 7, byte 1 is 138 and byte 2
    // is 269, cut to 13; since 131 is odd, the sequence repeats only after 256 bytes.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + 7);
    fixtures::WriteBytes(path, bytes);
    RecordingJob job;
    LVideoSource source = LVideoFile::OpenSource(job, path.c_str());
    EXPECT_TRUE(source.Error());
    EXPECT_EQ(source.GetErrorCode(), kVideoErrorNoSource);
}

// Where the red block of the picture lies: 0 top left, 1 top right, 2
// bottom right, 3 bottom left; -1 when there is none.
int RedCorner(const LVideoFrame& frame)
{
    const LImageBuffer& image = frame.image;
    const int w = image.GetWidth(), h = image.GetHeight();
    // The probes lie an eighth of the size in from the edges. A picture of 48 x 128 is probed at
    // (6,16), (41,16), (41,111) and (6,111). The order runs clockwise, so a clockwise quarter turn
    // raises the result by one.
    const int corners[4][2] = {{w / 8, h / 8}, {w - 1 - w / 8, h / 8}, {w - 1 - w / 8, h - 1 - h / 8}, {w / 8, h - 1 - h / 8}};
    for (int c = 0; c < 4; ++c) {
        // The frame has to be BGRA with four bytes to a pixel: px[2] is read as red and px[0] as
        // blue. Any other format would be misread here without an error.
        const uint8_t* px = image.GetScreenRow(corners[c][1]) + corners[c][0] * 4;
        // Pure red would be 0, 0, 255; the wide limits leave room for what the lossy mpeg4 coding
        // does to the colour.
        if (px[2] > 180 && px[1] < 80 && px[0] < 80)
            return c;
    }
    return -1;
}

// The direction of the turn is not written down as a number. The corner is first read from
// ffmpeg's own output for the same file, and the facade's picture then has to show the block in
// that same corner.
TEST(VideoFileOpen, RotatedPhoneClipComesOutTurnedWithSquarePixels)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    // 64 x 48 black with a red block in the top left corner, stored with
    // 2:1 pixels; the copy carries a display matrix asking for a quarter turn.
    const std::string plain = MakeVideo(scratch, "plain.mp4",
                                        {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=0.4", "-vf",
                                         "drawbox=x=0:y=0:w=20:h=16:color=red@1:t=fill,setsar=2", "-c:v", "mpeg4",
                                         "-q:v", "2"});
    ASSERT_FALSE(plain.empty());
    const std::string path = scratch.Path("phone.mp4");
    // The stream is copied without encoding it again, so both clips hold the same picture data and
    // differ in the rotation they ask for.
    ASSERT_TRUE(fixtures::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", plain, "-c", "copy",
                                      "-metadata:s:v:0", "rotate=90", path}));
    // Where ffmpeg itself shows the block once it has turned the picture.
    const fixtures::Bytes peer = videotest::PeerPicture(scratch, path, 0, "bgra");
    ASSERT_EQ(peer.size(), 48u * 64 * 4) << "ffmpeg turns the picture to 48 x 64";
    int peerCorner = -1;
    // The same inset of an eighth as in RedCorner, for 48 x 64: 48 - 1 - 6 is 41 and 64 - 1 - 8 is
    // 55. The order of the corners has to match RedCorner too, since the two indices are compared
    // at the end.
    const int peerProbes[4][2] = {{6, 8}, {41, 8}, {41, 55}, {6, 55}};
    for (int c = 0; c < 4; ++c) {
        // The peer picture is read as rows without padding: probe (6,8) lies at pixel 8 * 48 + 6 =
        // 390, which is byte 1560.
        const uint8_t* px = &peer[(size_t(peerProbes[c][1]) * 48 + size_t(peerProbes[c][0])) * 4];
        if (px[2] > 180 && px[1] < 80 && px[0] < 80)
            peerCorner = c;
    }
    ASSERT_NE(peerCorner, -1);
    ASSERT_NE(peerCorner, 0) << "the block has to move";
    RecordingJob job;
    {
        // The manager is asked directly whether the clip carries a rotation at all. Without this
        // check, a fixture that lost it would look like a fault of the facade.
        auto manager = std::make_shared<LFFMPEGSourceManager>();
        ASSERT_TRUE(manager->Open(path.c_str()));
        ASSERT_EQ(manager->GetVideoSource().Error(), false);
        ASSERT_NE(manager->GetVideoRotationAngle(), 0) << "the fixture carries no rotation";
    }
    LVideoSource source = LVideoFile::OpenSource(job, path.c_str());
    ASSERT_FALSE(source.Error());
    // 128 x 48 square pixels, turned: 48 wide, 128 high, no aspect left.
    EXPECT_EQ(source->GetFormat().GetWidth(), 48);
    EXPECT_EQ(source->GetFormat().GetHeight(), 128);
    EXPECT_FALSE(LAspectRatioIsSet(source->GetFormat().aspect));
    // RedCorner reads BGRA only, so the opened source is put behind a converter. The handle takes
    // over the new node.
    LVideoSource bgra = LVideoSource(new LPixelFormatConverterVideoSource(source, kPixelFormatB8G8R8A8));
    LVideoFrame frame;
    ASSERT_TRUE(bgra->ReadFrame(job, frame, kVideoReadTimeoutMs));
    EXPECT_EQ(RedCorner(frame), peerCorner);

    // Without a rotation the manager's source comes back as it is.
    LVideoSource upright = LVideoFile::OpenSource(job, plain.c_str());
    ASSERT_FALSE(upright.Error());
    // This clip is stored with 2:1 pixels as well, yet its width stays 64: the stretch to square
    // pixels comes only together with a turn. The null cast below shows that no processing node
    // was put around the source.
    EXPECT_EQ(upright->GetFormat().GetWidth(), 64);
    EXPECT_EQ(upright->GetFormat().GetHeight(), 48);
    EXPECT_EQ(dynamic_cast<LVideoProcessSourceBase*>(upright.Get()), nullptr);
}

// The tone itself is a proper sound stream. The conversion open still gives no usable sound,
// because a file without video is refused as a whole.
TEST(VideoFileOpen, ConversionOpenOfASoundOnlyFileGivesTwoErrors)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    const std::string path =
        MakeVideo(scratch, "tone.mkv", {"-f", "lavfi", "-i", "sine=f=440:d=0.5", "-c:a", "flac"});
    ASSERT_FALSE(path.empty());
    RecordingJob job;
    LVideoSource video;
    LSoundSource sound;
    uint64_t layout = 123;
    LVideoFile::OpenFFMPEGSource(job, path.c_str(), video, sound, layout);
    EXPECT_TRUE(video.Error());
    EXPECT_EQ(video.GetErrorCode(), kVideoErrorNoSource);
    EXPECT_TRUE(sound.Error());
}

TEST(VideoFileOpen, ConversionOpenGivesVideoAndSoundWithTheirLayout)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    const std::string path =
        MakeVideo(scratch, "both.mkv", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.5", "-f", "lavfi", "-i",
                                        "sine=f=440:d=0.5", "-ac", "6", "-c:v", "mpeg4", "-c:a", "flac"});
    ASSERT_FALSE(path.empty());
    RecordingJob job;
    LVideoSource video;
    LSoundSource sound;
    uint64_t layout = 0;
    LVideoFile::OpenFFMPEGSource(job, path.c_str(), video, sound, layout);
    ASSERT_FALSE(video.Error());
    ASSERT_FALSE(sound.Error());
    EXPECT_EQ(sound.GetChannels(), 6);
    // Both masks describe six channels and differ only in whether the surround pair counts as side
    // or back, so either is accepted. A failure prints the mask in hex, where its bits can be
    // read.
    EXPECT_TRUE(layout == AV_CH_LAYOUT_5POINT1 || layout == AV_CH_LAYOUT_5POINT1_BACK) << std::hex << layout;
    EXPECT_EQ(video->GetFormat().GetWidth(), 64);
}

// Global, because the getter is a plain function pointer and has no argument through which a test
// could pass its own list. It has to be cleared before each use.
std::vector<std::string> gAskedComponents;
// Records the name asked for and declines. The character buffer is left as it came, so the caller
// may rely on the return value alone.
bool DeclineComponent(LProcessInterface&, const char* name, char*)
{
    gAskedComponents.push_back(name);
    return false;
}

// The sound needs a component that is refused, while the video does not. The open has to keep the
// video and hand back an error node for the sound only.
TEST(VideoFileOpen, DeclinedSoundComponentCostsOnlyTheSound)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    const std::string path =
        MakeVideo(scratch, "aac.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.5", "-f", "lavfi", "-i",
                                       "sine=f=440:d=0.5", "-c:v", "mpeg4", "-c:a", "aac"});
    ASSERT_FALSE(path.empty());
    gAskedComponents.clear();
    // The getter and the decoder switch outlive this test, so both are set just before the open
    // and put back straight after it, ahead of the checks.
    LVideoFileSetComponentGetter(&DeclineComponent);
    // FFmpeg's own decoders refused: AAC then needs the decoder program.
    LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(true);
    RecordingJob job;
    LVideoSource video;
    LSoundSource sound;
    LVideoFile::OpenFFMPEGSource(job, path.c_str(), video, sound);
    LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(false);
    LVideoFileSetComponentGetter(nullptr);
    // The whole list is compared: one question for the sound decoder, asked once, and none on
    // behalf of the video stream.
    EXPECT_EQ(gAskedComponents, std::vector<std::string>({"aacdec3"}));
    EXPECT_FALSE(video.Error());
    EXPECT_TRUE(sound.Error());
}

TEST(VideoFileSinks, WithoutInstalledWritersBothSinksFailWithAReason)
{
    // Installed writers are state shared by the whole process. Taking them out first makes the
    // result independent of tests that ran earlier.
    LVideoFileInstallWriters(nullptr);
    struct Job : RecordingJob {
        // Keeps the latest error text, so the test can tell a failure with a reason from a silent
        // one.
        void SetError(const char* text) override { error = text; }
        std::string error;
    } job;
    const LVideoOutputSettings settings = DefaultSettings(kVideoOutputAVI);
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatYUV420P, 64, 48);
    LVideoSink video;
    LSoundSink sound;
    LVideoFile::OpenFFMPEGSink(job, "/nonexistent/x.avi", format, 44100, 2, settings, video, sound);
    EXPECT_TRUE(video.Error());
    EXPECT_TRUE(sound.Error());
    EXPECT_FALSE(job.error.empty());
}

// Writes ten pattern frames and a little sound through the facade's sinks.
void WriteClip(LVideoSink& video, LSoundSink& sound)
{
    // The pattern takes its size from the format the sink reports, so the frames match what the
    // sink was opened with.
    videotest::PatternSource pattern(kPixelFormatYUV420P, video->GetFormat().GetWidth(),
                                     video->GetFormat().GetHeight(), 10);
    RecordingJob job;
    // One picture's share of sound at 25 pictures a second: 44100 / 25 is 1764 samples per
    // channel, which makes 3528 values for two channels.
    std::vector<int> silence(size_t(sound.GetSampleRate() / 25) * sound.GetChannels(), 0);
    for (LVideoFrame frame; pattern.ReadFrame(job, frame, 0);) {
        // A failed ASSERT leaves only this helper; the calling test goes on to finish and probe
        // the file.
        ASSERT_TRUE(video->WriteFrame(frame));
        if (!sound.Error()) {
            // Write counts samples per channel, not single values, both in its argument and in its
            // result.
            ASSERT_EQ(sound.Write(silence.data(), sound.GetSampleRate() / 25), sound.GetSampleRate() / 25);
        }
    }
}

TEST(VideoFileSinks, WriterChoiceFollowsTheOutputAndFallsBackToFFmpeg)
{
    if (!HaveFFmpeg())
        GTEST_SKIP() << "FFmpeg is needed";
    fixtures::ScratchFolder scratch;
    struct Row {
        const char* file;
        int format;
        bool withoutFFmpeg;       // media input sees no FFmpeg libraries
        bool withoutPrograms;     // the encoder programs are missing
        LVideoOutputFile::Writer writer;
        const char* videoCodec;
    };
    // The rows separate the two conditions. AVI is written in house even with FFmpeg hidden. MP4
    // is written in house while the encoder programs are there and by FFmpeg when they are
    // missing. OGG goes to FFmpeg although the programs are present.
    const Row rows[] = {
        {"native.avi", kVideoOutputAVI, true, false, LVideoOutputFile::kWriterInHouse, "h264"},
        {"inhouse.mp4", kVideoOutputMP4, false, false, LVideoOutputFile::kWriterInHouse, "h264"},
        {"fallback.mp4", kVideoOutputMP4, false, true, LVideoOutputFile::kWriterFFmpeg, "h264"},
        {"ffmpeg.ogv", kVideoOutputOGG, false, false, LVideoOutputFile::kWriterFFmpeg, "theora"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A row without programs points the writers at the scratch folder, where no encoder was
        // placed. The object lives for one row, so each row starts with its own setting.
        NativeWriters writers(row.withoutPrograms ? scratch.Path("") : std::string(VORN_ENCODER_PROGRAMS));
        // Held by pointer, so that the hiding can start for some rows only and end before the row
        // does.
        std::unique_ptr<NoFFmpeg> hidden;
        if (row.withoutFFmpeg)
            hidden = std::make_unique<NoFFmpeg>();
        const std::string path = scratch.Path(row.file);
        LVideoFormat format;
        format.image = LImageFormat::WithDefaultAlignment(kPixelFormatYUV420P, 64, 48);
        format.frameRate = 25;
        RecordingJob job;
        LVideoSink video;
        LSoundSink sound;
        LVideoFile::OpenFFMPEGSink(job, path.c_str(), format, 44100, 2, DefaultSettings(row.format), video, sound);
        ASSERT_FALSE(video.Error());
        EXPECT_FALSE(sound.Error());
        EXPECT_EQ(LVideoFileSinkWriter(video), row.writer);
        WriteClip(video, sound);
        // Finishing has to come before Close: its result tells whether the file was completed, and
        // a closed handle no longer holds the writer.
        EXPECT_TRUE(LVideoFileFinishSink(video));
        video.Close();
        sound.Close();
        // The hiding ends before the finished file is probed.
        hidden.reset();
        auto probe = ProbeFile(path);
        EXPECT_EQ(probe["streams.stream.0.codec_name"], row.videoCodec);
        EXPECT_EQ(probe["streams.stream.1.codec_type"], "audio");
    }
}

// This test does not skip when FFmpeg is absent, since it hides the libraries itself. The native
// writers are installed, so the missing libraries are what makes the opens fail.
TEST(VideoFileSinks, OutputsOtherThanNativeAVINeedFFmpeg)
{
    fixtures::ScratchFolder scratch;
    NativeWriters writers;
    NoFFmpeg hidden;
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatYUV420P, 64, 48);
    RecordingJob job;
    LVideoSink video;
    LSoundSink sound;
    const std::string path = scratch.Path("needs.mp4");
    LVideoFile::OpenFFMPEGSink(job, path.c_str(), format, 44100, 2, DefaultSettings(kVideoOutputMP4), video, sound);
    EXPECT_TRUE(video.Error());
    EXPECT_TRUE(sound.Error());
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing is created";
    // The second form returns a video sink alone and takes no sound arguments; MKV is refused
    // through it in the same way.
    LVideoSink only = LVideoFile::OpenFFMPEGSink(job, path.c_str(), format, DefaultSettings(kVideoOutputMKV));
    EXPECT_TRUE(only.Error());
}

} // namespace
