/*
 * Turns mouse drags and step keys into crossfader positions and draws the slider. Input never
 * moves the knob directly: the handlers send the wanted position to the parent, and the knob moves
 * only when SetPosition is called. Prepaint measures the track length that both the knob geometry
 * and the drag arithmetic use, so these follow the width last painted.
 */
#include "DJCrossFader.h"

#include "DJSliderPainting.h"
#include "LPaintSurface.h"

#include <algorithm>

namespace {

constexpr LGuiColor kKnobOutlineColour = LGuiColor::FromRGB(80, 80, 80);
constexpr LGuiColor kKnobFillColour = LGuiColor::FromRGB(0, 0, 0);
constexpr LGuiColor kKnobLineColour = LGuiColor::FromRGB(185, 185, 185);
constexpr LGuiColor kTickColour = LGuiColor::FromRGB(50, 50, 50);

} // namespace

DJCrossFader::DJCrossFader()
{
    SetWheelOff(true);
    bTakesKeyboardFocus = true;
}

void DJCrossFader::SetPosition(int value)
{
    // Clamping comes before the comparison, so an out-of-range request at an end changes nothing
    // and iPreviousPosition keeps the last different position.
    value = std::clamp(value, kPositionMin, kPositionMax);
    if (value == iPosition)
        return;
    iPreviousPosition = iPosition;
    iPosition = value;
    Update();
}

int DJCrossFader::KnobOffset() const
{
    // The cast drops the fraction: position 50 on a 201-pixel track gives 100.5, so 100.
    return int(iPosition * iTrackLength * 0.01);
}

int DJCrossFader::GetKnobLeft() const
{
    return DJHorizontalKnobLeft(kMarginPixels, KnobOffset(), iTrackLength, 4);
}

void DJCrossFader::GetKnobCentrePosition(int& x, int& y) const
{
    x = KnobOffset() + kMarginPixels;
    y = (GetHeight() - 8) / 2 + 4;
}

void DJCrossFader::EvLButtonDown(int x, int y)
{
    SetCapture();
    bDrag = true;
    const int centre = KnobOffset() + kMarginPixels;
    if (x >= centre - 4 && x <= centre + 5) {
        // Remembering where the knob was gripped keeps it from jumping to the pointer on the first
        // move.
        iGrabOffset = x - centre;
        return;
    }
    iGrabOffset = 0;
    // A press beside the knob requests that spot at once; bDrag must already be set, or
    // EvMouseMove returns early.
    EvMouseMove(x, y);
}

void DJCrossFader::EvMouseMove(int x, int)
{
    if (!bDrag)
        return;
    const double fraction = double(x - iGrabOffset - kMarginPixels) / iTrackLength;
    // Clamped while still a double, so dragging past either end requests that end; 150 pixels
    // along a 200-pixel track gives 75.
    const int target = int(std::clamp(fraction * 100.0, double(kPositionMin), double(kPositionMax)));
    SendParentInterWinMessage(kMessagePosition, target, 0);
}

bool DJCrossFader::EvStepKey(LStepKey step)
{
    SendParentInterWinMessage(kMessagePosition, DJSteppedValue(iPosition, step, kPositionMin, kPositionMax, 1, 10), 0);
    return true;
}

void DJCrossFader::EvLButtonUp(int, int)
{
    ReleaseCapture();
    bDrag = false;
}

void DJCrossFader::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    const int cy = h / 2;
    // At least 1, because EvMouseMove divides by it.
    iTrackLength = std::max(w - 2 * kMarginPixels, 1);
    DJPaintSliderFace(context, w, h);
    DJPaintHorizontalTrack(context, kMarginPixels, kMarginPixels + iTrackLength, cy);
    PaintTicks(context, w, cy);
    const int k = GetKnobLeft();
    DJStrokeRectAliased(context, kKnobOutlineColour, k - 0.5f, 4.5f, 8.0f, float(h - 9));
    LPaintSurface::FillRect(context, LGuiSolidBrush(kKnobFillColour), k + 1, 5, kKnobWidthPixels - 2, h - 10);
    LPaintSurface::DrawLine(context, LGuiPen { false, kKnobLineColour, 1 }, k + 4, 8, k + 4, h - 8);
}

void DJCrossFader::PaintTicks(LPaintContext& context, int w, int cy)
{
    // The ends and the centre reach further; the quarter ticks sit at w / 4
    // from the margin and from the centre.
    const struct {
        int x, reach;
    } ticks[] = {
        { kMarginPixels, 9 },
        { kMarginPixels + w / 4, 7 },
        { w / 2, 11 },
        { w / 4 + w / 2, 7 },
        { kMarginPixels + iTrackLength - 1, 9 },
    };
    const LGuiPen pen { false, kTickColour, 1 };
    for (const auto& tick : ticks) {
        // With cy 20 and reach 9 the two strokes run from 17 to 11 and from 23 to 29, leaving the
        // track clear.
        LPaintSurface::DrawLine(context, pen, tick.x, cy - 3, tick.x, cy - tick.reach);
        LPaintSurface::DrawLine(context, pen, tick.x, cy + 3, tick.x, cy + tick.reach);
    }
}
