#pragma once
// The three dialogs the Controller page opens while the MIDI monitor is
// stopped, each listening to the chosen MIDI source itself:
// - LMIDIChangeDlg, "Press MIDI Key": learns one control, closing on the
//   first channel message;
// - VJogWheelConfigDlg, "Configure Jog Wheel": a deck's four jog-wheel rows
//   and the jog-wheel settings (direction coding, latency, drag magnitude,
//   inversion), changed only by its OK;
// - VJogWheelControlCaptureDialog: records a short clockwise turn and works
//   out the deck's jog, start, stop or toggle words and the direction coding,
//   written into the page's working list at once.
// Alerts go through runAlert (tests answer them). Main thread only.

#include "LAlert.h"
#include "LDialog.h"
#include "LMidiRecorder.h"
#include "VJogCapture.h"
#include "VMidiMonitor.h"

#include <functional>

class LMidiTrack;
class VKeyCommands;

using LAlertRunner = std::function<short(LAlert&)>;

// The stop alert of a MIDI source that cannot be opened or started.
void ShowMidiDeviceFailure(const LAlertRunner& runAlert, const LWindow* parent);

class LMIDIChangeDlg : public LDialog, public LMidiRecorderNotify {
public:
    static const OpenGenData kGenData; // 540 x 86, "Press MIDI Key"

    explicit LMIDIChangeDlg(LMidiTrack& track) : m_track(track) { }
    ~LMIDIChangeDlg() override;

    // Listens to source index and runs; true when a control was pressed.
    bool Open(LWindow* parent, unsigned index);
    void mrntfEvent(long, LMidiEvent event, uint32_t) override;

    LAlertRunner runAlert;

private:
    LMidiTrack& m_track;
    LMidiRecorder m_recorder;
    bool m_taken = false;
};

class VJogWheelControlCaptureDialog : public LDialog, public LMidiRecorderNotify {
public:
    static constexpr int kTextId = 101;
    static const OpenGenData kGenData; // 540 x 94

    VJogWheelControlCaptureDialog(int deck, LMidiRecorder& recorder, VKeyCommands& list,
                                  const VMidiMonitor::VMIDIScratch* records, int& directionCoding,
                                  bool& neitherStartNorStop);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("midijogwheelcw"); }
    void EnableControls() override;
    void DestroyDialog() override;
    void mrntfEvent(long, LMidiEvent event, uint32_t) override;
    void ClearScratchEvents();
    size_t CapturedCount() const { return m_events.Count(); }

    LAlertRunner runAlert;

private:
    short Alert(const char* caption, const std::string& text);

    int m_deck;
    LMidiRecorder& m_recorder;
    VKeyCommands& m_list;
    const VMidiMonitor::VMIDIScratch* m_records;
    int& m_coding;
    bool& m_neither;
    VJogCaptureBuffer m_events;
};

class VJogWheelConfigDlg : public LDialog {
public:
    static constexpr int kTabsId = 101;
    static constexpr int kListId = 102;
    static constexpr int kCaptureId = 103;
    static constexpr int kCoding0Id = 108;
    static constexpr int kCoding1Id = 109;
    static constexpr int kLatencyId = 112;
    static constexpr int kMagnitudeId = 115;
    static constexpr int kInvertId = 118;
    static constexpr int kCmdTabChanged = 1001;
    static constexpr int kCmdContextMenu = 1003;
    static constexpr const char* kLatencyTip = "Increasing the latency value will give you more time to perform scratching.";
    static const OpenGenData kGenData; // 594 x 476, "Configure Jog Wheel"

    VJogWheelConfigDlg(VKeyCommands& list, const VMidiMonitor::VMIDIScratch* records, int& directionCoding,
                       int& magnitude, int& latencyMs, bool& invert)
        : m_list(list), m_records(records), m_coding(directionCoding), m_magnitude(magnitude), m_latency(latencyMs),
          m_invert(invert)
    {
    }

    // Listens to source index and runs for deck (0 or 1); true on OK.
    bool Open(LWindow* parent, unsigned index, int deck);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("midijogwheelconfig"); }
    void Command(int id, int value) override;
    void DestroyDialog() override;
    void CmUpdateLVRows(int deck);
    void CmJogWheelCapture();
    void CmContextMenu();
    int ShownDeck() const;

    LAlertRunner runAlert;

private:
    void TitleCaptureButton();

    VKeyCommands& m_list;
    const VMidiMonitor::VMIDIScratch* m_records;
    int& m_coding;
    int& m_magnitude;
    int& m_latency;
    bool& m_invert;
    int m_deck = 0;
    LMidiRecorder m_recorder;
};

void DlgGendlgLMIDICHANGE(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMIDIJOGWHEELCONFIG(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMIDIJOGWHEELCW(LDialog& dialog, int x, int y, bool withButtons);
