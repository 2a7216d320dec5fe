#pragma once
// The "Controller" page of the preferences: chooses the MIDI source that
// drives the program, gives the MIDI list's rows their words (a built-in
// controller map, or learning one control at a time), switches the toggle
// mode and opens the jog-wheel set-up. It edits a private copy of the
// program's MIDI list and copies it back on OK, which also stores the choices
// ("MidiControl", "CustomMidiList", the jog-wheel settings, ...). While it
// listens to MIDI itself the program's monitor is stopped, and started again
// on the stored source afterwards.

#include "VCommandListPage.h"
#include "VMidiCommandMaps.h"
#include "VMidiMonitor.h"

class LMIDIControlPage : public VCommandListPage {
public:
    static constexpr int kGroupId = 19601;
    static constexpr int kDeviceId = 19602;
    static constexpr int kMapId = 19604;
    static constexpr int kTabsId = 19606;
    static constexpr int kListId = 19607;
    static constexpr int kToggleModeId = 19608;
    static constexpr int kSetId = 19610;
    static constexpr int kClearId = 19611;
    static constexpr int kClearAllId = 19612;
    static constexpr int kNoteId = 19614;
    static constexpr int kDefaultsId = 19615;
    static constexpr int kJogWheelId = 19616;
    static constexpr int kHardwareLinkId = 19617;
    static constexpr int kCmdDeviceChanged = 1001;
    static constexpr int kCmdMapChanged = 1002;
    static constexpr int kCmdTabChanged = 1003;
    static constexpr int kCmdSelectionChanged = 1004;
    static constexpr int kCustomMapEntry = kMidiMapCount; // "Custom Command Map"
    static constexpr const char* kSelectDevice = "Please select a device:";
    static constexpr const char* kNone = "None";
    static constexpr const char* kCustomMap = "Custom Command Map";
    // The recommended-hardware page below the maker's web site setting.
    static constexpr const char* kHardwarePage = "dj/midi-hardware";
    static const OpenGenData kGenData; // 738 x 599, "Controller"

    // monitor may be null (no main window): nothing is stopped or started.
    explicit LMIDIControlPage(VMidiMonitor* monitor);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("midicontrolsetup"); }
    void EnableControls() override;
    void Command(int id, int value) override;

    void EvDeviceChange();
    void SetMidiControlList();
    void SetMidiCommandMapBasedOnSelectedDevice();
    void SetMidiToDefaultCustomMap();
    void UpdateMidiMapPDL();
    bool IsMidiMapDefault(const MIDICommand* map) const;
    void CmCheckDefaults();
    void EnableMidiPage(bool on);
    void CmPopulateList(int deck) { PopulateList(deck); }
    void StoreMIDICommand();
    void ClearSelectedMIDICommands();
    void ClearAllTabMIDICommands();
    void SaveCustomMidiList() const;
    void CmConfigureJogWheel(int deck);

    // The jog-wheel settings the page stores on OK.
    int directionCoding = 0;
    int magnitude = 1;
    int latencyMs = 100;
    bool invert = false;

protected:
    std::string SecondColumn(const VKeyCommand& row) const override { return MidiWordText(row.midiWord); }
    // Learns one control from the chosen source ("Press MIDI Key"); false
    // when cancelled or the source could not be opened (then told).
    virtual bool RunMidiLearn(uint16_t& word);
    // The chosen source's index now, found by its name; false when it is
    // gone (the dialogs then report the source as not opened).
    bool ChosenDeviceIndex(unsigned& index) const;

private:
    void ApplyMap(int index);
    std::string ChosenDevice() const;
    bool HasPlaceholder() const;
    const VMidiMonitor::VMIDIScratch* ScratchRecords();

    VMidiMonitor* m_monitor;
    VMidiMonitor::VMIDIScratch m_scratch[2];
    std::unique_ptr<VKeyCommands> m_saved;
    bool m_hasRows = false;
    bool m_pageEnabled = true;
};

void DlgGendlgMIDICONTROLSETUP(LDialog& dialog, int x, int y, bool withButtons);
