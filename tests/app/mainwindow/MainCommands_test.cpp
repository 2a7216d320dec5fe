// The main window's command dispatch: each id reaches its action (the loads
// and caching the shell is handed recorded), the tab items selecting their
// tab, one control refresh after every id,
// the alert for adding without a selected track, shuffle, and under the
// real toolkit the Safe Live Mode key and the shuffle item lighting the
// console strip.
#include "DJConsoleGUI.h"
#include "LFileNavigationDialog.h"
#include "LMenu.h"
#include "MainMenuTable.h"
#include "MidiInputFeature.h"
#include "support/DialogTestSupport.h"
#include "support/KeyTestSupport.h"
#include "support/MenuItemText.h"
#include "support/MainCommandFakes.h"
#include "LUserSetting.h"
#include "TempPath.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class MainCommands : public MainWindowTest {
protected:
    // Runs id as the dispatch's callers do and returns what it handed on.
    Calls Run(int id)
    {
        main.shellCalls.clear();
        main.refreshes = 0;
        main.Command(id, 0);
        return main.shellCalls;
    }
    uint32_t SelectedTab() const
    {
        const LTab* tab = const_cast<CountingMainDialog&>(main).GetTabBar().GetSelectedTab();
        return tab != nullptr ? tab->dataTag : UINT32_MAX;
    }
};

TEST_F(MainCommands, EachIdReachesItsActionFollowedByOneRefresh)
{
    library.items = 10;
    library.selectedRows = { 3, 4 };
    main.freestDeck = 1;
    const struct {
        int id;
        Calls expected;
    } rows[] = {
        // The audio library's commands (1397, 1400, 1402, 1403, 1406-1408,
        // 1418, 1419, 1421, 1432, 1693, 1862, 1863) are the library feature's
        // rows: LibraryCommands_test, and LibraryDeckTracks on the window.
        { 1411, { "CmAddTrackToDeck(0,3)" } },
        { 1412, { "CmAddTrackToDeck(1,3)" } },
        { 1422, { "FindFreestDeck()", "CmAddTrackToDeck(1,3)" } },
        // Edit BPM (1417), the scan (1746) and the reset (1747) are the BPM
        // front end's rows: BpmFrontEnd_test, and BPMFrontEnd on the engine.
        { 1866, { "CmCacheSelectedFiles()" } },
        // Feed To Deck A, B and None (1867-1869) are autoplay's rows: DeckAutoplay_test.
        // The sample list's commands (1398, 1399, 1401, 1404, 1405, 1409,
        // 1692, 1804-1806) and the pads' (1665-1680, 1854-1861) are the
        // samples feature's rows: Samples_test, and ClipCommands on the engine.
        // The deck effects (1697 to 1712) and the Master Effects window (1369,
        // 1808 to 1811) are the effects feature's rows: Effects_test takes them
        // to its ports, DeckEffectsMainWindow to the window's panels.
        // Video's commands (1749-1751, 1758-1778, 1864, 1865) are the video
        // feature's rows: VideoFeature_test.
        // Auto Play (1370) and Skip Playing Track (1873) are autoplay's rows: DeckAutoplay_test.
        // Record (1374), Microphone (1375), the crossfader (1563-1569), the
        // decks' pan (1545, 1546), pan editor (1551, 1552) and equaliser reset
        // (1185, 1186) are the mixer's rows: Mixer_test, Crossfade_test.
        // The cue points (1439-1454), cue beat loops (1455-1470), loop lengths
        // (1471-1494), cue lock (1495, 1496), whole-track loop and its steps
        // (1218-1220, 1233-1235) and Save Loop (1557, 1558) are the deck cues'
        // rows: DeckCues_test, and CueLoopCommands on the engine.
        // Sync (1497, 1498) and Pitch Lock (1586, 1587) are the deck pitch's
        // rows: DeckPitch_test, and PitchSyncScratch on the engine.
        { 1641, {} }, // Scratch Mode: the MIDI input's processing (MidiScratchModeTogglesPerDeck, MainMidiDecks)
        { 1433, {} }, // Play/Pause of an empty deck
        { 1527, {} }, // Clear Deck of an empty deck
        // Reset Deck (1521, 1522) is the deck transport's row: DeckTransport_test.
        // The tab bar's changes and context menu (1424, 1425), Hide Message
        // (1717), the maker's programs and the companion editor (1426-1430,
        // 1802, 1803) are the window's own rows: ShellRows.
        // The tab items (1850-1853): TheTabItemsSelectTheirTab.
        { 1300, {} }, // unknown
        { 9999, {} }, // unknown
        { 1872, {} }, // the refresh alone
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Run(row.id), row.expected);
        EXPECT_EQ(main.refreshes, 1) << "one refresh after each id";
    }
}

