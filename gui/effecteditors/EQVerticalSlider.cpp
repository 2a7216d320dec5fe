#include "EQVerticalSlider.h"

#include "LControlFlags.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"
#include "LWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The slider's face on the dark theme: the light face and dark labels of a
// light theme become a dark face with light labels of the same roles
// (depth blue, frequency red, Q green).
constexpr LGuiColor kFace = LGuiColor::FromRGB(44, 46, 50);
constexpr LGuiColor kThumb = LGuiColor::FromRGB(180, 180, 180);
constexpr LGuiColor kThumbLight = LGuiColor::FromRGB(255, 255, 255);
constexpr LGuiColor kThumbDark = LGuiColor::FromRGB(80, 80, 80);
constexpr LGuiColor kGrip[3] = { LGuiColor::FromRGB(160, 160, 160), LGuiColor::FromRGB(80, 80, 80),
                                 LGuiColor::FromRGB(230, 230, 230) };
constexpr LGuiColor kGrooveMiddle = LGuiColor::FromRGB(10, 10, 10);
constexpr LGuiColor kGrooveRight = LGuiColor::FromRGB(130, 130, 130);
constexpr LGuiColor kGrooveLeft = LGuiColor::FromRGB(70, 70, 70);
constexpr LGuiColor kMarkerDark = LGuiColor::FromRGB(15, 15, 15);
constexpr LGuiColor kMarkerLight = LGuiColor::FromRGB(110, 110, 110);
constexpr LGuiColor kQValue = LGuiColor::FromRGB(120, 220, 120);
constexpr LGuiColor kQCaption = LGuiColor::FromRGB(80, 165, 80);
constexpr LGuiColor kFrequencyValue = LGuiColor::FromRGB(255, 120, 120);
constexpr LGuiColor kFrequencyCaption = LGuiColor::FromRGB(205, 85, 85);
constexpr LGuiColor kDepthValue = LGuiColor::FromRGB(120, 165, 255);
constexpr LGuiColor kDepthCaption = LGuiColor::FromRGB(85, 125, 215);

constexpr int kLabelStep = 30;

void Line(LPaintContext& context, const LGuiColor& colour, int x0, int y0, int x1, int y1)
{
    LPaintSurface::DrawLine(context, LGuiPen { false, colour, 1 }, x0, y0, x1, y1);
}

// A pair of lines, dark over light, from x0 to x1.
void Marker(LPaintContext& context, int x0, int x1, int y)
{
    Line(context, kMarkerDark, x0, y, x1, y);
    Line(context, kMarkerLight, x0, y + 1, x1, y + 1);
}

void Text(LPaintContext& context, const LGuiFont& font, const LGuiColor& colour, const char* text, int y, int width,
          int height)
{
    context.mTextColour = LGuiColorAlpha::FromColor(colour);
    context.SelectFont(font);
    LPaintSurface::_DrawText(context, text, 0, y, width, height, kAlignCentreX, kAlignTop, kWrapNone, kTrimNone, true);
}

} // namespace

EQVerticalSlider::EQVerticalSlider(bool bandMode) : bBandMode(bandMode)
{
    SetWheelAfterClick(true);
    Update();
}

EQVerticalSlider::~EQVerticalSlider()
{
    DestroyPaintControl();
}

int EQVerticalSlider::MapPositionToDB(int position) const
{
    return int(std::trunc(float(iMinimumDB) + float(iMaximumDB - iMinimumDB) * float(100 - position) * 0.01f));
}

void EQVerticalSlider::SetPositionDB(int dB, bool notify)
{
    const float range = float(iMaximumDB - iMinimumDB);
    if (!(range > 0))
        return;
    const float position = float(dB - iMinimumDB) * (1.0f / range) * -100.0f + 100.0f;
    SetPosition(int(std::trunc(std::clamp(position, 0.0f, 100.0f))), notify);
}

void EQVerticalSlider::SetPosition(int position, bool notify)
{
    if (position == iPosition)
        return;
    iPosition = position;
    Update();
    if (notify)
        SendParentInterWinMessage(kMessageMoved, ControlId(), 0);
}

long EQVerticalSlider::ControlId() const
{
    if (pView == nullptr)
        return 0;
    const int id = LWindow::GetControlId(pView);
    return id == 1 ? -1 : id;
}

