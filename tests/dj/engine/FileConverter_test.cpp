// Background and foreground conversion of tracks into the cache, on files
// made by sox and lame: which files need it, cache names (a hash of the full
// path keeps same-named tracks apart), the notification sequences, refusal
// while busy, stops and failures that leave no file, the low-disk warning,
// and redirecting a running conversion to another deck.
#include "support/EngineTestSupport.h"

#include "FileConversionWithProgressDialog.h"
#include "FileConverter.h"
#include "LFile.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using enginetest::NotifyRecorder;
using enginetest::WaitUntil;
using fixtures::RunProgram;

namespace {

struct Progress {
    int percent;
    int deck;
};
// The path is held as a string, so a report stays usable after the recorder's raw bytes are
// cleared.
struct Done {
    int result;
    std::string cachePath;
    int deck;
    int itemId;
};

// The main-thread queue has to exist before a converter posts to it. Converters are locals of the
// test bodies, so they are gone before TearDown runs and before the recorder, a member here, is
// destroyed.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LThreadRunOnMainThread::Init();
        cache = home.Path("cache folder");
        ASSERT_TRUE(LFile::CreateFolderTree(cache.c_str()));
        Set(kSettingCachePath, cache.c_str());
    }
    void TearDown() override
    {
        // The installed UI may be a local of the test body, which no longer exists at this point.
        // It is removed first, so that nothing delivered on the next line can reach it.
        FileConversionUI::Install(nullptr);
        // Notifications still waiting are delivered while the recorder exists and before the queue
        // is destroyed.
        enginetest::DeliverQueued();
        LThreadRunOnMainThread::Destroy();
    }
    static void Set(const char* name, const char* value)
    {
        ASSERT_TRUE(LUserSettingSetString(kConversionSettingsSection, name, value));
    }
    static std::string Get(const char* name)
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString(kConversionSettingsSection, name, "", value);
        return value;
    }
    // A mono 22.05 kHz AIFF file (a format decks do not play directly).
    std::string MakeAiff(const std::string& name, double seconds)
    {
        const std::string path = home.Path(name);
        // The -D option turns dithering off, so that repeated runs give the same samples. The
        // format follows from the file name's ending.
        EXPECT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16", path, "synth",
                                std::to_string(seconds), "sine", "440", "gain", "-6"}));
        return path;
    }
    std::vector<Progress> ProgressReports() const
    {
        std::vector<Progress> out;
        for (const auto& r : handler.received)
            if (r.id == kNotifyConversionProgress) {
                FileConversionProgress p;
                EXPECT_EQ(r.bytes.size(), sizeof p);
                // The recorder keeps plain bytes, which need not be aligned for the struct, so
                // they are copied into a real one and not read through a cast.
                std::memcpy(&p, r.bytes.data(), sizeof p);
                out.push_back({p.percent, p.deck});
            }
        return out;
    }
    std::vector<Done> DoneReports() const
    {
        std::vector<Done> out;
        for (const auto& r : handler.received)
            if (r.id == kNotifyConversionDone) {
                FileConversionDone d;
                EXPECT_EQ(r.bytes.size(), sizeof d);
                std::memcpy(&d, r.bytes.data(), sizeof d);
                out.push_back({d.result, d.cachePath, d.deck, d.itemId});
            }
        return out;
    }
    // The visible files of the cache folder.
    std::vector<std::string> CacheFiles() const
    {
        std::vector<std::string> out;
        // An empty name marks the end of the folder.
        for (LFile::FolderIteratorAllFiles it(cache.c_str()); it.Name()[0]; it.Next())
            if (std::strcmp(it.Name(), ".") != 0 && std::strcmp(it.Name(), "..") != 0)
                out.push_back(it.Name());
        return out;
    }
    static std::string Cached(const std::string& path)
    {
        // The expected name comes from the same function the converter's callers can use, so tests
        // using it check agreement and not the form of the name. That form has a test of its own.
        char out[kMaxPathBytes];
        FileConversion::MakeCachedPath(out, path.c_str());
        return out;
    }

    enginetest::TempHome home;
    std::string cache;
    NotifyRecorder handler;
};

// Answers the low-disk alert as a user would.
class ScriptedUI : public FileConversionUI {
public:
    int RunAlert(LWindow*, const char* title, const char* message, const char* checkBox, const char* cancel,
                 const char* ok, bool& checked) override
    {
        // The texts are kept in the order of the parameters, so that the low-disk test can compare
        // the whole alert at once.
        shown.push_back({title, message, checkBox, cancel, ok});
        // The tick box travels back through the reference and is separate from the button
        // returned, so a test can combine either button with a ticked or an empty box.
        checked = tick;
        return answer;
    }
    std::vector<std::vector<std::string>> shown;
    int answer = kAlertContinue;
    bool tick = false;
};

