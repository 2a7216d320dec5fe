/*
 * Fills and runs the preferences page that ties MIDI controls to commands. InitDialog takes two
 * copies of the program's MIDI list: the working copy, which the buttons, maps and dialogs edit,
 * and m_saved, which stays as it was on opening and is what "Set all to Default" returns to.
 * Command routes each control's event to its handler. UpdateMidiMapPDL and CmCheckDefaults derive
 * the map choice and the default button from the working words, so they must run after those have
 * changed. The program's own list is written in CmOk alone.
 */
#include "LMIDIControlPage.h"

#include "LControlFlags.h"
#include "LListView.h"
#include "LMakerServices.h"
#include "LMidiSong.h"
#include "LUserSetting.h"
#include "LWizardPage.h"
#include "VMidiLearnDialogs.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSettings = "Settings";

const LVColDynamicGlobal kMIDICommandListCols[] = {
    { "Control", 35, 0, false },
    { "MIDI Command", 35, 0, false },
    { nullptr, 0, 0, false },
};

std::string Setting(const char* name, const char* def)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kSettings, name, def, value);
    return value;
}

// The whole text must be a decimal number within low to high, otherwise def is returned. With a
// range of 1 to 5, "3" gives 3, while "3x", "9" and a missing setting give def. A number too long
// for strtol comes back as the largest or smallest long and fails the range test too.
int SettingInt(const char* name, int def, int low, int high)
{
    const std::string text = Setting(name, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || value < low || value > high)
        return def;
    return static_cast<int>(value);
}

// Off when the setting is missing, empty or begins with 0; other text counts as on.
bool SettingOn(const char* name)
{
    const std::string text = Setting(name, "");
    return !text.empty() && text[0] != '0';
}

void StoreInt(const char* name, long value)
{
    // The longest 64-bit long takes 20 characters with its sign, so it fits with the closing zero.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    LUserSettingSetString(kSettings, name, text);
}

} // namespace

const LDialog::OpenGenData LMIDIControlPage::kGenData = { 738, 599, "Controller", false, DlgGendlgMIDICONTROLSETUP };

// Positions are offsets from x and y. The last parameter is ignored, so the layout is the same
// with or without the dialog's own buttons.
void DlgGendlgMIDICONTROLSETUP(LDialog& d, int x, int y, bool)
{
    using P = LMIDIControlPage;
    d.AddGroup(P::kGroupId, "Hardware Controller(MIDI)", LGroupBoxFlags {}, x + 18, y + 12, 702, 526);
    d.AddStatic(19603, "MIDI Device:", x + 31, y + 40, 120, 18);
    d.AddPullDownList(P::kDeviceId, x + 156, y + 36, 360, 26);
    d.AddStatic(19605, "Command Map:", x + 31, y + 72, 120, 18);
    d.AddPullDownList(P::kMapId, x + 156, y + 68, 360, 26);
    d.AddTabControl(P::kTabsId, x + 31, y + 102, 676, 320);
    d.AddList(P::kListId, x + 44, y + 136, 650, 274, LListFlags { 1, 0, 0, 0, 0 });
    d.AddCheckBox(P::kToggleModeId, "Turn on MIDI toggle mode", x + 31, y + 428, 400, 20);
    d.AddButton(P::kSetId, "Set MIDI Command", false, x + 31, y + 454, 170, 24);
    d.AddButton(P::kClearId, "Clear MIDI Command", false, x + 211, y + 454, 180, 24);
    d.AddButton(P::kClearAllId, "Clear all Commands", false, x + 401, y + 454, 170, 24);
    d.AddStatic(P::kNoteId, "", x + 581, y + 458, 126, 18);
    d.AddButton(P::kDefaultsId, "Set all to Default", false, x + 31, y + 484, 170, 24);
    d.AddButton(P::kJogWheelId, "Configure Jog Wheel", false, x + 211, y + 484, 180, 24);
    d.AddHyperLink(P::kHardwareLinkId, "Click here for recommended MIDI hardware", x + 31, y + 516, 400);
}

LMIDIControlPage::LMIDIControlPage(VMidiMonitor* monitor) : VCommandListPage(kTabsId, kListId), m_monitor(monitor)
{
    // Read here rather than in InitDialog, so the four values are valid before the page is shown.
    // A damaged or out-of-range setting falls back to its default.
    directionCoding = SettingInt("MidiJogWheelConfig", 0, 0, 1);
    magnitude = SettingInt("MidiJogWheelMagnitude", 1, 1, 5);
    latencyMs = SettingInt("MidiJogWheelLatency", 100, 20, 1000);
    invert = SettingOn("MidInvertJogWheelDirection");
}

