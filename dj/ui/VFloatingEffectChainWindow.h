#pragma once
// The deck effects in a window of their own: the effects panel with its
// button strip, 5 pixels inside the area above the status bar; every command
// and message of the panel goes on to the main window.

#include "LInterWinMessageHandler.h"
#include "VFloatingPanel.h"
#include "VFloatingWindow.h"

#include <memory>

class VFloatingEffectChainWindow : public VFloatingWindow, public LInterWinMessageHandler {
public:
    static constexpr const char* kSection = "FloatingEffectChain";
    static constexpr int kCloseCommand = 1686;
    static constexpr int kMessageChainChanged = 6;
    static constexpr int kMarginPixels = 5;
    // The commands the strip's add, remove and clear tips name.
    static constexpr int kTipCommands[3] = { 1697, 1700, 1706 };

    explicit VFloatingEffectChainWindow(std::unique_ptr<VFloatingEffectsPanel> panel);
    ~VFloatingEffectChainWindow() override;

    // The first call binds the panel to the deck effect chain and its
    // listener (null: none); later calls only show the window again.
    void Open(LWindow* parent, const char* section, int command, VSoundProcessChain& chain,
              VSoundProcessChainNotify* notify);

    void InitDialog() override;
    void DestroyDialog() override;
    const char* GetHelpPage() const override { return "deckfx"; }
    void Command(int id, int value) override;
    void LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;

    VFloatingEffectsPanel& GetPanel() { return *pPanel; }

private:
    std::unique_ptr<VFloatingEffectsPanel> pPanel;
};
