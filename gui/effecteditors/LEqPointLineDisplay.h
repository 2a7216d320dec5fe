#pragma once
// The visual EQ's editor: its curve (control 4096) over the plot, the
// preset pop-up with "Settings..." and "Set Flat", and the Linear/Log
// choice of the frequency scale (hidden when the row is too narrow). Curve
// edits, preset shapes and "Set Flat" change the effect (not owned) in
// place; the host hears message 10 300 ms after the last one. Main thread
// only.

#include "LEqDisplay.h"
#include "LEqPointLineControl.h"

class LEqPointLineDisplay : public LEqDisplay {
public:
    static constexpr int kCurveId = 4096;
    static constexpr int kLogId = 9119;
    static constexpr int kLinearId = 9120;
    static constexpr int kScaleLabelId = 9121;
    static constexpr const char* kScaleCaption = "Frequency Scale:";
    static constexpr const char* kLinearCaption = "Linear";
    static constexpr const char* kLogCaption = "Log";

    LEqPointLineDisplay() = default;
    ~LEqPointLineDisplay() override;

    void SetData(LSPEqPointLine* settings);
    LSPEqPointLine* GetData() const { return pSettings; }
    LSoundProcess* GetEffect() const override;
    LEqPointLineControl& GetCurve() { return mCurve; }

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;

    void CmSetFlat();
    void UpdateGraph() override;
    // The pointer text for a pixel position of the curve.
    void ShowPointerInfo(int x, int y);

private:
    // A command of the editor's own controls, with settings set.
    void EditCommand(int id, int value);
    void SetLogScale(bool on);

    LEqPointLineControl mCurve { nullptr };
    LSPEqPointLine* pSettings = nullptr;
};
