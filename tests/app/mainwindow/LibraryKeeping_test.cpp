// The audio library of the main window built as the program builds it (no
// test-only setter): every way of changing it is on disk within seconds
// without a quit, so a crash loses nothing; a library folder that cannot be
// written is told once in the window and caught up when it can be again;
// the background BPM scan queues new tracks and shows each tempo as it
// arrives without stalling the window, even over 5,000 tracks; removing a
// playing track clears its deck, unless Safe Live Mode refuses.
#include "SafeLiveMode.h"
#include "DJConsole.h"
#include "LFileNavigationDialog.h"
#include "LListView.h"
#include "LProcessInterfaceVoid.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainFileSaver.h"
#include "TempPath.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"
#include "VLibraryRows.h"
#include "support/ClickTrack.h"
#include "support/LibraryNotAList.h"
#include "support/MainTestWindow.h"
#include "support/NoPermissionOverride.h"
#include "AudioDevice.h"
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the next file chooser answers: these paths (Cancel when empty).
std::vector<std::string>& NextChoice()
{
    static std::vector<std::string> paths;
    return paths;
}

LFileNavigationDialog::Answer FakeChooser(LFileNavigationDialog&, LWindow*)
{
    LFileNavigationDialog::Answer answer;
    answer.accepted = !NextChoice().empty();
    for (const std::string& path : NextChoice())
        answer.items.push_back({ path, path, true });
    NextChoice().clear();
    return answer;
}

void RunLoopFor(int ms)
{
    RunLoopUntil([] { return false; }, ms);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LibraryKeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        platform::AudioDevices::SetHardwareEnabled(false);
        std::string pattern = testsupport::TempPattern("library-keeping");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directories(folder + "/cache");
        fs::create_directories(folder + "/music");
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        LUserSettingSetString("Settings", "LibraryPath", folder.c_str());
        LUserSettingSetString("Settings", "CachePath", (folder + "/cache").c_str());
        LUserSettingSetString("Settings", "DontShowDuplicateAudioFileWarning", "1");
        LUserSettingSetString("Settings", "NotWarnWhileDeleting", "1");
        LUserSettingSetString("Settings", "NotWarnWhenRemovingTracks", "1");
        LUserSettingSetString("Settings", "BackgroundBPMScan", "0");
        for (const char* name : { "CacheYesNo", "FeedTo", "ResetDeckWhenLoaded" })
            LUserSettingDeleteItem("Settings", name);
        previousChooser = LFileNavigationDialog::GetChooser();
        LFileNavigationDialog::SetChooser(FakeChooser);
    }
    void TearDown() override
    {
        Close();
        if (previousChooser)
            LFileNavigationDialog::SetChooser(previousChooser);
        NextChoice().clear();
        // What a quit that could not save kept for the next start.
        fs::remove(MainDialog::GetLibraryRecoveryPath());
        fs::remove(MainDialog::GetLibraryRecoveryPath() + ".restored");
        for (const std::string& chain : { MainDialog::EffectChainRecoveryPath(), MainDialog::MasterEffectChainRecoveryPath() }) {
            fs::remove(chain);
            fs::remove(chain + ".restored");
        }
        LThreadRunOnMainThread::Destroy();
        platform::AudioDevices::SetHardwareEnabled(true);
        for (const char* name : { "LibraryPath", "CachePath", "DontShowDuplicateAudioFileWarning",
                                  "NotWarnWhileDeleting", "NotWarnWhenRemovingTracks", "BackgroundBPMScan" })
            LUserSettingDeleteItem("Settings", name);
        if (!folder.empty()) {
            chmod(folder.c_str(), 0755);
            fs::remove_all(folder);
        }
    }
    // The window as the program starts it, the library read.
    void Start()
    {
        main = std::make_unique<MainTestWindow>();
        ASSERT_TRUE(main->Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main->AreLibrariesLoaded(); }, 60000));
        list = main->GetAudioLibraryGui().GetList();
        ASSERT_NE(list, nullptr);
    }
    void Close()
    {
        if (main)
            main->Quit();
        main.reset();
        list = nullptr;
    }
    std::string LibraryPath() const { return folder + "/library.xml"; }
    std::string MemoryText() const
    {
        std::string text;
        LProcessInterfaceVoid job;
        main->GetAudioLibrary().MakeXmlText(job, text);
        return text;
    }
    // The library on disk is the one in memory within ms.
    bool WrittenWithin(int ms)
    {
        return RunLoopUntil([&] { return ReadFile(LibraryPath()) == MemoryText(); }, ms);
    }
    std::string Music(const std::string& name, double bpm = 0)
    {
        const std::string path = folder + "/music/" + name;
        fs::create_directories(fs::path(path).parent_path());
        WriteClickWav(path, 1.0, bpm);
        return path;
    }
    int RowOf(const std::string& path)
    {
        const int order = main->FindTrackInLibrary(path.c_str(), nullptr);
        return order < 0 ? -1 : list->FindItemData(uint32_t(order));
    }
    void SelectOnly(int row)
    {
        for (int i = 0; i < list->GetCount(); ++i)
            list->SetSel(i, i == row);
    }

    std::string folder;
    std::unique_ptr<MainTestWindow> main;
    LListView* list = nullptr;
    LFileNavigationDialog::Chooser previousChooser = nullptr;
};

