/*
 * Draws a vertical slider with a label beneath it and turns presses, drags, double clicks and step
 * keys into a position. These and SetPosition end in ChangePosition, which stores the value,
 * repaints and tells the parent. Prepaint sets the track length that both the drawing and
 * PositionFromY use, so the pointer maps properly only after a first paint. The parts that stay
 * still are drawn through a cached layer, and the knob is painted over it each time.
 */
#include "DJVerticalSlider.h"

#include "DJSliderPainting.h"
#include "LPaintSurface.h"
#include "LTextCopy.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LGuiColor kKnobColour = LGuiColor::FromRGB(111, 111, 111);
constexpr LGuiColor kTickColour = LGuiColor::FromRGB(60, 60, 60);
constexpr int kLabelPoints = 11;
// Shared by PositionFromY and the painting so that pointer and track agree; the 8 in Prepaint
// depends on it too.
constexpr int kTrackTopPixels = 4;
constexpr int kKnobBevelAmount = 60;

// Half away from zero, as every rounding of the slider.
int Round(double value)
{
    return int(std::lround(value));
}

} // namespace

DJVerticalSlider::DJVerticalSlider()
    : mBackgroundBrush(LGuiColor {}), mLabelFont(kLabelPoints)
{
    SetWheelOff(true);
    bTakesKeyboardFocus = true;
    mLabelFont.MakeReadable();
}

void DJVerticalSlider::SetBackgroundColour(const LGuiColor& colour)
{
    mBackgroundBrush = LGuiSolidBrush(colour);
    mStill.Invalidate();
    Update();
}

void DJVerticalSlider::SetLabels(const char* longLabel, const char* shortLabel)
{
    CopyOnCharacterBoundary(szLongLabel, sizeof szLongLabel, longLabel);
    CopyOnCharacterBoundary(szShortLabel, sizeof szShortLabel, shortLabel);
    mStill.Invalidate();
    Update();
}

void DJVerticalSlider::ShowLabel(bool show)
{
    bShowLabel = show;
    mStill.Invalidate();
    Update();
}

void DJVerticalSlider::SetPosition(int value)
{
    ChangePosition(std::clamp(value, kPositionMin, kPositionMax));
}

// Expects a value already within range. An unchanged value returns early, so a drag that stays on
// one position sends nothing. The value is stored before the message goes out, so a parent calling
// GetPosition in reply reads the new one.
void DJVerticalSlider::ChangePosition(int value)
{
    if (value == iPosition)
        return;
    iPosition = value;
    Update();
    SendParentInterWinMessage(kMessagePosition, DJSliderReportedId(*this), 0);
}

int DJVerticalSlider::PositionFromY(int y) const
{
    // A slider too short for a track still maps without dividing by zero.
    const int track = std::max(iTrackLength, 1);
    // On a track of 100 rows, y = 54 gives (54 - 4) / 100 = 0.5 and so position 50. Rows beyond
    // either end give 0 or 100, which keeps a drag outside the slider in range.
    const double f = double(y - kTrackTopPixels) / track;
    if (f < 0)
        return kPositionMin;
    if (f > 1)
        return kPositionMax;
    return Round(f * 100.0);
}

void DJVerticalSlider::EvLButtonDown(int, int y)
{
    SetCapture();
    bDrag = true;
    ChangePosition(PositionFromY(y));
}

void DJVerticalSlider::EvMouseMove(int x, int y)
{
    if (bDrag)
        ChangePosition(PositionFromY(y));
    const bool inLowerArea = x > 2 && x < GetWidth() - 2 && y > iTrackLength && y < GetHeight() - 2;
    if (inLowerArea == bHover)
        return;
    bHover = inLowerArea;
    SendParentInterWinMessage(kMessageLowerArea, DJSliderReportedId(*this), inLowerArea ? 1 : 0);
}

void DJVerticalSlider::EvLButtonUp(int, int)
{
    ReleaseCapture();
    bDrag = false;
}

void DJVerticalSlider::EvDoubleClick(int, int)
{
    ChangePosition(kPositionCentre);
}

bool DJVerticalSlider::EvStepKey(LStepKey step)
{
    // The value grows upwards, the position downwards.
    const int raised = DJSteppedValue(kPositionMax - iPosition, step, kPositionMin, kPositionMax, 1, 10);
    // Turns the value back into a position: at position 30 the value is 70, and a step to 71
    // stores 29.
    ChangePosition(kPositionMax - raised);
    return true;
}

