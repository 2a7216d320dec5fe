#pragma once
// The effect editor host: for one effect (not owned) a title bar with its
// name, a presets bar (except for the equaliser and curve types) and the
// editor its kind asks for. Each edit reaches the host's parent, the chain's
// owner, as command 2000. To show another effect the owner closes the host
// and initialises it again. A band EQ (parametric or graphic) shows its
// band sliders, a visual EQ its curve, a point-line compressor its curve
// editor. Main thread only.

#include "DJTheme.h"
#include "EffectEditorLayout.h"
#include "LDRCPointLineEditor.h"
#include "LEqBandDisplay.h"
#include "LEqPointLineDisplay.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LMultiEffectPanelSliderEditor.h"
#include "LPaintBackground.h"

// The bar across the top: the effect's name in large bold letters.
class LMultiEffectPanelGUITitle : public LEmbeddedWindow, public LPaintBackgroundCustom {
public:
    static constexpr int kTextId = 4000;
    static constexpr int kBarHeight = 45;
    static constexpr int kFontSize = 26;
    static constexpr const char* kNoEffectText = "No Effect Selected";

    LMultiEffectPanelGUITitle() : LEmbeddedWindow(false, false) { }
    ~LMultiEffectPanelGUITitle() override { Destroy(); }

    void InitDialog() override;
    void DestroyDialog() override { PaintBackgroundDestroy(); }
    void LayoutControls(int x, int y, int width, int height) override;
    void PaintBackground(LPaintContext& context) override;

    LGuiColor textColour { 0xdd00, 0xdd00, 0xdd00 };
    LGuiColor fillColour { 0x6600, 0x6600, 0x6600 };
    const char* pText = kNoEffectText;
};

// "Presets:" and the effect's presets; a choice goes to the host as message
// 6000 with the preset's index (-1 for the leading entry).
class LMultiEffectPanelPresets : public LEmbeddedWindow, public DJThemeUser {
public:
    static constexpr int kLabelId = 4000;
    static constexpr int kListId = 4001;
    static constexpr int kCmdChosen = 5000;
    static constexpr int kMessagePreset = 6000;
    static constexpr const char* kNoEffectText = "--- No Presets ---";
    static constexpr const char* kNoPresetsText = "No Presets Available";
    static constexpr const char* kSelectText = "--- Select Preset ---";

    LMultiEffectPanelPresets() : LEmbeddedWindow(true, false) { }
    ~LMultiEffectPanelPresets() override { Destroy(); }

    void UpdatePresets();
    void InitDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;

    LSoundProcess* pEffect = nullptr;
};

class LMultiEffectPanelGUI : public LEmbeddedWindow,
                             public LPaintBackground,
                             public LInterWinMessageHandler,
                             public DJThemeUser {
public:
    static constexpr int kCmdEffectChanged = 2000;
    static constexpr int kMessageEqChanged = 10;
    static constexpr int kMessageCurveChanged = 11;
    static constexpr int kFaceColour = DJColour::kPanelFace;

    LMultiEffectPanelGUI() : LEmbeddedWindow(false, false) { }
    ~LMultiEffectPanelGUI() override;

    // Shows effect (null: none) in parent.
    bool Init(LWindow& parent, LSoundProcess* effect);
    // The window goes; the object can be initialised again. An EQ edit whose
    // notice is still due is told to the owner first.
    void Close(int id) override;
    void EvFactoryPresetChanged(int index);

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;

    LSoundProcess* GetEffect() const { return pEffect; }
    EffectEditorKind GetEditorKind() const;
    LMultiEffectPanelGUITitle& GetTitle() { return title; }
    LMultiEffectPanelPresets& GetPresets() { return presets; }
    LMultiEffectPanelSliderEditor& GetSliderEditor() { return sliders; }
    LDRCPointLineEditor& GetCurveEditor() { return curveEditor; }
    LEqPointLineDisplay& GetVisualEqEditor() { return visualEq; }
    LEqBandDisplay& GetBandEqEditor() { return bandEq; }

private:
    LSoundProcess* pEffect = nullptr;
    char szTitle[kSoundProcessTextBytes] = {};
    LMultiEffectPanelGUITitle title;
    LMultiEffectPanelPresets presets;
    LMultiEffectPanelSliderEditor sliders;
    LDRCPointLineEditor curveEditor;
    LEqPointLineDisplay visualEq;
    LEqBandDisplay bandEq { 1000, 5000 };
};