// Each way of changing the library, one after the other, without a quit:
// within seconds the file holds exactly what the window holds. What a killed
// program leaves is what the next start reads.
TEST_F(LibraryKeeping, EveryChangeIsOnDiskWithinSecondsAndAKilledRunLosesNothing)
{
    Start();
    const std::string m3u = folder + "/music/set.m3u";
    const std::string c = Music("c.wav"), d = Music("d.wav"), e = Music("e.wav");
    std::ofstream(m3u) << c << "\n" << d << "\n" << e << "\n";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Step steps[] = {
        { "Add Music Files", [&] { NextChoice() = { Music("a.wav"), Music("b.wav") }; main->CmBrowseLoadFiles(); },
          [&] { return main->GetAudioLibrary().GetCount() == 2; } },
        { "Import Audio Playlist", [&] { NextChoice() = { m3u }; main->CmBrowseLoadPlaylist(); },
          [&] { return main->GetAudioLibrary().GetCount() == 5; } },
        { "Add Music Folder",
          [&] { Music("folder/f.wav"); NextChoice() = { folder + "/music/folder" }; main->CmBrowseLoadFolder(); },
          [&] { return main->GetAudioLibrary().GetCount() == 6; } },
        { "files dropped on the list",
          [&] {
              LDroppedFileData drop;
              drop.uris = { "file://" + Music("dropped.wav") };
              main->EvFilesDroppedOnPlaylist(drop);
          },
          [&] { return main->GetAudioLibrary().GetCount() == 7; } },
        { "comment edited", [&] { main->CmSetTrackComment(0, "warm-up"); },
          [&] { return MemoryText().find("warm-up") != std::string::npos; } },
        { "play count edited", [&] { main->CmSetTrackPlaycount(1, "7"); }, [] { return true; } },
        { "track removed", [&] { SelectOnly(RowOf(d)); main->CmRemoveSelectedPlaylistFiles(); },
          [&] { return main->GetAudioLibrary().GetCount() == 6; } },
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_TRUE(step.done()) << step.what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(WrittenWithin(6000)) << step.what << " not on disk";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << step.what;
    }
    // A kill now leaves this file; the quit's own write is put back over.
    const std::string killed = ReadFile(LibraryPath());
    Close();
    std::ofstream(LibraryPath(), std::ios::binary | std::ios::trunc) << killed;
    Start();
    EXPECT_EQ(main->GetAudioLibrary().GetCount(), 6u);
    EXPECT_NE(MemoryText().find("warm-up"), std::string::npos);
    EXPECT_LT(RowOf(d), 0);
    EXPECT_GE(RowOf(e), 0);
}

// A library file that is not a list (some other XML, plain text) is named in
// the window and kept byte for byte through changes and the quit; a link at
// the library's place is never written through: the file it names stays as
// it was, the link stays a link, and the window says why.
TEST_F(LibraryKeeping, AFileThatIsNotAListOrALinkInItsPlaceIsNeverWrittenOver)
{
    const std::string outside = folder + "/elsewhere.xml";
    for (const LibraryNotAList& c : LibrariesNotAList()) {
        SCOPED_TRACE(c.name);
        fs::remove(LibraryPath());
        fs::remove(outside);
        std::ofstream(c.link ? outside : LibraryPath(), std::ios::binary) << c.bytes;
        if (c.link) {
            ASSERT_EQ(symlink(outside.c_str(), LibraryPath().c_str()), 0);
        }
        Start();
        NextChoice() = { Music("a.wav") };
        main->CmBrowseLoadFiles();
        ASSERT_TRUE(RunLoopUntil([&] {
            return main->GetInfoBar().IsShown() && std::string(main->GetInfoBar().GetMessage()).find(c.says) != std::string::npos;
        }, 10000)) << main->GetInfoBar().GetMessage();
        Close();
        EXPECT_EQ(ReadFile(c.link ? outside : LibraryPath()), c.bytes);
        EXPECT_EQ(fs::is_symlink(LibraryPath()), c.link);
    }
}