// An outer job that asks to stop after a number of progress reports.
class StoppingJob : public LProcessInterface {
public:
    explicit StoppingJob(int reports) : left(reports) {}
    bool IsToStop() override { return left <= 0; }
    // The waits return at once and never sleep. The answer follows only from the reports counted
    // so far, which keeps the point of stopping independent of timing.
    int ProcessWait(unsigned) override { return IsToStop() ? kWaitStopped : kWaitTimedOut; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return ProcessWait(0); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return ProcessWait(0); }
    void SetStatus(const char* text, int line) override
    {
        if (line == 0)
            status.push_back(text);
    }
    // The count falls with each report whatever its value. With a start of 3, IsToStop turns true
    // after the third report.
    void SetProgress(double) override { --left; }
    int left;
    std::vector<std::string> status;
};

} // namespace

TEST_F(ConversionTest, OnlyFilesTheOwnReadersOpenSkipConversion)
{
    const std::string wav = home.Path("track.wav"), mp3 = home.Path("track.mp3"), upper = home.Path("track.MP3");
    ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5", "sine",
                            "440"}));
    ASSERT_TRUE(RunProgram({"lame", "--quiet", "-b", "128", wav, mp3}));
    ASSERT_TRUE(RunProgram({"cp", mp3, upper}));
    const std::string broken = home.Path("broken.wav"), ogg = home.Path("track.ogg");
    // Twelve bytes with the RIFF and WAVE marks but no chunks: the ending alone does not spare a
    // file from conversion, it must also open.
    fixtures::WriteBytes(broken, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    // The reverse case: readable WAVE data under a name ending in .ogg is still converted, so the
    // name counts too.
    ASSERT_TRUE(RunProgram({"cp", wav, ogg}));
    const struct {
        std::string path;
        bool need;
    } cases[] = {{wav, false}, {mp3, false}, {upper, false}, {broken, true}, {ogg, true},
                 {home.Path("missing.wav"), true}};
    for (const auto& c : cases)
        EXPECT_EQ(FileConversion::NeedConvert(c.path.c_str()), c.need) << c.path;
}

TEST_F(ConversionTest, CacheNamesCarryAHashOfTheWholePath)
{
    const std::string a = Cached("/Music/A/track.flac"), b = Cached("/Music/B/track.flac");
    EXPECT_EQ(a.rfind(cache + "/track-", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 4), ".wav");
    // The name is the track's stem and a dash, then 16 characters of hash and the 4 of ".wav".
    EXPECT_EQ(a.size(), cache.size() + std::strlen("/track-") + 16 + 4);
    EXPECT_NE(a, b) << "same-named tracks never share a cached copy";
    EXPECT_EQ(a, Cached("/Music/A/track.flac")) << "the name is stable";
    // A cache path belongs to a track only if it matches that track's own name and hash, so b
    // fails although its file name also starts with "track-". Either argument being empty gives
    // false.
    EXPECT_TRUE(FileConversion::IsCachePath(a.c_str(), "/Music/A/track.flac"));
    EXPECT_FALSE(FileConversion::IsCachePath(b.c_str(), "/Music/A/track.flac"));
    EXPECT_FALSE(FileConversion::IsCachePath("", "/Music/A/track.flac"));
    EXPECT_FALSE(FileConversion::IsCachePath(a.c_str(), ""));

    // If so long a name has to be cut, the cut must not fall on the ending, and one byte must stay
    // free for the terminating zero.
    const std::string long_name = "/Music/" + std::string(300, 'x') + ".flac";
    EXPECT_LE(Cached(long_name).size(), size_t(kMaxPathBytes - 1));
    EXPECT_EQ(Cached(long_name).substr(Cached(long_name).size() - 4), ".wav");

    Set(kSettingCacheYesNo, "0");
    char temp[kMaxPathBytes];
    LFile::GetUserDataFolderAppSubFolder("Temp", temp);
    // With caching off the copy goes to the Temp folder, and the stem keeps the original ending,
    // here "track.flac-".
    const std::string off = Cached("/Music/A/track.flac");
    EXPECT_EQ(off.rfind(std::string(temp) + "/track.flac-", 0), 0u) << off;
    EXPECT_TRUE(LFile::IsFolder(temp));
    EXPECT_TRUE(FileConversion::IsCachePath(a.c_str(), "/Music/A/track.flac"))
        << "the cache folder's name does not depend on caching being on";
}

