#pragma once
// The labelled grids the curve controls draw between their background and
// their trace: frequency (Hz) across and gain (dB) upward for the visual
// EQ, input dB across and output dB upward for the compressor curve. A
// painter holds no values: it asks a data object for the major values (grid
// lines with labels) and the minor ones (short ticks). Main thread only.

#include <string>

class LPaintContext;
class LPaintControl;

template <class D>
class LPaintControlPainter {
public:
    virtual ~LPaintControlPainter() = default;
    virtual void SetPaintControl(LPaintControl* control) { pControl = control; }
    virtual void SetPaintData(D* data) { pData = data; }
    virtual void DrawDataToControl(LPaintContext& context) = 0;

protected:
    LPaintControl* pControl = nullptr;
    D* pData = nullptr;
};

// The visual EQ's grid: 10 Hz to 20 kHz across, +20 dB to -60 dB upward.
class LFrequencyDBAxisData {
public:
    virtual ~LFrequencyDBAxisData() = default;
    virtual unsigned long GetMajorFrequencyCount() const;
    virtual float GetMajorFrequency(unsigned long index) const;
    virtual unsigned long GetFrequencyCount() const;
    virtual float GetFrequency(unsigned long index) const;
    virtual unsigned long GetMajorDBCount() const;
    virtual int GetMajorDB(unsigned long index) const;
    virtual unsigned long GetDBCount() const;
    virtual float GetDB(unsigned long index) const;

    static constexpr float arMajorFreqGridLines[7] = {50, 100, 500, 1000, 5000, 10000, 20000};
    static constexpr float arFreqGridLines[38] = {
        10,   20,   30,   40,   50,   60,   70,   80,    90,    100,   200,   300,   400,
        500,  600,  700,  800,  900,  1000, 2000, 3000,  4000,  5000,  6000,  7000,  8000,
        9000, 10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000};
    static constexpr int arMajorDBGridLines[4] = {20, 0, -20, -40};
    static constexpr int arDBGridLines[16] = {20, 15, 10, 5, 0, -5, -10, -15, -20, -25, -30, -35, -40, -45, -50, -55};
};

// The compressor curve's grid: -60 dB to 0 dB on both axes.
class LDBDBAxisData {
public:
    virtual ~LDBDBAxisData() = default;
    virtual unsigned long GetMajorDBCount() const;
    virtual int GetMajorDB(unsigned long index) const;
    virtual unsigned long GetDBCount() const;
    virtual int GetDB(unsigned long index) const;

    static constexpr int arMajorDBGridLines[4] = {-60, -40, -20, 0};
    static constexpr int arDBGridLines[13] = {-60, -55, -50, -45, -40, -35, -30, -25, -20, -15, -10, -5, 0};
};

class LFrequencyDBAxis : public LPaintControlPainter<LFrequencyDBAxisData> {
public:
    void DrawDataToControl(LPaintContext& context) override { DrawFrequencyDBAxis(context); }
    void DrawFrequencyDBAxis(LPaintContext& context);

    // x of a frequency in a plot of width plotWidth starting at margin: four
    // equal quarters for 10-100, 100-1k, 1k-10k and 10k-20k Hz.
    static int FrequencyToX(double frequency, int margin, int plotWidth, bool logarithmic);
    // y of a gain: +20 dB at the top of the plot, -60 dB at its bottom.
    static int GainToY(double gain, int margin, int plotHeight);

    int iMargin = 20;
    bool bLogarithmic = false;
};

class LDBDBAxis : public LPaintControlPainter<LDBDBAxisData> {
public:
    void DrawDataToControl(LPaintContext& context) override { DrawDBDBAxis(context); }
    void DrawDBDBAxis(LPaintContext& context);

    // The lowest value at the left and at the bottom of the plot.
    static int ValueToX(double value, double first, double last, int margin, int plotWidth);
    static int ValueToY(double value, double first, double last, int margin, int plotHeight);

    int iMargin = 20;
};

// Labels: the last value across carries the unit ("%iHz", "%idB"), the
// others none; upward "+%i" above 0, "%idB" at 0, "%i" below.
std::string AxisAcrossLabel(int value, bool last, const char* unit);
std::string AxisUpwardLabel(int value);
// Left edge of a label w wide centred on x, moved in to end at the right
// edge W.
int AxisLabelLeft(int x, int w, int W);