// The quit's last write of a big library: a library its file holds already
// is not written again, and a change made just before the quit is on disk
// after it. The main thread only takes the state; the text is made and
// written by the saver's worker, so the whole quit costs the main thread less
// of its own time than writing the library alone does.
TEST_F(LibraryKeeping, TheQuitWritesTheLastChangeAndLeavesTheWritingToTheSaver)
{
    constexpr int kTracks = 20000;
    {
        std::string xml = "<playlist>\n\n";
        for (int i = 0; i < kTracks; ++i)
            xml += "\t<playitem>\n\t\t<path>" + folder + "/music/gone " + std::to_string(i) +
                   ".wav</path>\n\t\t<title>Track " + std::to_string(i) + "</title>\n\t\t<artist>Someone</artist>"
                   "\n\t\t<bpm>120</bpm>\n\t</playitem>\n\n";
        std::ofstream(LibraryPath()) << xml << "</playlist>\n";
    }
    const auto threadCpu = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };

    // Nothing changed since the last write: the file is left alone.
    Start();
    ASSERT_EQ(main->GetAudioLibrary().GetCount(), size_t(kTracks));
    main->CmSetTrackComment(0, "first words");
    ASSERT_TRUE(WrittenWithin(60000));
    struct stat before {};
    ASSERT_EQ(stat(LibraryPath().c_str(), &before), 0);
    Close();
    struct stat after {};
    ASSERT_EQ(stat(LibraryPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written again though nothing changed";

    // A change just before the quit, with no check of the saver between.
    Start();
    ASSERT_EQ(main->GetAudioLibrary().GetCount(), size_t(kTracks));
    const std::string aside = folder + "/aside.xml";
    std::string error;
    LProcessInterfaceVoid quiet;
    auto begun = threadCpu();
    ASSERT_TRUE(main->GetAudioLibrary().SaveToXml(quiet, aside.c_str(), error, true)) << error;
    const auto wholeWrite = threadCpu() - begun;
    main->CmSetTrackComment(1, "last words");
    begun = threadCpu();
    main->Quit();
    const auto quit = threadCpu() - begun;
    Close();
    const std::string written = ReadFile(LibraryPath());
    EXPECT_NE(written.find("first words"), std::string::npos);
    EXPECT_NE(written.find("last words"), std::string::npos) << "the change before the quit was lost";
    EXPECT_NE(written.find("/music/gone " + std::to_string(kTracks - 1) + ".wav<"), std::string::npos) << "cut short";
    std::printf("the quit took %.0f ms of the main thread's time; writing the library there takes %.0f ms\n",
                std::chrono::duration<double, std::milli>(quit).count(),
                std::chrono::duration<double, std::milli>(wholeWrite).count());
    // Before, the quit's share was the whole write and the rest of the
    // window's end besides.
    EXPECT_LT(quit, wholeWrite) << "the quit formats or writes the library on the main thread";
}

// A quit that cannot write the library or the effect chains (their folders
// refuse writes, as a full disk does) ends without a box on the empty
// screen; the library's last state is kept in the settings folder, and the
// next start adds the track that would have been lost back and says so.
TEST_F(LibraryKeeping, AQuitThatCannotSaveEndsWithoutABoxAndTheNextStartAddsTheTracksBack)
{
    // As a user from the start: the savers' workers, made at their first
    // write, meet the folders' modes as the quit's own thread does.
    NoPermissionOverride asAUser;
    Start();
    const std::string a = Music("a.wav"), b = Music("b.wav");
    NextChoice() = { a };
    main->CmBrowseLoadFiles();
    ASSERT_TRUE(WrittenWithin(6000));
    const std::string before = ReadFile(LibraryPath());
    const std::string chains = fs::path(MainDialog::EffectChainFilePath()).parent_path();
    fs::create_directories(chains);
    const std::string recovery = MainDialog::GetLibraryRecoveryPath();
    fs::remove(recovery);
    fs::remove(recovery + ".restored");
    {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        ASSERT_EQ(chmod(chains.c_str(), 0555), 0);
        NextChoice() = { b };
        main->CmBrowseLoadFiles();
        ASSERT_EQ(main->GetAudioLibrary().GetCount(), 2u);
        main->Quit(); // a modal box here would wait for ever
        EXPECT_TRUE(main->alertTexts.empty()) << main->alertTexts.front();
        main.reset();
        chmod(folder.c_str(), 0755);
        chmod(chains.c_str(), 0755);
    }
    EXPECT_EQ(ReadFile(LibraryPath()), before) << "the old file kept whole";
    EXPECT_NE(ReadFile(recovery).find(b), std::string::npos) << "the last state kept in the settings folder";
    Start();
    EXPECT_GE(RowOf(a), 0);
    EXPECT_GE(RowOf(b), 0) << "the track added while nothing could be written is back";
    ASSERT_TRUE(main->GetInfoBar().IsShown());
    const std::string told = main->GetInfoBar().GetMessage();
    EXPECT_NE(told.find("were added back"), std::string::npos) << told;
    EXPECT_NE(told.find("the effect chains kept beside it were restored too"), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(recovery)) << "offered once";
    EXPECT_TRUE(WrittenWithin(6000));
    fs::remove(recovery + ".restored");
}

// A pipe named like a track, dropped on the list or inside a dropped folder,
// never holds the window: it is left out and the real tracks beside it are
// added (an open of the pipe would wait for a writer that never comes).
TEST_F(LibraryKeeping, APipeNamedLikeATrackIsLeftOutWithoutHoldingTheWindow)
{
    Start();
    const std::string real = Music("set/real.wav");
    const std::string pipe = folder + "/music/set/pipe.wav";
    const std::string loose = folder + "/music/loose.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(loose.c_str(), 0600), 0);
    LDroppedFileData drop;
    drop.uris = { "file://" + loose, "file://" + folder + "/music/set" };
    main->EvFilesDroppedOnPlaylist(drop);
    ASSERT_TRUE(RunLoopUntil([&] { return main->GetAudioLibrary().GetCount() == 1; }, 30000));
    EXPECT_GE(RowOf(real), 0);
    EXPECT_LT(RowOf(pipe), 0);
    EXPECT_LT(RowOf(loose), 0);
    EXPECT_TRUE(WrittenWithin(6000));
}

// The folder turns read-only: the user is told once in the window, later
// changes are kept, and once the folder is writable again the file catches
// up by itself and the message goes.
TEST_F(LibraryKeeping, AnUnwritableLibraryIsToldOnceKeptAndWrittenWhenWritableAgain)
{
    Start();
    NextChoice() = { Music("a.wav"), Music("b.wav") };
    main->CmBrowseLoadFiles();
    ASSERT_TRUE(WrittenWithin(6000));
    const std::string before = ReadFile(LibraryPath());
    {
        NoPermissionOverride asAUser;
        // The saver's worker, kept from its first write, has root's power:
        // one made from this thread meets the folder as a user does.
        ASSERT_NE(main->GetFileSaver(MainLibraryStore::kAudioLibrary), nullptr);
        main->GetFileSaver(MainLibraryStore::kAudioLibrary)->Stop();
        main->GetFileSaver(MainLibraryStore::kAudioLibrary)->Start();
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        main->CmSetTrackComment(0, "first");
        ASSERT_TRUE(RunLoopUntil([&] { return main->GetInfoBar().IsShown(); }, 6000));
        const std::string told = main->GetInfoBar().GetMessage();
        EXPECT_NE(told.find("The audio library cannot be saved"), std::string::npos) << told;
        EXPECT_NE(told.find("kept"), std::string::npos) << told;
        // The user closes the bar; more changes and retries tell nothing new.
        main->GetInfoBar().Hide();
        main->CmSetTrackComment(1, "second");
        RunLoopFor(2 * int(MainFileSaver::kCheckMs) + 500);
        EXPECT_FALSE(main->GetInfoBar().IsShown()) << "told once";
        EXPECT_EQ(ReadFile(LibraryPath()), before) << "the old file kept whole";
        ASSERT_NE(main->GetFileSaver(MainLibraryStore::kAudioLibrary), nullptr);
        EXPECT_TRUE(main->GetFileSaver(MainLibraryStore::kAudioLibrary)->HasFailed());
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_TRUE(WrittenWithin(6000)) << "caught up once writable";
        EXPECT_TRUE(RunLoopUntil([&] { return !main->GetFileSaver(MainLibraryStore::kAudioLibrary)->HasFailed(); }));
    }
    const std::string after = ReadFile(LibraryPath());
    EXPECT_NE(after.find("first"), std::string::npos);
    EXPECT_NE(after.find("second"), std::string::npos);
    EXPECT_FALSE(main->GetFileSaver(MainLibraryStore::kAudioLibrary)->HasFailed());
}

// Tracks added while the scan preference is on are queued and each tempo
// reaches the item and its row; with it off nothing is queued.
TEST_F(LibraryKeeping, NewTracksAreScannedOnlyWhenThePreferenceIsOnAndEachBpmIsShown)
{
    for (const bool on : { false, true }) {
        LUserSettingSetString("Settings", "BackgroundBPMScan", on ? "1" : "0");
        Start();
        const std::string tag = on ? "on" : "off";
        const double tempos[] = { 100, 120, 140 };
        std::vector<std::string> paths;
        for (double bpm : tempos)
            paths.push_back(Music(tag + "/" + std::to_string(int(bpm)) + ".wav", bpm));
        for (std::string& path : paths) {
            // Eight seconds of clicks give the detector something to hold.
            WriteClickWav(path, 8.0, std::atof(fs::path(path).stem().c_str()));
        }
        NextChoice() = paths;
        main->CmBrowseLoadFiles();
        ASSERT_EQ(main->GetAudioLibrary().GetCount(), 3u);
        auto bpmOf = [&](const std::string& path) {
            const LPlayItem* item = main->GetAudioLibrary().FindByPath(path.c_str());
            return item ? std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr) : 0.0;
        };
        if (!on) {
            RunLoopFor(1500);
            EXPECT_EQ(main->GetBPMQueue().GetQueue(), nullptr) << "nothing queued with the scan off";
            EXPECT_FALSE(main->GetBPMQueue().IsProcessingActive());
            for (const std::string& path : paths)
                EXPECT_LT(bpmOf(path), 1) << path;
            Close();
            fs::remove(LibraryPath());
            continue;
        }
        ASSERT_TRUE(RunLoopUntil([&] {
            for (const std::string& path : paths)
                if (bpmOf(path) < 1)
                    return false;
            return true;
        }, 120000)) << "the scan ran";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const double bpm = bpmOf(paths[i]);
            EXPECT_NEAR(bpm, tempos[i], 3.0) << paths[i];
            char shown[32];
            std::snprintf(shown, sizeof shown, "%3.2f", bpm);
            const LListRow* row = list->RowAt(RowOf(paths[i]));
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->Text(libraryrows::kBPM), shown) << paths[i];
        }
        Close();
    }
}

