// The FFmpeg writer's DVD program streams (VOB files with navigation
// records) and subtitle streams, read back by ffprobe.
#include "LFFMPEGSinkManager.h"
#include "LSubtitleContainer.h"
#include "support/MuxPeers.h"
#include "support/OutputFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace muxtest;

namespace {

LVideoOutputSettings Settings(int format)
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "FFmpegDVDSubtitlesTest");
    s.Load(true);
    return s;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class FFmpegOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::FFmpegLibrary::Get().HasCore())
            GTEST_SKIP() << "FFmpeg's libraries are needed";
        if (!HaveProgram("ffprobe"))
            GTEST_SKIP() << "ffprobe is needed";
    }
    TempFolder m_folder;
};

// ---- DVD program streams ----

LSubtitleClip* Item(LSubtitleStream& track, int64_t startMs, int64_t durationMs, const char* text)
{
    auto* item = new LSubtitleClip;
    item->startMs = startMs;
    item->durationMs = durationMs;
    if (text) {
        item->text = new char[strlen(text) + 1];
        strcpy(item->text, text);
    }
    track.clips.Append(item);
    return item;
}

LSubtitleClip* BitmapItem(LSubtitleStream& track, int64_t startMs, int width, int height)
{
    LSubtitleClip* item = Item(track, startMs, 500, nullptr);
    item->hasImage = true;
    item->image = new LImageBuffer;
    item->image->Create(kPixelFormatI8, width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = item->image->GetScreenRow(y);
        for (int x = 0; x < width; ++x)
            row[x] = uint8_t((x / 8 + y / 4) % 4);
    }
    return item;
}


using FFmpegDVD = FFmpegOutput;

TEST_F(FFmpegDVD, TenSecondsOfMPEG2AndAC3GiveNavigationRecordsThatLandOnNavigationPacks)
{
    constexpr uint64_t kSplit = 256 * kVOBPackBytes; // several files from a short run
    constexpr int kFrames = 250;                     // 10 s of PAL
    std::vector<NAVPackData> records;
    LSubtitleContainer subtitles; // a sub-picture and a text the program stream cannot carry
    subtitles.SetStreamCount(2);
    subtitles.GetStream(0)->kind = 1;
    BitmapItem(*subtitles.GetStream(0), 1000, 64, 16);
    subtitles.GetStream(1)->kind = 2;
    Item(*subtitles.GetStream(1), 1000, 500, "Left out");
    {
        auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(kVideoOutputMPG));
        ASSERT_TRUE(manager->InitFile(m_folder.Path("title.vob").c_str()));
        LFFMPEGDVDOptions options;
        options.splitBytes = kSplit;
        ASSERT_TRUE(manager->SetDVDMode(options));
        manager->SetNavPacks(&records);
        manager->SetSubtitles(&subtitles);
        LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, EncoderFormat(352, 288, 25));
        LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, 44100, 2);
        ASSERT_FALSE(video.Error());
        ASSERT_FALSE(sound.Error());
        EXPECT_EQ(sound.SampleRate(), 48000);
        ASSERT_TRUE(manager->Init());
        EXPECT_EQ(manager->SubtitleStreamCount(), 1);
        MovingPicture pictures(352, 288);
        const std::vector<int> tone = Tone(48000, 2, 1920);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(video.WriteFrame(pictures.Frame(i, i * 40))) << i;
            ASSERT_TRUE(sound.Write(tone.data(), 1920)) << i;
        }
        video.Close();
        sound.Close();
        EXPECT_TRUE(manager->Finish()) << manager->DVDErrorText();
    }
    EXPECT_FALSE(Exists(m_folder.Path("title.vob"))) << "the packs go to the VOB files only";

    // The files: every one but the last exactly the split size.
    std::vector<std::vector<unsigned char>> files;
    std::vector<unsigned char> all;
    for (int part = 1; Exists(m_folder.Path("VTS_01_" + std::to_string(part) + ".VOB")); ++part) {
        files.push_back(ReadFileBytes(m_folder.Path("VTS_01_" + std::to_string(part) + ".VOB")));
        all.insert(all.end(), files.back().begin(), files.back().end());
    }
    ASSERT_GE(files.size(), 2u);
    for (size_t i = 0; i + 1 < files.size(); ++i)
        EXPECT_EQ(files[i].size(), kSplit) << "file " << i + 1;
    ASSERT_EQ(all.size() % kVOBPackBytes, 0u);
    KeepSample(m_folder.Path("VTS_01_1.VOB"), "dvd-VTS_01_1.VOB");

    // Every navigation pack of the stream has its record, in order, and each
    // record's file, offset and sector address lead to it.
    std::vector<uint64_t> navigationPacks;
    // (A navigation pack: pack header, system header, then the packets.)
    for (size_t at = 0; at < all.size(); at += kVOBPackBytes)
        if (Code(all, at + 14) == std::string("\0\0\1\xBB", 4))
            navigationPacks.push_back(at);
    ASSERT_GE(navigationPacks.size(), 15u) << "a unit per group of 15 pictures";
    ASSERT_EQ(records.size(), navigationPacks.size());
    int withReferenceEnds = 0;
    for (size_t r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(r);
        const NAVPackData& record = records[r];
        EXPECT_EQ(+record.valid, 1);
        EXPECT_EQ(uint64_t(record.navSector) * kVOBPackBytes, navigationPacks[r]);
        ASSERT_GE(+record.fileNumber, 1);
        ASSERT_LE(size_t(record.fileNumber), files.size());
        EXPECT_EQ((record.fileNumber - 1) * kSplit + record.navFileOffset, navigationPacks[r]);
        const auto& file = files[record.fileNumber - 1];
        ASSERT_LT(record.navFileOffset + 4, file.size());
        EXPECT_EQ(Code(file, record.navFileOffset), std::string("\0\0\1\xBA", 4)) << "a pack starts there";
        EXPECT_NE(+record.firstVideoPTS, ~uint64_t(0));
        EXPECT_LE(+record.firstVideoPTS, +record.lastVideoPTS);
        withReferenceEnds += record.referenceFrameEnds[0] > 0;
    }
    EXPECT_GE(withReferenceEnds, int(records.size()) / 2);
    EXPECT_EQ(+records.back().lastVideoPTS, records.front().firstVideoPTS + uint64_t(kFrames - 1) * 40 * 90)
        << "the last picture on the stream's clock";

    // The peers read the stream as MPEG-2 video, AC-3 sound and the
    // sub-picture, 10 s long.
    const std::string joined = m_folder.Path("all.vob");
    ASSERT_TRUE(WriteFileBytes(joined, all));
    const ProgramRun probe = RunProgram({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "flat",
                                         joined});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    auto p = FlatFields(probe.out);
    std::string codecs;
    for (int i = 0; i < 4; ++i)
        codecs += p["streams.stream." + std::to_string(i) + ".codec_name"] + " ";
    EXPECT_NE(codecs.find("mpeg2video"), std::string::npos) << codecs;
    EXPECT_NE(codecs.find("ac3"), std::string::npos) << codecs;
    EXPECT_NE(codecs.find("dvd_subtitle"), std::string::npos) << codecs;
    EXPECT_NEAR(std::stod(p["format.duration"]), 10.0, 0.3);
}

