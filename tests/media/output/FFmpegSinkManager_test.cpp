// The all-FFmpeg writer: every output format written and read back by the
// peers, the set-up rules seen on the codec contexts, sound chunking and the
// refusals.
#include "LFFMPEGSinkManager.h"
#include "support/MuxPeers.h"
#include "support/OutputFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace muxtest;

namespace {

using Change = std::function<void(LVideoOutputSettings&)>;

LVideoOutputSettings Settings(int format, const Change& change = {})
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "FFmpegSinkManagerTest");
    s.Load(true);
    if (change)
        change(s);
    return s;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::shared_ptr<LFFMPEGSinkManager> Manager(const LVideoOutputSettings& s, const std::string& path)
{
    auto m = std::make_shared<LFFMPEGSinkManager>(s, VORN_ENCODER_PROGRAMS);
    EXPECT_TRUE(m->InitFile(path.c_str())) << path;
    return m;
}

LEncoderVideoFormat Format(int width, int height, double fps, LAspectRatio aspect = {})
{
    return EncoderFormat(width, height, fps, aspect);
}

class FFmpegSinkManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::FFmpegLibrary::Get().HasCore())
            GTEST_SKIP() << "FFmpeg's libraries are needed";
    }
    TempFolder m_folder;
};

// ---- every format, written and read back ----

struct MatrixRow {
    const char* name;
    int format;
    Change change;
    const char* extension;
    const char* container; // part of ffprobe's format_name
    const char* video;
    const char* sound;
    const char* tag; // the AVI codec tag, or nullptr
    const char* size; // "WxH"
    const char* rate; // ffprobe's r_frame_rate
    const char* sar;  // nullptr: not checked (containers that keep none)
};

std::map<std::string, std::string> ProbeAll(const std::string& path)
{
    const ProgramRun run = RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "flat", path});
    auto fields = FlatFields(run.out);
    fields["exit"] = std::to_string(run.exitCode);
    return fields;
}

// "streams.stream.N." of the first stream of a type.
std::string StreamOfType(std::map<std::string, std::string>& p, const std::string& type)
{
    for (int i = 0; i < 4; ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        if (p[key + "codec_type"] == type)
            return key;
    }
    return "none";
}

// What the reader says of every file of some containers, whoever wrote it:
// raw DV has no duration, the DVD navigation stream no time stamps.
std::string WithoutNotesOfTheContainer(const std::string& log)
{
    static const char* const kNotes[] = {"Estimating duration from bitrate", "start time for stream 0 is not set"};
    std::string kept, line;
    for (size_t at = 0; at < log.size();) {
        const size_t end = std::min(log.find('\n', at), log.size());
        line = log.substr(at, end - at);
        at = end + 1;
        bool note = false;
        for (const char* n : kNotes)
            note = note || line.find(n) != std::string::npos;
        if (!note)
            kept += line + "\n";
    }
    return kept;
}

// The program's warnings on decoding every stream of each file, in one run
// (its start-up is slow); exit code and warnings as one run per file gives.
ProgramRun DecodeCheck(const std::vector<std::string>& paths)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "warning"};
    for (const std::string& path : paths)
        args.insert(args.end(), {"-threads", "1", "-guess_layout_max", "0", "-i", path});
    for (size_t i = 0; i < paths.size(); ++i)
        args.insert(args.end(), {"-map", std::to_string(i) + ":v", "-map", std::to_string(i) + ":a", "-f", "null", "-"});
    return RunProgram(args);
}

// The sound of each file decoded back, in seconds (-1 where it failed), in
// one run.
std::vector<double> DecodedSoundSeconds(const TempFolder& folder, const std::vector<std::string>& paths,
                                        const std::vector<int>& sampleRates)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const std::string& path : paths)
        args.insert(args.end(), {"-i", path});
    std::vector<std::string> outputs;
    for (size_t i = 0; i < paths.size(); ++i) {
        outputs.push_back(folder.Path("decoded" + std::to_string(i) + ".raw"));
        args.insert(args.end(), {"-map", std::to_string(i) + ":a", "-ac", "1", "-ar", std::to_string(sampleRates[i]),
                                 "-f", "s16le", outputs.back()});
    }
    std::vector<double> seconds(paths.size(), -1);
    if (paths.empty() || RunProgram(args).exitCode != 0)
        return seconds;
    for (size_t i = 0; i < paths.size(); ++i)
        seconds[i] = double(ReadFileBytes(outputs[i]).size()) / 2.0 / sampleRates[i];
    return seconds;
}