// Removing the track a playing deck holds clears that deck; with Safe Live
// Mode on and the deck audible the removal is refused with the tip.
TEST_F(LibraryKeeping, RemovingAPlayingTrackClearsItsDeckUnlessSafeLiveModeRefuses)
{
    for (const bool safe : { false, true }) {
        Start();
        const std::string path = Music(safe ? "safe.wav" : "plain.wav", 120);
        WriteClickWav(path, 20.0, 120);
        NextChoice() = { path };
        main->CmBrowseLoadFiles();
        const int id = main->FindTrackInLibrary(path.c_str(), nullptr);
        ASSERT_GE(id, 0);
        DJDeck& deck = *main->GetConsole().GetDeck(kDeckA);
        main->CmAddTrackToDeck(0, id);
        ASSERT_TRUE(RunLoopUntil([&] { return deck.IsLoaded(); }));
        main->CmPlayDeck(0);
        ASSERT_TRUE(RunLoopUntil([&] { return main->GetConsole().IsDeckPlaying(kDeckA); }));
        if (safe)
            main->GetSafeLiveMode().Toggle();
        SelectOnly(RowOf(path));
        main->CmRemoveSelectedPlaylistFiles();
        if (safe) {
            EXPECT_EQ(main->GetAudioLibrary().GetCount(), 1u) << "refused";
            EXPECT_TRUE(deck.IsLoaded());
            EXPECT_TRUE(main->GetConsoleStrip().IsSafeModeTipShown());
            main->GetSafeLiveMode().Toggle();
        } else {
            EXPECT_EQ(main->GetAudioLibrary().GetCount(), 0u);
            EXPECT_FALSE(deck.IsLoaded()) << "the deck still holds the removed track";
            EXPECT_FALSE(main->GetConsole().IsDeckPlaying(kDeckA));
            EXPECT_EQ(main->GetCommandState().loadedItem[0], -1);
        }
        Close();
    }
}

