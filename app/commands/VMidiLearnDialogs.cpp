/*
 * Lets the user teach MIDI controls by pressing or turning them. The single-key dialog owns its
 * recorder and closes itself on the first event. The jog-wheel configuration dialog also owns a
 * recorder, but only lends it to the capture dialog, which attaches itself as listener, buffers
 * the events and analyses them on OK. Results travel through references to the caller's command
 * list and settings, so the configuration dialog rereads those after a capture. A listener must be
 * detached before its dialog goes away, because the recorder outlives the capture dialog.
 */
#include "VMidiLearnDialogs.h"

#include "LControlFlags.h"
#include "LEditFlags.h"
#include "LListView.h"
#include "LMenu.h"
#include "LMidiSong.h"
#include "LWindowCommands.h"
#include "LWizardPage.h"
#include "VMidiCommandMaps.h"
#include "VKeyCommands.h"

#include <cstdio>

namespace {

// The entry with a null title ends the table; LVInit gets no count.
const LVColDynamicGlobal kMIDIJogListCols[] = {
    { "Control", 30, 0, false },
    { "MIDI Command", 22, 0, false },
    { nullptr, 0, 0, false },
};
const char* const kJogTabs[] = { "Deck A", "Deck B", nullptr };

// An empty std::function tests false and would throw if called, so without a runner the alert
// shows itself.
short RunWith(const LAlertRunner& runAlert, LAlert& alert)
{
    return runAlert ? runAlert(alert) : alert._Run();
}

// Every value but 1 counts as deck A, the same folding that Open and ShownDeck use.
char DeckLetter(int deck)
{
    return deck == 1 ? 'B' : 'A';
}

} // namespace

void ShowMidiDeviceFailure(const LAlertRunner& runAlert, const LWindow* parent)
{
    // The texts come from the monitor's constants, so a failing source reads the same wherever it
    // is reported.
    LAlert alert(parent, VMidiMonitor::kFailureText, VMidiMonitor::kFailureCaption);
    alert.type = LAlert::kStop;
    RunWith(runAlert, alert);
}

// ---- "Press MIDI Key"

const LDialog::OpenGenData LMIDIChangeDlg::kGenData = { 540, 86, "Press MIDI Key", false, DlgGendlgLMIDICHANGE };

void DlgGendlgLMIDICHANGE(LDialog& d, int x, int y, bool withButtons)
{
    d.AddStatic(101, "Press a midi key on midi controller", x + 18, y + 14, 504, 18);
    d.AddHLine(kNoControlId, x + 18, y + 40, 504);
    if (withButtons) {
        d.AddCancelButton(x + LDialog::kLayoutCancelX, y + 50, 100);
        d.AddOkButton(x + LDialog::kLayoutOkX, y + 50, 100);
    }
}

LMIDIChangeDlg::~LMIDIChangeDlg()
{
    // Detaching comes first, so no event can reach this object while it is being destroyed. After
    // a normal run Open has already stopped the recorder, but it is closed only here.
    m_recorder.SetNotify(nullptr);
    if (!m_recorder.IsStopped())
        m_recorder.Stop();
    m_recorder.Close();
}

bool LMIDIChangeDlg::Open(LWindow* parent, unsigned index)
{
    // Track and listener are set before Start, so the first message already finds both in place.
    m_recorder.SetTrack(&m_track);
    m_recorder.SetNotify(this);
    if (!m_recorder.Open(index) || !m_recorder.Start()) {
        m_recorder.Close();
        ShowMidiDeviceFailure(runAlert, parent);
        return false;
    }
    const bool ok = LDialog::Open(parent, kGenData);
    m_recorder.SetNotify(nullptr);
    m_recorder.Stop();
    // Only a captured message counts: OK pressed before any is no control.
    return ok && m_taken && m_track.Count() > 0;
}

void LMIDIChangeDlg::mrntfEvent(long, LMidiEvent, uint32_t)
{
    // Events that arrive between Start and the creation of the window are ignored here, as there
    // is no dialog to close yet. After the first accepted event m_taken blocks the rest, so OK is
    // sent once.
    if (m_taken || !HasWindow())
        return;
    m_taken = true;
    SendCommand(kCmdOk);
}

// ---- Jog-wheel capture

const LDialog::OpenGenData VJogWheelControlCaptureDialog::kGenData = { 540, 94, "Jog Wheel(Dial) Control Capture",
                                                                       false, DlgGendlgMIDIJOGWHEELCW };

