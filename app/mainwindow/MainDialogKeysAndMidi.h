#pragma once
// The main window's keyboard, wheel and MIDI input parts (MainDialogKeys.cpp,
// MainDialogMidi.cpp): the key input over the window and its panes, the
// wheel's handler, and the MIDI monitor feeding the processing of the MIDI
// host the composition holds.

#include "MainDialogKeyHost.h"
#include "MainDialogMidiHost.h"

#include "VKeyInput.h"
#include "VMidiMonitor.h"

#include "LMouseHandler.h"

// Wheel turns anywhere over the main window, to the key input.
class MainDialogWheel final : public LMouseHandler {
public:
    explicit MainDialogWheel(VKeyInput& keys) : m_keys(keys) { }
    void EvMouseWheel(int x, int y, int delta) override { m_keys.EvMouseWheel(x, y, delta); }

private:
    VKeyInput& m_keys;
};

// Made once by the window's InitKeysAndMidi, which owns it; it goes before
// the features it reaches.
struct MainKeysAndMidi {
    MainKeysAndMidi(MainKeyShell& shell, ShellMenus& menus, ShellCommands& commands, KeyInput& keys, LWindow& window,
                    const MainKeyPanes& panes, MainDialogMidiHost& midiHost);
    ~MainKeysAndMidi();
    MainKeysAndMidi(const MainKeysAndMidi&) = delete;
    MainKeysAndMidi& operator=(const MainKeysAndMidi&) = delete;
    MainDialogKeyHost keyHost;
    VKeyInput keyInput;
    MainDialogWheel wheel;
    MainDialogMidiHost& midiHost;
    VMidiMonitor monitor;
};