// 5,000 short tracks without a tempo in the library at start: the scan runs
// in the background, tempos reach the rows as they arrive, and the main loop
// never stalls long (a 20 ms timer keeps firing).
TEST_F(LibraryKeeping, TheWindowStaysResponsiveWhileFiveThousandTracksAreScanned)
{
    constexpr int kTracks = 5000;
    constexpr int kTempos = 60;
    LPlayList library;
    for (int i = 0; i < kTracks; ++i) {
        const std::string path = folder + "/music/many/" + std::to_string(i) + ".wav";
        if (i == 0)
            fs::create_directories(fs::path(path).parent_path());
        // Sixty tempos: each file after the first sixty is a copy of the one
        // of its tempo (the same bytes, written once).
        const int tempo = i % kTempos;
        if (i < kTempos)
            WriteClickWav(path, 2.0, 90 + tempo, 8000, 1);
        else
            fs::copy_file(folder + "/music/many/" + std::to_string(tempo) + ".wav", path);
        LPlayItem& item = library.AddSingleTrack(path.c_str());
        LItemAttributes& a = item.Attributes();
        a.SetString("originalfilepath", path.c_str());
        a.SetString("title", std::to_string(i).c_str());
        a.SetString("artist", "Unknown");
        a.SetString("album", "Unknown");
        a.SetString("bpm", "--");
        a.SetString("comment", "");
        a.SetString("playtimes", "0");
        a.SetString("feedto", i % 2 ? "Deck B" : "Deck A");
    }
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(library.SaveToXml(job, LibraryPath().c_str(), error)) << error;
    LUserSettingSetString("Settings", "BackgroundBPMScan", "1");
    Start();
    ASSERT_EQ(main->GetAudioLibrary().GetCount(), std::size_t(kTracks));

    using Clock = std::chrono::steady_clock;
    platform::EventLoop& loop = platform::EventLoop::Main();
    Clock::time_point last = Clock::now();
    std::vector<long long> gapsMs;
    std::function<void()> tick = [&] {
        const Clock::time_point now = Clock::now();
        gapsMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
        loop.AddTimer(20, tick);
    };
    loop.AddTimer(20, tick);
    auto scanned = [&] {
        int count = 0;
        for (const LPlayItem* item = main->GetAudioLibrary().GetFirst(); item; item = item->next)
            count += std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr) > 1;
        return count;
    };
    // Counted now and then: the count itself walks the whole library. The
    // window is watched for at least five seconds even where the scan is
    // quick.
    const Clock::time_point watched = Clock::now();
    Clock::time_point counted = watched;
    RunLoopUntil([&] {
        if (Clock::now() - counted < std::chrono::seconds(1))
            return false;
        const bool enough = scanned() >= 200 && Clock::now() - watched >= std::chrono::seconds(5);
        counted = Clock::now();
        last = counted; // the count's own time is not the window's
        return enough;
    }, 60000);
    tick = [] { };
    // A host loaded by parallel builds scans fewer in that minute: the scan
    // is given longer to show that it runs (the window is no longer timed).
    RunLoopUntil([&] {
        if (Clock::now() - counted < std::chrono::seconds(1))
            return false;
        counted = Clock::now();
        return scanned() >= 50;
    }, 120000);
    // Rows show what arrived, as it arrived: the scan goes on meanwhile, so
    // a tempo may have arrived a moment before its row is redrawn; the rows
    // are read again until they have caught up (each read walks them all).
    int arrived = 0, shown = 0;
    auto rowsCaughtUp = [&] {
        arrived = scanned();
        shown = 0;
        for (int r = 0; r < list->GetCount(); ++r) {
            const LPlayItem* item = main->GetAudioLibrary().FindByOrder(int32_t(list->RowAt(r)->ItemData()));
            const double bpm = item ? std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr) : 0;
            char text[32];
            std::snprintf(text, sizeof text, "%3.2f", bpm);
            shown += bpm > 1 && std::string(list->RowAt(r)->Text(libraryrows::kBPM)) == text;
        }
        return shown == arrived;
    };
    RunLoopUntil(rowsCaughtUp, 10000);
    // The window is watched for as long as 200 tempos take (at least five
    // seconds, at most a minute).
    EXPECT_GE(arrived, 50) << "the scan ran in the background";
    EXPECT_EQ(shown, arrived) << "every tempo found is in its row";
    // Judged at the 95th percentile and by the longest gap: a host shared by
    // many builds (and the sanitizers) delays a timer now and then by itself.
    ASSERT_GT(gapsMs.size(), 100u);
    std::sort(gapsMs.begin(), gapsMs.end());
    const long long p95 = gapsMs[gapsMs.size() * 95 / 100];
    EXPECT_LT(p95, 150) << "the 95th percentile of the 20 ms timer's gaps";
    EXPECT_LT(gapsMs.back(), 1500) << "the longest stall of the main loop";
}