void EQVerticalSlider::FormatFrequency(int frequency, char* text, int bytes)
{
    if (frequency < 1000)
        std::snprintf(text, size_t(bytes), "%iHz", frequency);
    else
        std::snprintf(text, size_t(bytes), "%2.1fkHz", double(frequency) / 1000.0);
}

void EQVerticalSlider::MoveToPointer(int y)
{
    if (iTrackLength == 0)
        iTrackLength = 1;
    const double t = double(y - kTrackTop) / double(iTrackLength);
    SetPosition(t < 0 ? 0 : t > 1 ? 100 : int(std::trunc(t * 100)), true);
}

void EQVerticalSlider::EvLButtonDown(int, int y)
{
    if (bBandMode && y > GetHeight() - kLabelZone) {
        if (y > GetHeight() - kLabelZone / 2)
            ChangeBandWidthDialog();
        else
            ChangeFrequencyDialog();
        Update();
        return;
    }
    if (pOwner != nullptr && pView != nullptr)
        pOwner->_SetFocus(pView);
    SetCapture();
    bDragging = true;
    MoveToPointer(y);
}

void EQVerticalSlider::EvMouseMove(int, int y)
{
    if (bDragging)
        MoveToPointer(y);
}

void EQVerticalSlider::EvLButtonUp(int, int)
{
    ReleaseCapture();
    bDragging = false;
}

void EQVerticalSlider::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMessageRightClick, 0, 0);
}

void EQVerticalSlider::EvMouseWheel(int, int, int delta)
{
    const int step = int(std::lround(double(delta) / 60.0));
    SetPosition(std::clamp(iPosition - step, 0, 100), true);
}

bool EQVerticalSlider::RunDialog(LDialog& dialog, const LDialog::OpenGenData& data)
{
    return pOwner != nullptr && dialog.Open(*pOwner, data);
}

void EQVerticalSlider::ChangeFrequencyDialog()
{
    LEqFrequencyDialog dialog(iFrequency);
    if (!RunDialog(dialog, { LEqFrequencyDialog::kWidth, LEqFrequencyDialog::kHeight, "Change Frequency", false,
                             DlgGendlgEQFREQUENCY }))
        return;
    iFrequency = dialog.iValue;
    SendParentInterWinMessage(kMessageFrequency, ControlId(), 0);
}

void EQVerticalSlider::ChangeBandWidthDialog()
{
    LEqBandwidthDialog dialog(fBandwidth);
    if (!RunDialog(dialog, { LEqBandwidthDialog::kWidth, LEqBandwidthDialog::kHeight, "Change Bandwidth Q", false,
                             DlgGendlgEQBANDWIDTH }))
        return;
    fBandwidth = dialog.fValue;
    SendParentInterWinMessage(kMessageBandwidth, ControlId(), 0);
}

void EQVerticalSlider::GetThumbOrigin(int& x, int& y) const
{
    x = (GetWidth() - kThumbWidth) / 2;
    y = 17 + int(std::trunc(double(iPosition) * double(iTrackLength) / 101.0));
}

