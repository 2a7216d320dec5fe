// Autoplay in the running main window: Auto Play from the menu command, the
// key (Ctrl+P) and the console strip's button; the decks loaded from the
// library, the strip and the menu marks following, and timer 5 starting
// the next track before the playing one ends.
#include "ChildProgram.h"
#include "DJConsole.h"
#include "DJDeck.h"
#include "LMenu.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainAutoplay.h"
#include "MainMenuTable.h"
#include "TempPath.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs autoplay on the null output, so the decks advance without sound hardware, with tracks
// generated for each test. The window is a local of the test body, so it is already gone when
// TearDown stops the reports and removes the folder.
class AutoplayMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // As the shell's Run does: the workers' reports (waveforms, players)
        // reach the main thread.
        LThreadRunOnMainThread::Init();
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        LUserSettingSetString("Settings", "FeedTo", "0");
        std::string pattern = testsupport::TempPattern("vorn-autoplay-window");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        LThreadRunOnMainThread::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // A 120 BPM click track of some seconds, by sox.
    std::string ClickTrack(int n, int seconds)
    {
        // One beat is a 0.01 s tone and 0.49 s of silence, 0.5 s in all, which is 120 BPM. The
        // pitch rises with n, 1000 Hz for track 0 and 1500 Hz for track 1.
        const std::string beat = (folder / ("beat" + std::to_string(n) + ".wav")).string();
        const std::string track = (folder / ("track" + std::to_string(n) + ".wav")).string();
        // sox's repeat counts the extra plays, hence the minus one: 10 seconds needs 20 beats, the
        // first and 19 repeats. If either run fails, the empty result tells AddTracks.
        if (RunChildProgram({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", beat, "synth", "0.01", "sine",
                              std::to_string(1000 + 500 * n), "pad", "0", "0.49" }) != 0 ||
            RunChildProgram({ "sox", beat, track, "repeat", std::to_string(seconds * 2 - 1) }) != 0)
            return "";
        return track;
    }
    void AddTracks(MainTestWindow& main, int count, int seconds)
    {
        main.GetAudioLibrary().Clear();
        for (int n = 0; n < count; ++n) {
            const std::string path = ClickTrack(n, seconds);
            ASSERT_FALSE(path.empty());
            LPlayItem& item = main.GetAudioLibrary().AddSingleTrack(path.c_str());
            // Tempo and beat offset are filled in by hand, matching the generated clicks, so the
            // tests need not wait for a scan.
            item.Attributes().SetString("bpm", "120.00");
            item.Attributes().SetString("beatoffset", "0");
        }
        // Tracks added straight to the library need this flag cleared by hand, before
        // EnableControls updates the menu items.
        main.m_libraryEmpty = false;
        main.EnableControls();
    }

    std::filesystem::path folder;
};

TEST_F(AutoplayMainWindow, TheCommandTheKeyAndTheStripButtonSwitchAutoplay)
{
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    // Loading finishes while the loop runs. Waiting for it means that Clear empties the final list
    // and not one still being filled.
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    main.GetAudioLibrary().Clear();
    main.EnableControls();
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(MainCommand::kAutoPlay)) << "an empty library";
    AddTracks(main, 3, 20);
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(MainCommand::kAutoPlay));
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(MainCommand::kSkipPlayingTrack));

    // Autoplay puts item 0 on deck A and starts it, and gets item 1 ready on deck B.
    main.SendCommand(MainCommand::kAutoPlay);
    DJConsole& console = main.GetConsole();
    ASSERT_TRUE(main.GetAutoplay().IsOn());
    EXPECT_EQ(main.GetCommandState().autoplayMode, 2);
    EXPECT_TRUE(console.IsDeckPlaying(kDeckA));
    EXPECT_TRUE(console.GetDeck(kDeckB)->IsLoaded());
    EXPECT_EQ(main.GetCommandState().loadedItem[0], 0);
    EXPECT_EQ(main.GetCommandState().loadedItem[1], 1);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kAutoPlay)), 1);
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(MainCommand::kSkipPlayingTrack));
    EXPECT_TRUE(main.GetConsoleStrip().IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay));

    // Skip: deck B plays, deck A holds the track after.
    main.SendCommand(MainCommand::kSkipPlayingTrack);
    EXPECT_TRUE(console.IsDeckPlaying(kDeckB));
    EXPECT_FALSE(console.IsDeckPlaying(kDeckA));
    // Deck A, freed by the skip, takes item 2 because item 1 is now playing on deck B. The
    // crossfader at 100 is fully on deck B's side.
    EXPECT_EQ(main.GetCommandState().loadedItem[0], 2);
    EXPECT_EQ(console.GetCrossFadePosition(), 100);

    // Ctrl+P switches it off: the crossfader back in the middle.
    EXPECT_TRUE(main.EvKeyDown(LKey::Char(u'P', LKey::kModCtrl)));
    EXPECT_FALSE(main.GetAutoplay().IsOn());
    EXPECT_EQ(main.GetCommandState().autoplayMode, 0);
    EXPECT_EQ(console.GetCrossFadePosition(), 50);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kAutoPlay)), 0);
    EXPECT_FALSE(main.GetConsoleStrip().IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay));

    // The strip's button, through the strip's host.
    static_cast<DJConsoleGUIHost&>(main).CmAutoPlay();
    EXPECT_TRUE(main.GetAutoplay().IsOn());
    static_cast<DJConsoleGUIHost&>(main).CmToggleShuffleMode();
    EXPECT_TRUE(main.IsShuffleMode());
    // Just the size is checked: the order must have a place for all three tracks, whatever their
    // sequence.
    EXPECT_EQ(main.GetAutoplay().ShuffleOrder(0).size(), 3u);
    main.SendCommand(MainCommand::kAutoPlay);
    EXPECT_FALSE(main.GetAutoplay().IsOn());
    main.Quit();
}