TEST_F(ConversionTest, BackgroundConversionReportsProgressThenTheCachedFile)
{
    const std::string track = MakeAiff("song.aiff", 3);
    FileConverter converter;
    // The deck and the item number play no part in the conversion. They come back in the
    // completion report, which lets the receiver match it to its request.
    ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckB, 42, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !DoneReports().empty(); }));
    const std::vector<Done> done = DoneReports();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, kProcessDone);
    EXPECT_EQ(done[0].cachePath, Cached(track));
    EXPECT_EQ(done[0].deck, kDeckB);
    EXPECT_EQ(done[0].itemId, 42);
    EXPECT_EQ(handler.received.back().id, kNotifyConversionDone) << "completion comes last";

    const std::vector<Progress> progress = ProgressReports();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[0].percent, 0);
    // Each report must be higher than the one before, so a step that does not change the whole
    // percent is not sent.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].percent, progress[i - 1].percent) << "whole percents, each once";
    for (const Progress& p : progress)
        EXPECT_EQ(p.deck, kDeckB);

    LSoundSource copy = LWaveFile::OpenSource(done[0].cachePath.c_str());
    ASSERT_FALSE(copy.Error());
    EXPECT_EQ(copy.GetSampleRate(), 44100);
    EXPECT_EQ(copy.GetChannels(), 2);
    // Three seconds of mono at 22050 Hz become 132300 stereo frames at 44100 Hz. The 64 frames of
    // slack leave room for what resampling does at the ends.
    EXPECT_NEAR(copy.GetEndSample(), 3 * 44100, 64);
    EXPECT_EQ(CacheFiles().size(), 1u) << "no partial file is left beside the copy";

    // Cached already: 0 % and done at once, no thread.
    handler.received.clear();
    // The completion report can arrive while the thread is still finishing, so the test waits for
    // it to end. Otherwise the IsRunning check after the second request might see the first
    // thread.
    ASSERT_TRUE(WaitUntil([&] { return !converter.IsRunning(); }));
    ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckA, 7, nullptr));
    EXPECT_FALSE(converter.IsRunning());
    EXPECT_FALSE(converter.IsBusy());
    // Even the immediate answer goes through the main-thread queue and not straight to the
    // handler, so it has to be delivered before it can be counted.
    enginetest::DeliverQueued();
    ASSERT_EQ(handler.received.size(), 2u);
    EXPECT_EQ(ProgressReports()[0].percent, 0);
    EXPECT_EQ(DoneReports()[0].result, kProcessDone);
    EXPECT_EQ(DoneReports()[0].itemId, 7);
}

TEST_F(ConversionTest, BusyConverterRefusesStopLeavesNoFileAndDeckCanChange)
{
    // Ten minutes of audio keep the conversion running long enough for the refusal, the change of
    // deck and the stop to reach it midway.
    const std::string track = MakeAiff("long.aiff", 600);
    FileConverter converter;
    ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckA, 1, nullptr));
    char busyPath[kMaxPathBytes];
    converter.GetCachePath(busyPath);
    // The target path is known as soon as the request is accepted, well before the copy is
    // finished.
    EXPECT_EQ(std::string(busyPath), Cached(track));
    const std::string other = MakeAiff("other.aiff", 1);
    const size_t before = handler.received.size();
    EXPECT_FALSE(converter.ConvertFileForDeck(other.c_str(), handler, kDeckB, 2, nullptr));
    enginetest::DeliverQueued();
    converter.SetDeck(kDeckB);
    // Reports posted before the change still name deck A; wait for the first one
    // the running conversion sends after it.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Progress> progress = ProgressReports();
        return !progress.empty() && progress.back().deck == kDeckB;
    }));
    // This is only a request. The running conversion notices it later and then sends its
    // completion report, which the next line waits for.
    converter.StopConverting();
    ASSERT_TRUE(WaitUntil([&] { return !DoneReports().empty(); }));
    const Done done = DoneReports()[0];
    EXPECT_EQ(done.result, kProcessStopped);
    // The deck is taken when the report is made and not when the conversion was requested, so the
    // completion reaches the new deck.
    EXPECT_EQ(done.deck, kDeckB);
    EXPECT_EQ(ProgressReports().back().deck, kDeckB);
    EXPECT_GE(handler.received.size(), before);
    EXPECT_FALSE(LFile::Exists(done.cachePath.c_str()));
    EXPECT_TRUE(CacheFiles().empty()) << "a stopped copy leaves nothing behind";
    // The converter may still be busy for a moment after its report is delivered. A new request,
    // or the empty path expected below, has to wait until that is over.
    ASSERT_TRUE(WaitUntil([&] { return !converter.IsBusy(); }));
    char idle[kMaxPathBytes];
    converter.GetCachePath(idle);
    EXPECT_STREQ(idle, "");
}

