#pragma once
// The main window's keyboard, wheel and MIDI parts (MainDialogKeys.cpp,
// MainDialogMidi.cpp): the key input over the window and its panes, the
// wheel's handler, and the MIDI monitor with the processing it feeds.

#include "MainDialogKeyHost.h"
#include "MainDialogMidiHost.h"

#include "VKeyInput.h"
#include "VMidiMonitor.h"

#include "LMouseHandler.h"

class MainDialog;

// Wheel turns anywhere over the main window.
class MainDialogWheel final : public LMouseHandler {
public:
    explicit MainDialogWheel(MainDialog& window) : m_window(window) { }
    void EvMouseWheel(int x, int y, int delta) override;

private:
    MainDialog& m_window;
};

// Made once by the window's InitKeysAndMidi, which owns it.
struct MainKeysAndMidi {
    explicit MainKeysAndMidi(MainDialog& window);
    ~MainKeysAndMidi();
    MainKeysAndMidi(const MainKeysAndMidi&) = delete;
    MainKeysAndMidi& operator=(const MainKeysAndMidi&) = delete;
    MainDialogKeyHost keyHost;
    VKeyInput keyInput;
    MainDialogWheel wheel;
    MainDialogMidiHost midiHost;
    VMidiMonitor monitor;
};