TEST_F(FFmpegSinkManager, EveryFormatIsWrittenWithAllItsFramesAndSoundAndReadsBackClean)
{
    if (!HaveProgram("ffprobe") || !HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const MatrixRow rows[] = {
        {"avi-mpeg4", kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, ".avi", "avi", "mpeg4", "mp3", "XVID",
         "64x48", "20/1", nullptr},
        {"avi-huffyuv", kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 1; }, ".avi", "avi", "huffyuv", "mp3",
         "HFYU", "64x48", "20/1", nullptr},
        {"wmv", kVideoOutputWindowsMedia, {}, ".wmv", "asf", "wmv2", "wmav2", nullptr, "64x48", "20/1", nullptr},
        {"mpg", kVideoOutputMPG, {}, ".mpg", "mpeg", "mpeg2video", "mp2", nullptr, "64x48", "24000/1001", nullptr},
        {"3gp", kVideoOutput3GP, {}, ".3gp", "3gp", "h263", "amr_nb", nullptr, "176x144", "20/1", nullptr},
        {"mp4", kVideoOutputMP4, {}, ".mp4", "mp4", "h264", "aac", nullptr, "64x48", "20/1", nullptr},
        {"mov", kVideoOutputMOV, {}, ".mov", "mov", "mpeg4", "aac", nullptr, "64x48", "20/1", nullptr},
        {"flv", kVideoOutputFLV, {}, ".flv", "flv", "h264", "aac", nullptr, "64x48", "20/1", nullptr},
        {"swf", kVideoOutputSWF, {}, ".swf", "swf", "flv1", "mp3", nullptr, "64x48", "20/1", nullptr},
        {"rm", kVideoOutputRM, {}, ".rm", "rm", "rv20", "ra_144", nullptr, "64x48", "20/1", nullptr},
        {"dv", kVideoOutputDV, {}, ".dv", "dv", "dvvideo", "pcm_s16le", nullptr, "720x480", "30000/1001", "8:9"},
        {"mkv", kVideoOutputMKV, {}, ".mkv", "matroska", "h264", "aac", nullptr, "64x48", "20/1", nullptr},
        {"ogg", kVideoOutputOGG, {}, ".ogv", "ogg", "theora", "vorbis", nullptr, "64x48", "20/1", nullptr},
        {"webm", kVideoOutputWEBM, {}, ".webm", "webm", "vp8", "vorbis", nullptr, "64x48", "20/1", nullptr},
        {"m4v", kVideoOutputM4V, {}, ".m4v", "mp4", "h264", "aac", nullptr, "64x48", "20/1", nullptr},
        {"divx", kVideoOutputDIVX, {}, ".divx", "avi", "mpeg4", "ac3", "DIVX", "64x48", "20/1", nullptr},
        {"xvid", kVideoOutputXVID, {}, ".xvid", "avi", "mpeg4", "ac3", "XVID", "64x48", "20/1", nullptr},
    };
    constexpr int kFrames = 10, kRate = 44100, kChannels = 2;
    std::vector<std::string> paths;
    std::vector<int> soundRates, frameSizes;
    for (const MatrixRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_folder.Path(std::string("out-") + row.name + row.extension);
        const LVideoOutputSettings s = Settings(row.format, row.change);
        int soundRate = 0, frameSize = 0;
        {
            auto manager = Manager(s, path);
            LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, Format(64, 48, 20));
            LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, kRate, kChannels);
            ASSERT_FALSE(video.Error());
            ASSERT_FALSE(sound.Error());
            ASSERT_TRUE(manager->Init());
            soundRate = sound.SampleRate();
            frameSize = manager->ChunkSamples() / sound.Channels();
            MovingPicture pictures(64, 48);
            const std::vector<int> tone = Tone(sound.SampleRate(), sound.Channels(), sound.SampleRate() / 2);
            const int half = sound.SampleRate() / 4;
            for (int i = 0; i < kFrames; ++i) {
                ASSERT_TRUE(video.WriteFrame(pictures.Frame(i, i * 50))) << i;
                if (i == 2 || i == 6) {
                    ASSERT_TRUE(sound.Write(tone.data() + (i == 2 ? 0 : size_t(half) * sound.Channels()), half));
                }
            }
            manager.reset();
            video.Close();
            sound.Close();
        }
        KeepSample(path, std::string("ffmpeg-") + row.name + row.extension);
        auto p = ProbeAll(path);
        ASSERT_EQ(p["exit"], "0");
        EXPECT_NE(p["format.format_name"].find(row.container), std::string::npos) << p["format.format_name"];
        const std::string v = StreamOfType(p, "video"), a = StreamOfType(p, "audio");
        EXPECT_EQ(p[v + "codec_name"], row.video);
        EXPECT_EQ(p[a + "codec_name"], row.sound);
        if (row.tag) {
            EXPECT_EQ(p[v + "codec_tag_string"], row.tag);
        }
        EXPECT_EQ(p[v + "nb_read_frames"], std::to_string(kFrames)) << "delayed frames lost";
        EXPECT_EQ(p[v + "width"] + "x" + p[v + "height"], row.size);
        EXPECT_EQ(p[v + "r_frame_rate"], row.rate);
        if (row.sar) {
            EXPECT_EQ(p[v + "sample_aspect_ratio"], row.sar);
        }
        paths.push_back(path);
        soundRates.push_back(soundRate);
        frameSizes.push_back(frameSize);
        if (row.format == kVideoOutputMP4) {
            const auto boxes = TopLevelBoxes(ReadFileBytes(path));
            const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
            const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
            ASSERT_NE(moov, boxes.end());
            EXPECT_LT(moov, mdat) << "the index belongs in front for streaming";
        }
    }
    // Every file decodes without a warning; where one does not, each is
    // decoded alone to name it.
    const ProgramRun check = DecodeCheck(paths);
    if (check.exitCode != 0 || WithoutNotesOfTheContainer(check.err) != "")
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            const ProgramRun alone = DecodeCheck({path});
            EXPECT_EQ(alone.exitCode, 0);
            EXPECT_EQ(WithoutNotesOfTheContainer(alone.err), "");
        }
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(WithoutNotesOfTheContainer(check.err), "");
    const std::vector<double> seconds = DecodedSoundSeconds(m_folder, paths, soundRates);
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_NEAR(seconds[i], 0.5, 2.0 * frameSizes[i] / soundRates[i] + 0.01)
            << paths[i] << ", frame size " << frameSizes[i];
}

