#include "LDRCPointLineEditor.h"

#include "LPaintSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kLowDb = float(LDBDBAxisData::arDBGridLines[0]);
constexpr float kHighDb = float(LDBDBAxisData::arDBGridLines[12]);
// Pixel positions of curve points far outside the plot stay within int.
constexpr float kPixelLimit = 1.0e6f;

int ToPixel(float v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, -kPixelLimit, kPixelLimit));
}

} // namespace

// ---- curve control

LDRCPointLineControl::LDRCPointLineControl(LSPDRCPointLine* effect) : LPlotPointLineControl(nullptr), pEffect(effect)
{
    mAxis.SetPaintControl(this);
    mAxis.SetPaintData(&mAxisData);
    mAxis.iMargin = iPlotMargin;
    pLine = &mPixelLine;
}

void LDRCPointLineControl::ConvertDRCUnitsToPointline()
{
    const int width = GetWidth(), height = GetHeight();
    if (width < 1 || height < 1 || pEffect == nullptr)
        return;
    mPixelLine.Clear();
    const float m = iPlotMargin, range = kHighDb - kLowDb;
    for (const LSPDRCPointLine::Point& point : pEffect->GetPoints()) {
        const float x = m + (point.inputDb - kLowDb) * float(width - 2 * iPlotMargin) / range;
        const float y = float(height - iPlotMargin) + (point.outputDb - kLowDb) * float(2 * iPlotMargin - height) / range;
        mPixelLine.Insert(ToPixel(x), ToPixel(y));
    }
}

float LDRCPointLineControl::MapPixelXToDB(int x) const
{
    const int plot = GetWidth() - 2 * iPlotMargin;
    if (plot == 0)
        return kLowDb;
    return kLowDb + float(x - iPlotMargin) * (kHighDb - kLowDb) / float(plot);
}

float LDRCPointLineControl::MapPixelYToDB(int y) const
{
    const int plot = 2 * iPlotMargin - GetHeight();
    if (plot == 0)
        return kLowDb;
    return kLowDb + float(y - (GetHeight() - iPlotMargin)) * (kHighDb - kLowDb) / float(plot);
}

void LDRCPointLineControl::ConvertPointlineToDRCUnits()
{
    // A line of fewer than two points is no curve: the effect keeps its own.
    if (pEffect == nullptr || mPixelLine.GetCount() < 2)
        return;
    pEffect->Clear();
    for (uint32_t i = 0; i < mPixelLine.GetCount(); ++i) {
        const L2DPoint<int> p = mPixelLine.Get(i);
        pEffect->Insert({ MapPixelXToDB(p.x), MapPixelYToDB(p.y) });
    }
}

void LDRCPointLineControl::EvSize()
{
    ConvertDRCUnitsToPointline();
}

void LDRCPointLineControl::Prepaint(LPaintContext& context)
{
    const LPaintControl& area = pBackgroundControl != nullptr ? *pBackgroundControl : *this;
    LPaintSurface::_FillRectGradient(context, mBackgroundTop, mBackgroundBottom, true, 0, 0, area.GetWidth(),
                                     area.GetHeight());
    DrawInfoText(context);
    mAxis.DrawDBDBAxis(context);
    if (mPixelLine.GetCount() == 0)
        ConvertDRCUnitsToPointline();
    PrepaintTrace(context);
}

// ---- editor

LDRCPointLineEditor::LDRCPointLineEditor() : LEmbeddedWindow(false, false) { }

LDRCPointLineEditor::~LDRCPointLineEditor()
{
    Destroy();
}

void LDRCPointLineEditor::SetData(LSPDRCPointLine* effect)
{
    pEffect = effect;
    if (effect != mCurve.GetEffect()) {
        mCurve.SetEffect(effect);
        mCurve.ConvertDRCUnitsToPointline();
        mCurve.Update();
    }
}

