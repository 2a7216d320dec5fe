// The Controller page in a sheet of its own under Xvfb, on in-process MIDI
// sources: the device list, choosing a map by the device's name and in the
// pull-down, learning a control (re-assignment across decks, the jog rows),
// clearing, "Set all to Default", and what OK stores and hands to the
// running monitor.

#include "support/DialogTestSupport.h"
#include "support/MidiTestSupport.h"

#include "LMIDIControlPage.h"
#include "LMakerServices.h"
#include "LMidiRecorder.h"
#include "LPropertySheet.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MidiInput.h"
#include "VMidiLearnDialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the page inside a real preferences sheet. A test stores its settings first, then acts on
// the page from a callback once the sheet is shown; the sheet closes with OK or Cancel, and only
// after that are the stored settings and the monitor's output checked. Alerts are recorded and
// answered by the page's subclass rather than shown, and a recording target collects what a
// running monitor fires. The program's command list and the settings outlive a single test, so
// SetUp clears the ones used here before each test.
class TestMidiPage : public LMIDIControlPage {
public:
    using LMIDIControlPage::LMIDIControlPage;
    // The base method is not called, so no alert waits for a user inside the sheet's loop. Answers
    // are taken from the front of the queue; once it is empty the reply is 1, which lets the
    // re-assignment and the clearing in these tests go ahead.
    short RunAlert(LAlert& alert) override
    {
        asked.push_back(std::string(alert.caption) + ": " + alert.message);
        if (answers.empty())
            return 1;
        const short a = answers.front();
        answers.pop_front();
        return a;
    }
    // One entry per alert, as "caption: message" in the order asked. Tests check the size as well
    // as the text, so a second, unexpected question fails them.
    std::vector<std::string> asked;
    std::deque<short> answers;
};

// Records only the command number and ignores the event, so a check on it says which command
// fired, not with what value.
class FakeTarget : public VMidiCommandTarget {
public:
    void MidiCommand(int command, const LMidiEvent&) override { commands.push_back(command); }
    void MidiDeviceFailed() override { ++failures; }
    std::vector<int> commands;
    int failures = 0;
};

// The buffer is zeroed first, so the result is a terminated string even if the call writes
// nothing.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(section, name, "", value);
    return value;
}

// This reads the widget's own flag. A widget whose parent is disabled still counts as sensitive
// here; gtk_widget_is_sensitive takes the parents into account too.
bool Sensitive(LWindow& w, int id)
{
    return gtk_widget_get_sensitive(w.FindControl(id));
}

std::string PDLText(LWindow& w, int id, int index)
{
    char text[260] = {};
    w.PDLGetText(id, index, text);
    return text;
}

