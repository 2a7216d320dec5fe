#include "LEqPointLineControl.h"

#include "LPaintSurface.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel positions are kept in 16 bits unsigned, as the grid's are.
int ToPixel(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(v, 0.0, 65535.0));
}

} // namespace

LEqPointLineControl::LEqPointLineControl(LSPEqPointLine* settings) : LPlotPointLineControl(nullptr), pSettings(settings)
{
    mAxis.SetPaintControl(this);
    mAxis.SetPaintData(&mAxisData);
    mAxis.iMargin = iMargin;
    mAxis.bLogarithmic = false;
    pLine = &mPixelLine;
}

int LEqPointLineControl::FrequencyToX(float frequency, int W, int m, bool logarithmic)
{
    return ToPixel(LFrequencyDBAxis::FrequencyToX(frequency, m, W - 2 * m, logarithmic));
}

int LEqPointLineControl::GainToY(float gain, int H, int m)
{
    return ToPixel(LFrequencyDBAxis::GainToY(gain, m, H - 2 * m));
}

float LEqPointLineControl::XToFrequency(int x, int W, int m, bool logarithmic)
{
    const int plot = W - 2 * m;
    float r = plot != 0 ? float(x - m) / float(plot) : 0.0f;
    if (!(r > 0.0001f))
        r = 0.0001f;
    if (r >= 1)
        r = 1;
    if (r <= 0.25f)
        return logarithmic ? float(100 * std::pow(10.0, double(4 * r) - 1)) : 10 + 360 * r;
    if (r <= 0.5f)
        return logarithmic ? float(1000 * std::pow(10.0, double(4 * (r - 0.25f)) - 1)) : 100 + 3600 * (r - 0.25f);
    if (r <= 0.75f)
        return logarithmic ? float(10000 * std::pow(10.0, double(4 * (r - 0.5f)) - 1)) : 1000 + 36000 * (r - 0.5f);
    return logarithmic ? float(10000 + 10000 * std::pow(10.0, double(4 * (r - 0.75f)) - 1))
                       : 10000 + 40000 * (r - 0.75f);
}

float LEqPointLineControl::YToGain(int y, int H, int m)
{
    const int plot = H - 2 * m;
    if (plot <= 0)
        return -60;
    const long n = 80L * (plot - (y - m));
    const long q = n >= 0 ? (n + plot / 2) / plot : (n - plot / 2) / plot;
    return float(int8_t(std::clamp(q - 60, -128L, 127L)));
}

void LEqPointLineControl::ConvertEqUnitsToPointline()
{
    const int W = GetWidth(), H = GetHeight();
    if (W <= 0 || H <= 0)
        return;
    mPixelLine.Clear();
    if (pSettings == nullptr)
        return;
    const bool logarithmic = IsLogarithmic();
    for (const LSPEqPointLine::Point& p : pSettings->GetPoints())
        mPixelLine.Insert(FrequencyToX(p.frequency, W, iMargin, logarithmic), GainToY(p.gain, H, iMargin));
}

void LEqPointLineControl::ConvertPointlineToEqUnits()
{
    if (pSettings == nullptr)
        return;
    pSettings->Clear();
    const bool logarithmic = IsLogarithmic();
    for (uint32_t i = 0; i < mPixelLine.GetCount(); ++i) {
        const L2DPoint<int> p = mPixelLine.Get(i);
        pSettings->Insert({ XToFrequency(p.x, GetWidth(), iMargin, logarithmic), YToGain(p.y, GetHeight(), iMargin) });
    }
}

void LEqPointLineControl::EvSize()
{
    ConvertEqUnitsToPointline();
}

void LEqPointLineControl::Prepaint(LPaintContext& context)
{
    LPaintSurface::_FillRectGradient(context, mDark, mLight, true, 0, 0, GetWidth(), GetHeight());
    DrawInfoText(context);
    mAxis.bLogarithmic = IsLogarithmic();
    mAxis.DrawFrequencyDBAxis(context);
    if (mPixelLine.GetCount() == 0)
        ConvertEqUnitsToPointline();
    PrepaintTrace(context);
}