TEST_F(MainCommands, TheTabItemsSelectTheirTab)
{
    // Each starts on another tab, so a selection left undone shows. The
    // video tab's item does nothing while video is off.
    const struct {
        int id;
        uint32_t from, selected;
    } rows[] = {
        { 1850, 2, 0 },
        { 1851, 0, 1 },
        { 1852, 1, 2 },
        { 1853, 1, 1 },
    };
    ASSERT_EQ(main.GetTabBar().GetTabCount(), 3u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        main.GetTabBar().SelectTabWithDataTag(row.from);
        ASSERT_EQ(SelectedTab(), row.from);
        EXPECT_EQ(Run(row.id), Calls {});
        EXPECT_EQ(SelectedTab(), row.selected);
        EXPECT_EQ(main.refreshes, 1) << "one refresh after each id";
    }
}

TEST_F(MainCommands, ACommandFromTheMenuIsRefreshedOnce)
{
    // Add Music File(s) opens the file chooser: the user cancels it.
    const LFileNavigationDialog::Chooser chooser = LFileNavigationDialog::GetChooser();
    LFileNavigationDialog::SetChooser([](LFileNavigationDialog&, LWindow*) { return LFileNavigationDialog::Answer{}; });
    for (int id : { 1397, 1872, 9999, MainCommand::kShuffle }) {
        SCOPED_TRACE(id);
        main.refreshes = 0;
        LCommandRecord record;
        record.attributes = kCommandFromMenu;
        record.id = id;
        main.DeliverCommand(record);
        EXPECT_EQ(main.refreshes, 1);
    }
    LFileNavigationDialog::SetChooser(chooser);
}

// The crossfader keys' steps and ends are the mixer's: Mixer_test over fake
// ports, Crossfade_test on the window.

TEST_F(MainCommands, AddingWithoutASelectedTrackAsksForOne)
{
    library.items = 5;
    const struct {
        const char* name;
        int id;
        std::vector<long> selection;
        long negativeRow;
        int freest;
    } cases[] = {
        { "deck A, nothing selected", 1411, {}, -2, 9 },
        { "deck B, a row without an item", 1412, { 2 }, 2, 9 },
        { "freest deck, nothing selected", 1422, {}, -2, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.selectedRows = c.selection;
        library.negativeRow = c.negativeRow;
        main.freestDeck = c.freest;
        std::string title, text;
        WhenReady([] { return OpenMessageDialog() != nullptr; },
                  [&] {
                      GtkWidget* dialog = OpenMessageDialog();
                      title = gtk_window_get_title(GTK_WINDOW(dialog)) ? gtk_window_get_title(GTK_WINDOW(dialog)) : "";
                      gchar* shown = nullptr;
                      g_object_get(dialog, "text", &shown, nullptr);
                      gchar* secondary = nullptr;
                      g_object_get(dialog, "secondary-text", &secondary, nullptr);
                      text = std::string(shown ? shown : "") + "|" + (secondary ? secondary : "");
                      g_free(shown);
                      g_free(secondary);
                      LAlert::CancelAll();
                  });
        const Calls calls = Run(c.id);
        EXPECT_NE(title + text, "") << "an alert came up";
        EXPECT_NE((title + "|" + text).find("Add track to deck"), std::string::npos) << title << " / " << text;
        EXPECT_NE(text.find("Please select a track in the list"), std::string::npos) << text;
        for (const std::string& call : calls)
            EXPECT_EQ(call.find("CmAddTrackToDeck"), std::string::npos) << "nothing is loaded";
    }
}

TEST_F(MainCommands, ShuffleRebuildsTheOrderOnlyWhenSwitchedOn)
{
    // The orders are autoplay's own now: DeckAutoplay_test sees them rebuilt
    // only when shuffle goes on.
    ASSERT_FALSE(main.IsShuffleMode());
    EXPECT_EQ(Run(MainCommand::kShuffle), Calls {});
    EXPECT_TRUE(main.IsShuffleMode());
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kShuffle)), 1);
    EXPECT_EQ(Run(MainCommand::kShuffle), Calls {});
    EXPECT_FALSE(main.IsShuffleMode());
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kShuffle)), 0);
}

