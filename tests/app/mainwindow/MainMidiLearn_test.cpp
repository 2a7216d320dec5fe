// The preferences' Hotkey and Controller pages over the real main window: a
// note learnt from a MIDI source and confirmed with OK runs its command in the
// window at once, and a key given on the Hotkey page runs its command and
// shows in the menus once the window has rebuilt them.

#include "LHotKeysPage.h"
#include "LKeyChangeDialog.h"
#include "LMIDIControlPage.h"
#include "LMenu.h"
#include "LPropertySheet.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "support/RecordingMain.h"
#include "MidiInput.h"
#include "VKeyCommands.h"
#include "VMidiLearnDialogs.h"
#include "VMidiMonitor.h"
#include "VPreferencePages.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Fixture that opens a real main window whose commands are recorded, with an in-process MIDI
// source as its controller. Each test opens a preferences page in a property sheet, drives it from
// a callback while the sheet is open, and then checks the window itself.
class MainPreferencePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // Stored MIDI and key assignments are dropped before the window starts, so an assignment
        // saved by an earlier run cannot make a test pass.
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        LUserSettingDeleteSection(VKeyCommand::kKeySection);
        LUserSettingDeleteItem("Settings", "SelectedMidiMap");
        // Must be the same name as the pad member's and be set before the window is initialised,
        // since the window's monitor is expected to be running on it when the test begins.
        ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "Main Window Learn Pad"));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", "Null output"));
        LThreadRunOnMainThread::Init();
        // A static counter, so a value left by an earlier test in the same process would carry
        // over.
        LMainWindow::iDontQuitCounter = 0;
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));
    }
    void TearDown() override
    {
        LUserSettingDeleteItem("Settings", "MidiControl");
        // TearDown also runs after a skip or a failed assertion in SetUp, when there may be no
        // window to destroy.
        if (main.HasWindow()) {
            main.bSystemQuit = true;
            main.MainWindowDestroyCommon();
        }
    }
    // Declared before the window so that it is destroyed after it: members go in reverse order.
    platform::MidiVirtualSource pad { "Main Window Learn Pad" };
    RecordingMain main;
};

TEST_F(MainPreferencePages, ANoteLearntForPlayPauseARunsItInTheWindowAfterOk)
{
    ASSERT_NE(main.GetMidiInputMonitor(), nullptr);
    ASSERT_EQ(VMidiMonitor::ProgramMonitor(), main.GetMidiInputMonitor());
    ASSERT_TRUE(main.GetMidiInputMonitor()->IsRunning());
    std::unique_ptr<LPropertyPage> made = MakeMIDIControlPage();
    auto* page = dynamic_cast<LMIDIControlPage*>(made.get());
    ASSERT_NE(page, nullptr);
    LPropertySheet sheet;
    sheet.AddPage(*page, LMIDIControlPage::kGenData, nullptr);
    bool nothingRanWhileLearning = false;
    WhenShown(sheet, [&] {
        const int row = page->LVFindColumnString(LMIDIControlPage::kListId, 0, "Play/Pause");
        ASSERT_GE(row, 0);
        page->LVSetSel(LMIDIControlPage::kListId, row, true);
        // Set up before the Set command below, which opens the learn dialog; the note is sent only
        // once that dialog exists.
        WhenReady([] { return OpenWindowOf<LMIDIChangeDlg>() != nullptr; },
                  [&] { pad.Send({ 0x90, 0x24, 0x7f }); });
        sheet.SendCommand(LMIDIControlPage::kSetId);
        // Read before OK: the note being learnt must not also run Play/Pause.
        nothingRanWhileLearning = !main.Ran(1433);
        sheet.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(sheet.Open(&main, "Preferences"));
    EXPECT_TRUE(nothingRanWhileLearning);
    EXPECT_TRUE(main.GetMidiInputMonitor()->IsRunning());
    // Emptied so that only the note sent next can account for command 1433.
    main.commands.clear();
    EXPECT_EQ(pad.Send({ 0x90, 0x24, 0x7f }), 1u);
    EXPECT_TRUE(RunLoopUntil([&] { return main.Ran(1433); }));
}

TEST_F(MainPreferencePages, AKeyGivenOnTheHotkeyPageRunsAndShowsInTheMenus)
{
    std::unique_ptr<LPropertyPage> made = MakeHotKeysPage();
    auto* page = dynamic_cast<LHotKeysPage*>(made.get());
    ASSERT_NE(page, nullptr);
    LPropertySheet sheet;
    sheet.AddPage(*page, LHotKeysPage::kGenData, nullptr);
    const LKey key = LKey::Char(u'J', LKey::kModCtrl | LKey::kModAlt);
    WhenShown(sheet, [&] {
        page->TABSetCurSel(LHotKeysPage::kTabsId, 2);
        // Sent after the tab is selected, so the page can react to the change before the row is
        // looked up.
        sheet.SendCommand(LHotKeysPage::kCmdTabChanged);
        const int row = page->LVFindColumnString(LHotKeysPage::kListId, 0, "Toggle Shuffle Mode");
        ASSERT_GE(row, 0);
        page->LVSetSel(LHotKeysPage::kListId, row, true);
        // The framework's key capture takes the combination the user presses.
        WhenReady([] { return OpenWindowOf<LKeyChangeDlg>() != nullptr; }, [&] {
            OpenWindowOf<LKeyChangeDlg>()->EvKeyDown(key);
        });
        sheet.SendCommand(LHotKeysPage::kAddKeyId);
        sheet.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(sheet.Open(&main, "Preferences"));
    VKeyCommands& keys = VKeyCommandsSingleton::Instance();
    // After OK the key map is not built yet, though the shortcut text is already right; the menu
    // lookup is checked only after RefreshMenu.
    EXPECT_FALSE(keys.IsMapBuilt());
    EXPECT_EQ(KeyShortcutTextForCommand(keys, 1373), "Ctrl+Alt+J");
    main.RefreshMenu(); // what the window does when the preferences close
    EXPECT_EQ(LMainMenu::CommandForKey(key), 1373);
    // A different combination must not lead to the same command.
    EXPECT_NE(LMainMenu::CommandForKey(LKey::Char(u'S', LKey::kModCtrl)), 1373);
}

} // namespace
