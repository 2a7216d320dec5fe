#pragma once
// The main window's keyboard, wheel and MIDI parts (MainDialogKeys.cpp,
// MainDialogMidi.cpp): the key input over the window and its panes, the
// wheel's handler, and the MIDI monitor with the processing it feeds.

#include "LMouseHandler.h"
#include "LTimerHandler.h"
#include "MainDialog.h"
#include "VKeyInput.h"
#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"

#include <memory>

// What keys and the wheel reach in the main window. The tab bar and the
// docked panes answer here as they are built; until then no tab is selected
// and the panes read empty.
class MainDialogKeyHost final : public VKeyInputHost {
public:
    explicit MainDialogKeyHost(MainDialog& window) : m_window(window) { }
    Window ActiveWindow() override { return kMainWindow; } // the main window's own key handler asks
    bool IsFloatingShown(Window window) override;
    int SelectedTab() override { return kNoTab; }
    bool IsVideoFullScreen() override { return false; }
    void LeaveVideoFullScreen() override { }
    bool IsTextFieldFocused() override { return m_window.IsEditControlFocus(); }
    bool AreShortcutsEnabled() override { return m_window.AreShortcutsEnabled(); }
    bool RunMappedKey(LKey key, const LKeyToCommandMap* map, size_t count) override;
    void EnableControls() override { }
    void ClearLibrarySearch(bool) override { }
    void ClearSampleSearch(bool) override { }
    void FocusLibrarySearch(bool) override { }
    void FocusSampleSearch(bool) override { }
    size_t LibraryRowCount(bool) override { return 0; }
    void SelectAllLibraryRows(bool) override { }
    size_t PadCount(bool) override { return 0; }
    void SelectAllPads(bool) override { }
    size_t DeckEffectCount() override { return 0; }
    void SelectAllDeckEffects(bool) override { }
    size_t VideoRowCount(bool) override { return 0; }
    void SelectAllVideoRows(bool) override { }
    void ScrollLibrary(bool) override { }
    void PadListWheel(int) override { }
    void ScrollVideoList(bool) override { }

private:
    MainDialog& m_window;
};

// Wheel turns anywhere over the main window.
class MainDialogWheel final : public LMouseHandler {
public:
    explicit MainDialogWheel(MainDialog& window) : m_window(window) { }
    void EvMouseWheel(int x, int y, int delta) override { m_window.EvMouseWheel(x, y, delta); }

private:
    MainDialog& m_window;
};

// The main window's side of MIDI processing, with the knob and jog timers
// (ids of this handler's own) that apply the last stored value. The console
// strip and the decks answer here as they are built; until then only
// commands run.
class MainDialogMidiHost final : public VMidiHost, public VMidiCommandTarget, public LTimerHandler {
public:
    explicit MainDialogMidiHost(MainDialog& window) : m_window(window), m_processor(*this) { }
    VMidiCommandProcessor& Processor() { return m_processor; }

    // VMidiCommandTarget: message 10, sent at once.
    void MidiCommand(int command, const LMidiEvent& event) override { m_window.ProcessMidiCommand(command, event); }
    void MidiDeviceFailed() override;

    void Command(int id, int value) override { m_window.Command(id, value); }
    void StartTimer(int id, unsigned ms) override { TimerSet(id, ms); }
    void EvTimer(int id) override { m_processor.EvTimer(id); }

private:
    MainDialog& m_window;
    VMidiCommandProcessor m_processor;
};

struct MainDialog::KeysAndMidi {
    explicit KeysAndMidi(MainDialog& window);
    MainDialogKeyHost keyHost;
    VKeyInput keyInput;
    MainDialogWheel wheel;
    MainDialogMidiHost midiHost;
    VMidiMonitor monitor;
};
