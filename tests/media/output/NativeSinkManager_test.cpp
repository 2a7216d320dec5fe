// The sink manager with its real encoders and in-house multiplexers: what
// goes into the sinks comes out as files the peers read.
#include "LMultiplexerTS.h"
#include "LSinkManagerNative.h"
#include "support/MuxPeers.h"
#include "support/OutputFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace muxtest;

namespace {

// Load(true) takes the defaults and ignores anything stored on the machine. The change comes after
// it, since loading would overwrite the fields, and is tested first because calling an empty
// std::function throws.
LVideoOutputSettings Settings(int format, const std::function<void(LVideoOutputSettings&)>& change = {})
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "NativeSinkManagerTest");
    s.Load(true);
    if (change)
        change(s);
    return s;
}

// A moving picture for the video sink.
using Pictures = MovingPicture;

std::map<std::string, std::string> Probe(const std::string& path)
{
    // Counting packets makes ffprobe read the file to its end, which gives the nb_read_packets
    // field. The exit code joins the same map under a key that cannot clash, as the stream fields
    // begin with "streams.".
    const ProgramRun run = RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_streams", "-of", "flat", path});
    auto fields = FlatFields(run.out);
    fields["exit"] = std::to_string(run.exitCode);
    return fields;
}

class NativeSinkManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }

    // One second of frames and sound through the sinks; the file is finished
    // when the last reference goes.
    void Convert(const LVideoOutputSettings& s, const std::string& path, double fps, bool& initialised)
    {
        // Declared before the manager and the sinks, so it is destroyed after all of them.
        LSinkManagerNative parts(VORN_ENCODER_PROGRAMS);
        auto manager = std::make_shared<LSinkManager>(s, false, path.c_str(), parts);
        LEncoderVideoFormat format;
        format.width = 159; // made even
        format.height = 120;
        format.framerate = fps;
        auto video = LSinkManager::GetVideoSink(manager, format);
        ASSERT_FALSE(video.Error());
        auto sound = LSinkManager::GetSoundSink(manager, 44100, 2);
        ASSERT_FALSE(sound.Error());
        // The result leaves through a reference parameter because the ASSERT macros require a
        // function returning void.
        initialised = manager->Multiplexer()->Init();
        manager.reset(); // the sinks keep it
        if (!initialised)
            return;
        Pictures pictures(video.Format().width, video.Format().height);
        // The sink may settle on another rate than the 44100 requested, so the sound is generated
        // from what it reports. A rate of 30000/1001 rounds to 30 frames.
        const int rate = sound.SampleRate(), frames = int(std::lround(fps));
        std::vector<int> block;
        int64_t soundDone = 0;
        for (int i = 0; i < frames; ++i) {
            const int64_t ms = int64_t(std::llround(i * 1000.0 / fps));
            ASSERT_TRUE(video.WriteFrame(pictures.Frame(i, ms)));
            // The target is counted from the start, so rounding does not add up. At 48000 Hz and
            // 29.97 fps the targets are 1601 and 3203, which makes blocks of 1601 and then 1602
            // samples.
            const int64_t soundTo = int64_t(rate) * (i + 1) * 1000 / int64_t(fps * 1000);
            const int n = int(soundTo - soundDone);
            block.assign(size_t(n) * size_t(sound.Channels()), 0);
            // The phase runs on from soundDone, so the tone has no jump between blocks. All
            // channels carry the same interleaved value, with a peak of 128000, beyond the 16-bit
            // range.
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < sound.Channels(); ++c)
                    block[size_t(k * sound.Channels() + c)] =
                        int(8000 * std::sin(2 * M_PI * 440 * double(soundDone + k) / rate)) * 16;
            EXPECT_TRUE(sound.Write(block.data(), n));
            soundDone = soundTo;
        }
        video.Close();
        sound.Close();
    }
};

