#pragma once
// The strip under the deck and master effect lists: add, remove, clear,
// export and import an effect list. Its commands go to the effects panel,
// which sets the enabling flags and the three commands whose keys the add,
// remove and clear tips name.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"

#include <cstdint>

struct LKeyToCommandMap;

class VEffectBottomPanel : public LEmbeddedWindow,
                           public LCoolButtonContainer,
                           public LPaintBackgroundCustom,
                           public DJThemeUser {
public:
    enum Button : int { kAdd, kRemove, kClear, kExport, kImport, kButtonCount };
    static constexpr int kIds[kButtonCount] = { 1697, 1700, 1706, 1709, 1712 };
    static constexpr int kCommands[kButtonCount] = { 101, 103, 108, 109, 110 };

    VEffectBottomPanel();
    ~VEffectBottomPanel() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    // C13 with a P18 line along the top edge.
    void PaintBackground(LPaintContext& context) override;

    void UpdateToolTips();
    void UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount);

    bool bPressed[kButtonCount] = {};
    bool bCanAdd = false;
    bool bCanRemove = false;
    bool bCanClear = false;
    bool bCanExport = false;
    // The commands whose keys the add, remove and clear tips show.
    uint16_t iAddCommand = 0;
    uint16_t iRemoveCommand = 0;
    uint16_t iClearCommand = 0;

private:
    void Usable(bool* usable) const;
};
