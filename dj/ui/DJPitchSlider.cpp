/*
 * Turns presses, drags, double clicks and step keys on a horizontal slider into position requests
 * for the parent window. A request does not move the knob: PostPosition only posts the target, and
 * iPosition changes when SetPitch is called. Positions are thousandths of the track length, which
 * Prepaint measures and the mouse handlers and the knob drawing share. During a drag the hidden
 * pointer is put back on the knob after each step, so the drag is not stopped by the screen edge.
 */
#include "DJPitchSlider.h"

#include "DJSliderPainting.h"
#include "LGuiCursor.h"
#include "LPaintSurface.h"
#include "LPointerWarp.h"
#include "LWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr LGuiColor kKnobOutlineColour = LGuiColor::FromRGB(80, 80, 80);
constexpr LGuiColor kKnobFillColour = LGuiColor::FromRGB(0, 0, 0);
constexpr LGuiColor kKnobLineColour = LGuiColor::FromRGB(185, 185, 185);
constexpr LGuiColor kScaleColour = LGuiColor::FromRGB(50, 50, 50);
constexpr int kScaleTicks = 9;

// Labels stand at every other tick: -50% at the first, 50% at the last.
int ScaleLabelPercent(int tick)
{
    // Tick 0 gives -50, tick 2 gives -25, tick 4 gives 0 and tick 8 gives 50. Odd ticks would lose
    // a half to integer division, as -37 for -37.5, and carry no label.
    return (tick - 4) * 25 / 2;
}

int CutToRange(int value)
{
    return std::clamp(value, DJPitchSlider::kPositionMin, DJPitchSlider::kPositionMax);
}

// Doubles far outside the int range convert to the nearer end.
int CutToRange(double value)
{
    // The cut is made while the value is still a double, because converting a double outside the
    // int range is undefined.
    return int(std::clamp(value, double(DJPitchSlider::kPositionMin), double(DJPitchSlider::kPositionMax)));
}

} // namespace

DJPitchSlider::DJPitchSlider()
{
    SetWheelOff(true);
    bTakesKeyboardFocus = true;
}

void DJPitchSlider::SetPitch(int value)
{
    value = CutToRange(value);
    if (value == iPosition)
        return;
    iPosition = value;
    Update();
}

int DJPitchSlider::KnobOffset() const
{
    // Position 750 on a track of 200 pixels lies 150 pixels from its left end.
    return int(iPosition * iTrackLength * 0.001);
}

int DJPitchSlider::GetKnobLeft() const
{
    return DJHorizontalKnobLeft(kMarginPixels, KnobOffset(), iTrackLength, 3);
}

bool DJPitchSlider::MoveCursorToPitchPos()
{
    // The anchor is set to the place the pointer is sent to, so the mouse move caused by the warp
    // arrives with x equal to iAnchorX and is ignored.
    iAnchorX = KnobOffset() + kMarginPixels;
    iAnchorY = GetHeight() / 2;
    return LPointerWarp::MoveToViewPoint(GetView(), iAnchorX, iAnchorY);
}

void DJPitchSlider::PostPosition(int target)
{
    PostParentInterWinMessage(kMessagePosition, DJSliderReportedId(*this), target);
}

void DJPitchSlider::EvLButtonDown(int x, int)
{
    if (x > iTrackLength + 2 * kMarginPixels)
        return;
    SetCapture();
    iAnchorX = x;
    bDrag = true;
    bHoldPointer = LPointerWarp::IsAvailable();
    if (bHoldPointer)
        LGuiCursor::Hide();
    fFractionCarry = 0;
    if (LWindow* owner = GetOwner())
        owner->_SetFocus(GetView());
    // A press jumps to the point under the pointer. One in the left margin gives a negative value,
    // which is cut to the lowest position.
    PostPosition(CutToRange(double(x - kMarginPixels) / iTrackLength * 1000.0));
}

void DJPitchSlider::EvMouseMove(int x, int)
{
    if (!bDrag || x == iAnchorX)
        return;
    const double d = double(x - iAnchorX) / iTrackLength * kDragUnitsPerTrack + fFractionCarry;
    // Whole units are taken towards zero in both directions and the rest is carried over. Two
    // moves worth 0.6 units post 0 and then 1, leaving 0.2, so slow drags are not lost.
    const double whole = d > 0 ? std::floor(d) : std::ceil(d);
    fFractionCarry = d - whole;
    PostPosition(CutToRange(double(iPosition) + whole));
    if (bHoldPointer && MoveCursorToPitchPos())
        return;
    // The pointer stays where the user moved it: the next step starts there.
    if (bHoldPointer) {
        bHoldPointer = false;
        LGuiCursor::Restore();
    }
    iAnchorX = x;
}