// A playlist imported while a BPM worker holds the tempo database (as it
// does while it writes a record): the import ends and the window keeps
// serving its loop without waiting for the database; once it is free the
// stored tempos arrive behind the import, each in its row.
TEST_F(LibraryKeeping, AnImportNeverWaitsForTheTempoDatabaseAndStoredTemposArriveBehindIt)
{
    constexpr int kTracks = 1200;
    const std::string many = folder + "/music/import";
    fs::create_directories(many);
    WriteClickWav(many + "/0.wav", 0.5, 120, 8000, 1);
    std::string m3u = "#EXTM3U\n";
    std::vector<std::string> paths;
    for (int i = 0; i < kTracks; ++i) {
        const std::string path = many + "/" + std::to_string(i) + ".wav";
        if (i > 0)
            fs::copy_file(many + "/0.wav", path);
        paths.push_back(path);
        m3u += path + "\n";
        LProcessBPMDetectionData record;
        record.SetFile(path.c_str());
        record.bpm = 100 + i % 50;
        record.offset = 0;
        record.sampleRate = 8000;
        ASSERT_TRUE(AddBPMDataToLibrary(record));
    }
    const std::string listPath = folder + "/import.m3u";
    std::ofstream(listPath) << m3u;
    LUserSettingSetString("Settings", "BackgroundBPMScan", "1");
    Start();

    // The database held by another thread until the test lets it go (or,
    // when the window waits for it, until a minute has passed).
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    std::atomic<bool> held { false };
    std::thread holder([&] {
        LRecursiveMutexLocker lock(mtxBPMFileData);
        held = true;
        std::unique_lock<std::mutex> wait(mutex);
        changed.wait_for(wait, std::chrono::seconds(60), [&] { return letGo; });
        held = false;
    });
    while (!held)
        std::this_thread::yield();
    NextChoice() = { listPath };
    main->CmBrowseLoadPlaylist();
    EXPECT_TRUE(held) << "the import waited for the database";
    EXPECT_EQ(main->GetAudioLibrary().GetCount(), std::size_t(kTracks));
    // The loop goes on serving (the scan's progress timer among the rest).
    int ticks = 0;
    unsigned tickSource = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        tickSource = platform::EventLoop::Main().AddTimer(100, tick);
    };
    tickSource = platform::EventLoop::Main().AddTimer(100, tick);
    RunLoopUntil([&] { return ticks >= 10; }, 120000);
    platform::EventLoop::Main().RemoveSource(tickSource);
    EXPECT_TRUE(held) << "the window waited for the database";
    {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    holder.join();

    auto bpmOf = [&](const std::string& path) {
        const LPlayItem* item = main->GetAudioLibrary().FindByPath(path.c_str());
        return item ? std::strtod(item->Attributes().GetParm("bpm", "0"), nullptr) : 0.0;
    };
    ASSERT_TRUE(RunLoopUntil([&] {
        return std::all_of(paths.begin(), paths.end(), [&](const std::string& path) { return bpmOf(path) > 1; });
    }, 240000)) << "the stored tempos arrived";
    for (int i : { 0, 1, kTracks / 2, kTracks - 1 }) {
        EXPECT_NEAR(bpmOf(paths[std::size_t(i)]), 100 + i % 50, 0.01) << paths[std::size_t(i)];
        const LListRow* row = list->RowAt(RowOf(paths[std::size_t(i)]));
        ASSERT_NE(row, nullptr);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%3.2f", bpmOf(paths[std::size_t(i)]));
        EXPECT_STREQ(row->Text(libraryrows::kBPM), shown) << paths[std::size_t(i)];
    }
    EXPECT_TRUE(RunLoopUntil([&] { return main->GetBPMQueue().GetQueuedCount() == 0; }, 10000))
        << "every finished job left the queue";
}

} // namespace