// Pages, sheets and monitors are locals of each test. Only the recording target belongs to the
// fixture, along with the helpers that stand for a user's actions.
class MidiControlPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no test touches a
        // widget without a display.
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LThreadRunOnMainThread::Init();
        // A test that ends with OK stores these items. Left in place, they would choose a source
        // or a map for the next test's page.
        for (const char* name : { "MidiControl", "SelectedMidiMap", "MidiButtonToggleModeOn", "MidiJogWheelConfig",
                                  "MidiJogWheelMagnitude", "MidiJogWheelLatency", "MidInvertJogWheelDirection" })
            LUserSettingDeleteItem("Settings", name);
        // The stored words are removed before the lists are defined, so no word from an earlier
        // test is there to be picked up.
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        DefineKeyCommands(VKeyCommandsSingleton::Instance(), VKeyCommandsMIDISingleton::Instance());
    }
    // The same list is given to the monitors, so a word the page hands over on OK can be tested by
    // sending its message.
    VKeyCommands& Program() { return VKeyCommandsMIDISingleton::Instance(); }
    // Changes the live list and the stored setting together, so that the page and the monitor
    // start from the same word. The setting is decimal text under the command's name: 0x3c90 is
    // stored as "15504". The command must be in the list, because the result of the lookup is used
    // unchecked.
    void SetProgramWord(int command, uint16_t word)
    {
        Program().SetMidiWord(const_cast<VKeyCommand&>(*Program().FindByCommand(command)), word);
        char text[16];
        std::snprintf(text, sizeof text, "%u", word);
        LUserSettingSetString(VKeyCommand::kMidiSection, Program().FindByCommand(command)->name, text);
    }
    // Opens a sheet holding page; action runs once shown, then end closes it.
    bool RunSheet(TestMidiPage& page, const std::function<void(LPropertySheet&)>& action, int end = kCmdOk)
    {
        // The sheet is a local and the page belongs to the caller, so a test can still read what
        // the page recorded after the sheet is gone.
        LPropertySheet sheet;
        sheet.AddPage(page, LMIDIControlPage::kGenData, nullptr);
        // This has to be set up before Open, which does not return until the sheet is closed.
        // Capturing the action and the sheet by reference is sound for the same reason: both live
        // until Open returns.
        WhenShown(sheet, [&, end] {
            action(sheet);
            sheet.SendCommand(end);
        });
        // The tests rely on this being true after OK and false after Cancel.
        return sheet.Open(nullptr, "Preferences");
    }
    // Makes the choice a user would make: finds the entry by its text, selects it, then sends the
    // change command itself. A failed assertion leaves only this helper; the calling test goes on.
    static void Choose(LPropertySheet& sheet, TestMidiPage& page, int pullDown, const char* text)
    {
        const int index = page.PDLFindString(pullDown, text);
        ASSERT_GE(index, 0) << text;
        page.PDLSetCurSel(pullDown, index);
        // Any pull-down other than the device list is treated as the map list.
        sheet.SendCommand(pullDown == LMIDIControlPage::kDeviceId ? LMIDIControlPage::kCmdDeviceChanged
                                                                  : LMIDIControlPage::kCmdMapChanged);
    }
    // Tab 0 holds the rows of deck A and tab 2 those of "General". As with the pull-downs, the
    // change command is sent explicitly after the selection.
    static void ShowTab(LPropertySheet& sheet, TestMidiPage& page, int tab)
    {
        page.TABSetCurSel(LMIDIControlPage::kTabsId, tab);
        sheet.SendCommand(LMIDIControlPage::kCmdTabChanged);
    }
    static void Select(TestMidiPage& page, const char* text)
    {
        // Every row is deselected first, so the following command acts on the one named row and
        // not on a selection left from before.
        for (int i = 0; i < page.LVGetCount(LMIDIControlPage::kListId); ++i)
            page.LVSetSel(LMIDIControlPage::kListId, i, false);
        // Column 0 holds the command's name as the tab shows it, without the deck: "Play/Pause",
        // not "Play/Pause (A)".
        const int row = page.LVFindColumnString(LMIDIControlPage::kListId, 0, text);
        ASSERT_GE(row, 0) << text;
        page.LVSetSel(LMIDIControlPage::kListId, row, true);
    }
    // As a fixture member it outlives the monitors, which are locals of the test bodies and hold
    // on to it.
    FakeTarget target;
};

TEST_F(MidiControlPage, WithoutAnySourceOnlyNoneIsListedAndThePageIsDisabled)
{
    // Real sources would add entries to the device list and break the count of one below.
    if (LMidiRecordDevice::GetDeviceCount() > 0)
        GTEST_SKIP() << "this machine has MIDI sources of its own";
    // Without a monitor the page must still open, edit and store; only the handing over of new
    // words falls away.
    TestMidiPage page(nullptr);
    EXPECT_TRUE(RunSheet(page, [&](LPropertySheet&) {
        EXPECT_EQ(page.PDLGetCount(LMIDIControlPage::kDeviceId), 1);
        EXPECT_EQ(PDLText(page, LMIDIControlPage::kDeviceId, 0), "None");
        for (int id : { LMIDIControlPage::kMapId, LMIDIControlPage::kSetId, LMIDIControlPage::kJogWheelId,
                        LMIDIControlPage::kDefaultsId, LMIDIControlPage::kToggleModeId })
            EXPECT_FALSE(Sensitive(page, id)) << id;
    }));
    // OK stores the shown entry even though nobody chose it.
    EXPECT_EQ(Setting("Settings", "MidiControl"), "None");
}

