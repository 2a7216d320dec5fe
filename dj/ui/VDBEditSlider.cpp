/*
 * Keeps one level in whole dB and turns keys, presses and drags into changes of it. Level changes
 * go through SetLevel, which limits the value, folds the bottom of the range into off, stores it,
 * tells the parent and repaints. Hit testing, knob and scale share the mapping (level - minimum) *
 * width / range, and dragging inverts it. Painting puts the knob over a cached picture of the face
 * and scale.
 */
#include "VDBEditSlider.h"

#include "DJSliderPainting.h"
#include "LPaintSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr LGuiColor kThumbOutlineColour = LGuiColor::FromRGB(60, 60, 60);
constexpr LGuiColor kThumbFillColour = LGuiColor::FromRGB(0, 0, 0);
constexpr LGuiColor kThumbLineColour = LGuiColor::FromRGB(250, 250, 250);

signed char CutToByte(int value)
{
    return static_cast<signed char>(std::clamp(value, -127, 127));
}


} // namespace

VDBEditSlider::VDBEditSlider()
{
    SetWheelOff(true);
    bTakesKeyboardFocus = true;
}

void VDBEditSlider::SetLevel(Level level)
{
    signed char value = std::min(level.Get(), iMaximum);
    // Folding -56 and below into -127 gives off a single stored value, so the comparison below
    // also catches a repeated off: -60 while already off reports nothing.
    if (value <= iMinimum)
        value = kOff;
    if (value == mLevel.Get())
        return;
    // Stored before the message goes out, which carries no level: a parent that calls GetLevel in
    // response must get the new one.
    mLevel = Level(value);
    SendParentInterWinMessage(kMessageLevel, DJSliderReportedId(*this), 0);
    Update();
}

void VDBEditSlider::KeyLevelUp()
{
    const int level = mLevel.Get();
    if (level >= iMaximum)
        return;
    // One step up from the stored -127 would still lie below the minimum and be folded back to
    // off, so the step starts at -56 and gives -55.
    if (level <= iMinimum)
        SetLevel(Level(CutToByte(iMinimum + 1)));
    else
        SetLevel(Level(CutToByte(level + 1)));
}

void VDBEditSlider::KeyLevelDown()
{
    const int level = mLevel.Get();
    if (level > iMinimum)
        SetLevel(Level(CutToByte(level - 1)));
}

bool VDBEditSlider::EvStepKey(LStepKey step)
{
    constexpr int kPageDecibels = 6;
    switch (step) {
    case LStepKey::kUp:
        KeyLevelUp();
        break;
    case LStepKey::kDown:
        KeyLevelDown();
        break;
    case LStepKey::kToLowest:
        SetLevel(Level(kOff));
        break;
    case LStepKey::kToHighest:
        SetLevel(Level(iMaximum));
        break;
    case LStepKey::kPageUp:
    case LStepKey::kPageDown: {
        // From off, a page up starts at the lowest level that sounds.
        const int from = mLevel.Get() <= iMinimum ? iMinimum : mLevel.Get();
        // SetLevel does the limiting: a page up from 10 asks for 16 and gets 12, a page down from
        // -53 asks for -59 and switches off.
        SetLevel(Level(CutToByte(from + (step == LStepKey::kPageUp ? kPageDecibels : -kPageDecibels))));
        break;
    }
    }
    return true;
}

void VDBEditSlider::ShowLabels(bool show)
{
    bShowLabels = show;
    // The labels are part of the cached picture, so a repaint alone would keep the old ones.
    mStill.Invalidate();
    Update();
}

void VDBEditSlider::EvLButtonDown(int x, int y)
{
    if (!IsControlEnabled())
        return;
    SetCapture();
    bDrag = true;
    // At width 340 level 0 gives k = 56 * 340 / 68 = 280. A press at 285 keeps the level and
    // stores the offset 5, so the knob does not jump when the drag starts.
    const int k = (mLevel.Get() - iMinimum) * GetWidth() / iRange;
    if (x >= k && x <= k + kKnobWidthPixels) {
        iGrabOffset = x - k;
        return;
    }
    iGrabOffset = 0;
    EvMouseMove(x, y);
}