TEST_F(FFmpegDVD, VOBFilesThatCannotBeWrittenFailTheOutputWithTheReason)
{
    auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(kVideoOutputMPG));
    ASSERT_TRUE(manager->InitFile(m_folder.Path("missing/title.vob").c_str()));
    LFFMPEGDVDOptions options;
    options.splitBytes = 16 * kVOBPackBytes;
    ASSERT_TRUE(manager->SetDVDMode(options));
    LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, EncoderFormat(176, 144, 25));
    ASSERT_FALSE(video.Error());
    ASSERT_TRUE(manager->Init());
    MovingPicture pictures(176, 144);
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i)
        refused = !video.WriteFrame(pictures.Frame(i, i * 40));
    EXPECT_FALSE(manager->Finish());
    EXPECT_NE(manager->DVDErrorText().find("Could not open"), std::string::npos) << manager->DVDErrorText();
}

TEST_F(FFmpegDVD, OnlyDecimalTitleAndPartFieldsAreAcceptedInTheFileNamePattern)
{
    const struct {
        const char* pattern;
        bool titleOnly;
        bool accepted;
    } rows[] = {
        {"VTS_%02d_%d.VOB", false, true}, {"VTS_%02d_0.VOB", true, true}, {"VIDEO_TS.VOB", false, true},
        {"%s.VOB", false, false},         {"%n%d.VOB", false, false},     {"VTS_%02d_%d.VOB", true, false},
        {"../VTS_%d.VOB", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(kVideoOutputMPG));
        ASSERT_TRUE(manager->InitFile(m_folder.Path("title.vob").c_str()));
        LFFMPEGDVDOptions options;
        options.pattern = row.pattern;
        options.titleOnly = row.titleOnly;
        EXPECT_EQ(manager->SetDVDMode(options), row.accepted);
        EXPECT_EQ(manager->IsDVDMode(), row.accepted);
    }
}

// ---- subtitle streams ----

// The stamps (s) of each stream's packets, by stream index.
std::map<int, std::vector<double>> PacketTimes(const std::string& path)
{
    const ProgramRun run =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", path});
    std::map<int, std::vector<double>> times;
    size_t at = 0;
    while (at < run.out.size()) {
        const size_t end = std::min(run.out.find('\n', at), run.out.size());
        const std::string line = run.out.substr(at, end - at);
        at = end + 1;
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            times[std::stoi(line.substr(0, comma))].push_back(std::stod(line.substr(comma + 1)));
    }
    return times;
}