// ---- set-up rules ----

struct VideoRule {
    const char* name;
    int format;
    Change change;
    const char* path;
    LEncoderVideoFormat input;
    std::function<void(const AVCodecContext&)> check;
};

TEST_F(FFmpegSinkManager, VideoSetUpFollowsTheContainerAndCodecRules)
{
    const VideoRule rules[] = {
        {"16:9 PAL into FLV gets square pixels", kVideoOutputFLV, {}, "a.flv", Format(720, 576, 25, {16, 9}),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.width, 1024);
             EXPECT_EQ(c.height, 576);
             EXPECT_EQ(c.sample_aspect_ratio.num, 0);
         }},
        {"16:9 PAL into MKV keeps its pixel aspect", kVideoOutputMKV, {}, "a.mkv", Format(720, 576, 25, {16, 9}),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.width, 720);
             EXPECT_EQ(c.sample_aspect_ratio.num, 64);
             EXPECT_EQ(c.sample_aspect_ratio.den, 45);
         }},
        {"MPEG-2 at 23.5 picks 24000/1001", kVideoOutputMPG, {}, "a.mpg", Format(64, 48, 23.5),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.time_base.num, 1001);
             EXPECT_EQ(c.time_base.den, 24000);
         }},
        {"MPEG-2 at 100 picks 60", kVideoOutputMPG, {}, "b.mpg", Format(64, 48, 100),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.time_base.num, 1);
             EXPECT_EQ(c.time_base.den, 60);
         }},
        {"MPEG-2 at 30000/1001 stays", kVideoOutputMPG, {}, "c.mpg", Format(64, 48, 30000.0 / 1001),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.time_base.num, 1001);
             EXPECT_EQ(c.time_base.den, 30000);
         }},
        {"rate 0 counts as 30", kVideoOutputMOV, {}, "a.mov", Format(64, 48, 0),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.time_base.num, 1);
             EXPECT_EQ(c.time_base.den, 30);
         }},
        {"MPEG-4 quality 4 is lambda 472", kVideoOutputMOV, {}, "b.mov", Format(64, 48, 25),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.global_quality, 472);
             EXPECT_TRUE(c.flags & AV_CODEC_FLAG_QSCALE);
         }},
        {"WebM 1280x720 takes its bit rates from the size", kVideoOutputWEBM,
         [](auto& s) { s.WEBM_VideoQuality = 30; }, "a.webm", Format(1280, 720, 25),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.bit_rate, 12288000);
             EXPECT_EQ(c.qmin, 4);
             EXPECT_EQ(c.qmax, 63);
         }},
        {"DivX fits its profile", kVideoOutputDIVX, [](auto& s) { s.DIVX_Profile = kDivxMobile; }, "a.divx",
         Format(640, 480, 30), [](const AVCodecContext& c) {
             EXPECT_EQ(c.width, 320);
             EXPECT_EQ(c.height, 240);
             EXPECT_EQ(c.codec_tag, unsigned(MKTAG('D', 'I', 'V', 'X')));
         }},
        {"odd MPEG-4 sizes become even", kVideoOutputMOV, {}, "c.mov", Format(63, 47, 25),
         [](const AVCodecContext& c) {
             EXPECT_EQ(c.width, 64);
             EXPECT_EQ(c.height, 48);
         }},
    };
    for (const VideoRule& rule : rules) {
        SCOPED_TRACE(rule.name);
        auto manager = Manager(Settings(rule.format, rule.change), m_folder.Path(rule.path));
        LFFMPEGVideoSink sink = LFFMPEGSinkManager::GetVideoSink(manager, rule.input);
        ASSERT_FALSE(sink.Error());
        ASSERT_NE(manager->VideoCodecContext(), nullptr);
        rule.check(*manager->VideoCodecContext());
    }
}

