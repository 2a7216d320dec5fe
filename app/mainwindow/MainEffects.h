#pragma once
// What the main window's effect chains (MainDialogEffects.cpp) keep: the
// deck effect chain and its docked panel, the floating instance of the
// panel, the Master Effects window, the console they are bound to and its
// notifications, and whether the master chain was read whole at start.

#include <memory>

#include "VSoundProcessChain.h"

#include "VMasterFxGui.h"
#include "VMultiEffectGUI.h"

class DJConsole;
class VConsoleEffectsNotify;

struct MainEffectsState {
    MainEffectsState();
    ~MainEffectsState();
    MainEffectsState(const MainEffectsState&) = delete;
    MainEffectsState& operator=(const MainEffectsState&) = delete;

    VSoundProcessChain deckChain;
    VMultiEffectGUI deckPanel { &deckChain };
    VMultiEffectGUI* floatingDeckPanel = nullptr; // owned by the deck effects window
    VFloatingMasterFx floatingMasterFx;
    DJConsole* console = nullptr;
    std::unique_ptr<VConsoleEffectsNotify> notify;
    bool masterChainReadWhole = false; // only a chain read whole is written back
};
