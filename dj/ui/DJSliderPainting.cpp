/*
 * Small painting and arithmetic helpers that keep no state between calls: each result follows from
 * the arguments, the control's view or the context passed in. The face painter fills first and
 * then strokes its frame through the aliased outline helper, so the frame lies on top. The value
 * and knob functions draw nothing.
 */
#include "DJSliderPainting.h"

#include "LPaintControl.h"
#include "LPaintSurface.h"
#include "LWindow.h"

#include <algorithm>

long DJSliderReportedId(const LPaintControl& control)
{
    GtkWidget* view = control.GetView();
    if (view == nullptr)
        return 0;
    // The reserved id 1 and a missing id both read as -1.
    return LWindow::GetControlId(view);
}

int DJSteppedValue(int value, LStepKey step, int lowest, int highest, int line, int page)
{
    switch (step) {
    case LStepKey::kDown:
        value -= line;
        break;
    case LStepKey::kUp:
        value += line;
        break;
    case LStepKey::kPageDown:
        value -= page;
        break;
    case LStepKey::kPageUp:
        value += page;
        break;
    case LStepKey::kToLowest:
        return lowest;
    case LStepKey::kToHighest:
        return highest;
    }
    // Steps may overshoot and are cut here: 995 plus a page of 10 gives 1005, returned as 1000
    // when highest is 1000. An unlisted step leaves the value unchanged apart from this cut.
    return std::clamp(value, lowest, highest);
}

int DJHorizontalKnobLeft(int margin, int p, int trackLength, int reach)
{
    // With margin 6, reach 3 and a track of 200, p = 0 gives 3 and p = 200 gives 202 instead of
    // 203.
    return margin + p - reach - (p == trackLength ? 1 : 0);
}

void DJStrokeRectAliased(LPaintContext& context, const LGuiColor& colour, float x, float y, float width,
                         float height)
{
    // An aliased stroke centred on a pixel edge covers half of two pixels;
    // the nudge settles the tie the same way on every edge.
    constexpr float kTieNudge = 1.0f / 64;
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(false);
    LPaintSurface::ApplyPen(context, LGuiPen { false, colour, 1 });
    LPaintSurface::StrokeRect(context, x + kTieNudge, y + kTieNudge, width, height);
    // The caller's anti-alias setting comes back, but the pen applied above stays selected.
    context.SetAntiAlias(antiAlias);
}

void DJPaintSliderFace(LPaintContext& context, int width, int height)
{
    LPaintSurface::FillRect(context, LGuiSolidBrush(kDJSliderFaceColour), 0, 0, width, height);
    DJStrokeRectAliased(context, kDJSliderFrameColour, 0.5f, 1.5f, float(width - 3), float(height - 3));
}

void DJPaintHorizontalTrack(LPaintContext& context, int x1, int x2, int cy)
{
    static constexpr struct {
        int dy;
        LGuiColor colour;
    } kLines[] = {
        { -1, LGuiColor::FromRGB(82, 85, 90) },
        { 0, LGuiColor::FromRGB(0, 0, 0) },
        { 1, LGuiColor::FromRGB(153, 163, 176) },
    };
    for (const auto& line : kLines)
        LPaintSurface::DrawLine(context, LGuiPen { false, line.colour, 1 }, x1, cy + line.dy, x2, cy + line.dy);
}
