#include "LFrequencyDBAxis.h"

#include "LGuiFont.h"
#include "LGuiPen.h"
#include "LPaintControl.h"
#include "LPaintSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- data

unsigned long LFrequencyDBAxisData::GetMajorFrequencyCount() const { return 7; }
float LFrequencyDBAxisData::GetMajorFrequency(unsigned long i) const { return arMajorFreqGridLines[i < 7 ? i : 6]; }
unsigned long LFrequencyDBAxisData::GetFrequencyCount() const { return 38; }
float LFrequencyDBAxisData::GetFrequency(unsigned long i) const { return arFreqGridLines[i < 38 ? i : 37]; }
unsigned long LFrequencyDBAxisData::GetMajorDBCount() const { return 4; }
int LFrequencyDBAxisData::GetMajorDB(unsigned long i) const { return arMajorDBGridLines[i < 4 ? i : 3]; }
unsigned long LFrequencyDBAxisData::GetDBCount() const { return 16; }
float LFrequencyDBAxisData::GetDB(unsigned long i) const { return float(arDBGridLines[i < 16 ? i : 15]); }


unsigned long LDBDBAxisData::GetMajorDBCount() const { return 4; }
int LDBDBAxisData::GetMajorDB(unsigned long i) const { return arMajorDBGridLines[i < 4 ? i : 3]; }
unsigned long LDBDBAxisData::GetDBCount() const { return 13; }
int LDBDBAxisData::GetDB(unsigned long i) const { return arDBGridLines[i < 13 ? i : 12]; }

// ---- mappings and labels

namespace {

constexpr int kLabelHeight = 15;
constexpr int kTickLength = 8;
constexpr int kSideTickLength = 5;
constexpr int kLabelLift = 4;
const LGuiPen kMajorPen { false, LGuiColor::FromRGB(125, 160, 170), 1 };
const LGuiPen kMinorPen { false, LGuiColor::FromRGB(211, 226, 255), 1 };
const LGuiPen kAxisPen { false, LGuiColor::FromRGB(0, 0, 0), 2 };

// Truncates toward zero, held within int for values far outside the plot.
int ToInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// The label font for the length of one drawing, the context's own restored after.
class LabelScope {
public:
    explicit LabelScope(LPaintContext& c) : context(c), font(c.mFont), colour(c.mTextColour)
    {
        context.mTextColour = LGuiColorAlpha::FromRGBA(255, 255, 255);
        context.SelectFont(LGuiFont(11, 300, 0, false, false, nullptr, false));
    }
    ~LabelScope()
    {
        context.mTextColour = colour;
        context.SelectFont(font);
    }
    LabelScope(const LabelScope&) = delete;
    LabelScope& operator=(const LabelScope&) = delete;

private:
    LPaintContext& context;
    LGuiFont font;
    LGuiColorAlpha colour;
};

void DrawAcrossLabel(LPaintContext& context, const std::string& text, int x, int W, int H)
{
    int w = 0, h = 0;
    LPaintSurface::_MeasureText(context, text.c_str(), 0, w, h);
    LPaintSurface::_DrawText(context, text.c_str(), AxisLabelLeft(x, w, W), H - kLabelHeight, w, kLabelHeight,
                             kAlignCentreX, kAlignTop, kWrapAtWidth, kTrimNone, true);
}

void DrawUpwardLabel(LPaintContext& context, int value, int y, int margin)
{
    const std::string text = AxisUpwardLabel(value);
    LPaintSurface::_DrawText(context, text.c_str(), 0, y - kLabelLift, margin, kLabelHeight, kAlignCentreX,
                             kAlignTop, kWrapAtWidth, kTrimNone, true);
}

void DrawAxisLines(LPaintContext& context, int m, int W, int H)
{
    LPaintSurface::ApplyPen(context, kAxisPen);
    LPaintSurface::DrawLine(context, m, 0, m, H - m);
    LPaintSurface::DrawLine(context, m, H - m, W, H - m);
}

} // namespace

std::string AxisAcrossLabel(int value, bool last, const char* unit)
{
    char text[260];
    if (last)
        std::snprintf(text, sizeof text, "%i%s", value, unit);
    else
        std::snprintf(text, sizeof text, "%i", value);
    return text;
}

std::string AxisUpwardLabel(int value)
{
    char text[260];
    if (value > 0)
        std::snprintf(text, sizeof text, "+%i", value);
    else if (value == 0)
        std::snprintf(text, sizeof text, "%idB", value);
    else
        std::snprintf(text, sizeof text, "%i", value);
    return text;
}

int AxisLabelLeft(int x, int w, int W)
{
    const int left = x - w / 2;
    return left + w > W ? W - w : left;
}

int LFrequencyDBAxis::FrequencyToX(double frequency, int margin, int plotWidth, bool logarithmic)
{
    // The linear position inside a quarter is a single-precision product
    // (which makes each quarter's end exactly 1); logarithms and the
    // products with the plot width are double.
    const double quarter = plotWidth * 0.25;
    double f = frequency;
    double p = 0;
    if (!(f > 100)) {  // not a number counts as the lowest frequency
        if (!(f >= 10))
            f = 10;
        const double t = logarithmic ? 1 - std::log10(100 / f) : double((float(f) - 10.0f) * (1.0f / 90.0f));
        p = t * quarter;
    } else if (f <= 1000) {
        const double t = logarithmic ? 1 - std::log10(1000 / f) : double((float(f) - 100.0f) * (1.0f / 900.0f));
        p = quarter + t * quarter;
    } else if (f <= 10000) {
        const double t = logarithmic ? 1 - std::log10(10000 / f) : double((float(f) - 1000.0f) * (1.0f / 9000.0f));
        p = t * quarter + plotWidth * 0.5;
    } else {
        const double g = f > 20000 ? 10000 : f - 10000;
        const double t = logarithmic ? 1 - std::log10(10000 / g) : double(float(g) * 0.0001f);
        p = (t >= 0 ? t * quarter : 0) + plotWidth * 0.75;
    }
    return margin + ToInt(p);
}