TEST_F(NativeSinkManager, ChosenMultiplexersWriteFilesThePeersRead)
{
    struct Case {
        const char* name;
        LVideoOutputSettings settings;
        double fps;
        const char* soundCodec;
        bool clipInfo;
    };
    const std::vector<Case> cases = {
        {"native.avi", Settings(kVideoOutputAVI), 25, "mp3", false},
        {"bluray.m2ts", Settings(kVideoOutputM2TS), 30000.0 / 1001, "pcm_bluray", true},
        {"plain.ts",
         Settings(kVideoOutputM2TS,
                  [](LVideoOutputSettings& s) {
                      s.M2TS_BDAV = false;
                      // The checks below still expect h264 and pcm_bluray for this row, so these
                      // two codec choices do not reach the file.
                      s.M2TS_VideoCodec = kStoredCodecMPEG2Video;
                      s.M2TS_AudioCodec = kStoredCodecAC3;
                  }),
         25, "pcm_bluray", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        bool initialised = false;
        Convert(c.settings, path, c.fps, initialised);
        ASSERT_TRUE(initialised);
        auto f = Probe(path);
        ASSERT_EQ(f["exit"], "0");
        std::map<std::string, std::string> codecs;
        // Keyed by type, because the order of the streams may differ between the containers.
        for (int i = 0; i < 2; ++i)
            codecs[f["streams.stream." + std::to_string(i) + ".codec_type"]] =
                f["streams.stream." + std::to_string(i) + ".codec_name"];
        EXPECT_EQ(codecs["video"], "h264");
        EXPECT_EQ(codecs["audio"], c.soundCodec);
        const std::string videoIndex = f["streams.stream.0.codec_type"] == "video" ? "0" : "1";
        EXPECT_EQ(f["streams.stream." + videoIndex + ".nb_read_packets"], std::to_string(std::lround(c.fps)))
            << "every frame, the encoder's held-back ones drained at the end";
        EXPECT_EQ(f["streams.stream." + videoIndex + ".width"], "160");
        // At this log level a damaged stream leaves text in err even when ffmpeg exits with 0,
        // hence both checks.
        const ProgramRun decode = RunProgram({"ffmpeg", "-nostdin", "-v", "warning", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "");
        struct stat st{};
        EXPECT_EQ(stat(LMultiplexerTS::ClipInfoPath(path).c_str(), &st) == 0, c.clipInfo);
    }
}

TEST_F(NativeSinkManager, FullDeviceFailsTheWriterAndItsOwnerLearnsIt)
{
    // Writing to /dev/full fails with "no space left". AVI meets that already in Init, whereas the
    // transport stream starts normally and fails on a later frame.
    for (const int format : {kVideoOutputAVI, kVideoOutputM2TS}) {
        SCOPED_TRACE(format);
        LSinkManagerNative parts(VORN_ENCODER_PROGRAMS);
        auto manager = std::make_shared<LSinkManager>(Settings(format), false, "/dev/full", parts);
        LEncoderVideoFormat vf;
        vf.width = 64;
        vf.height = 48;
        vf.framerate = 25;
        auto video = LSinkManager::GetVideoSink(manager, vf);
        ASSERT_FALSE(video.Error());
        if (format == kVideoOutputAVI) {
            EXPECT_FALSE(manager->Multiplexer()->Init()) << "the header room does not fit";
        } else {
            ASSERT_TRUE(manager->Multiplexer()->Init());
            Pictures pictures(64, 48);
            bool failed = false;
            // The encoder holds frames back, so the first calls can succeed with nothing written
            // yet; 120 frames bound the wait.
            for (int i = 0; i < 120 && !failed; ++i) // past the encoder's look-ahead
                failed = !video.WriteFrame(pictures.Frame(i, i * 40));
            EXPECT_TRUE(failed) << "a frame reports the full device";
        }
        video.Close();
        // The owner learns of the failure from Finish, even if it ignored what the sink returned.
        // After that the manager takes no more frames.
        EXPECT_FALSE(manager->Finish());
        EXPECT_FALSE(manager->WriteFrame(Pictures(64, 48).Frame(0, 0))) << "finished";
    }
}

} // namespace