TEST_F(AutoplayMainWindow, TheTimerStartsTheNextTrackBeforeThePlayingOneEnds)
{
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    AddTracks(main, 2, 10);
    main.SendCommand(MainCommand::kAutoPlay);
    ASSERT_TRUE(main.GetAutoplay().IsOn());
    DJConsole& console = main.GetConsole();
    DJDeck& a = *console.GetDeck(kDeckA);
    // The seek below leaves 88200 samples. The mix starts 66150 samples before the end, so there
    // is still half a second to go and the timer, not the seek, has to start deck B.
    ASSERT_TRUE(console.IsDeckPlaying(kDeckA));
    // Two seconds before the end: the mix begins 1.5 s before it.
    console.CmSeek(a.GetOutputSource().GetEndSample() - 2 * 44100, &a);
    ASSERT_TRUE(RunLoopUntil([&] { return console.IsDeckPlaying(kDeckB); }, 20000));
    EXPECT_TRUE(console.IsDeckPlaying(kDeckA)) << "both play in the overlap";
    // Deck B becomes the primary deck once the mix is over, so the checks after this wait see the
    // settled state: the crossfader at 100 and deck A loaded again.
    ASSERT_TRUE(RunLoopUntil([&] { return main.GetAutoplay().Primary() == 1; }, 20000));
    EXPECT_EQ(console.GetCrossFadePosition(), 100);
    EXPECT_TRUE(console.IsDeckPlaying(kDeckB));
    // After item 1 the list wraps round to item 0.
    EXPECT_EQ(main.GetCommandState().loadedItem[0], 0) << "two tracks: deck A takes the first again";
    main.SendCommand(MainCommand::kAutoPlay);
    main.Quit();
}

TEST_F(AutoplayMainWindow, AFeedToChoiceInTheListReloadsTheDeckItTakesTheTrackFrom)
{
    // Set before autoplay starts, so the first loads already follow the feed rule: item 0 goes to
    // deck A and item 1 to deck B.
    LUserSettingSetString("Settings", "FeedTo", "1");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    AddTracks(main, 4, 5);
    main.SendCommand(MainCommand::kAutoPlay);
    ASSERT_TRUE(main.GetAutoplay().IsOn());
    ASSERT_EQ(main.GetCommandState().loadedItem[1], 1) << "odd items feed deck B";
    // Message 40: item 1 now feeds deck A.
    main.EvInterWinMessage(40, 1, 0);
    EXPECT_STREQ(main.GetAudioLibrary().FindByOrder(1)->Attributes().GetParm("feedto", ""), "Deck A");
    // Deck B may not keep item 1, which now feeds deck A, and item 2 feeds deck A as well, so the
    // next one for deck B is item 3.
    EXPECT_EQ(main.GetCommandState().loadedItem[1], 3);
    // The reload concerns the waiting deck; the one that is playing carries on.
    EXPECT_TRUE(main.GetConsole().IsDeckPlaying(kDeckA));
    main.SendCommand(MainCommand::kAutoPlay);
    LUserSettingSetString("Settings", "FeedTo", "0");
    main.Quit();
}

} // namespace