void LDRCPointLineEditor::InitDialog()
{
    if (pEffect == nullptr)
        return;
    HandleInterWinMessage(*this, LPointLineControl::kMessageRelease);
    HandleInterWinMessage(*this, LPointLineControl::kMessageMove);
    HandleInterWinMessage(*this, kMessageEdited);
    _AddPaintControl(kCurveId, -2000, -2000, 10, 10, LPaintControlFlags {});
    mCurve.Init(*this, kCurveId);
    _AddStatic(kPresetsLabelId, kPresetsCaption, -2000, -2000, 60, 18);
    AddPullDownList(kPresetsListId, -2000, -2000, 160, 21);
    for (const char* name : szSettingsPresetItems)
        PDLAddString(kPresetsListId, name);
    const int index = pEffect->GetIndexInPreset();
    PDLSetCurSel(kPresetsListId, index >= 0 && index < 7 ? index : 0);
    HandleControlEvent(uint32_t(LCommandCode("PDch")), kPresetsListId, kCmdPresetChosen);
    AddButton(kDefaultButtonId, kDefaultCaption, false, -2000, -2000, 60, 20);
}

void LDRCPointLineEditor::DestroyDialog()
{
    TimerReset(kNoticeTimer);
    InterWinMessageHandlerDestroy();
    mCurve.DestroyPaintControl();
}

void LDRCPointLineEditor::LayoutControls(int left, int, int width, int height)
{
    if (pEffect == nullptr)
        return;
    const int d = MeasureStaticTextWidthPixels(kPresetsCaption);
    const int buttonWidth = MeasureStaticTextWidthPixels(kDefaultCaption) + 24;
    MoveControlPixels(kPresetsLabelId, left + 16, 17, d, 18);
    MoveControlPixels(kPresetsListId, left + 16 + d + 10, 17, 160, 21);
    MoveControlPixels(kDefaultButtonId, left + 16 + d + 180, 16, buttonWidth, 24);
    MoveControlPixels(kCurveId, 16, 46, std::max(width - 32, 1), std::max(height - 62, 1));
}

void LDRCPointLineEditor::Command(int id, int value)
{
    if (id == kDefaultButtonId)
        CmDefault();
    else if (id == kCmdPresetChosen || id == kPresetsListId)
        CmPreset();
    else
        LEmbeddedWindow::Command(id, value);
}

void LDRCPointLineEditor::TellParent()
{
    PostParentInterWinMessage(kMessageCurveChanged, 0, 0);
}

void LDRCPointLineEditor::CmDefault()
{
    if (pEffect == nullptr)
        return;
    pEffect->SetPreset(-1);
    pEffect->SetDefault();
    mCurve.ConvertDRCUnitsToPointline();
    mCurve.Update();
    TellParent();
}

void LDRCPointLineEditor::CmPreset()
{
    if (pEffect == nullptr)
        return;
    pEffect->SetPreset(PDLGetCurSel(kPresetsListId));
    mCurve.ConvertDRCUnitsToPointline();
    mCurve.Update();
    TellParent();
}

void LDRCPointLineEditor::EvTimer(int id)
{
    if (id == kNoticeTimer)
        TellParent();
}

void LDRCPointLineEditor::EvInterWinMessage(int id, long a, long b)
{
    switch (id) {
    case LPointLineControl::kMessageMove: {
        const int x = int16_t(uint16_t(a & 0xFFFF)), y = int16_t(uint16_t(b & 0xFFFF));
        char text[LPointLineControl::kInfoTextBytes];
        std::snprintf(text, sizeof text, "%5.2fdBin, %5.2fdbout", double(mCurve.MapPixelXToDB(x)),
                      double(mCurve.MapPixelYToDB(y)));
        mCurve.SetInfoText(text);
        break;
    }
    case LPointLineControl::kMessageRelease:
        PDLSetCurSel(kPresetsListId, 0);
        ArmNoticeTimer();
        break;
    case kMessageEdited:
        ArmNoticeTimer();
        break;
    default:
        break;
    }
}