int LFrequencyDBAxis::GainToY(double v, int margin, int plotHeight)
{
    return margin + ToInt(plotHeight + (-60 - v) * 0.0125 * plotHeight);
}

int LDBDBAxis::ValueToX(double v, double first, double last, int margin, int plotWidth)
{
    if (last == first)
        return margin;
    return ToInt(margin + (v - first) * plotWidth / (last - first));
}

int LDBDBAxis::ValueToY(double v, double first, double last, int margin, int plotHeight)
{
    if (last == first)
        return margin + plotHeight;
    return ToInt(margin + (v - last) * plotHeight / (first - last));
}

// ---- drawing

void LFrequencyDBAxis::DrawFrequencyDBAxis(LPaintContext& context)
{
    if (pControl == nullptr || pData == nullptr)
        return;
    const int W = pControl->GetWidth(), H = pControl->GetHeight(), m = iMargin;
    const int Wp = W - 2 * m, Hp = H - 2 * m;
    LabelScope labels(context);
    const unsigned long majors = pData->GetMajorFrequencyCount();
    for (unsigned long i = 0; i < majors; ++i) {
        const float f = pData->GetMajorFrequency(i);
        const int x = FrequencyToX(f, m, Wp, bLogarithmic);
        LPaintSurface::ApplyPen(context, kMajorPen);
        LPaintSurface::DrawLine(context, x, H - m, x, 0);
        DrawAcrossLabel(context, AxisAcrossLabel(ToInt(f), i + 1 == majors, "Hz"), x, W, H);
    }
    LPaintSurface::ApplyPen(context, kMinorPen);
    for (unsigned long i = 0; i < pData->GetFrequencyCount(); ++i) {
        const int x = FrequencyToX(pData->GetFrequency(i), m, Wp, bLogarithmic);
        LPaintSurface::DrawLine(context, x, H - m, x, H - m - kTickLength);
    }
    for (unsigned long i = 0; i < pData->GetMajorDBCount(); ++i) {
        const int v = pData->GetMajorDB(i);
        const int y = GainToY(v, m, Hp);
        LPaintSurface::ApplyPen(context, kMajorPen);
        LPaintSurface::DrawLine(context, m, y, W, y);
        DrawUpwardLabel(context, v, y, m);
    }
    LPaintSurface::ApplyPen(context, kMinorPen);
    for (unsigned long i = 0; i < pData->GetDBCount(); ++i) {
        const int y = GainToY(pData->GetDB(i), m, Hp);
        LPaintSurface::DrawLine(context, m, y, m + kSideTickLength, y);
    }
    DrawAxisLines(context, m, W, H);
}

void LDBDBAxis::DrawDBDBAxis(LPaintContext& context)
{
    if (pControl == nullptr || pData == nullptr)
        return;
    const int W = pControl->GetWidth(), H = pControl->GetHeight(), m = iMargin;
    const int Wp = W - 2 * m, Hp = H - 2 * m;
    LabelScope labels(context);
    const unsigned long majors = pData->GetMajorDBCount();
    const unsigned long minors = pData->GetDBCount();
    if (majors == 0 || minors == 0)
        return;
    const double majorFirst = pData->GetMajorDB(0), majorLast = pData->GetMajorDB(majors - 1);
    const double minorFirst = pData->GetDB(0), minorLast = pData->GetDB(minors - 1);
    for (unsigned long i = 0; i < majors; ++i) {
        const int v = pData->GetMajorDB(i);
        const int x = ValueToX(v, majorFirst, majorLast, m, Wp);
        LPaintSurface::ApplyPen(context, kMajorPen);
        LPaintSurface::DrawLine(context, x, H - m, x, 0);
        DrawAcrossLabel(context, AxisAcrossLabel(v, i + 1 == majors, "dB"), x, W, H);
    }
    LPaintSurface::ApplyPen(context, kMinorPen);
    for (unsigned long i = 0; i < minors; ++i) {
        const int x = ValueToX(pData->GetDB(i), minorFirst, minorLast, m, Wp);
        LPaintSurface::DrawLine(context, x, H - m, x, H - m - kTickLength);
    }
    for (unsigned long i = 0; i < majors; ++i) {
        const int v = pData->GetMajorDB(i);
        const int y = ValueToY(v, majorFirst, majorLast, m, Hp);
        LPaintSurface::ApplyPen(context, kMajorPen);
        LPaintSurface::DrawLine(context, m, y, W, y);
        DrawUpwardLabel(context, v, y, m);
    }
    LPaintSurface::ApplyPen(context, kMinorPen);
    for (unsigned long i = 0; i < minors; ++i) {
        const int y = ValueToY(pData->GetDB(i), minorFirst, minorLast, m, Hp);
        LPaintSurface::DrawLine(context, m, y, m + kSideTickLength, y);
    }
    DrawAxisLines(context, m, W, H);
}