// Refreshes both decks' records on every call, from the monitor or, without one, from the initial
// values. The result points into m_scratch, so the next call overwrites what an earlier caller was
// given.
const VMidiMonitor::VMIDIScratch* LMIDIControlPage::ScratchRecords()
{
    for (int deck = 0; deck < 2; ++deck)
        m_scratch[deck] = m_monitor != nullptr ? m_monitor->Scratch(deck) : VMidiMonitor::InitialScratch(deck);
    return m_scratch;
}

void LMIDIControlPage::InitDialog()
{
    InitTabsAndList(kMIDICommandListCols, true, kSetId, kCmdSelectionChanged, kCmdTabChanged);
    TABSetCurSel(kTabsId, 0);
    // A stored source that is not connected now stays listed, so OK keeps
    // it rather than quietly choosing another.
    const std::string stored = Setting("MidiControl", "");
    HandleControlEvent(uint32_t(LFourChar("PDch")), kDeviceId, kCmdDeviceChanged);
    const std::vector<std::string> devices = LMidiRecordDevice::GetDeviceNames();
    bool placeholder = false;
    if (!devices.empty()) {
        // The placeholder is added only when there are sources but no stored choice, and always as
        // entry 0, where HasPlaceholder looks for it.
        if (stored.empty()) {
            PDLAddString(kDeviceId, kSelectDevice);
            placeholder = true;
        }
        for (const std::string& name : devices)
            PDLAddString(kDeviceId, name.c_str());
    }
    if (!stored.empty() && stored != kNone && PDLFindString(kDeviceId, stored.c_str()) < 0)
        PDLAddString(kDeviceId, stored.c_str());
    PDLAddString(kDeviceId, kNone);
    // With nothing stored, entry 0 is the placeholder, or "None" when no source is connected.
    PDLSetCurSel(kDeviceId, 0);
    if (!stored.empty())
        PDLSetCurSel(kDeviceId, stored.c_str());
    SetCheck(kToggleModeId, SettingOn("MidiButtonToggleModeOn"));
    HandleControlEvent(uint32_t(LFourChar("PDch")), kMapId, kCmdMapChanged);
    for (int i = 0; i < kMidiMapCount; ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%s Default Map", MidiMapModel(i));
        PDLAddString(kMapId, entry);
    }
    PDLAddString(kMapId, kCustomMap);
    const VKeyCommands& program = VKeyCommandsMIDISingleton::Instance();
    // Both copies must exist before a map is applied below, since applying one writes to the
    // working list and compares it with m_saved.
    SetWorkingList(CopyOf(program));
    m_saved = CopyOf(program);
    m_hasRows = false;
    for (size_t i = 0; i < program.Count(); ++i)
        m_hasRows = m_hasRows || program.Row(i).command != 0;
    const std::string map = Setting("SelectedMidiMap", "");
    if (!map.empty() && PDLFindString(kMapId, map.c_str()) >= 0) {
        // The stored map is only selected, not applied again: the working copy already holds the
        // program's current words.
        PDLSetCurSel(kMapId, map.c_str());
        CmPopulateList(kKeyDeckA);
    } else {
        SetMidiCommandMapBasedOnSelectedDevice();
    }
    const std::string chosen = ChosenDevice();
    EnableMidiPage(!placeholder && chosen != kNone);
    // Comes after EnableMidiPage, which may just have turned this button on through
    // CmCheckDefaults. It then stays off until the next check.
    LWizardPage::EnableControlById(*this, kDefaultsId, false);
    char url[kMakerURLBytes] = {};
    if (LMakerServiceGetURL(LMakerService::WebSite, kHardwarePage, url, sizeof url))
        HLInit(kHardwareLinkId, url);
}

// May also return the placeholder, "None" or the name of a source that is no longer connected, so
// callers compare the text before relying on it.
std::string LMIDIControlPage::ChosenDevice() const
{
    char text[LAlert::kTextBytes] = {};
    PDLGetText(kDeviceId, PDLGetCurSel(kDeviceId), text);
    return text;
}

bool LMIDIControlPage::HasPlaceholder() const
{
    char text[LAlert::kTextBytes] = {};
    PDLGetText(kDeviceId, 0, text);
    return std::strcmp(text, kSelectDevice) == 0;
}