void DJVerticalSlider::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMessageContextMenu, 0, 0);
}

void DJVerticalSlider::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    // The 8 leaves four rows above and four below the track, room for the seven-row knob at both
    // ends. A height of 120 with the label gives 120 - 12 - 8 = 100. This must precede the layer's
    // drawing, because PaintTrack reads it.
    iTrackLength = h - (bShowLabel ? kLabelStripPixels : 0) - 8;
    mStill.Draw(context, w, h, [this](LPaintContext& still, int width, int height) { PaintStill(still, width, height); });
    PaintKnob(context, w);
}

void DJVerticalSlider::PaintStill(LPaintContext& context, int w, int h)
{
    LPaintSurface::FillRect(context, mBackgroundBrush, 0, 0, w, h);
    if (bShowLabel) {
        context.SelectFont(mLabelFont);
        int longWidth = 0, unused = 0;
        LPaintSurface::_MeasureText(context, szLongLabel, 0, longWidth, unused);
        const char* label = longWidth < w ? szLongLabel : szShortLabel;
        LPaintSurface::DrawText(context, label, 0, h - kLabelStripPixels, w, kLabelStripPixels, kAlignCentreX,
                                kAlignTop, kWrapAtWidth, kTrimNone);
    }
    PaintTrack(context, w);
}

void DJVerticalSlider::PaintTrack(LPaintContext& context, int w)
{
    const int bottom = iTrackLength + 5;
    const struct {
        int x;
        LGuiColor colour;
    } lines[] = {
        { w / 2 - 1, LGuiColor::FromRGB(0, 0, 0) },
        { w / 2, LGuiColor::FromRGB(152, 152, 152) },
        { w / 2 - 2, LGuiColor::FromRGB(70, 70, 70) },
    };
    for (const auto& line : lines)
        LPaintSurface::DrawLine(context, LGuiPen { false, line.colour, 1 }, line.x, kTrackTopPixels, line.x, bottom);

    // Ticks at the top, the middle and the foot, on both sides of the track.
    int u = (w - 4) / 2;
    int gap = u + 5;
    // Ticks stop growing at a length of 6. At w = 30 they start at columns 6 and 17, on either
    // side of the track lines at 13 to 15.
    if (u >= 7) {
        u = 6;
        gap = 11;
    }
    const int x0 = w / 2 - 1 - u - 2;
    const LGuiPen pen { false, kTickColour, 1 };
    for (const int y : { kTrackTopPixels, Round(iTrackLength * 0.5) + kTrackTopPixels,
                         Round(double(iTrackLength)) + kTrackTopPixels }) {
        LPaintSurface::DrawLine(context, pen, x0, y, x0 + u, y);
        LPaintSurface::DrawLine(context, pen, x0 + gap, y, x0 + gap + u, y);
    }
}

void DJVerticalSlider::PaintKnob(LPaintContext& context, int w)
{
    // The knob's middle row, ky + 4, lies where the pointer would be for this position: 50 on a
    // track of 100 rows gives ky = 50 and row 54, which PositionFromY maps back to 50.
    const int ky = Round(iPosition * iTrackLength * 0.01);
    const int kx = (w - kKnobWidthPixels) / 2;
    LPaintSurface::FillRect(context, LGuiSolidBrush(kKnobColour), kx, ky + 1, kKnobWidthPixels, kKnobHeightPixels);
    pTheme->DrawBevelButtonBorder(context, kx, ky + 1, kx + kKnobWidthPixels, ky + 1 + kKnobHeightPixels, kKnobColour,
                                  false, kKnobBevelAmount);
    const struct {
        int dy;
        LGuiColor colour;
    } grips[] = {
        { 3, LGuiColor::FromRGB(79, 79, 79) },
        { 4, LGuiColor::FromRGB(200, 200, 200) },
        { 5, LGuiColor::FromRGB(46, 46, 46) },
    };
    for (const auto& grip : grips)
        LPaintSurface::DrawLine(context, LGuiPen { false, grip.colour, 1 }, kx + 2, ky + grip.dy, kx + 9,
                                ky + grip.dy);
}