TEST_F(FFmpegSinkManager, SoundParametersFollowTheCodecAndContainer)
{
    struct Row {
        const char* name;
        int codec;
        const char* container;
        LFFMPEGSoundParameters in, out;
    };
    const Row rows[] = {
        {"SWF MP3 at 48 kHz", kStoredCodecMP3, "swf", {48000, 2, 96000}, {44100, 2, 112000}},
        {"SWF MP3 at 16 kHz mono", kStoredCodecMP3, "swf", {16000, 1, 24000}, {22050, 1, 32000}},
        {"MP3 elsewhere keeps its rate, at most stereo", kStoredCodecMP3, "avi", {48000, 6, 96000}, {48000, 2, 96000}},
        {"AAC capped at 4.5 bit per sample", kStoredCodecAAC, "mp4", {22050, 1, 128000}, {22050, 1, 99225}},
        {"Vorbis is stereo", kStoredCodecVorbis, "ogg", {44100, 1, 0}, {44100, 2, 0}},
        {"AMR is 8 kHz mono", kStoredCodecAMRNB, "3gp", {44100, 2, 10200}, {8000, 1, 10200}},
        {"Layer II mono capped", kStoredCodecMP2, "dvd", {48000, 1, 256000}, {48000, 1, 192000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const LFFMPEGSoundParameters p = LFFMPEGAdjustSoundParameters(r.codec, r.container, r.in);
        EXPECT_EQ(p.sampleRate, r.out.sampleRate);
        EXPECT_EQ(p.channels, r.out.channels);
        EXPECT_EQ(p.bitRate, r.out.bitRate);
    }
}

TEST_F(FFmpegSinkManager, A3GPSoundSinkIsAMRAt8kHzMonoWhateverTheSource)
{
    auto manager = Manager(Settings(kVideoOutput3GP), m_folder.Path("a.3gp"));
    LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, 48000, 2);
    ASSERT_FALSE(sound.Error());
    EXPECT_EQ(sound.SampleRate(), 8000);
    EXPECT_EQ(sound.Channels(), 1);
    EXPECT_TRUE(manager->HasSoundThread()) << "FFmpeg has no AMR-NB encoder here: the program encodes";
}

TEST_F(FFmpegSinkManager, SoundIsCutIntoWholeEncoderFramesAndTheLastIsPaddedWithSilence)
{
    const std::string path = m_folder.Path("chunks.avi");
    auto manager = Manager(Settings(kVideoOutputAVI, [](auto& s) {
                               s.AVI_FFMPEG_Type = 0;
                               s.AVI_FFMPEG_Samplerate = 44100;
                               s.AVI_FFMPEG_Channels = 2;
                           }),
                           path);
    LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, 44100, 2);
    ASSERT_FALSE(sound.Error());
    ASSERT_TRUE(manager->Init());
    ASSERT_EQ(manager->ChunkSamples(), 2304) << "1152 stereo frames";
    const std::vector<int> tone = Tone(44100, 2, 1200);
    ASSERT_TRUE(sound.Write(tone.data(), 1000));
    EXPECT_EQ(manager->SamplesEncoded(), 0);
    EXPECT_EQ(manager->PendingSamples(), 2000);
    ASSERT_TRUE(sound.Write(tone.data() + 2000, 200));
    EXPECT_EQ(manager->SamplesEncoded(), 2304);
    EXPECT_EQ(manager->PendingSamples(), 96);
    ASSERT_TRUE(manager->Finish());
    EXPECT_EQ(manager->SamplesEncoded(), 2 * 2304) << "the 96 pending samples make one more chunk";

    auto empty = Manager(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), m_folder.Path("e.avi"));
    LFFMPEGSoundSink silent = LFFMPEGSinkManager::GetSoundSink(empty, 44100, 2);
    ASSERT_TRUE(empty->Init());
    ASSERT_TRUE(empty->Finish());
    EXPECT_EQ(empty->SamplesEncoded(), empty->ChunkSamples()) << "one chunk of silence";
}