void DlgGendlgMIDIJOGWHEELCW(LDialog& d, int x, int y, bool withButtons)
{
    d.AddStatic(VJogWheelControlCaptureDialog::kTextId,
                "Perform a small clockwise movement with the Jog Wheel(Dial). Once an event has been detected, the OK "
                "button will be enabled.",
                x + 18, y + 14, 504, 36);
    if (withButtons) {
        d.AddHelpButton(x + LDialog::kLayoutHelpX, y + 60);
        d.AddCancelButton(x + LDialog::kLayoutCancelX, y + 60, 100);
        d.AddOkButton(x + LDialog::kLayoutOkX, y + 60, 100);
    }
}

// The recorder, list, coding and flag are kept by reference and must outlive the dialog. The last
// two are written only by a successful CmOk, so Cancel leaves them alone. records is indexed with
// 0 or 1 and needs two entries.
VJogWheelControlCaptureDialog::VJogWheelControlCaptureDialog(int deck, LMidiRecorder& recorder, VKeyCommands& list,
                                                             const VMidiMonitor::VMIDIScratch* records,
                                                             int& directionCoding, bool& neitherStartNorStop)
    : m_deck(deck), m_recorder(recorder), m_list(list), m_records(records), m_coding(directionCoding),
      m_neither(neitherStartNorStop)
{
}

void VJogWheelControlCaptureDialog::InitDialog()
{
    // The recorder was opened and started by the configuration dialog; attaching here is what
    // begins the capture.
    m_recorder.SetNotify(this);
    char caption[64];
    std::snprintf(caption, sizeof caption, "Jog Wheel(Dial) Control Capture Deck %c", DeckLetter(m_deck));
    SetCaption(caption);
}

void VJogWheelControlCaptureDialog::EnableControls()
{
    // OK needs at least one buffered event. This runs again after each event and each clearing, so
    // the button follows the buffer.
    LWizardPage::EnableControlById(*this, kIdOk, m_events.Count() > 0);
}

void VJogWheelControlCaptureDialog::ClearScratchEvents()
{
    m_events.Clear();
    EnableControls();
}

void VJogWheelControlCaptureDialog::DestroyDialog()
{
    // The recorder keeps running for the configuration dialog, so it must not keep a pointer to
    // this one.
    m_recorder.SetNotify(nullptr);
}

short VJogWheelControlCaptureDialog::Alert(const char* caption, const std::string& text)
{
    LAlert alert(this, text.c_str(), caption);
    alert.type = LAlert::kStop;
    return RunWith(runAlert, alert);
}

void VJogWheelControlCaptureDialog::mrntfEvent(long, LMidiEvent event, uint32_t)
{
    if (m_events.Add(event) == VJogCaptureBuffer::kTooLarge) {
        // Nothing arrives while the alert is up; the capture starts afresh.
        m_recorder.Stop();
        Alert("Jog Wheel(Dial) movement was too large",
              "The Jog Wheel(Dial) movement was too large to reliably determine the MIDI command. Could you please "
              "try a smaller movement.");
        m_recorder.Start();
    }
    // Runs on both paths, so OK matches the buffer's count whether the event was accepted or the
    // movement was too large.
    EnableControls();
}

// Analyses the buffered events and returns true only for a usable result. The other outcomes
// explain the problem, empty the buffer and return false, so the next attempt is not mixed with
// old events and OK stays disabled until the wheel moves again.
bool VJogWheelControlCaptureDialog::CmOk()
{
    const VJogCaptureResult r = AnalyseJogCapture(m_events.Events(), m_events.Count());
    switch (r.outcome) {
    case VJogCaptureResult::kNotEnoughJog:
        Alert("Please use the Jog Wheel(Dial)",
              "There were not enough Jog Wheel(Dial) usage to accurately calculate the associated MIDI commands. Could "
              "you please retry with the Jog Wheel(Dial)");
        ClearScratchEvents();
        return false;
    case VJogCaptureResult::kOnlyStart:
    case VJogCaptureResult::kOnlyStop:
        Alert("Failed to Detect Start/End MIDI Commands",
              std::string("Only the ") + (r.outcome == VJogCaptureResult::kOnlyStart ? "Start Scratch" : "Stop Scratch") +
                  " command was detected. Could you please try again.");
        ClearScratchEvents();
        return false;
    case VJogCaptureResult::kOk: break;
    }
    // From here on the capture is accepted: the list changes first, then the coding and the flag
    // that the configuration dialog reads after Open returns.
    ApplyJogCapture(m_list, m_records[m_deck == 1 ? 1 : 0], r);
    m_coding = r.directionCoding;
    m_neither = r.NeitherStartNorStop();
    m_recorder.SetNotify(nullptr);
    return true;
}

