#include "LEqPointLineDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kParked = -2000;
constexpr float kLowestFrequency = 10, kHighestFrequency = 20000;

} // namespace

LEqPointLineDisplay::~LEqPointLineDisplay()
{
    Destroy();
}

LSoundProcess* LEqPointLineDisplay::GetEffect() const
{
    return pSettings;
}

void LEqPointLineDisplay::SetData(LSPEqPointLine* settings)
{
    pSettings = settings;
    if (settings != mCurve.GetSettings()) {
        mCurve.SetSettings(settings);
        mCurve.ConvertEqUnitsToPointline();
        mCurve.Update();
    }
}

void LEqPointLineDisplay::InitDialog()
{
    if (pSettings == nullptr)
        return;
    HandleInterWinMessage(*this, LPointLineControl::kMessageRelease);
    HandleInterWinMessage(*this, LPointLineControl::kMessageMove);
    HandleInterWinMessage(*this, LEQShapeDlg::kMessageApplied);
    _AddPaintControl(kCurveId, kParked, kParked, 10, 10, LPaintControlFlags {});
    mCurve.Init(*this, kCurveId);
    AddPresetControls();
    _AddStatic(kScaleLabelId, kScaleCaption, kParked, kParked, 100, 18);
    AddRadioButton(kLinearId, kLinearCaption, kParked, kParked, 90, 20);
    AddRadioButton(kLogId, kLogCaption, kParked, kParked, 90, 20);
    SetRadioCheck(kLogId, pSettings->IsLogScale());
    SetRadioCheck(kLinearId, !pSettings->IsLogScale());
}

void LEqPointLineDisplay::DestroyDialog()
{
    TimerReset(kNoticeTimer);
    InterWinMessageHandlerDestroy();
    mCurve.DestroyPaintControl();
}

void LEqPointLineDisplay::LayoutControls(int, int, int width, int height)
{
    if (pSettings == nullptr)
        return;
    LayoutEqDisplay(width, height);
    const int L = kControlLine;
    const int d = MeasureStaticTextWidthPixels(kLinearCaption), e = MeasureStaticTextWidthPixels(kLogCaption);
    MoveControlPixels(kLogId, width - e - 40, L - 10, e + 36, 20);
    const int a = width - (e + d + 74);
    MoveControlPixels(kLinearId, a, L - 10, d + 34, 20);
    const int f = MeasureStaticTextWidthPixels(kScaleCaption);
    MoveControlPixels(kScaleLabelId, a - f - 10, L - 9, f, 18);
    ShowControlRange(kLogId, kScaleLabelId, iSetFlatRight + 10 < a - f - 10);
    MoveControlPixels(kCurveId, iPlotLeft, iPlotTop, std::max(iPlotWidth, 1), std::max(iPlotHeight, 1));
}

void LEqPointLineDisplay::SetLogScale(bool on)
{
    SetRadioCheck(kLogId, on);
    SetRadioCheck(kLinearId, !on);
    if (pSettings == nullptr || pSettings->IsLogScale() == on)
        return;
    pSettings->SetLogScale(on);
    mCurve.ConvertEqUnitsToPointline();
    mCurve.Update();
}

void LEqPointLineDisplay::Command(int id, int value)
{
    if (pSettings == nullptr)
        LEmbeddedWindow::Command(id, value);
    else if (!PresetCommand(id))
        EditCommand(id, value);
}

void LEqPointLineDisplay::EditCommand(int id, int value)
{
    switch (id) {
    case kSetFlatButtonId:
        CmSetFlat();
        break;
    case kLogId:
        SetLogScale(true);
        break;
    case kLinearId:
        SetLogScale(false);
        break;
    default:
        LEmbeddedWindow::Command(id, value);
        break;
    }
}

void LEqPointLineDisplay::CmSetFlat()
{
    if (pSettings == nullptr)
        return;
    PDLSetCurSel(kPresetListId, 0);
    pSettings->Clear();
    pSettings->Insert({ kLowestFrequency, 0 });
    pSettings->Insert({ kHighestFrequency, 0 });
    mCurve.ConvertEqUnitsToPointline();
    mCurve.Update();
    Notice();
}

void LEqPointLineDisplay::UpdateGraph()
{
    if (pSettings == nullptr)
        return;
    const int p = PDLGetCurSel(kPresetListId);
    // "Select Preset" keeps the curve: no dialog applies values for it.
    const std::vector<EqCurvePoint> points = EqPresetPoints(p, dialogs.Values());
    if (points.empty())
        return;
    pSettings->Clear();
    for (const EqCurvePoint& point : points)
        pSettings->Insert({ point.frequency, point.gain });
    mCurve.ConvertEqUnitsToPointline();
    mCurve.Update();
}

void LEqPointLineDisplay::ShowPointerInfo(int x, int y)
{
    const int W = mCurve.GetWidth(), H = mCurve.GetHeight(), m = mCurve.GetMargin();
    const bool logarithmic = pSettings != nullptr && pSettings->IsLogScale();
    const float f = LEqPointLineControl::XToFrequency(x, W, m, logarithmic);
    const float g = LEqPointLineControl::YToGain(y, H, m);
    char text[LPointLineControl::kInfoTextBytes];
    std::snprintf(text, sizeof text, "%5.2fHz, %5.2f%% (%+3ddB)", double(f), 100.0 * std::pow(10.0, double(g) / 20.0),
                  int(g));
    mCurve.SetInfoText(text);
}

void LEqPointLineDisplay::EvInterWinMessage(int id, long a, long b)
{
    switch (id) {
    case LPointLineControl::kMessageMove:
        ShowPointerInfo(int(uint16_t(a & 0xFFFF)), int(uint16_t(b & 0xFFFF)));
        break;
    case LPointLineControl::kMessageRelease:
        PDLSetCurSel(kPresetListId, 0);
        Notice();
        break;
    case LEQShapeDlg::kMessageApplied:
        UpdateGraph();
        Notice();
        break;
    default:
        break;
    }
}