bool LMIDIControlPage::ChosenDeviceIndex(unsigned& index) const
{
    const std::string chosen = ChosenDevice();
    // The names are read afresh because a source's position can change as others come and go. If
    // two share a name, the first is taken.
    const std::vector<std::string> devices = LMidiRecordDevice::GetDeviceNames();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i] == chosen) {
            index = static_cast<unsigned>(i);
            return true;
        }
    index = UINT_MAX; // opening it fails, which the dialogs report
    return false;
}

void LMIDIControlPage::EnableMidiPage(bool on)
{
    // Set first, because CmCheckDefaults and EnableControls both read it.
    m_pageEnabled = on;
    for (int id : { kMapId, kListId, kToggleModeId, kSetId, kClearId, kTabsId, kJogWheelId })
        LWizardPage::EnableControlById(*this, id, on);
    if (on)
        CmCheckDefaults();
    else
        LWizardPage::EnableControlById(*this, kDefaultsId, false);
    // Last, because the loop above turned the Set and Clear buttons on without asking whether a
    // row is selected.
    EnableControls();
}

void LMIDIControlPage::EnableControls()
{
    if (!HasWorkingList())
        return;
    const bool selected = m_pageEnabled && LVGetSelCount(kListId) > 0;
    LWizardPage::EnableControlById(*this, kSetId, selected);
    LWizardPage::EnableControlById(*this, kClearId, selected);
}

void LMIDIControlPage::Command(int id, int)
{
    switch (id) {
    case kCmdDeviceChanged: EvDeviceChange(); break;
    case kCmdMapChanged: SetMidiControlList(); break;
    case kCmdTabChanged: CmPopulateList(CurrentDeck()); break;
    case kSetId: StoreMIDICommand(); break;
    case kClearId: ClearSelectedMIDICommands(); break;
    case kClearAllId: ClearAllTabMIDICommands(); break;
    case kDefaultsId: {
        // This restores the words only. The matching map name comes from the stored setting, which
        // keeps its old value until CmOk.
        SetMidiToDefaultCustomMap();
        const std::string map = Setting("SelectedMidiMap", "");
        if (!map.empty())
            PDLSetCurSel(kMapId, map.c_str());
        break;
    }
    case kJogWheelId: CmConfigureJogWheel(kKeyDeckA); break;
    default: break;
    }
}

void LMIDIControlPage::EvDeviceChange()
{
    // Read before the placeholder goes. If the placeholder itself was chosen, the text differs
    // from "None" and the page is enabled, which suits the first source chosen below.
    const std::string before = ChosenDevice();
    if (HasPlaceholder()) {
        // Choosing the placeholder chooses the first source; either way the
        // same source stays chosen once the placeholder is gone.
        int chosen = PDLGetCurSel(kDeviceId);
        if (chosen <= 0)
            chosen = 1;
        // Deleting entry 0 moves the others up by one: a source chosen at 3 is found at 2
        // afterwards, and the placeholder at 0 is treated as 1 and ends at 0.
        PDLDeleteItem(kDeviceId, 0);
        PDLSetCurSel(kDeviceId, chosen - 1);
    }
    EnableMidiPage(before != kNone);
    SetMidiCommandMapBasedOnSelectedDevice();
}

// Overwrites the working words with a built-in map and takes over its jog-wheel coding. It does
// not touch the map list, so the caller must have the right entry selected.
void LMIDIControlPage::ApplyMap(int index)
{
    ApplyMidiMap(WorkingList(), MidiMap(index));
    CmCheckDefaults();
    CmPopulateList(CurrentDeck());
    directionCoding = MidiMapJogCoding(index);
}

void LMIDIControlPage::SetMidiCommandMapBasedOnSelectedDevice()
{
    const int index = MidiMapIndexForName(ChosenDevice().c_str());
    if (index >= 0) {
        // InitDialog added the maps in index order with the custom entry after them, so a map's
        // index is also its list entry.
        PDLSetCurSel(kMapId, index);
        ApplyMap(index);
    } else {
        PDLSetCurSel(kMapId, kCustomMapEntry);
        SetMidiToDefaultCustomMap();
    }
}

void LMIDIControlPage::SetMidiControlList()
{
    char text[LAlert::kTextBytes] = {};
    PDLGetText(kMapId, PDLGetCurSel(kMapId), text);
    // Map entries and device names go through the same lookup; the custom entry gives a negative
    // index and so leads to the saved words.
    const int index = MidiMapIndexForName(text);
    if (index >= 0)
        ApplyMap(index);
    else
        SetMidiToDefaultCustomMap();
}

