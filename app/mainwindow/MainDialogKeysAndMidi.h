#pragma once
// The main window's keyboard, wheel and MIDI parts (MainDialogKeys.cpp,
// MainDialogMidi.cpp): the key input over the window and its panes, the
// wheel's handler, and the MIDI monitor with the processing it feeds.

#include "LMouseHandler.h"
#include "MainDialog.h"
#include "MainDialogKeyHost.h"
#include "MainDialogMidiHost.h"
#include "VKeyInput.h"
#include "VMidiMonitor.h"

// Wheel turns anywhere over the main window.
class MainDialogWheel final : public LMouseHandler {
public:
    explicit MainDialogWheel(MainDialog& window) : m_window(window) { }
    void EvMouseWheel(int x, int y, int delta) override { m_window.EvMouseWheel(x, y, delta); }

private:
    MainDialog& m_window;
};

struct MainDialog::KeysAndMidi {
    explicit KeysAndMidi(MainDialog& window);
    ~KeysAndMidi();
    MainDialogKeyHost keyHost;
    VKeyInput keyInput;
    MainDialogWheel wheel;
    MainDialogMidiHost midiHost;
    VMidiMonitor monitor;
};