namespace {

// Half a second of silence at 22,050 Hz whose LIST INFO chunk names its
// title, artist and album.
void WriteTaggedWav(const std::string& path, const std::string& title, const std::string& artist,
                    const std::string& album)
{
    std::string info = "INFO";
    auto field = [&](const char* id, const std::string& text) {
        const uint32_t size = uint32_t(text.size() + 1);
        info.append(id, 4).append(reinterpret_cast<const char*>(&size), 4).append(text).push_back('\0');
        if (size % 2 != 0)
            info.push_back('\0');
    };
    field("INAM", title);
    field("IART", artist);
    field("IPRD", album);
    const std::vector<int16_t> samples(22050 / 2 * 2, 0);
    const uint32_t data = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(uint32_t(4 + 8 + 16 + 8 + data + 8 + info.size()));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(22050);
    u32(22050 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
    out.write("LIST", 4);
    u32(uint32_t(info.size()));
    out.write(info.data(), std::streamsize(info.size()));
}

} // namespace

// A library made from a list by another tool names its files only: the
// window comes up with them (file names as titles) and reads their tags
// behind it, showing each in its row and keeping it in the file.
TEST_F(LibraryKeeping, ALibraryOfUntaggedItemsGetsItsTagsReadAfterTheStart)
{
    constexpr int kTracks = 400;
    const std::string music = folder + "/music";
    fs::create_directories(music);
    std::string xml = "<playlist>\n";
    for (int i = 0; i < kTracks; ++i) {
        const std::string path = music + "/" + std::to_string(i) + ".wav";
        WriteTaggedWav(path, "Tagged Title " + std::to_string(i), "Artist " + std::to_string(i % 7), "Album");
        xml += "\t<playitem>\n\t\t<path>" + path + "</path>\n\t</playitem>\n";
    }
    xml += "</playlist>\n";
    std::ofstream(LibraryPath()) << xml;
    Start();
    ASSERT_EQ(main->GetAudioLibrary().GetCount(), std::size_t(kTracks));
    const auto tagged = [&](int i) {
        const LPlayItem* item = main->GetAudioLibrary().FindByPath((music + "/" + std::to_string(i) + ".wav").c_str());
        if (item == nullptr)
            return false;
        const LItemAttributes& a = item->Attributes();
        return std::string(a.GetParm("title", "")) == "Tagged Title " + std::to_string(i) &&
               std::string(a.GetParm("artist", "")) == "Artist " + std::to_string(i % 7) &&
               std::string(a.GetParm("album", "")) == "Album" && std::string(a.GetParm("length", "")) == "11025" &&
               a.GetParm(kTagsUnreadKey, nullptr) == nullptr;
    };
    // Meanwhile the info bar counts them.
    bool counted = false;
    ASSERT_TRUE(RunLoopUntil([&] {
        if (const InfoBarNote* note = main->GetInfoBarNotes().Find("reading tags"))
            counted = counted || note->text.find("Reading the tags of 400 tracks") != std::string::npos;
        for (int i = 0; i < kTracks; ++i)
            if (!tagged(i))
                return false;
        return true;
    }, 120000)) << "not every track's tags were read";
    EXPECT_TRUE(counted) << "the info bar did not tell of the reading";
    EXPECT_EQ(main->GetInfoBarNotes().Find("reading tags"), nullptr) << "the count stays once all were read";
    for (int i : { 0, kTracks / 2, kTracks - 1 }) {
        const int row = list->FindColumnString(("Tagged Title " + std::to_string(i)).c_str(), libraryrows::kTitle, -1);
        ASSERT_GE(row, 0) << "the row of track " << i << " does not show its title";
        EXPECT_EQ(row, RowOf(music + "/" + std::to_string(i) + ".wav"));
    }
    ASSERT_TRUE(WrittenWithin(20000));
    EXPECT_EQ(ReadFile(LibraryPath()).find(kTagsUnreadKey), std::string::npos);
    EXPECT_NE(ReadFile(LibraryPath()).find("<artist>Artist 6</artist>"), std::string::npos);
}