TEST_F(ConversionTest, UnreadableTracksFailWithoutWritingAnything)
{
    const std::string corrupt = home.Path("corrupt.aiff"), missing = home.Path("missing.flac");
    // Fifteen bytes: a FORM header that names AIFF, followed by three stray bytes in place of a
    // chunk.
    fixtures::WriteBytes(corrupt, {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F', 1, 2, 3});
    FileConverter converter;
    for (const std::string& track : {corrupt, missing}) {
        handler.received.clear();
        // The converter is used for both tracks, and a request made while it is still busy with
        // the first would be refused.
        ASSERT_TRUE(WaitUntil([&] { return !converter.IsBusy(); }));
        // The request itself succeeds even for a track that cannot be read. The failure arrives
        // later in the completion report, while the foreground call further down returns it
        // directly.
        ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckA, 3, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !DoneReports().empty(); })) << track;
        EXPECT_EQ(DoneReports()[0].result, kProcessFailed) << track;
    }
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, corrupt.c_str(), nullptr), kProcessFailed);
    EXPECT_TRUE(CacheFiles().empty());
    const fixtures::Bytes kept = fixtures::ReadBytes(corrupt);
    EXPECT_EQ(kept.size(), 15u) << "the track itself is untouched";
}

TEST_F(ConversionTest, ForegroundConversionRunsInsideTheOuterJobAndStopsCleanly)
{
    const std::string track = MakeAiff("clip.aiff", 20);
    // Twenty seconds of audio should give more than three progress reports, so the stop falls in
    // the middle of the copy.
    StoppingJob stopping(3);
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), &stopping), kProcessStopped);
    // "Caching file", then the copy names the file.
    EXPECT_EQ(stopping.status, (std::vector<std::string>{FileConversionWithProgressDialog::kCachingStatus, "clip.aiff"}));
    EXPECT_TRUE(CacheFiles().empty());

    // The same track then converts in full, which shows that the stopped run left nothing in the
    // way of a new one.
    StoppingJob unlimited(1 << 30);
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), &unlimited), kProcessDone);
    EXPECT_TRUE(LFile::Exists(Cached(track).c_str()));
    // Without an outer job the window layer's dialog runs the copy (headless here).
    ASSERT_EQ(unlink(Cached(track).c_str()), 0);
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), nullptr), kProcessDone);
    EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(ConversionTest, LowDiskWarningAsksOnceAndCanCancel)
{
    const std::string track = MakeAiff("warn.aiff", 1);
    Set(kSettingRemainMB, "999999999999"); // no disk has that much free
    Set(kSettingWarnWhenDiskLow, "1");
    ScriptedUI ui;
    // Only the address is installed, so the object must live as long as conversions can ask it.
    // TearDown takes it out again.
    FileConversionUI::Install(&ui);
    FileConverter converter;

    ui.answer = FileConversionUI::kAlertCancel;
    // Cancelling at the alert does not make the request return false. It is reported as a stopped
    // conversion, and since the question is asked before any thread starts, IsRunning is already
    // false on return.
    ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckA, 5, nullptr));
    EXPECT_FALSE(converter.IsRunning());
    enginetest::DeliverQueued();
    ASSERT_EQ(DoneReports().size(), 1u);
    EXPECT_EQ(DoneReports()[0].result, kProcessStopped);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0], (std::vector<std::string>{
                               "Low Disk Space",
                               "Your cache space is low. It is recommended that you either delete some files from "
                               "your cache or clear the cache in Options > Clear Cache. Do you want to continue?",
                               "Do not warn me again", "Cancel", "Continue"}));
    // Cancelling with the box empty leaves the warning switched on, so the next low-disk
    // conversion asks again.
    EXPECT_EQ(Get(kSettingWarnWhenDiskLow), "1");
    EXPECT_TRUE(CacheFiles().empty());

    handler.received.clear();
    ui.answer = FileConversionUI::kAlertContinue;
    // Continue with the box ticked does two things: the copy is made, and the setting is turned to
    // 0 for later conversions.
    ui.tick = true;
    ASSERT_TRUE(converter.ConvertFileForDeck(track.c_str(), handler, kDeckA, 5, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !DoneReports().empty(); }));
    EXPECT_EQ(DoneReports()[0].result, kProcessDone);
    EXPECT_EQ(Get(kSettingWarnWhenDiskLow), "0");

    // Warned no more; with enough room nobody is asked either.
    ASSERT_EQ(unlink(Cached(track).c_str()), 0);
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), nullptr), kProcessDone);
    Set(kSettingWarnWhenDiskLow, "1");
    Set(kSettingRemainMB, "0");
    ASSERT_EQ(unlink(Cached(track).c_str()), 0);
    EXPECT_EQ(FileConverter::ConvertWithProgressDialog(nullptr, track.c_str(), nullptr), kProcessDone);
    // Two alerts in total, the cancelled one and the accepted one, so neither of the last two runs
    // asked.
    EXPECT_EQ(ui.shown.size(), 2u);
}