void VDBEditSlider::EvMouseMove(int x, int)
{
    if (!bDrag)
        return;
    const int w = GetWidth();
    // The division below rounds down: at width 340 with no grab offset, the last pixel, 339, would
    // give 67 steps, or +11. This zone makes the maximum reachable.
    if (x > w - iGrabOffset - 2) {
        SetLevel(Level(iMaximum));
    } else if (x < iGrabOffset) {
        SetLevel(Level(kOff));
    } else if (w > 0) {
        const int d = CutToByte((x - iGrabOffset) * iRange / w);
        SetLevel(Level(CutToByte(iMinimum + d)));
    }
}

void VDBEditSlider::EvLButtonUp(int, int)
{
    SendParentInterWinMessage(kMessageDragEnded, 0, 0);
    ReleaseCapture();
    bDrag = false;
    Update();
}

void VDBEditSlider::EvDoubleClick(int, int)
{
    SetLevel(Level(0));
}

void VDBEditSlider::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMessageContextMenu, 0, 0);
}

int VDBEditSlider::KnobLeftForWidth(int w) const
{
    // The limit keeps the knob inside the right edge: at width 340 the maximum maps to 340 but is
    // painted at 328. Off maps to a negative position and is painted at 1.
    const int u = std::max((mLevel.Get() - iMinimum) * w / iRange, 1);
    const int limit = w - kKnobWidthPixels - 1;
    if (u >= limit)
        return limit;
    return mLevel.Get() > iMinimum ? u : 1;
}

void VDBEditSlider::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    mStill.Draw(context, w, h, [this](LPaintContext& still, int width, int height) {
        DJPaintSliderFace(still, width, height);
        still.SelectFont(pTheme->GetFont(DJFont::kSliderScale));
        still.SetTextColour(pTheme->GetColour(DJColour::kSliderScaleText));
        PaintScale(still, width, height);
    });
    DrawThumb(context, w, h, KnobLeftForWidth(w));
}

std::vector<VDBEditSlider::ScaleMark> VDBEditSlider::GetScaleMarks(int w) const
{
    std::vector<ScaleMark> marks;
    const int ticks = (std::abs(iMinimum) + std::abs(iMaximum)) / kScaleStepDecibels;
    for (int i = 0; i < ticks; ++i) {
        // The range of 68 gives 22 marks, from -53 to 10. The long ones run -50, -44 and so on up
        // to 10; 0 has no mark of its own.
        const int level = iMinimum + kScaleStepDecibels * (i + 1);
        const bool longTick = i % 2 == 1;
        marks.push_back({ level, (level - iMinimum) * w / iRange, longTick ? 3 : 2,
                          bShowLabels && (longTick || w >= kAllLabelsFromWidthPixels) });
    }
    return marks;
}

void VDBEditSlider::PaintScale(LPaintContext& context, int w, int h)
{
    const LGuiPen pen { false, kDJSliderFrameColour, 1 };
    for (const ScaleMark& mark : GetScaleMarks(w)) {
        const int x = mark.x, t = mark.length;
        LPaintSurface::DrawLine(context, pen, x, 2, x, t + 2);
        LPaintSurface::DrawLine(context, pen, x, h - 3, x, h - 3 - t);
        if (!mark.labelled)
            continue;
        char text[8];
        std::snprintf(text, sizeof text, "%d", mark.level);
        int tw = 0, th = 0, unused = 0;
        LPaintSurface::_MeasureText(context, text, 0, tw, unused);
        LPaintSurface::_MeasureText(context, text, tw + 2, unused, th);
        const int gap = h - 2 * t - 5;
        const int y = th < gap ? t + 3 + (gap - th) / 2 : t + 3;
        // A label whose right half would reach the last 4 pixels ends at its tick instead of being
        // centred on it.
        const int left = x + tw / 2 < w - 4 ? x - tw / 2 : x - tw;
        LPaintSurface::_DrawText(context, text, left, y, tw, th, kAlignLeft, kAlignTop, kWrapNone, kTrimNone, true);
    }
}

void VDBEditSlider::DrawThumb(LPaintContext& context, int, int height, int x)
{
    DJStrokeRectAliased(context, kThumbOutlineColour, x - 0.5f, 2.5f, 10.0f, float(height - 5));
    LPaintSurface::FillRect(context, LGuiSolidBrush(kThumbFillColour), x + 1, 3, kKnobWidthPixels - 2, height - 5);
    LPaintSurface::DrawLine(context, LGuiPen { false, kThumbLineColour, 1 }, x + 5, height - 6, x + 5, 4);
}
