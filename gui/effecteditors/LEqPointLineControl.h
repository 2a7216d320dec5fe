#pragma once
// The visual EQ's curve: the settings' (frequency, gain) points drawn over
// the frequency/dB grid (10 Hz-20 kHz in four quarters, linear or
// logarithmic as the settings say; +20 dB at the top, -60 dB at the
// bottom), edited as pixel points and written back, every point, on each
// button release: frequencies then lie on the pixel grid and gains are
// whole dB. Clicks count inside the plot or on a point. Main thread only.

#include "LFrequencyDBAxis.h"
#include "LPointLineControl.h"
#include "LSPEqPointLine.h"

class LEqPointLineControl : public LPlotPointLineControl {
public:
    static constexpr int kPixelGrowthStep = 128;

    explicit LEqPointLineControl(LSPEqPointLine* settings);
    ~LEqPointLineControl() override = default;

    void ConvertEqUnitsToPointline();
    void ConvertPointlineToEqUnits();

    // The mappings for a plot of W x H with margin m.
    static int FrequencyToX(float frequency, int W, int m, bool logarithmic);
    static int GainToY(float gain, int H, int m);
    static float XToFrequency(int x, int W, int m, bool logarithmic);
    static float YToGain(int y, int H, int m);

    void EvSize() override;
    void Prepaint(LPaintContext& context) override;
    const L2DPointLine<int>& GetPixelLine() const { return mPixelLine; }
    LSPEqPointLine* GetSettings() const { return pSettings; }
    void SetSettings(LSPEqPointLine* settings) { pSettings = settings; }

protected:
    void WritePointsBack() override { ConvertPointlineToEqUnits(); }

private:
    bool IsLogarithmic() const { return pSettings != nullptr && pSettings->IsLogScale(); }

    LFrequencyDBAxis mAxis;
    LFrequencyDBAxisData mAxisData;
    LGuiColor mLight = LGuiColor::FromRGB(122, 158, 167);
    LGuiColor mDark = LGuiColor::FromRGB(58, 81, 87);
    L2DPointLine<int> mPixelLine { kPixelGrowthStep, kPixelGrowthStep };
    LSPEqPointLine* pSettings;
};
