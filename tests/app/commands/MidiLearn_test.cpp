// The MIDI learn and jog-wheel dialogs on an in-process MIDI source under
// Xvfb: "Press MIDI Key" closes on the first message, a source that cannot be
// opened is told, and the jog-wheel set-up lists a deck's rows and takes a
// captured turn into the list, its coding radios and the latency tip.

#include "support/DialogTestSupport.h"

#include "LMidiRecorder.h"
#include "LMidiSong.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MidiInput.h"
#include "VKeyCommands.h"
#include "VMidiLearnDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Opens each dialog on a virtual source and plays the controller's part from a callback. The
// callback is set up before Open, which blocks until the dialog closes; it sends raw MIDI bytes,
// waits until the dialog has taken them and then presses a button. Results arrive through the
// references given to the dialog: a track, or the fixture's command list, deck records and jog
// settings, which are checked after Open returns. IndexOf turns a source's name into the device
// number Open needs, and an unlisted name gives UINT_MAX, a number that cannot be opened.
unsigned IndexOf(const std::string& name)
{
    const std::vector<std::string> names = LMidiRecordDevice::GetDeviceNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<unsigned>(i);
    ADD_FAILURE() << name << " is not listed";
    return UINT_MAX;
}

// Uses lists of its own, not the program's shared ones, so what a dialog writes stays within one
// test.
class MidiLearn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LThreadRunOnMainThread::Init();
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        DefineKeyCommands(keys, midi);
        // One record for each deck; the index is the deck, 0 for A and 1 for B.
        records[0] = VMidiMonitor::InitialScratch(0);
        records[1] = VMidiMonitor::InitialScratch(1);
        // Notes the alert and answers 1 at once, so no alert blocks a dialog's loop. It captures
        // the fixture, which outlives the dialogs that are given it.
        runAlert = [this](LAlert& alert) {
            alerts.push_back(std::string(alert.caption) + ": " + alert.message);
            return short(1);
        };
    }
    uint16_t Word(int command) const { return midi.FindByCommand(command)->midiWord; }
    std::string Cell(LWindow& w, int list, int row)
    {
        char text[260] = {};
        w.LVGetColumnString(list, row, 1, text);
        return text;
    }

    // Built with the fixture, before SetUp and the test body, so it is already listed when IndexOf
    // looks for it.
    platform::MidiVirtualSource source { "Learn Controller" };
    VKeyCommands keys, midi;
    VMidiMonitor::VMIDIScratch records[2];
    std::vector<std::string> alerts;
    LAlertRunner runAlert;
    // The set-up dialog works on these by reference. A test compares them with these starting
    // values to tell what a capture or OK has changed.
    int coding = 0, magnitude = 2, latency = 100;
    bool invert = false;
};

TEST_F(MidiLearn, PressMidiKeyClosesOnTheFirstMessageANoteOffToo)
{
    LMidiTrack track;
    LMIDIChangeDlg dialog(track);
    WhenReady([] { return OpenWindowOf<LMIDIChangeDlg>() != nullptr; },
              [&] {
                  ScreenshotOf(dialog.GetGtkWindow(), "MidiLearnPressMidiKey");
                  // The first message is a note-off and is enough to close the dialog; the note-on
                  // after it must not replace it.
                  source.Send({ 0x80, 0x40, 0x00 });
                  source.Send({ 0x90, 0x41, 0x7f });
              });
    EXPECT_TRUE(dialog.Open(nullptr, IndexOf(source.Name())));
    // At least one, not exactly one, since the second message may or may not be recorded before
    // the dialog closes.
    ASSERT_GE(track.Count(), 1u);
    EXPECT_EQ(track.GetEvent(0).MidiWord(), MidiWord(0x80, 0x40));
}

