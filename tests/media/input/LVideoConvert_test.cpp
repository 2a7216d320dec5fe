// The conversion core: bringing a source to a writer's format, the user's
// edits, the fixed geometries of DV and M2TS, the sound side, and which
// outputs open at all. The writers are stand-ins that record what they were
// asked for.
#include "LConvertVideoFormat.h"
#include "LMemorySource.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LVideoConvert.h"
#include "ScriptedVideoSource.h"
#include "VideoFileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace videofiletest;
using videotest::RecordingJob;

namespace {

// A still white picture, frames 40 ms apart.
class WhiteSource : public LVideoSourceBase {
public:
    // Keeps its length and frame times in step: 25 frames a second is 40 ms a frame, so the
    // default 3 frames give a length of 120 ms with frames at 0, 40 and 80. A changed frame rate
    // needs the 40 here, in ReadFrame and in Seek changed too.
    WhiteSource(int width, int height, int frames = 3, LAspectRatio aspect = {}) : m_frames(frames)
    {
        mFormat.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, width, height);
        mFormat.frameRate = 25;
        mFormat.aspect = aspect;
        iLength = frames * 40;
    }
    // Makes a fresh picture on each call and returns false once m_next has reached the frame
    // count, leaving the frame untouched. The loops that read a source to its end rely on that
    // false.
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (m_next >= m_frames)
            return false;
        const LImageFormat& f = mFormat.image;
        frame.image.Create(f.code, f.width, f.height);
        // Fills row by row through GetScreenRow instead of one block, so the code does not depend
        // on the row stride or on the order of rows in memory. Four bytes a pixel also sets the
        // alpha byte to 0xFF.
        for (int y = 0; y < f.height; ++y)
            std::memset(frame.image.GetScreenRow(y), 0xFF, size_t(f.width) * 4);
        // Stamps the frame with the old index and then advances: the third read gives 80 ms and
        // leaves m_next at 3, which is the end.
        frame.timeMs = iPosition = m_next++ * 40;
        return true;
    }
    // Rounds down to the frame on show at that time: 79 ms gives index 1, the frame at 40 ms. The
    // index is not clamped, so a seek past the end succeeds and the next read returns false.
    bool Seek(int ms) override
    {
        m_next = ms / 40;
        return true;
    }
    bool IsEnd() override { return m_next >= m_frames; }

private:
    int m_frames;
    int m_next = 0;
};

LVideoSource White(int width, int height, int frames = 3, LAspectRatio aspect = {})
{
    return LVideoSource(new WhiteSource(width, height, frames, aspect));
}

// The first frame as B8G8R8A8.
bool FirstFrame(const LVideoSource& source, LVideoFrame& frame)
{
    RecordingJob job;
    // The converter is put in between only when the source has another format, because the probes
    // below read four bytes a pixel in B, G, R order. The read uses up one frame of the source.
    LVideoSource bgra = source->GetFormat().GetCode() == kPixelFormatB8G8R8A8
                            ? source
                            : LVideoSource(new LPixelFormatConverterVideoSource(source, kPixelFormatB8G8R8A8));
    return bgra->ReadFrame(job, frame, kVideoReadTimeoutMs);
}

