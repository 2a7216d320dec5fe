#pragma once
// What a docked tab shows until its panel is placed: the panels' dark face and
// one line naming what will be there. It takes no data.

#include "DJTheme.h"
#include "VFloatingPanel.h"

#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"

template <class Interface>
class FloatingPanelPlaceholder : public LEmbeddedWindow, public LPaintBackground, public DJThemeUser, public Interface {
public:
    static constexpr int kTextId = 100;
    static constexpr int kFaceColour = DJColour::kPanelFace;
    static constexpr int kTextColour = DJColour::kPanelText;
    static constexpr int kInsetPixels = 20;
    static constexpr int kTextHeightPixels = 20;

    explicit FloatingPanelPlaceholder(const char* text) : LEmbeddedWindow(false, false), szText(text) { }
    ~FloatingPanelPlaceholder() override { DestroyPanel(); }

    bool InitPanel(LWindow& host) override { return Init(host); }
    void DestroyPanel() override
    {
        if (GetRootView() != nullptr)
            Destroy();
    }
    void MovePanel(int x, int y, int width, int height) override { MovePixels(x, y, width, height); }

    void InitDialog() override
    {
        SetBackgroundSolidColor(pTheme->GetColour(kFaceColour));
        PaintBackgroundInit(*this);
        _AddStatic(kTextId, szText, kInsetPixels, kInsetPixels, 400, kTextHeightPixels);
        const LGuiColor& colour = pTheme->GetColour(kTextColour);
        SetStaticTextColor(kTextId, colour.red, colour.green, colour.blue);
    }
    void DestroyDialog() override { PaintBackgroundDestroy(); }
    void LayoutControls(int, int, int width, int) override
    {
        MoveControlPixels(kTextId, kInsetPixels, kInsetPixels, width - 2 * kInsetPixels, kTextHeightPixels);
        UpdateIfResized();
    }

private:
    const char* szText;
};