// ---- "Configure Jog Wheel"

const LDialog::OpenGenData VJogWheelConfigDlg::kGenData = { 594, 476, "Configure Jog Wheel", false,
                                                            DlgGendlgMIDIJOGWHEELCONFIG };

void DlgGendlgMIDIJOGWHEELCONFIG(LDialog& d, int x, int y, bool withButtons)
{
    d.AddTabControl(VJogWheelConfigDlg::kTabsId, x + 18, y + 14, 558, 230);
    d.AddList(VJogWheelConfigDlg::kListId, x + 30, y + 48, 534, 150, LListFlags { 0, 0, 0, 0, 1 });
    d.AddButton(VJogWheelConfigDlg::kCaptureId, "Configure Jog Wheel(Dial) Controls", false, x + 30, y + 206, 534, 26);
    d.AddHLine(kNoControlId, x + 18, y + 254, 558);
    d.AddStatic(105, "Select the device's Jog Wheel(Dial) direction configuration:", x + 18, y + 262, 558, 18);
    // The two buttons stand for m_coding 0 and 1. The same value means opposite things under them:
    // 0x7F is forward in the first and backward in the second.
    d.AddRadioButton(VJogWheelConfigDlg::kCoding0Id, "Forward: 0x41 - 0x7F, Backward: 0x3F - 0x01", x + 30, y + 286,
                     534, 20);
    d.AddRadioButton(VJogWheelConfigDlg::kCoding1Id, "Forward: 0x01 - 0x3F, Backward: 0x7F - 0x40", x + 30, y + 308,
                     534, 20);
    d.AddStatic(110, "Additional Settings:", x + 18, y + 340, 558, 18);
    d.AddStatic(114, "Jog Wheel Latency(ms):", x + 30, y + 364, 280, 18);
    d.AddInputUpDown(VJogWheelConfigDlg::kLatencyId, LInputFlags {}, x + 320, y + 362, 90);
    d.AddStatic(117, "Increase the magnitude of the drag by:", x + 30, y + 390, 280, 18);
    d.AddInputUpDown(VJogWheelConfigDlg::kMagnitudeId, LInputFlags {}, x + 320, y + 388, 90);
    d.AddCheckBox(VJogWheelConfigDlg::kInvertId, "Invert Wheel Direction", x + 30, y + 414, 300, 20);
    d.AddHLine(kNoControlId, x + 18, y + 440, 558);
    if (withButtons) {
        d.AddHelpButton(x + 18, y + 448);
        d.AddCancelButton(x + 366, y + 448, 100);
        d.AddOkButton(x + 476, y + 448, 100);
    }
}

// Keeps the recorder running for the whole life of the dialog, so that a capture can begin without
// opening the source again. No listener is attached here. Once the dialog ends, the listener is
// cleared before the recorder is stopped and closed.
bool VJogWheelConfigDlg::Open(LWindow* parent, unsigned index, int deck)
{
    if (!m_recorder.Open(index) || !m_recorder.Start()) {
        m_recorder.Close();
        ShowMidiDeviceFailure(runAlert, parent);
        return false;
    }
    // m_deck selects the tab and indexes m_records, so it is folded to 0 or 1 before the dialog
    // runs.
    m_deck = deck == 1 ? 1 : 0;
    const bool ok = LDialog::Open(parent, kGenData);
    m_recorder.SetNotify(nullptr);
    m_recorder.Stop();
    m_recorder.Close();
    return ok;
}

void VJogWheelConfigDlg::InitDialog()
{
    TABInit(kTabsId, kJogTabs);
    // The tab must be selected before the button is titled, because TitleCaptureButton asks
    // ShownDeck, which reads the tab.
    TABSetCurSel(kTabsId, m_deck);
    HandleTABSelChange(kTabsId, kCmdTabChanged);
    LVInit(kListId, kMIDIJogListCols, nullptr);
    HandleControlRightClick(kListId, kCmdContextMenu);
    // This list event sends the capture button's own id, so Command treats both alike.
    HandleControlEvent(uint32_t(LFourChar("LVdc")), kListId, kCaptureId);
    // Any coding other than 0 checks the second button, so exactly one of the two is set.
    SetRadioCheck(kCoding0Id, m_coding == 0);
    SetRadioCheck(kCoding1Id, m_coding != 0);
    SetCheck(kInvertId, m_invert);
    UDInit(kMagnitudeId, 1, 5, 1);
    UDSetInt(kMagnitudeId, m_magnitude);
    UDInit(kLatencyId, 20, 1000, 5);
    UDSetInt(kLatencyId, m_latency);
    TitleCaptureButton();
    CmUpdateLVRows(m_deck);
}