TEST_F(MidiControlPage, ThePlaceholderLeavesAndTheChosenSourceStays)
{
    platform::MidiVirtualSource keyboard("USB Keyboard");
    platform::MidiVirtualSource controller("DJ Controller");
    TestMidiPage page(nullptr);
    EXPECT_TRUE(RunSheet(page, [&](LPropertySheet& sheet) {
        // The count is taken from the page, not fixed, because the machine may have sources of its
        // own. With just the two made here it is 4: the placeholder, both sources and "None".
        const int count = page.PDLGetCount(LMIDIControlPage::kDeviceId);
        EXPECT_EQ(PDLText(page, LMIDIControlPage::kDeviceId, 0), LMIDIControlPage::kSelectDevice);
        EXPECT_EQ(PDLText(page, LMIDIControlPage::kDeviceId, count - 1), "None");
        EXPECT_FALSE(Sensitive(page, LMIDIControlPage::kMapId));
        Choose(sheet, page, LMIDIControlPage::kDeviceId, "DJ Controller");
        // The placeholder goes once a source is chosen, so each later entry moves up by one. That
        // is why the next check asks for the current selection and does not reuse an earlier
        // index.
        EXPECT_EQ(page.PDLGetCount(LMIDIControlPage::kDeviceId), count - 1);
        EXPECT_EQ(PDLText(page, LMIDIControlPage::kDeviceId, page.PDLGetCurSel(LMIDIControlPage::kDeviceId)),
                  "DJ Controller");
        // Here the parents' state is included: the controls must really be usable, not just have
        // their own flag set.
        for (int id : { LMIDIControlPage::kMapId, LMIDIControlPage::kJogWheelId, LMIDIControlPage::kTabsId,
                        LMIDIControlPage::kToggleModeId })
            EXPECT_TRUE(gtk_widget_is_sensitive(page.FindControl(id))) << id;
        // "DJ Controller" contains no model's name, so no built-in map is chosen for it.
        EXPECT_EQ(page.PDLGetCurSel(LMIDIControlPage::kMapId), LMIDIControlPage::kCustomMapEntry);
        WaitForDraw(sheet.GetGtkWindow());
        ScreenshotOf(sheet.GetGtkWindow(), "MidiControlPage");
    }));
    EXPECT_EQ(Setting("Settings", "MidiControl"), "DJ Controller");
    EXPECT_EQ(Setting("Settings", "SelectedMidiMap"), "Custom Command Map");

    // Choosing the placeholder itself chooses the first source.
    LUserSettingDeleteItem("Settings", "MidiControl");
    // A new page is needed, since the placeholder is listed only while no source is stored; the
    // first page has already stored one.
    TestMidiPage again(nullptr);
    EXPECT_TRUE(RunSheet(again, [&](LPropertySheet& sheet) {
        again.PDLSetCurSel(LMIDIControlPage::kDeviceId, 0);
        sheet.SendCommand(LMIDIControlPage::kCmdDeviceChanged);
        // Index 0 was the placeholder when it was selected. After its removal the same index is
        // the first source.
        EXPECT_EQ(again.PDLGetCurSel(LMIDIControlPage::kDeviceId), 0);
        EXPECT_NE(PDLText(again, LMIDIControlPage::kDeviceId, 0), LMIDIControlPage::kSelectDevice);
    }));
    // Compared with the device list itself, because a source of the machine's own may come before
    // the two made here.
    EXPECT_EQ(Setting("Settings", "MidiControl"), LMidiRecordDevice::GetDeviceName(0));
}

