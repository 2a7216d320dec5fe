#pragma once
// A button strip of five buttons (add, remove, clear, export, import) whose
// commands the derived strip sets; a command of 0 or less leaves its button
// out and the others close up. Each button sends its command to the owner;
// the owner sets the enabling flags and calls EnableControls.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"

class VBottomPanelBase : public LEmbeddedWindow,
                         public LPaintBackground,
                         public LCoolButtonContainer,
                         public DJThemeUser {
public:
    enum Button : int { kAdd, kRemove, kClear, kExport, kImport, kButtonCount };
    static constexpr int kIds[kButtonCount] = { 1344, 1345, 1346, 1347, 1358 };
    static constexpr int kCaptionBytes = 260;

    VBottomPanelBase();
    ~VBottomPanelBase() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

    bool IsPresent(int button) const { return iCommands[button] > 0; }
    // How many of add, remove and clear are present.
    int LeftButtonsPresent() const;

    bool bPressed[kButtonCount] = {};
    int iCommands[kButtonCount] = {};
    char szCaptions[kButtonCount][kCaptionBytes] = {};
    bool bHasSelection = false;
    bool bHasRows = false;

protected:
    bool IsUsable(int button) const;
    void Usable(bool* usable) const;
};