// Reads the tab control instead of m_deck, which keeps the deck the dialog was opened for and does
// not follow later tab changes.
int VJogWheelConfigDlg::ShownDeck() const
{
    return TABGetCurSel(kTabsId) == 1 ? 1 : 0;
}

void VJogWheelConfigDlg::TitleCaptureButton()
{
    char title[64];
    std::snprintf(title, sizeof title, "Configure Jog Wheel(Dial) Controls for Deck %c", DeckLetter(ShownDeck()));
    SetText(kCaptureId, title);
}

// Rebuilds the list from the whole command list, keeping the rows whose command is one of the
// deck's four scratch commands. Rows keep their order, and several rows with the same command all
// appear.
void VJogWheelConfigDlg::CmUpdateLVRows(int deck)
{
    // deck indexes m_records below, so other values leave the list as it is.
    if (deck != 0 && deck != 1)
        return;
    const VMidiMonitor::VMIDIScratch& s = m_records[deck];
    LVClear(kListId);
    for (size_t i = 0; i < m_list.Count(); ++i) {
        const VKeyCommand& row = m_list.Row(i);
        if (row.command != s.start && row.command != s.drag && row.command != s.stop && row.command != s.toggle)
            continue;
        const int at = LVAddString(kListId, row.text);
        LVSetColumnString(kListId, at, 1, MidiWordText(row.midiWord).c_str());
    }
}

// kCaptureId arrives from the button, the list event and the context menu item; all three start
// the same capture for the deck on the shown tab.
void VJogWheelConfigDlg::Command(int id, int)
{
    switch (id) {
    case kCaptureId: CmJogWheelCapture(); break;
    case kCmdTabChanged:
        CmUpdateLVRows(ShownDeck());
        TitleCaptureButton();
        break;
    case kCmdContextMenu: CmContextMenu(); break;
    default: break;
    }
}

// Runs the capture on the shared recorder, passing on the alert runner so that tests answer its
// alerts too. After success the list and the radio buttons are refreshed, since the capture
// changed m_list and m_coding through its references.
void VJogWheelConfigDlg::CmJogWheelCapture()
{
    const int deck = ShownDeck();
    bool neither = false;
    VJogWheelControlCaptureDialog capture(deck, m_recorder, m_list, m_records, m_coding, neither);
    capture.runAlert = runAlert;
    if (!capture.Open(this, VJogWheelControlCaptureDialog::kGenData)) {
        // The capture object is a local about to be destroyed, so the recorder must not point to
        // it any longer.
        m_recorder.SetNotify(nullptr);
        return;
    }
    CmUpdateLVRows(deck);
    SetRadioCheck(kCoding0Id, m_coding == 0);
    SetRadioCheck(kCoding1Id, m_coding != 0);
    // Without start and stop commands the monitor ends a scratch only when the wheel has been idle
    // longer than the latency, so the tip points to that field.
    if (neither)
        BubbleTipRun(FindControl(kLatencyId), kLatencyTip, -1, -1, 0);
}

void VJogWheelConfigDlg::CmContextMenu()
{
    char text[64];
    std::snprintf(text, sizeof text, "Run Jog Wheel(Dial) wizard for Deck %c", DeckLetter(ShownDeck()));
    _GtkWidget* menu = LMenu::Create();
    // The item carries the capture button's id, so choosing it needs no case of its own in
    // Command.
    LMenu::AddItem(menu, kCaptureId, text);
    LMenu::Popup(*this, menu);
}

// Copies the controls into the caller's variables; magnitude, latency and inversion change nowhere
// else in this dialog. A capture may already have set m_coding, but the radio buttons have the
// last word.
bool VJogWheelConfigDlg::CmOk()
{
    m_coding = GetRadioCheck(kCoding0Id) ? 0 : 1;
    m_invert = GetCheck(kInvertId);
    m_magnitude = UDGetInt(kMagnitudeId);
    m_latency = UDGetInt(kLatencyId);
    return true;
}

void VJogWheelConfigDlg::DestroyDialog()
{
    m_recorder.Stop();
}