// The name contains both "MC6000", map 1, and "4SET", map 3. The order of the maps decides, so map
// 1 is taken.
TEST_F(MidiControlPage, ASourceNamedWithTwoModelsTakesTheFirstModelsMap)
{
    platform::MidiVirtualSource both("Numark MC6000 4SET Edition");
    TestMidiPage page(nullptr);
    EXPECT_TRUE(RunSheet(page, [&](LPropertySheet& sheet) {
        Choose(sheet, page, LMIDIControlPage::kDeviceId, both.Name().c_str());
        EXPECT_EQ(PDLText(page, LMIDIControlPage::kMapId, page.PDLGetCurSel(LMIDIControlPage::kMapId)),
                  "MC6000 Default Map");
        EXPECT_TRUE(page.IsMidiMapDefault(MidiMap(1)));
        // The map's words now differ from the saved ones, so there is something for the button to
        // take back.
        EXPECT_TRUE(Sensitive(page, LMIDIControlPage::kDefaultsId));
    }));
    EXPECT_EQ(Setting("Settings", "MidiJogWheelConfig"), "1");
    EXPECT_EQ(Setting("Settings", "SelectedMidiMap"), "MC6000 Default Map");
}

TEST_F(MidiControlPage, EachMapAppliedAndConfirmedFiresItsCommandsThroughTheMonitor)
{
    platform::MidiVirtualSource controller("DJ Controller");
    // Stored before the monitor starts, because StartMidiMonitor is given no source.
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "DJ Controller"));
    VMidiMonitor monitor(Program(), target);
    ASSERT_EQ(VMidiMonitor::ProgramMonitor(), &monitor);
    monitor.StartMidiMonitor();
    ASSERT_TRUE(monitor.IsRunning());
    // One monitor runs through all the maps, so each OK has to replace the words of the map
    // before; a word left behind would show up as a wrong or extra command.
    for (int m = 0; m < kMidiMapCount; ++m) {
        TestMidiPage page(&monitor);
        const std::string entry = std::string(MidiMapModel(m)) + " Default Map";
        EXPECT_TRUE(RunSheet(page, [&](LPropertySheet& sheet) {
            Choose(sheet, page, LMIDIControlPage::kMapId, entry.c_str());
            EXPECT_TRUE(page.IsMidiMapDefault(MidiMap(m))) << entry;
            EXPECT_EQ(page.PDLGetCurSel(LMIDIControlPage::kMapId), m);
        }));
        EXPECT_EQ(Setting("Settings", "MidiJogWheelConfig"), m == kMidiMap4Set ? "0" : "1") << entry;
        EXPECT_EQ(Setting("Settings", "SelectedMidiMap"), entry);
        // The first and last pair of the map fire their commands at once.
        const MIDICommand* map = MidiMap(m);
        // The pair count leaves out the closing entry with command 0, so count - 1 is the last
        // real pair.
        for (const MIDICommand& pair : { map[0], map[MidiMapPairCount(m) - 1] }) {
            EXPECT_EQ(Setting(VKeyCommand::kMidiSection, Program().FindByCommand(pair.command)->name),
                      std::to_string(pair.word));
            target.commands.clear();
            // The low byte of a word is the status and the high byte the control's number: 0x1290
            // is sent as 0x90, 0x12. The value 0x7f matters for notes, since a note-on with
            // velocity 0 counts as a note-off in MIDI.
            EXPECT_EQ(controller.Send({ uint8_t(pair.word & 0xff), uint8_t(pair.word >> 8), 0x7f }), 1u);
            // Delivery is not immediate, so the loop runs until something arrives. The comparison
            // after it then demands exactly this one command.
            EXPECT_TRUE(RunUntil([&] { return !target.commands.empty(); })) << entry;
            EXPECT_EQ(target.commands, std::vector<int> { pair.command }) << entry;
        }
    }
}