void DJPitchSlider::EvLButtonUp(int, int)
{
    ReleaseCapture();
    // The cursor is restored only if it is still hidden; EvMouseMove has already done so when a
    // warp failed and it lowered bHoldPointer.
    if (bDrag && bHoldPointer) {
        MoveCursorToPitchPos();
        LGuiCursor::Restore();
    }
    bDrag = false;
    bHoldPointer = false;
}

void DJPitchSlider::EvDoubleClick(int, int)
{
    PostPosition(kPositionCentre);
}

bool DJPitchSlider::EvStepKey(LStepKey step)
{
    PostPosition(DJSteppedValue(iPosition, step, kPositionMin, kPositionMax, 1, 10));
    return true;
}

void DJPitchSlider::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMessageContextMenu, 0, 0);
}

void DJPitchSlider::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    // A control narrower than its margins still maps presses without
    // dividing by zero.
    iTrackLength = std::max(w - 2 * kMarginPixels, 1);
    mStill.Draw(context, w, h, [this](LPaintContext& still, int width, int height) { PaintStill(still, width, height); });
    PaintKnob(context, h);
}

void DJPitchSlider::PaintStill(LPaintContext& context, int w, int h)
{
    const int cy = h / 2;
    DJPaintSliderFace(context, w, h);
    DJPaintHorizontalTrack(context, kMarginPixels, kMarginPixels + iTrackLength, cy);
    PaintScale(context, w, h, cy);
}

void DJPitchSlider::PaintScale(LPaintContext& context, int w, int h, int cy)
{
    const LGuiPen pen { false, kScaleColour, 1 };
    int tickX[kScaleTicks];
    for (int i = 0; i < kScaleTicks; ++i) {
        const int x = int(i * ((iTrackLength - 1) * 0.125)) + kMarginPixels;
        tickX[i] = x;
        LPaintSurface::DrawLine(context, pen, x, cy - 3, x, cy - 6);
        LPaintSurface::DrawLine(context, pen, x, cy + 3, x, cy + 6);
    }
    if (w < kLabelsFromWidthPixels)
        return;
    context.SetTextColour(pTheme->GetColour(DJColour::kSliderScaleText));
    // The theme's scale font, raised to a size that can be read from the
    // booth; the labels sit just outside the ticks whatever their height.
    LGuiFont scaleFont = pTheme->GetFont(DJFont::kSliderScale);
    scaleFont.MakeReadable();
    context.SelectFont(scaleFont);
    for (int i = 0; i < kScaleTicks; i += 2) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", ScaleLabelPercent(i));
        int tw = 0, th = 0, unused = 0;
        LPaintSurface::_MeasureText(context, text, 0, tw, unused);
        LPaintSurface::_MeasureText(context, text, tw, unused, th);
        // Labels need room above and below the track: with a text height of 10 the control must be
        // at least 31 pixels high.
        if (h - 4 < 2 * th + 7)
            return;
        // The first label starts at its tick, the last ends at its tick and the others are
        // centred, so the outer labels do not reach past the scale.
        const int left = i == 0 ? tickX[i] : i == kScaleTicks - 1 ? tickX[i] - tw : tickX[i] - tw / 2;
        for (const int top : { cy - 5 - th, cy + 5 })
            LPaintSurface::_DrawText(context, text, left, top, tw, th, kAlignLeft, kAlignTop, kWrapNone, kTrimNone,
                                     true);
    }
}

void DJPitchSlider::PaintKnob(LPaintContext& context, int h)
{
    const int k = GetKnobLeft();
    DJStrokeRectAliased(context, kKnobOutlineColour, k - 0.5f, 2.5f, 6.0f, float(h - 5));
    LPaintSurface::FillRect(context, LGuiSolidBrush(kKnobFillColour), k + 1, 3, kKnobWidthPixels - 2, h - 6);
    LPaintSurface::DrawLine(context, LGuiPen { false, kKnobLineColour, 1 }, k + 3, 6, k + 3, h - 6);
}