TEST_F(MainCommands, MidiScratchModeTogglesPerDeck)
{
    // The mode is the MIDI input's, kept in the window's state: nothing is
    // handed on.
    EXPECT_EQ(Run(1642), Calls {});
    EXPECT_TRUE(main.GetCommandState().midiScratchMode[1]);
    EXPECT_TRUE(main.GetMidiInput().ScratchMode(1));
    EXPECT_FALSE(main.GetCommandState().midiScratchMode[0]);
    EXPECT_EQ(Run(1642), Calls {});
    EXPECT_FALSE(main.GetCommandState().midiScratchMode[1]);
    EXPECT_FALSE(main.GetMidiInput().ScratchMode(1));
}

TEST_F(MainCommands, OpenRecordingFolderHandsTheFolderToTheDesktopWhole)
{
    std::string pattern = testsupport::TempPattern("vorn-reveal");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // A stand-in opener that writes the arguments it was given, one a line.
    const std::filesystem::path opener = dir / "opener";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args.tmp").string()
               << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string() << "\"\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("VORN_DESKTOP_OPENER", opener.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus", 1);
    const std::filesystem::path folder = dir / "Rec \"1\" $(x) 'q'";
    std::filesystem::create_directory(folder);

    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", ""));
    EXPECT_EQ(Run(MainCommand::kOpenRecordingFolder), Calls {});
    ASSERT_EQ(main.alertTexts.size(), 1u) << "no folder set is said, not silently ignored";
    EXPECT_NE(main.alertTexts[0].find("No recording folder is set"), std::string::npos) << main.alertTexts[0];
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.c_str()));
    EXPECT_EQ(Run(MainCommand::kOpenRecordingFolder), Calls {});
    const bool opened = RunLoopUntil([&] { return std::filesystem::exists(dir / "args"); });
    std::stringstream args;
    args << std::ifstream(dir / "args").rdbuf();
    unsetenv("VORN_DESKTOP_OPENER");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(opened) << "the opener ran once, for the set folder only";
    EXPECT_EQ(args.str(), folder.string() + "\n");
}

// ---- Under the real toolkit

TEST_F(MainCommands, TheSafeLiveModeKeyTogglesTheModeAndItsCheckMark)
{
    ASSERT_TRUE(ShowAndMap(main));
    GtkWidget* toplevel = main.GetGtkWindow();
    for (bool expected : { true, false }) {
        SCOPED_TRACE(expected ? "on" : "off");
        ASSERT_TRUE(SendKeyToToplevel(toplevel, GDK_KEY_l, GDK_CONTROL_MASK, true,
                                      [&] { return main.GetCommandState().safeLiveMode == expected; }));
        SendKeyToToplevel(toplevel, GDK_KEY_l, GDK_CONTROL_MASK, false, [] { return true; });
        EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kSafeLiveMode)), expected ? 1 : 0);
    }
}

TEST_F(MainCommands, TheShuffleMenuItemChecksItselfAndLightsTheStrip)
{
    MainStripHost host(main);
    DJConsoleGUI strip;
    ASSERT_TRUE(strip.Init(main, host));
    strip.MovePixels(0, 0, DJConsoleGUI::kWidthNormal, 420);
    strip.ShowWindow(true);
    main.AttachCommandTargets(nullptr, nullptr, nullptr, &strip);
    ASSERT_FALSE(strip.IsCoolButtonDown(DJConsoleGUI::kIdShuffle));

    GtkWidget* item = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kShuffle);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(item)), "Toggle Shuffle Mode");
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    ASSERT_TRUE(RunLoopUntil([&] { return main.IsShuffleMode(); }));
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainCommand::kShuffle)), 1);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    EXPECT_TRUE(strip.IsCoolButtonDown(DJConsoleGUI::kIdShuffle)) << "the strip's button is lit";
    ScreenshotOf(main.GetGtkWindow(), "MainShuffleLit");
    main.AttachCommandTargets(nullptr, nullptr, nullptr, nullptr);
}

} // namespace