TEST_F(MidiControlPage, LearningADeckBWordFromDeckANamesBothAndEmptiesTheHiddenRow)
{
    platform::MidiVirtualSource controller("DJ Controller");
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "DJ Controller"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "SelectedMidiMap", "Custom Command Map"));
    // Deck B gets the word before the monitor and the page exist, so both begin with it in use.
    SetProgramWord(1434, MidiWord(0x90, 0x3c)); // Play/Pause (B)
    VMidiMonitor monitor(Program(), target);
    monitor.StartMidiMonitor();
    TestMidiPage page(&monitor);
    bool monitorStoppedWhileLearning = false;
    EXPECT_TRUE(RunSheet(page, [&](LPropertySheet& sheet) {
        EXPECT_FALSE(Sensitive(page, LMIDIControlPage::kDefaultsId));
        ShowTab(sheet, page, 0);
        Select(page, "Play/Pause");
        // Set up before the Set command is sent, because that command returns only when the learn
        // dialog has closed. The key is therefore pressed from inside the nested loop.
        WhenReady([] { return OpenWindowOf<LMIDIChangeDlg>() != nullptr; }, [&] {
            // Noted here and checked at the end. With the monitor still running, the pressed key
            // could fire deck B's command while it is being learnt.
            monitorStoppedWhileLearning = !monitor.IsRunning();
            controller.Send({ 0x90, 0x3c, 0x7f });
        });
        sheet.SendCommand(LMIDIControlPage::kSetId);
        EXPECT_EQ(page.WorkingList().FindByCommand(1433)->midiWord, MidiWord(0x90, 0x3c));
        // A word belongs to one row at a time, so deck B's row is emptied although tab 0 does not
        // show it.
        EXPECT_EQ(page.WorkingList().FindByCommand(1434)->midiWord, 0);
        EXPECT_TRUE(Sensitive(page, LMIDIControlPage::kDefaultsId));
        EXPECT_EQ(page.PDLGetCurSel(LMIDIControlPage::kMapId), LMIDIControlPage::kCustomMapEntry);
    }));
    EXPECT_TRUE(monitorStoppedWhileLearning);
    EXPECT_TRUE(monitor.IsRunning());
    ASSERT_EQ(page.asked.size(), 1u);
    EXPECT_EQ(page.asked[0], "Already Defined: The MIDI Command 'Note 60, channel 1' is already used for Play/Pause by Deck B. "
                             "Would you like to re-assign the MIDI command 'Note 60, channel 1' to Play/Pause for Deck A and "
                             "delete the previous assignment?");
    // The learnt word is live at once after OK.
    EXPECT_EQ(Setting(VKeyCommand::kMidiSection, "Play/Pause (A)"), std::to_string(MidiWord(0x90, 0x3c)));
    // An emptied row is stored as "0"; its item is not removed.
    EXPECT_EQ(Setting(VKeyCommand::kMidiSection, "Play/Pause (B)"), "0");
    target.commands.clear();
    controller.Send({ 0x90, 0x3c, 0x7f });
    EXPECT_TRUE(RunUntil([&] { return !target.commands.empty(); }));
    // The same key now fires 1433 alone, which shows that the restarted monitor no longer has the
    // old assignment.
    EXPECT_EQ(target.commands, std::vector<int> { 1433 });
}

TEST_F(MidiControlPage, LearningTheDragRowOpensTheJogWheelSetUpForThatDeck)
{
    platform::MidiVirtualSource controller("DJ Controller");
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "DJ Controller"));
    TestMidiPage page(nullptr);
    // Starts at a value no deck has, so a set-up dialog that never opened cannot pass as deck 0.
    int deck = -1;
    EXPECT_FALSE(RunSheet(page, [&](LPropertySheet& sheet) {
        ShowTab(sheet, page, 0);
        Select(page, "Jog Wheel(Wave Dragging)");
        WhenReady([] { return OpenWindowOf<VJogWheelConfigDlg>() != nullptr; }, [&] {
            auto* setup = OpenWindowOf<VJogWheelConfigDlg>();
            deck = setup->ShownDeck();
            // The set-up must be closed here, or the Set command below would never return.
            setup->SendCommand(kCmdCancel);
        });
        sheet.SendCommand(LMIDIControlPage::kSetId);
        EXPECT_EQ(OpenWindowOf<LMIDIChangeDlg>(), nullptr);
    }, kCmdCancel));
    EXPECT_EQ(deck, 0);
    EXPECT_TRUE(page.asked.empty());
}

