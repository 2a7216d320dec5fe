// The window's own commands as rows of its table: each is the window's
// row, their menu states are MenuState's, the
// select-tab keys show their tab, the tutorial's message reaches the
// window's tutorial, and the maker's programs start unless Safe Live Mode
// hears the output (and then nothing starts).
#include "CommandTable.h"
#include "DJConsole.h"
#include "LUserSetting.h"
#include "MenuState.h"
#include "MainTutorial.h"
#include "NullAudioDevice.h"
#include "support/PrefsWindow.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::NullAudioDevice;

// Each code packs four characters into one int, so the three-letter "cut " carries a trailing
// space.
constexpr int kEditCommands[] = { LCommandCode("undo"), LCommandCode("redo"), LCommandCode("cut "),
                                  LCommandCode("copy"), LCommandCode("past"), LCommandCode("sall") };
// The order matters to the last test: it sends these ids one after another and expects the
// launches recorded in the same order.
constexpr int kPrograms[] = { MainCommand::kRunTovik,        MainCommand::kCmdRunMarrow,
                              MainCommand::kCmdRunSayleRecorder, MainCommand::kCmdRunQuillet,
                              MainCommand::kCmdRunBrannock,  MainCommand::kCmdRunFerrule,
                              MainCommand::kCmdEditWithTovik };

// Records the programs it is asked to start instead of starting them.
class ShellWindow : public PrefsWindow {
public:
    // Only the id is kept, in call order, so a test can tell both which commands got through to a
    // launch and which were held back before it.
    void LaunchProgram(int command) override { launched.push_back(command); }
    std::vector<int> launched;
};

// Builds the list that both the ownership test and the menu state test walk. A new command of the
// window has to be added here to be covered by either.
std::vector<int> ShellIds()
{
    std::vector<int> ids = { 1741, 1742, 1743, // the start's questions' answers
                             MainCommand::kCmdCheckForNewVersion, MainCommand::kCmdAboutBox,
                             MainCommand::kCmdSoftwareSuite, MainCommand::kCmdInstallRelatedTools,
                             MainCommand::kCmdHelpIndex, MainCommand::kCmdShowWelcome,
                             MainCommand::kCmdRawAudioFormat, MainCommand::kCmdTabChanged,
                             MainCommand::kCmdTabContextMenu, MainCommand::kCmdUndockLibrary,
                             MainCommand::kCmdDockLibrary, MainCommand::kCmdUndockSamples,
                             MainCommand::kCmdDockSamples, MainCommand::kCmdUndockEffects,
                             MainCommand::kCmdDockEffects, MainCommand::kCmdSelectLibraryTab,
                             MainCommand::kCmdSelectSamplesTab, MainCommand::kCmdSelectEffectsTab,
                             MainCommand::kCmdSelectVideoTab, MainCommand::kCmdHideInfoBarMessage };
    ids.insert(ids.end(), std::begin(kEditCommands), std::end(kEditCommands));
    ids.insert(ids.end(), std::begin(kPrograms), std::end(kPrograms));
    // Both ends are included, so the last help link is checked too.
    for (int id = MainCommand::kFirstHelpLink; id <= MainCommand::kLastHelpLink; ++id)
        ids.push_back(id);
    return ids;
}

// The window is a member, so it is constructed before SetUp runs and only opened at its end.
// Settings that its constructor reads must therefore already be clean when the previous test
// finishes, which is why TearDown clears them as well.
class ShellRows : public ::testing::Test {
protected:
    // The settings are cleared and the null output chosen before Open, so the window starts from
    // known values. googletest runs TearDown even when an assertion here stops SetUp halfway, so
    // TearDown has to cope with a window or folder that was not made.
    void SetUp() override
    {
        REQUIRE_GUI();
        LMainWindow::iDontQuitCounter = 0;
        LUserSettingDeleteSection("Settings");
        NullAudioDevice::Reset();
        // Chosen, the null output is a device the user can hear.
        LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName);
        // mkdtemp writes the final name into the string's own buffer. The name is copied to folder
        // only once the directory exists, so TearDown cannot remove a path that was never created.
        std::string pattern = testsupport::TempPattern("vorn-shell-rows");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(main.Open());
    }
    void TearDown() override
    {
        // There is no window if SetUp stopped before Open or Open failed; the console is shut down
        // first, while its window is still there.
        if (main.HasWindow()) {
            main.GetConsole().Shutdown();
            main.Quit();
        }
        NullAudioDevice::Reset();
        // The next window reads the tutorial's step before its SetUp.
        LUserSettingDeleteSection("Settings");
        // An empty name means SetUp never got as far as making the directory.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // Loads a generated tone into deck A and plays it until the console reports a running output,
    // the state in which Safe Live Mode holds programs back. A failed ASSERT here returns from
    // this helper only, and the calling test goes on.
    void PlayOutput()
    {
        const std::string path = folder + "/tone.wav";
        WriteTone(path);
        DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
        ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
        deck.Play();
        ASSERT_TRUE(main.GetConsole().IsOutputRunning());
    }

    std::string folder;
    ShellWindow main;
};

TEST_F(ShellRows, TheWindowsOwnCommandsAreItsRows)
{
    const CommandTable& table = main.GetCommandTable();
    for (int id : ShellIds()) {
        SCOPED_TRACE(id);
        const CommandRow* row = table.Find(id);
        // This must be an ASSERT, since the next line dereferences the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->owner, "MainDialog");
    }
    // A refused row would not show in the loop above if another row holds the same id, so the
    // table's own list of refusals has to be empty too.
    EXPECT_TRUE(table.Refusals().empty()) << ::testing::PrintToString(table.Refusals());
    // The panels' display messages are the deck display's.
    const std::vector<int> messages = table.MessageIds();
    // The count must be exactly one: zero means the message has no handler in the table, two that
    // it is listed twice.
    for (int message : { 6, 8, 11, 36, 48, 51, 52, 69, 87 })
        EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1) << message;
}

