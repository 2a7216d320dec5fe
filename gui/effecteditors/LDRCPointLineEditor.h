#pragma once
// The compressor curve editor: a preset list, a "Default" button and the
// curve of a point-line compressor drawn over a dB/dB grid (-60 dB to 0 dB
// on both axes). The control keeps the curve in pixels and writes it back
// to the effect, in input order, on every button release; the editor then
// tells its parent (the effect editor host) with message 11, 300 ms after
// the last release, or at once after a preset or "Default". The effect is
// not owned. Main thread only.

#include "LEmbeddedWindow.h"
#include "LFrequencyDBAxis.h"
#include "LInterWinMessageHandler.h"
#include "LPointLineControl.h"
#include "LSPDRCPointLine.h"
#include "LTimerHandler.h"

class LDRCPointLineControl : public LPlotPointLineControl {
public:
    static constexpr int kPixelGrowthStep = 128;

    explicit LDRCPointLineControl(LSPDRCPointLine* effect);
    ~LDRCPointLineControl() override = default;

    void ConvertDRCUnitsToPointline();
    void ConvertPointlineToDRCUnits();
    float MapPixelXToDB(int x) const;
    float MapPixelYToDB(int y) const;

    void EvSize() override;
    void Prepaint(LPaintContext& context) override;
    const L2DPointLine<int>& GetPixelLine() const { return mPixelLine; }
    LSPDRCPointLine* GetEffect() const { return pEffect; }
    void SetEffect(LSPDRCPointLine* effect) { pEffect = effect; }

protected:
    void WritePointsBack() override { ConvertPointlineToDRCUnits(); }

private:
    LDBDBAxis mAxis;
    LDBDBAxisData mAxisData;
    uint16_t iPlotMargin = 20;
    L2DPointLine<int> mPixelLine { kPixelGrowthStep, kPixelGrowthStep };
    LSPDRCPointLine* pEffect;
};

class LDRCPointLineEditor : public LEmbeddedWindow, public LInterWinMessageHandler, public LTimerHandler {
public:
    static constexpr int kCurveId = 4096;
    static constexpr int kPresetsLabelId = 4097;
    static constexpr int kPresetsListId = 4098;
    static constexpr int kDefaultButtonId = 4099;
    static constexpr int kCmdPresetChosen = 4101;
    static constexpr int kMessageEdited = 69;
    static constexpr int kMessageCurveChanged = 11;
    static constexpr int kNoticeTimer = 1;
    static constexpr unsigned kNoticeDelayMs = 300;
    static constexpr const char* kPresetsCaption = "Presets: ";
    static constexpr const char* kDefaultCaption = "Default";
    static constexpr const char* szSettingsPresetItems[7] = {
        "Select Preset", "Fast Compressor", "Smooth Compressor", "Heavy Compressor",
        "Hard Limit",    "Soft Limit",      "Noise Gate",
    };

    LDRCPointLineEditor();
    ~LDRCPointLineEditor() override;

    void SetData(LSPDRCPointLine* effect);
    LSPDRCPointLine* GetData() const { return pEffect; }
    LDRCPointLineControl& GetCurve() { return mCurve; }

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvTimer(int id) override;
    void EvInterWinMessage(int id, long a, long b) override;

    void CmDefault();
    void CmPreset();

protected:
    // (Re)arms the notice timer; tests replace the clock.
    virtual void ArmNoticeTimer() { TimerSet(kNoticeTimer, kNoticeDelayMs); }

private:
    void TellParent();

    LDRCPointLineControl mCurve { nullptr };
    LSPDRCPointLine* pEffect = nullptr;
};