TEST_F(MidiLearn, ASourceThatCannotBeOpenedIsToldAndLearnsNothing)
{
    LMidiTrack track;
    LMIDIChangeDlg learn(track);
    learn.runAlert = runAlert;
    // No callback is set up, so this must fail without showing the dialog; a dialog left open
    // would wait for ever.
    EXPECT_FALSE(learn.Open(nullptr, UINT_MAX));
    VJogWheelConfigDlg setup(midi, records, coding, magnitude, latency, invert);
    setup.runAlert = runAlert;
    EXPECT_FALSE(setup.Open(nullptr, UINT_MAX, 0));
    const std::string told = "Cannot start midi device.: Cannot start midi device you have specified in MIDI Control Setup.";
    // One alert from each dialog, with the same text.
    EXPECT_EQ(alerts, (std::vector<std::string> { told, told }));
    EXPECT_EQ(track.Count(), 0u);
}

TEST_F(MidiLearn, SetUpForDeckBShowsItsRowsAndATouchTurnReleaseCaptureFillsThem)
{
    VJogWheelConfigDlg setup(midi, records, coding, magnitude, latency, invert);
    setup.runAlert = runAlert;
    int shownTab = -1, rows = 0;
    char title[260] = {};
    bool radio1 = false;
    std::vector<std::string> cells;
    WhenShown(setup, [&] {
        shownTab = setup.TABGetCurSel(VJogWheelConfigDlg::kTabsId);
        rows = setup.LVGetCount(VJogWheelConfigDlg::kListId);
        setup.GetText(VJogWheelConfigDlg::kCaptureId, title, sizeof title);
        WaitForDraw(setup.GetGtkWindow());
        ScreenshotOf(setup.GetGtkWindow(), "JogWheelSetUp");
        // Set up before the capture command is sent further down, because that command returns
        // only after the capture dialog has closed.
        WhenReady([] { return OpenWindowOf<VJogWheelControlCaptureDialog>() != nullptr; }, [&] {
            auto* capture = OpenWindowOf<VJogWheelControlCaptureDialog>();
            // A touch, three turning steps and a release, all on channel 2: note-on 0x36,
            // controller 0x22 with the values 1, 2, 1, then note-off 0x36. Each kind of message
            // fills a different row.
            for (const std::vector<uint8_t>& m : std::vector<std::vector<uint8_t>> {
                     { 0x91, 0x36, 0x7f }, { 0xb1, 0x22, 0x01 }, { 0xb1, 0x22, 0x02 }, { 0xb1, 0x22, 0x01 },
                     { 0x81, 0x36, 0x00 } })
                source.Send(m);
            // All five must have arrived before OK, or the capture would be judged without its
            // release.
            EXPECT_TRUE(RunLoopUntil([&] { return capture->CapturedCount() == 5; }));
            capture->SendCommand(kCmdOk);
        });
        setup.SendCommand(VJogWheelConfigDlg::kCaptureId);
        // Read after the capture but before OK, so the list must show the new words at once.
        for (int i = 0; i < setup.LVGetCount(VJogWheelConfigDlg::kListId); ++i)
            cells.push_back(Cell(setup, VJogWheelConfigDlg::kListId, i));
        radio1 = setup.GetRadioCheck(VJogWheelConfigDlg::kCoding1Id);
        // Changed only after the capture, so the 250 checked below can come only from the set-up's
        // own OK.
        setup.UDSetInt(VJogWheelConfigDlg::kLatencyId, 250);
        setup.SendCommand(kCmdOk);
    });
    EXPECT_TRUE(setup.Open(nullptr, IndexOf(source.Name()), 1));
    EXPECT_EQ(shownTab, 1);
    EXPECT_EQ(rows, 4);
    EXPECT_STREQ(title, "Configure Jog Wheel(Dial) Controls for Deck B");
    EXPECT_EQ(Word(1648), MidiWord(0x91, 0x36)); // start
    EXPECT_EQ(Word(1608), MidiWord(0xb1, 0x22)); // jog
    EXPECT_EQ(Word(1654), MidiWord(0x81, 0x36)); // stop
    EXPECT_EQ(Word(1660), 0);                    // toggle left alone
    EXPECT_EQ(Word(1647), 0);                    // deck A untouched
    // Sorted because the order of the rows is not what is tested. The numbers are decimal and
    // channels count from 1: 0xb1, 0x22 reads "Control 34, channel 2".
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string> { "", "Control 34, channel 2", "Note 54, channel 2", "Note off 54, channel 2" }));
    EXPECT_TRUE(radio1);
    // The captured values 1 and 2 give coding 1, up from the starting 0.
    EXPECT_EQ(coding, 1);
    EXPECT_EQ(latency, 250);
    EXPECT_EQ(magnitude, 2);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MidiLearn, AJogOnlyCaptureShowsTheLatencyTipAndTooFewOrTooManyEventsStartAgain)
{
    // Starts at 1 so that the 0 expected at the end must come from the capture.
    coding = 1;
    VJogWheelConfigDlg setup(midi, records, coding, magnitude, latency, invert);
    setup.runAlert = runAlert;
    bool tip = false;
    // Starting at 99 makes sure the zeros checked below were really read in the callback.
    size_t afterTooMany = 99, afterTooFew = 99;
    WhenShown(setup, [&] {
        WhenReady([] { return OpenWindowOf<VJogWheelControlCaptureDialog>() != nullptr; }, [&] {
            auto* capture = OpenWindowOf<VJogWheelControlCaptureDialog>();
            // Two turning events are not enough: told, emptied, still open.
            source.Send({ 0xb0, 0x21, 0x41 });
            source.Send({ 0xb0, 0x21, 0x41 });
            EXPECT_TRUE(RunLoopUntil([&] { return capture->CapturedCount() == 2; }));
            capture->SendCommand(kCmdOk);
            // The alert is answered at once, so the capture has already been emptied when the
            // command returns.
            afterTooFew = capture->CapturedCount();
            // A turn that fills the capture is too large: told, started afresh.
            for (int i = 0; i < 300; ++i)
                source.Send({ 0xb0, 0x21, 0x41 });
            // Waits for the alert, not for a count: the capture reacts by itself when it is full,
            // without any button.
            EXPECT_TRUE(RunLoopUntil([&] { return alerts.size() == 2; }));
            afterTooMany = capture->CapturedCount();
            // Two events were refused and four are accepted. That they are shows the capture still
            // works after both restarts.
            for (int i = 0; i < 4; ++i)
                source.Send({ 0xb0, 0x21, 0x41 });
            EXPECT_TRUE(RunLoopUntil([&] { return capture->CapturedCount() == 4; }));
            capture->SendCommand(kCmdOk);
        });
        setup.SendCommand(VJogWheelConfigDlg::kCaptureId);
        // Read before Cancel, while the set-up dialog and its tip still exist.
        tip = setup.BubbleTipHasActiveBubble();
        setup.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(setup.Open(nullptr, IndexOf(source.Name()), 0));
    ASSERT_EQ(alerts.size(), 2u);
    // The recorder joins caption and message with a colon, so cutting at the first colon leaves
    // the caption alone to compare.
    EXPECT_EQ(alerts[0].substr(0, alerts[0].find(':')), "Please use the Jog Wheel(Dial)");
    EXPECT_EQ(alerts[1].substr(0, alerts[1].find(':')), "Jog Wheel(Dial) movement was too large");
    EXPECT_EQ(afterTooFew, 0u);
    EXPECT_EQ(afterTooMany, 0u);
    EXPECT_TRUE(tip);
    // The capture wrote at once: cancelling the set-up keeps the jog row and
    // the coding, but not the set-up's own controls.
    EXPECT_EQ(Word(1607), MidiWord(0xb0, 0x21));
    // The value 0x41 in every turning event gives coding 0, where the small values of the deck B
    // test give 1.
    EXPECT_EQ(coding, 0);
    EXPECT_EQ(latency, 100);
}

} // namespace