TEST(ConvertToPlanar, SplitsEveryChannelOfAnySampleWidth)
{
    // 2 channels of 32-bit samples.
    std::vector<int32_t> stereo = {10, 20, 11, 21, 12, 22};
    std::vector<int32_t> scratch(stereo.size());
    EXPECT_EQ(LConvertToPlanar(stereo.data(), scratch.data(), stereo.size() * 4, 6), 1);
    EXPECT_EQ(stereo, (std::vector<int32_t>{10, 11, 12, 20, 21, 22}));
    // 6 channels of 16-bit samples, two frames.
    std::vector<int16_t> surround = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
    std::vector<int16_t> scratch16(surround.size());
    LConvertToPlanar(surround.data(), scratch16.data(), surround.size() * 2, 12, 6, 2);
    EXPECT_EQ(surround, (std::vector<int16_t>{1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16}));
}

// ---- refusals ----

TEST_F(FFmpegSinkManager, AnAVIOutsideFFmpegGivesErrorSinksAndNoFile)
{
    const std::string path = m_folder.Path("native.avi");
    auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_Type = 1; }));
    EXPECT_FALSE(manager->IsConfigured());
    EXPECT_FALSE(manager->InitFile(path.c_str()));
    EXPECT_TRUE(LFFMPEGSinkManager::GetVideoSink(manager, Format(64, 48, 25)).Error());
    EXPECT_TRUE(LFFMPEGSinkManager::GetSoundSink(manager, 44100, 2).Error());
    EXPECT_FALSE(manager->Init());
    EXPECT_FALSE(manager->WriteFrame(MovingPicture(64, 48).Frame(0, 0), 0));
    manager.reset();
    EXPECT_FALSE(Exists(path));
}

TEST_F(FFmpegSinkManager, AnUnknownExtensionIsRefusedBeforeAnythingIsCreated)
{
    const std::string path = m_folder.Path("movie.notacontainer");
    auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(kVideoOutputMKV));
    EXPECT_FALSE(manager->InitFile(path.c_str()));
    EXPECT_TRUE(LFFMPEGSinkManager::GetVideoSink(manager, Format(64, 48, 25)).Error());
    EXPECT_FALSE(manager->Init());
    manager.reset();
    EXPECT_FALSE(Exists(path));
}

TEST_F(FFmpegSinkManager, AnExistingFileStaysUntilTheNewOneIsComplete)
{
    TempFolder own; // nothing else in it
    const std::string path = own.Path("kept.mkv");
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteFileBytes(path, old));
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "finished" : "refused");
        auto manager = Manager(Settings(kVideoOutputMKV), path);
        LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, Format(64, 48, 25));
        ASSERT_TRUE(manager->Init());
        MovingPicture pictures(64, 48);
        ASSERT_TRUE(video.WriteFrame(pictures.Frame(0, 0)));
        EXPECT_EQ(ReadFileBytes(path), old) << "written beside it meanwhile";
        if (!complete) {
            // A frame the encoder cannot take fails the output.
            LEncoderPicture bad = pictures.Frame(1, 40);
            bad.pixelFormat = 9;
            EXPECT_FALSE(video.WriteFrame(bad));
            EXPECT_FALSE(manager->Finish());
            EXPECT_EQ(ReadFileBytes(path), old);
        } else {
            EXPECT_TRUE(manager->Finish());
            EXPECT_NE(ReadFileBytes(path), old);
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(own.Path("")))
            ++entries;
        EXPECT_EQ(entries, 1u) << "no temporary file is left";
    }
}