// Puts back the words the list had when the page opened. Row i matches row i because both copies
// were made from the same list.
void LMIDIControlPage::SetMidiToDefaultCustomMap()
{
    VKeyCommands& working = WorkingList();
    for (size_t i = 0; i < working.Count() && i < m_saved->Count(); ++i)
        working.SetMidiWord(working.Row(i), m_saved->Row(i).midiWord);
    CmPopulateList(CurrentDeck());
    CmCheckDefaults();
}

bool LMIDIControlPage::IsMidiMapDefault(const MIDICommand* map) const
{
    // The leading :: reaches the free function; without it the name would find only this
    // one-argument member.
    return HasWorkingList() && ::IsMidiMapDefault(const_cast<LMIDIControlPage*>(this)->WorkingList(), map);
}

// Selects the built-in map that the working words match, or the custom entry when there is none,
// so a single changed word can move the choice.
void LMIDIControlPage::UpdateMidiMapPDL()
{
    const int index = MatchingMidiMap(WorkingList());
    PDLSetCurSel(kMapId, index >= 0 ? index : kCustomMapEntry);
}

// One differing word is enough to offer the default button, and only while the page is enabled.
// When no row has a command the button is left as it is.
void LMIDIControlPage::CmCheckDefaults()
{
    if (!m_hasRows || !HasWorkingList())
        return;
    bool differs = false;
    const VKeyCommands& working = WorkingList();
    for (size_t i = 0; i < working.Count() && i < m_saved->Count() && !differs; ++i)
        differs = working.Row(i).midiWord != m_saved->Row(i).midiWord;
    LWizardPage::EnableControlById(*this, kDefaultsId, differs && m_pageEnabled);
}

// Returns the first recorded event's word and leaves word untouched on failure. Note 0x3C on
// status 0x90 gives 0x3C90; the velocity is not part of it, so a key gives the same word however
// hard it is struck.
bool LMIDIControlPage::RunMidiLearn(uint16_t& word)
{
    unsigned index = 0;
    ChosenDeviceIndex(index);
    LMidiTrack track;
    LMIDIChangeDlg dialog(track);
    dialog.runAlert = [this](LAlert& alert) { return RunAlert(alert); };
    if (!dialog.Open(this, index) || track.Count() == 0)
        return false;
    word = track.GetEvent(0).MidiWord();
    return true;
}

void LMIDIControlPage::StoreMIDICommand()
{
    const std::vector<int> selected = SelectedRowsOrTell();
    if (selected.empty())
        return;
    // With several rows selected, only the first is given a control.
    VKeyCommand* row = RowOfListRow(selected.front());
    if (row == nullptr)
        return;
    const int deck = CurrentDeck();
    if (deck == kKeyDeckA || deck == kKeyDeckB) {
        const VMidiMonitor::VMIDIScratch& s = ScratchRecords()[deck];
        // The jog wheel's commands are not learnt singly; their rows lead to the jog-wheel dialog
        // for the same deck.
        if (row->command == s.start || row->command == s.drag || row->command == s.stop || row->command == s.toggle) {
            CmConfigureJogWheel(deck);
            return;
        }
    }
    if (m_monitor != nullptr)
        m_monitor->StopMidiMonitor();
    uint16_t word = 0;
    const bool learnt = RunMidiLearn(word);
    // Started again before the result is looked at, so that cancelling does not leave the monitor
    // stopped.
    if (m_monitor != nullptr)
        m_monitor->StartMidiMonitor();
    if (!learnt || word == 0)
        return;
    const std::string text = MidiWordText(word);
    // A word may belong to one row only. If this row already shows it nothing changes; if another
    // holds it, the user must agree before it is taken from there.
    if (VKeyCommand* holder = const_cast<VKeyCommand*>(WorkingList().FindByMidiCommand(word))) {
        if (SecondColumnText(selected.front()) == text)
            return;
        if (Ask(LAlert::kNote, "Already Defined",
                AlreadyUsedQuestion("MIDI Command", "MIDI command", text, *holder, row->text),
                "Re-assign MIDI control", "Cancel") != 1)
            return;
        WorkingList().SetMidiWord(*holder, 0);
        SetSecondColumn(ListRowOf(*holder), "");
    }
    SetSecondColumn(selected.front(), text);
    WorkingList().SetMidiWord(*row, word);
    UpdateMidiMapPDL();
    CmCheckDefaults();
}