// The limit of 200, like the 40 in IsBlack, leaves room for rounding in scaling and colour
// conversion. A blended value between the two limits is neither white nor black, so probes must
// stay off the picture's edges. Alpha is not looked at.
bool IsWhite(const LVideoFrame& frame, int x, int y)
{
    const uint8_t* p = frame.image.GetScreenRow(y) + x * 4;
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

bool IsBlack(const LVideoFrame& frame, int x, int y)
{
    const uint8_t* p = frame.image.GetScreenRow(y) + x * 4;
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

// Checks identity, not just equality: a source that already fits must come back as the same
// object, with no converter around it. A source in error gives a new error, kVideoErrorNoSource,
// and not the allocation error it carried in.
TEST(ConvertVideoFormat, SameFormatGivesTheSameNode)
{
    LVideoSource source = White(64, 48);
    EXPECT_TRUE(LConvertVideoFormat(source, source->GetFormat(), false).Holds(source.Get()));
    LVideoSource failed(new LVideoSourceError(kVideoErrorAllocation));
    LVideoSource answer = LConvertVideoFormat(failed, source->GetFormat(), false);
    EXPECT_TRUE(answer.Error());
    EXPECT_EQ(answer.GetErrorCode(), kVideoErrorNoSource);
}

// The height sets the scale: 720 / 480 is 1.5, 640 x 1.5 is 960, and the remaining 320 columns
// split into two bars of 160.
TEST(ConvertVideoFormat, WiderTargetGetsALetterboxedPicture)
{
    LVideoFormat target;
    target.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, 1280, 720);
    LVideoSource converted = LConvertVideoFormat(White(640, 480), target, false);
    ASSERT_FALSE(converted.Error());
    EXPECT_EQ(converted->GetFormat().GetWidth(), 1280);
    EXPECT_EQ(converted->GetFormat().GetHeight(), 720);
    LVideoFrame frame;
    ASSERT_TRUE(FirstFrame(converted, frame));
    // 960 x 720 in the middle: columns 160..1119.
    const int probes[][2] = {{5, 360}, {155, 360}, {1125, 360}, {1275, 10}};
    for (auto& p : probes)
        EXPECT_TRUE(IsBlack(frame, p[0], p[1])) << p[0];
    // The inside probes stay five or more pixels away from the bars, as the outside ones do, so
    // that blending at the edge by the scaler cannot decide the result.
    const int inside[][2] = {{165, 360}, {640, 5}, {1114, 715}};
    for (auto& p : inside)
        EXPECT_TRUE(IsWhite(frame, p[0], p[1])) << p[0];
}

// Both types give a 768 x 576 frame, so the size alone cannot tell them apart; the corner pixel
// does. Scaling 320 x 240 by 2.4 fills the frame exactly, while centring leaves bars of 224
// columns and 168 rows on each side.
TEST(ApplyEditOutputSettings, ResizeTypeOneCentresTypeZeroScales)
{
    struct Row {
        int resizeType;
        bool cornerWhite; // (5, 5) of the 768 x 576 result
    };
    for (const Row row : {Row {1, false}, Row {0, true}}) {
        SCOPED_TRACE(row.resizeType);
        LVideoOutputSettings::tagEditOutput edit {};
        edit.Resize = true;
        edit.ResizeType = row.resizeType;
        edit.Width = 768;
        edit.Height = 576;
        LVideoSource edited = LApplyEditOutputSettings(White(320, 240), edit);
        ASSERT_FALSE(edited.Error());
        EXPECT_EQ(edited->GetFormat().GetWidth(), 768);
        EXPECT_EQ(edited->GetFormat().GetHeight(), 576);
        LVideoFrame frame;
        ASSERT_TRUE(FirstFrame(edited, frame));
        EXPECT_EQ(IsWhite(frame, 5, 5), row.cornerWhite);
        EXPECT_TRUE(IsWhite(frame, 384, 288));
        // The centred picture ends before column 544 and row 408. Column 220 is thus just left of
        // it and row 412 just below it, which also shows that it was not enlarged.
        if (row.resizeType == 1) {
            // Unscaled: 320 x 240 from (224, 168).
            EXPECT_TRUE(IsWhite(frame, 226, 170));
            EXPECT_TRUE(IsBlack(frame, 220, 288));
            EXPECT_TRUE(IsBlack(frame, 384, 412));
        }
    }
}

TEST(ApplyEditOutputSettings, FrameRateZeroLimitsToThirty)
{
    LVideoOutputSettings::tagEditOutput edit {};
    edit.ChangeFramerate = true;
    edit.Framerate = 0;
    // 60 frames a second for a second: a limit of 30 passes every second one.
    LVideoSource fast(new videotest::ScriptedSource(videotest::ScriptedSource::Times(1000 / 60, 1000), 60, 1000));
    LVideoSource limited = LApplyEditOutputSettings(fast, edit);
    ASSERT_FALSE(limited.Error());
    RecordingJob job;
    int frames = 0;
    // One frame object is reused for the whole loop, which ends when the limited source first
    // returns false. Counting to the end is what makes the number comparable with one second at
    // 30.
    for (LVideoFrame frame; limited->ReadFrame(job, frame, 0);)
        ++frames;
    EXPECT_NEAR(frames, 30, 1);
}

// Stand-in writers: record the formats asked for and hand out recording sinks.
class RecordingSoundSink : public LSoundSinkBase {
public:
    // Keeps a reference to the caller's vector, not a copy, so the samples can still be read after
    // the sink is closed. The vector must outlive the sink.
    RecordingSoundSink(int rate, unsigned char channels, std::vector<int>& samples)
        : LSoundSinkBase(rate, channels), m_samples(samples)
    {
    }
    // Samples are interleaved, so the buffer holds frames x channels values: 10 stereo frames
    // append 20 integers. Returning the full count tells the caller that nothing is left to write.
    int Write(const int* buffer, int frames) override
    {
        m_samples.insert(m_samples.end(), buffer, buffer + frames * channels);
        framesWritten += frames;
        return frames;
    }

private:
    std::vector<int>& m_samples;
};

class FormatSink : public videotest::RecordingSink {
public:
    explicit FormatSink(const LVideoFormat& format) { mFormat = format; }
};

// Installs itself for as long as it lives and clears the installed writers when it goes, so two
// must not overlap. Tests declare it before their sinks, which are then destroyed first; the sound
// sinks refer to its sound vector.
class FakeWriters : public LVideoFileWriters {
public:
    FakeWriters() { LVideoFileInstallWriters(this); }
    ~FakeWriters() override { LVideoFileInstallWriters(nullptr); }
    // Hands out both sinks even for a sample rate of 0, so tests about missing sound must look at
    // the recorded request and not at the sink.
    void OpenSinks(LProcessInterface&, const char*, const LVideoFormat& format, int sampleRate, uint8_t channels,
                   const LVideoOutputSettings&, LVideoSink& videoSink, LSoundSink& soundSink, int, uint8_t**,
                   std::vector<NAVPackData>*, LSubtitleContainer*) override
    {
        asked.push_back({format, sampleRate, channels});
        videoSink = LVideoSink(new FormatSink(format));
        soundSink = LSoundSink(new RecordingSoundSink(sampleRate, channels, sound));
    }
    LVideoSink OpenVideoSink(LProcessInterface&, const char*, const LVideoFormat& format, const LVideoOutputSettings&,
                             int, uint8_t**, std::vector<NAVPackData>*, LSubtitleContainer*) override
    {
        asked.push_back({format, 0, 0});
        return LVideoSink(new FormatSink(format));
    }
    struct Asked {
        LVideoFormat format;
        int sampleRate;
        // An int, though the writers receive a uint8_t, which a failed expectation would print as
        // a character instead of a number.
        int channels;
    };
    std::vector<Asked> asked;
    std::vector<int> sound;
};

TEST(VideoConvert, PALWideDVGives720By576FramesAtSixteenByNine)
{
    FakeWriters writers;
    LVideoOutputSettings dv = DefaultSettings(kVideoOutputDV);
    dv.DV_PAL = true;
    dv.DV_WideScreen = true;
    RecordingJob job;
    // Takes each source by value because MatchSources replaces it with the converted one, and the
    // elements of a braced list are const. The three cover a narrower picture, a wide one and one
    // that already has the target's size and shape.
    for (LVideoSource video : {White(320, 240), White(1280, 720), White(720, 576, 3, {16, 9})}) {
        LVideoSink videoSink;
        LSoundSink soundSink;
        ASSERT_TRUE(LVideoConvert::MatchSources(job, video, 0, 0, "/x/out.dv", videoSink, soundSink, dv, nullptr,
                                                nullptr, false));
        const LVideoFormat& asked = writers.asked.back().format;
        EXPECT_EQ(asked.GetWidth(), 720);
        EXPECT_EQ(asked.GetHeight(), 576);
        // Compares the reduced ratio, so an equal one written in larger numbers, such as 32:18,
        // passes as well.
        EXPECT_EQ(LAspectRatioReduced(asked.aspect), (LAspectRatio {16, 9}));
        EXPECT_EQ(video->GetFormat().GetWidth(), 720);
        EXPECT_EQ(video->GetFormat().GetHeight(), 576);
        LVideoFrame frame;
        EXPECT_TRUE(video->ReadFrame(job, frame, kVideoReadTimeoutMs));
    }
}

// The call passes rate 0 and 0 channels, yet the writer must be asked for 24000 Hz stereo. The
// silence is 8192 frames, about a third of a second, or 16384 samples over two channels.
TEST(VideoConvert, SoundlessPSPMovieGetsAShortSilentTrack)
{
    FakeWriters writers;
    LVideoOutputSettings mp4 = DefaultSettings(kVideoOutputMP4);
    mp4.MP4.PSPMuxer = true;
    RecordingJob job;
    LVideoFormat format = White(64, 48)->GetFormat();
    LVideoSink videoSink;
    LSoundSink soundSink;
    ASSERT_TRUE(LVideoConvert::ConvertBase(job, format, 0, 0, "/x/out.mp4", videoSink, soundSink, mp4, nullptr,
                                           nullptr));
    ASSERT_EQ(writers.asked.size(), 1u);
    EXPECT_EQ(writers.asked[0].sampleRate, 24000);
    EXPECT_EQ(writers.asked[0].channels, 2);
    EXPECT_EQ(writers.sound.size(), 8192u * 2);
    // std::all_of is true for an empty vector, so this check means something only together with
    // the size check before it.
    EXPECT_TRUE(std::all_of(writers.sound.begin(), writers.sound.end(), [](int s) { return s == 0; }));
    EXPECT_TRUE(soundSink.Error()) << "the sound sink is closed after the silence";
    EXPECT_FALSE(videoSink.Error());
}

TEST(VideoConvert, RefusedOutputsOpenNothing)
{
    struct Row {
        int format;
        int aviType;
        int sampleRate;
    };
    const Row rows[] = {
        {kVideoOutputAVI, 1, 44100}, {kVideoOutputAVI, 1, 0}, {7, 0, 44100},
        {kVideoOutputDPG, 0, 44100}, {kVideoOutputHLS, 0, 0}, {21, 0, 44100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // Built anew for each row, so a request recorded for one row cannot show up in the next
        // one's empty check.
        FakeWriters writers;
        LVideoOutputSettings settings = DefaultSettings(kVideoOutputAVI);
        settings.OutputFormat = row.format;
        settings.AVI_Type = row.aviType;
        RecordingJob job;
        LVideoFormat format = White(64, 48)->GetFormat();
        LVideoSink videoSink;
        LSoundSink soundSink;
        // A row without a sample rate passes 0 channels too, so rate and channels stay consistent
        // and the refusal cannot come from a mismatch between them.
        EXPECT_FALSE(LVideoConvert::ConvertBase(job, format, row.sampleRate, row.sampleRate ? 2 : 0, "/x/out",
                                                videoSink, soundSink, settings, nullptr, nullptr));
        EXPECT_TRUE(videoSink.Error());
        EXPECT_TRUE(writers.asked.empty());
    }
}

TEST(VideoConvert, NativeAVITakesTheSettingsSoundNotTheSources)
{
    FakeWriters writers;
    LVideoOutputSettings avi = DefaultSettings(kVideoOutputAVI);
    avi.AVI_FFMPEG_Samplerate = 48000;
    avi.AVI_FFMPEG_Channels = 2;
    RecordingJob job;
    LVideoFormat format = White(64, 48)->GetFormat();
    format.frameRate = 0;
    LVideoSink videoSink;
    LSoundSink soundSink;
    ASSERT_TRUE(LVideoConvert::ConvertBase(job, format, 22050, 1, "/x/out.avi", videoSink, soundSink, avi, nullptr,
                                           nullptr));
    EXPECT_EQ(writers.asked[0].sampleRate, 48000);
    EXPECT_EQ(writers.asked[0].channels, 2);
    EXPECT_EQ(writers.asked[0].format.frameRate, 30.0) << "an unknown frame rate is written as 30";
}

// 5.1 sound with only the centre speaker playing, mixed into stereo.
std::vector<int> CentreIntoStereo()
{
    constexpr int kFrames = 4096;
    // Six interleaved channels, all silent at first; the loop then sets index 2 of each group of
    // six. Any sound in the stereo result must therefore come from the centre.
    std::vector<int> data(size_t(kFrames) * 6, 0);
    for (int i = 0; i < kFrames; ++i)
        data[size_t(i) * 6 + 2] = 100000; // front centre
    LSoundSource sound(new LMemorySource(data, 44100, 6));
    std::vector<int> out;
    LSoundSink sink(new RecordingSoundSink(44100, 2, out));
    LSoundSource stereo = LVideoConvert::MatchSound(sound, sink, -1);
    EXPECT_EQ(stereo.GetChannels(), 2);
    // Starts as zeros, so a read that gives fewer frames leaves silence at the end, and both runs
    // return vectors of the same size that can be compared.
    std::vector<int> mixed(size_t(kFrames) * 2);
    stereo.Read(mixed.data(), kFrames);
    return mixed;
}

TEST(VideoConvert, SurroundSoundIsMixedThroughSpeakerLayoutsWhenFFmpegIsThere)
{
    // Without FFmpeg both calls would take the plain converter and give equal results, so the
    // final comparison could not hold.
    if (!platform::FFmpegLibrary::Get().HasCore())
        GTEST_SKIP() << "FFmpeg is needed";
    const std::vector<int> withFFmpeg = CentreIntoStereo();
    std::vector<int> without;
    {
        // The inner scope ends the hiding as soon as the second mix is made, so that later code
        // finds FFmpeg again.
        NoFFmpeg hidden;
        without = CentreIntoStereo();
    }
    // Look past the limiter's start: the centre reaches both sides when the
    // layouts are mixed.
    const size_t at = 2 * 3000;
    EXPECT_GT(withFFmpeg[at], 30000);
    EXPECT_GT(withFFmpeg[at + 1], 30000);
    EXPECT_NE(withFFmpeg, without) << "without FFmpeg the plain channel converter runs instead";
}

TEST(VideoConvert, SoundInErrorGivesAnOutputWithoutSound)
{
    FakeWriters writers;
    RecordingJob job;
    LVideoSource video = White(64, 48);
    // A default-constructed handle is already in error. The conversion must still succeed and ask
    // the writer for a rate of 0, instead of passing the sound's error on as a failure.
    LSoundSource sound; // error source
    LVideoSink videoSink;
    LSoundSink soundSink;
    ASSERT_TRUE(LVideoConvert::MatchSources(job, video, sound, "/x/out.mkv", videoSink, soundSink,
                                            DefaultSettings(kVideoOutputMKV), nullptr, nullptr, false));
    ASSERT_EQ(writers.asked.size(), 1u);
    EXPECT_EQ(writers.asked[0].sampleRate, 0);
}

} // namespace