TEST_F(FFmpegSinkManager, AFullDiskMakesWriteFrameFail)
{
    // An AVI name for the device that takes no byte.
    const std::string path = m_folder.Path("full.avi");
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    auto manager = Manager(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 1; }), path);
    // HuffYUV: every picture is larger than the output buffer.
    LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, Format(320, 240, 25));
    ASSERT_FALSE(video.Error());
    ASSERT_TRUE(manager->Init());
    MovingPicture pictures(320, 240);
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i)
        refused = !video.WriteFrame(pictures.Frame(i, i * 40));
    EXPECT_TRUE(refused);
    EXPECT_NE(manager->LastError(), LFFMPEGSinkManager::kErrorNone);
    EXPECT_FALSE(manager->Finish());
}

TEST_F(FFmpegSinkManager, AFullDiskMakesTheSoundWriteFail)
{
    const std::string path = m_folder.Path("full-sound.avi");
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    auto manager = Manager(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), path);
    LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, 44100, 2);
    ASSERT_FALSE(sound.Error());
    ASSERT_TRUE(manager->Init());
    const std::vector<int> tone = Tone(44100, 2, 44100);
    bool refused = false;
    for (int i = 0; i < 60 && !refused; ++i)
        refused = !sound.Write(tone.data(), 44100);
    EXPECT_TRUE(refused) << "a refused sound packet reaches the caller";
    EXPECT_FALSE(manager->Finish());
}

TEST_F(FFmpegSinkManager, CopiedPacketsGoInAsTheyAreStampedInTheStreamsTimeBase)
{
    if (!HaveProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe is needed";
    std::vector<LMediaPacket> packets;
    ASSERT_TRUE(EncodeH264(64, 48, 25, 10, packets, false, 0));
    const std::string path = m_folder.Path("copy.avi");
    {
        auto manager = Manager(Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), path);
        AVCodecParameters par{};
        par.codec_type = AVMEDIA_TYPE_VIDEO;
        par.codec_id = AV_CODEC_ID_H264;
        par.width = 64;
        par.height = 48;
        par.format = AV_PIX_FMT_YUV420P;
        LFFMPEGVideoSink copy = LFFMPEGSinkManager::GetVideoSinkCopy(manager, par, Format(64, 48, 25));
        ASSERT_FALSE(copy.Error());
        ASSERT_TRUE(manager->Init());
        EXPECT_FALSE(copy.WriteFrame(MovingPicture(64, 48).Frame(0, 0))) << "a copy stream takes packets only";
        for (const LMediaPacket& packet : packets)
            ASSERT_TRUE(manager->WriteVideoPacket(packet));
        EXPECT_TRUE(manager->Finish());
    }
    auto p = ProbeAll(path);
    ASSERT_EQ(p["exit"], "0");
    EXPECT_EQ(p["streams.stream.0.codec_name"], "h264");
    EXPECT_EQ(p["streams.stream.0.codec_tag_string"], "H264");
    EXPECT_EQ(p["streams.stream.0.nb_read_frames"], "10");
    EXPECT_EQ(p["streams.stream.0.r_frame_rate"], "25/1");
}

TEST_F(FFmpegSinkManager, ALateFirstFrameIsAlsoWrittenAtZeroAndRepeatedStampsAreDropped)
{
    const std::string path = m_folder.Path("late.mkv");
    {
        auto manager = Manager(Settings(kVideoOutputMKV), path);
        LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, Format(64, 48, 25));
        ASSERT_TRUE(manager->Init());
        MovingPicture pictures(64, 48);
        ASSERT_TRUE(video.WriteFrame(pictures.Frame(0, 480)));
        ASSERT_TRUE(video.WriteFrame(pictures.Frame(1, 490))) << "a stamp on the same frame is no failure";
        ASSERT_TRUE(video.WriteFrame(pictures.Frame(2, 520)));
        manager.reset();
    }
    if (!HaveProgram("ffprobe"))
        return;
    const ProgramRun run = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                       "packet=pts_time", "-of", "csv=p=0", path});
    EXPECT_EQ(run.out, "0.000000\n0.480000\n0.520000\n");
}

} // namespace