TEST_F(MidiControlPage, ClearAllOnGeneralClearsOnlyGeneralRowsAndKeepsTheMapChoice)
{
    platform::MidiVirtualSource controller("Reloop 4SET");
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "Reloop 4SET"));
    TestMidiPage page(nullptr);
    EXPECT_FALSE(RunSheet(page, [&](LPropertySheet& sheet) {
        EXPECT_EQ(page.PDLGetCurSel(LMIDIControlPage::kMapId), kMidiMap4Set); // by the source's name
        // The jog coding comes along with the map: 0 for this one, 1 for the others.
        EXPECT_EQ(page.directionCoding, 0);
        ShowTab(sheet, page, 2);
        sheet.SendCommand(LMIDIControlPage::kClearAllId);
        // A failed assertion leaves only this callback. RunSheet still sends the closing command,
        // so the test does not hang.
        ASSERT_EQ(page.asked.size(), 1u);
        EXPECT_EQ(page.asked[0], "Clear all MIDI commands: Are you sure you want to remove all associated MIDI "
                                 "commands for the tab 'General'?");
        // The reference is kept across "Set all to Default" below, so the later check reads the
        // same list after it has been restored.
        const VKeyCommands& working = page.WorkingList();
        EXPECT_EQ(working.FindByCommand(1374)->midiWord, 0);                         // Record (General)
        EXPECT_EQ(working.FindByCommand(1433)->midiWord, MidiWord(0x91, 0x0e));      // deck A kept
        EXPECT_EQ(working.FindByCommand(1592)->midiWord, 0);                         // Volume (Master) too
        // The list no longer equals the map after clearing, yet the chosen entry stays.
        EXPECT_EQ(page.PDLGetCurSel(LMIDIControlPage::kMapId), kMidiMap4Set);
        for (int i = 0; i < page.LVGetCount(LMIDIControlPage::kListId); ++i) {
            char cell[32] = {};
            page.LVGetColumnString(LMIDIControlPage::kListId, i, 1, cell);
            EXPECT_STREQ(cell, "") << i;
        }
        // "Set all to Default" returns to the words saved before.
        sheet.SendCommand(LMIDIControlPage::kDefaultsId);
        // The saved words count, not the map's. SetUp removed them all, so deck A's row goes from
        // 0x0e91 back to 0.
        EXPECT_EQ(working.FindByCommand(1433)->midiWord, 0);
        EXPECT_FALSE(Sensitive(page, LMIDIControlPage::kDefaultsId));
    }, kCmdCancel));
    EXPECT_EQ(Setting("Settings", "MidiControl"), "Reloop 4SET"); // Cancel stores nothing
    EXPECT_EQ(Setting("Settings", "SelectedMidiMap"), "");
}

} // namespace

namespace {

// The path is joined to the setting with a single slash, although the setting already ends in one.
TEST_F(MidiControlPage, TheHardwareLinkOpensBelowTheWebSiteSetting)
{
    ASSERT_TRUE(LUserSettingSetString(kMakerServicesSection, "WebSite", "http://127.0.0.1:9/maker/"));
    TestMidiPage page(nullptr);
    // This string hides the fixture's member of the same name within the test.
    std::string target;
    EXPECT_FALSE(RunSheet(page, [&](LPropertySheet&) {
        // Read while the sheet is open, because the control belongs to the shown page.
        target = LWindow::HLGetTarget(page.FindControl(LMIDIControlPage::kHardwareLinkId));
    }, kCmdCancel));
    EXPECT_EQ(target, "http://127.0.0.1:9/maker/dj/midi-hardware");
    // Switched off: the link opens nothing.
    ASSERT_TRUE(LUserSettingSetString(kMakerServicesSection, "WebSite", ""));
    // A second page is opened so that the changed setting is read anew.
    TestMidiPage off(nullptr);
    EXPECT_FALSE(RunSheet(off, [&](LPropertySheet&) {
        target = LWindow::HLGetTarget(off.FindControl(LMIDIControlPage::kHardwareLinkId));
    }, kCmdCancel));
    EXPECT_EQ(target, "");
    // SetUp does not clear this section, so the test removes its own item.
    LUserSettingDeleteItem(kMakerServicesSection, "WebSite");
}

} // namespace
