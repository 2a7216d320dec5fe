/*
 * Wraps an effects panel, which it owns, in a floating window. Open binds the chain before the
 * base class opens the window, InitDialog embeds the panel, and DestroyDialog takes it out again
 * before the base class cleans up.
 */
#include "VFloatingEffectChainWindow.h"

VFloatingEffectChainWindow::VFloatingEffectChainWindow(std::unique_ptr<VFloatingEffectsPanel> panel)
    : pPanel(std::move(panel))
{
    // The panel is used at once, so it must not be null.
    pPanel->SetTipCommands(kTipCommands[0], kTipCommands[1], kTipCommands[2]);
}

VFloatingEffectChainWindow::~VFloatingEffectChainWindow()
{
    // Closed here because pPanel and this class's overrides are gone by the time the base
    // destructor runs.
    CloseFloatingWindow();
}

void VFloatingEffectChainWindow::Open(LWindow* parent, const char* section, int command, VSoundProcessChain& chain,
                                      VSoundProcessChainNotify* notify)
{
    if (!bOpened)
        pPanel->BindChain(chain, notify);
    VFloatingWindow::Open(parent, section, command);
}

void VFloatingEffectChainWindow::InitDialog()
{
    VFloatingWindow::InitDialog();
    SetCaption("Effects");
    pPanel->InitPanel(*this);
    HandleInterWinMessage(*this, kMessageChainChanged);
}

void VFloatingEffectChainWindow::DestroyDialog()
{
    pPanel->DestroyPanel();
    VFloatingWindow::DestroyDialog();
}

void VFloatingEffectChainWindow::Command(int id, int)
{
    RelayCommand(id);
}

void VFloatingEffectChainWindow::LayoutControls(int width, int height)
{
    pPanel->MovePanel(kMarginPixels, kMarginPixels, width - 2 * kMarginPixels, height - 2 * kMarginPixels);
}

void VFloatingEffectChainWindow::EvInterWinMessage(int id, long a, long b)
{
    RelayMessage(id, a, b);
}