using FFmpegSubtitles = FFmpegOutput;

TEST_F(FFmpegSubtitles, TextASSAndBitmapTracksAreWrittenWithTheVideoAtTheirTimes)
{
    enum { kText, kASS, kBitmap, kWrittenBefore, kHugeMargins, kTracks };
    LSubtitleContainer subtitles;
    subtitles.SetStreamCount(kTracks);
    const int kinds[kTracks] = {2, 3, 1, 2, 1};
    for (int i = 0; i < kTracks; ++i)
        subtitles.GetStream(i)->kind = kinds[i];
    Item(*subtitles.GetStream(kText), 200, 500, "First line\nsecond line");
    Item(*subtitles.GetStream(kText), 1000, 300, "Later");
    Item(*subtitles.GetStream(kASS), 400, 500, "{\\i1}Slanted{\\i0} words");
    Item(*subtitles.GetStream(kBitmap), 520, 500, nullptr); // no picture: passed over
    BitmapItem(*subtitles.GetStream(kBitmap), 600, 64, 16)->marginLeft = 8; // rectangle beyond the bitmap
    Item(*subtitles.GetStream(kWrittenBefore), 100, 500, "Already shown")->written = true;
    LSubtitleClip* huge = BitmapItem(*subtitles.GetStream(kHugeMargins), 300, 32, 8);
    huge->marginLeft = huge->marginTop = 5000;

    const std::string path = m_folder.Path("subtitles.mkv");
    {
        LVideoOutputSettings s = Settings(kVideoOutputMKV);
        s.MKV_VideoCodec = kStoredCodecMPEG4;
        auto manager = std::make_shared<LFFMPEGSinkManager>(s);
        ASSERT_TRUE(manager->InitFile(path.c_str()));
        manager->SetSubtitles(&subtitles);
        LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, EncoderFormat(160, 120, 25));
        ASSERT_FALSE(video.Error());
        ASSERT_TRUE(manager->Init());
        EXPECT_EQ(manager->SubtitleStreamCount(), kTracks);
        MovingPicture pictures(160, 120);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(video.WriteFrame(pictures.Frame(i, i * 40))) << i;
        video.Close();
        EXPECT_TRUE(manager->Finish());
    }
    KeepSample(path, "ffmpeg-subtitles.mkv");

    const ProgramRun probe = RunProgram({"ffprobe", "-v", "error", "-show_streams", "-of", "flat", path});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    auto p = FlatFields(probe.out);
    const char* codecs[kTracks] = {"subrip", "ass", "dvd_subtitle", "subrip", "dvd_subtitle"};
    for (int i = 0; i < kTracks; ++i)
        EXPECT_EQ(p["streams.stream." + std::to_string(i + 1) + ".codec_name"], codecs[i]) << i;

    auto times = PacketTimes(path);
    auto stream = [&](int track) { return times[track + 1]; };
    EXPECT_EQ(stream(kText), (std::vector<double>{0.2, 1.0}));
    EXPECT_EQ(stream(kASS), (std::vector<double>{0.4}));
    EXPECT_EQ(stream(kBitmap), (std::vector<double>{0.6}));
    EXPECT_TRUE(stream(kWrittenBefore).empty()) << "an item already written is not written again";
    EXPECT_TRUE(stream(kHugeMargins).empty()) << "margins beyond the frame leave nothing to show";
    for (LSubtitleClip* item = subtitles.GetStream(kText)->clips.GetFirst(); item; item = item->next)
        EXPECT_TRUE(item->written);

    // The text comes back as written, line break included.
    ProgramRun text = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:1", "-f", "srt", "-"});
    std::erase(text.out, '\r');
    EXPECT_NE(text.out.find("First line\nsecond line"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("00:00:01,000 --> 00:00:01,300"), std::string::npos) << text.out;
}

TEST(DVDSubtitleContrast, OnlyTheColourAndContrastSequenceIsChanged)
{
    const struct {
        const char* name;
        std::vector<uint8_t> packet, expected;
        bool changed;
    } rows[] = {
        {"sequence", {0x00, 0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00, 0xFF}, {0x00, 0x03, 0x03, 0x7F, 0x04, 0xF8, 0x80, 0xFF},
         true},
        {"first of two", {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00, 0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00},
         {0x03, 0x03, 0x7F, 0x04, 0xF8, 0x80, 0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00}, true},
        {"none", {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x01}, {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x01}, false},
        {"cut at the end", {0x00, 0x03, 0x03, 0x7F, 0x04, 0xF0}, {0x00, 0x03, 0x03, 0x7F, 0x04, 0xF0}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> packet = row.packet;
        EXPECT_EQ(LDVDSubtitleShowContrast(packet.data(), int(packet.size())), row.changed);
        EXPECT_EQ(packet, row.expected);
    }
}

} // namespace