void EQVerticalSlider::Prepaint(LPaintContext& context)
{
    const int W = GetWidth(), H = GetHeight();
    LPaintSurface::FillRect(context, LGuiSolidBrush(kFace), 0, 0, W, H);
    const LGuiFont previousFont = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    const LGuiFont underlined(11, false, bBandMode);
    int b = 6;
    char text[32];
    const auto pair = [&](const char* value, const LGuiFont& valueFont, const LGuiColor& valueColour,
                          const char* caption, const LGuiColor& captionColour) {
        Text(context, valueFont, valueColour, value, H - (b + 12), W, b + 12);
        Text(context, mFont, captionColour, caption, H - (b + 24), W, b + 24);
        b += kLabelStep;
    };
    if (bBandMode) {
        std::snprintf(text, sizeof text, "%2.1f", double(fBandwidth));
        pair(text, underlined, kQValue, "Q", kQCaption);
    }
    if (bShowFrequency) {
        FormatFrequency(iFrequency, text, sizeof text);
        pair(text, underlined, kFrequencyValue, "FREQ", kFrequencyCaption);
    }
    if (bShowGain) {
        std::snprintf(text, sizeof text, "%idB", MapPositionToDB(iPosition));
        pair(text, mFont, kDepthValue, "DEPTH", kDepthCaption);
    }
    context.mTextColour = previousColour;
    context.SelectFont(previousFont);

    const int usable = H - b;
    iTrackLength = usable - 30;
    const int length = iTrackLength;
    const int cx = W / 2;
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(false);
    Marker(context, cx - 10, cx + 10, kTrackTop);
    Line(context, kGrooveMiddle, cx, kTrackTop + 1, cx, usable - 9);
    Line(context, kGrooveRight, cx + 1, kTrackTop + 1, cx + 1, usable - 9);
    Line(context, kGrooveLeft, cx - 1, kTrackTop + 1, cx - 1, usable - 9);
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const int y = kTrackTop + quarter * length / 4;
        Marker(context, cx - 10, cx - 2, y);
        Marker(context, cx + 2, cx + 10, y);
    }
    Marker(context, cx - 10, cx + 10, 19 + length);

    int x0 = 0, y0 = 0;
    GetThumbOrigin(x0, y0);
    LPaintSurface::FillRect(context, LGuiSolidBrush(kThumb), x0, y0, kThumbWidth, kThumbHeight);
    Line(context, kThumbLight, x0, y0, x0 + kThumbWidth, y0);
    Line(context, kThumbLight, x0, y0, x0, y0 + kThumbHeight);
    Line(context, kThumbDark, x0 + kThumbWidth, y0, x0 + kThumbWidth, y0 + kThumbHeight);
    Line(context, kThumbDark, x0, y0 + kThumbHeight, x0 + kThumbWidth + 1, y0 + kThumbHeight);
    for (int i = 0; i < 3; ++i)
        Line(context, kGrip[i], x0 + 3, y0 + 2 + i, x0 + 14, y0 + 2 + i);
    context.SetAntiAlias(antiAlias);
}

// ---- the dialogs

namespace {

void AddValueLayout(LDialog& d, int x, int y, bool withButtons, const char* label)
{
    d.AddStatic(LEqFrequencyDialog::kLabelId, label, x + 18, y + 16, 251, 18);
    d.AddEditSlider(LEqFrequencyDialog::kSliderId, x + 270, y + 14, 252);
    d.AddHLine(-1, x + 18, y + 46, 504);
    if (withButtons) {
        d.AddHelpButton(x + 18, y + 56);
        d.AddCancelButton(x + 308, y + 56, 100);
        d.AddOkButton(x + 422, y + 56, 100);
    }
}

// The edit slider takes the place of the layout's placeholder.
void PlaceSlider(LDialog& dialog, LEditSlider& slider)
{
    if (dialog.IsControlValid(LEqFrequencyDialog::kSliderId))
        slider.InitOnPane(dialog, LEqFrequencyDialog::kSliderId);
    else
        slider.Init(dialog);
}

} // namespace

void DlgGendlgEQFREQUENCY(LDialog& dialog, int x, int y, bool withButtons)
{
    AddValueLayout(dialog, x, y, withButtons, "Frequency (Hz):");
}

void DlgGendlgEQBANDWIDTH(LDialog& dialog, int x, int y, bool withButtons)
{
    AddValueLayout(dialog, x, y, withButtons, "Bandwidth Q:");
}

void LEqFrequencyDialog::InitDialog()
{
    mSlider.iMinimum = kMinimum;
    mSlider.iMaximum = kMaximum;
    PlaceSlider(*this, mSlider);
    mSlider.SetValueNoNotify(std::clamp(iValue, kMinimum, kMaximum));
}

bool LEqFrequencyDialog::CmOk()
{
    iValue = mSlider.GetValue();
    return true;
}

void LEqFrequencyDialog::CmHelp()
{
    DisplayHelpPage("equalizer");
}

void LEqBandwidthDialog::InitDialog()
{
    mSlider.fMinimum = kMinimum;
    mSlider.fMaximum = kMaximum;
    mSlider.iDecimals = 3;
    PlaceSlider(*this, mSlider);
    mSlider.SetValueDoubleNoNotify(std::clamp(double(fValue), kMinimum, kMaximum));
}

bool LEqBandwidthDialog::CmOk()
{
    fValue = float(mSlider.GetValueDouble());
    return true;
}

void LEqBandwidthDialog::CmHelp()
{
    DisplayHelpPage("equalizer");
}