TEST_F(ShellRows, TheTutorialMessageMovesTheWindowsTutorialOn)
{
    // The step has to start before the end, or the message below could change nothing and the test
    // would still pass.
    ASSERT_LT(main.GetTutorial().GetStep(), int(MainTutorial::kEnd));
    main.EvInterWinMessage(MainCommand::kMessageTutorial, MainTutorial::kEnd, 0);
    EXPECT_EQ(main.GetTutorial().GetStep(), int(MainTutorial::kEnd));
    // A step it has passed does not take it back.
    main.EvInterWinMessage(MainCommand::kMessageTutorial, MainTutorial::kAutoplay, 0);
    EXPECT_EQ(main.GetTutorial().GetStep(), int(MainTutorial::kEnd));
}

TEST_F(ShellRows, TheirMenuStatesAreMenuStates)
{
    // Compares two answers to the same question: the table's, asked directly with a snapshot, and
    // MenuState's, computed from that snapshot first.
    const CommandTable& table = main.GetCommandTable();
    // All bits set means every role has a provider. The lambda captures nothing, so it converts to
    // the plain function pointer the cases hold.
    auto all = [](MenuSnapshot& s) { s.providedRoles = ~0u; };
    const struct {
        const char* name;
        void (*set)(MenuSnapshot&);
    } cases[] = {
        { "no owner there", [](MenuSnapshot&) { } },
        { "every owner there", all },
        { "library floating", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.libraryFloating = true; } },
        { "samples floating", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.samplesFloating = true; } },
        { "effects floating", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.effectsFloating = true; } },
        { "video on", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.videoEnabled = true; } },
        { "video controls floating",
          [](MenuSnapshot& s) { s.providedRoles = ~0u, s.videoEnabled = s.videoControlsFloating = true; } },
        { "one track selected", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.selectedCount = 1; } },
        { "two tracks selected", [](MenuSnapshot& s) { s.providedRoles = ~0u, s.selectedCount = 2; } },
        { "one selected, no library tools",
          [](MenuSnapshot& s) {
              // Clears the one bit of this role and leaves the others set; a role numbered 3, for
              // instance, would give 0xFFFFFFF7.
              s.providedRoles = ~0u & ~(1u << unsigned(MainRole::kLibraryTools)), s.selectedCount = 1;
          } },
    };
    int compared = 0;
    for (const auto& c : cases) {
        // A fresh snapshot for each case keeps one case's flags out of the next.
        MenuSnapshot s;
        c.set(s);
        MenuState state;
        state.Compute(s);
        for (int id : ShellIds()) {
            // A negative answer means MenuState has no entry for the id, so there is nothing to
            // compare.
            if (state.Enabled(id) < 0)
                continue; // not a state the menus keep
            SCOPED_TRACE(std::string(c.name) + ", id " + std::to_string(id));
            EXPECT_EQ(table.Enabled(id, s), state.Enabled(id));
            EXPECT_EQ(table.Checked(id, s), state.Checked(id));
            ++compared;
        }
    }
    // Guards against a loop that skips nearly everything and passes: with the ten cases above, at
    // least 200 comparisons must have been made.
    EXPECT_GE(compared, 20 * int(std::size(cases))) << "the tab, dock, info bar and program items are compared";
}

TEST_F(ShellRows, TheSelectTabKeysShowTheirTab)
{
    ASSERT_GT(main.GetTabBar().GetTabCount(), 1u);
    // The library comes last, so each command has to change the tab the one before it selected,
    // and the video check below starts from tag 0.
    const struct {
        int id;
        uint32_t tag;
    } rows[] = {
        { MainCommand::kCmdSelectSamplesTab, 1 },
        { MainCommand::kCmdSelectEffectsTab, 2 },
        { MainCommand::kCmdSelectLibraryTab, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        main.Command(row.id, 0);
        ASSERT_NE(main.GetTabBar().GetSelectedTab(), nullptr);
        EXPECT_EQ(main.GetTabBar().GetSelectedTab()->dataTag, row.tag);
    }
    // Video is off: its tab is not there to show.
    main.Command(MainCommand::kCmdSelectVideoTab, 0);
    // Tag 0 is the library tab left in front by the loop, so the video command moved nothing.
    EXPECT_EQ(main.GetTabBar().GetSelectedTab()->dataTag, 0u);
    // Ctrl+1 to Ctrl+4 by default.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(main.GetCommandTable().Find(MainCommand::kCmdSelectLibraryTab + i)->defaultKey,
                  0x00010000u | uint32_t('1' + i));
}

TEST_F(ShellRows, TheProgramsStartUnlessSafeLiveModeHearsTheOutput)
{
    // The record is emptied first, so each call returns only its own launches.
    auto runAll = [&] {
        main.launched.clear();
        for (int id : kPrograms)
            main.Command(id, 0);
        return main.launched;
    };
    const std::vector<int> every(std::begin(kPrograms), std::end(kPrograms));
    EXPECT_EQ(runAll(), every) << "Safe Live Mode off";
    // The mode alone holds nothing back while no output is running.
    main.GetCommandState().safeLiveMode = true;
    EXPECT_EQ(runAll(), every) << "Safe Live Mode on, nothing heard";
    PlayOutput();
    EXPECT_EQ(runAll(), std::vector<int> {}) << "Safe Live Mode on while the output runs";
    // The deck is still playing here, so this shows that a running output alone holds nothing back
    // either.
    main.GetCommandState().safeLiveMode = false;
    EXPECT_EQ(runAll(), every) << "Safe Live Mode off while the output runs";
}

} // namespace