// Asks about each selected row that has a word. Refusing one skips that row and goes on to the
// next.
void LMIDIControlPage::ClearSelectedMIDICommands()
{
    const std::vector<int> selected = SelectedRowsOrTell();
    if (selected.empty())
        return;
    for (int listRow : selected) {
        VKeyCommand* row = RowOfListRow(listRow);
        if (row == nullptr || SecondColumnText(listRow).empty())
            continue;
        if (Ask(LAlert::kNote, "Confirm",
                std::string("Are you sure you want to remove the midi command for ") + row->text + "?", "Remove",
                "No") != 1)
            continue;
        WorkingList().SetMidiWord(*row, 0);
        SetSecondColumn(listRow, "");
    }
    UpdateMidiMapPDL();
    CmCheckDefaults();
}

void LMIDIControlPage::ClearAllTabMIDICommands()
{
    if (!HasWorkingList())
        return;
    const int deck = CurrentDeck();
    if (Ask(LAlert::kNote, "Clear all MIDI commands",
            std::string("Are you sure you want to remove all associated MIDI commands for the tab '") +
                CurrentTabLabel() + "'?",
            "Clear All", "Cancel") != 1)
        return;
    VKeyCommands& working = WorkingList();
    // Goes through the whole list but clears only the rows of the tab's deck; other tabs keep
    // their words.
    for (size_t i = 0; i < working.Count(); ++i)
        if (working.Row(i).deck == deck)
            working.SetMidiWord(working.Row(i), 0);
    CmPopulateList(deck);
    CmCheckDefaults();
}

void LMIDIControlPage::CmConfigureJogWheel(int deck)
{
    if (!HasWorkingList())
        return;
    if (m_monitor != nullptr)
        m_monitor->StopMidiMonitor();
    unsigned index = 0;
    ChosenDeviceIndex(index);
    VJogWheelConfigDlg dialog(WorkingList(), ScratchRecords(), directionCoding, magnitude, latencyMs, invert);
    dialog.runAlert = [this](LAlert& alert) { return RunAlert(alert); };
    dialog.Open(this, index, deck);
    if (m_monitor != nullptr)
        m_monitor->StartMidiMonitor();
    // The visible tab is refilled, not the deck parameter's: the button passes deck A whichever
    // tab is showing.
    CmPopulateList(CurrentDeck());
    // A capture gives words like learning does.
    UpdateMidiMapPDL();
    CmCheckDefaults();
}

// Writes each row's word in decimal under the row's name, so 0x3C90 is stored as 15504 and a row
// without a control as 0.
void LMIDIControlPage::SaveCustomMidiList() const
{
    const VKeyCommands& working = const_cast<LMIDIControlPage*>(this)->WorkingList();
    for (size_t i = 0; i < working.Count(); ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(working.Row(i).midiWord));
        LUserSettingSetString(VKeyCommand::kMidiSection, working.Row(i).name, value);
    }
}

bool LMIDIControlPage::CmOk()
{
    if (!HasWorkingList())
        return true; // never shown: nothing to store
    const std::string device = ChosenDevice();
    // The placeholder is stored as empty text, which InitDialog reads as no choice made, so it is
    // offered again next time.
    LUserSettingSetString(kSettings, "MidiControl", device == kSelectDevice ? "" : device.c_str());
    LUserSettingSetString(kSettings, "MidiButtonToggleModeOn", GetCheck(kToggleModeId) ? "1" : "0");
    char map[LAlert::kTextBytes] = {};
    PDLGetText(kMapId, PDLGetCurSel(kMapId), map);
    LUserSettingSetString(kSettings, "SelectedMidiMap", map);
    SaveCustomMidiList();
    VKeyCommands& program = VKeyCommandsMIDISingleton::Instance();
    // Cleared before copying, so that a word moved from one row to another is not held by both
    // while the loop runs.
    program.ClearAllMidis();
    for (size_t i = 0; i < program.Count() && i < WorkingList().Count(); ++i)
        program.SetMidiWord(program.Row(i), WorkingList().Row(i).midiWord);
    LUserSettingSetString(kSettings, "MidInvertJogWheelDirection", invert ? "1" : "0");
    StoreInt("MidiJogWheelConfig", directionCoding);
    StoreInt("MidiJogWheelMagnitude", magnitude);
    StoreInt("MidiJogWheelLatency", latencyMs);
    if (m_monitor != nullptr)
        m_monitor->SetLatency(static_cast<uint32_t>(latencyMs));
    return true;
}
