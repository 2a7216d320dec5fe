#pragma once
// What the painted sliders of the mixing surface share: the id they report
// themselves by, the value a step key gives, their light face with its dark frame, the three-line
// horizontal track, and aliased one-pixel outlines.

#include "LGuiColor.h"
#include "LKeyboardFocus.h"

class LPaintContext;
class LPaintControl;

// The slider face and the frame stroked around it.
inline constexpr LGuiColor kDJSliderFaceColour = LGuiColor::FromRGB(180, 180, 180);
inline constexpr LGuiColor kDJSliderFrameColour = LGuiColor::FromRGB(63, 67, 70);

// The id a slider reports itself by: its view's id; -1 for the reserved id 1
// or an id that cannot be read; 0 when the slider has no view.
long DJSliderReportedId(const LPaintControl& control);

// The value a step key moves value to, in lowest..highest: line or page
// units up or down, or to an end.
int DJSteppedValue(int value, LStepKey step, int lowest, int highest, int line, int page);

// The left edge of a horizontal slider's knob whose centre stands at pixel p
// of the track: reach pixels left of it, one more at the track's right end
// so that the knob stays inside the frame.
int DJHorizontalKnobLeft(int margin, int p, int trackLength, int reach);

// Strokes the outline of the rectangle (x, y, width, height) one pixel wide
// with anti-aliasing off for the stroke: an edge half-way between pixels
// lights the pixel to its right or below it.
void DJStrokeRectAliased(LPaintContext& context, const LGuiColor& colour, float x, float y, float width,
                         float height);

// Fills (0, 0, width, height) with the face colour and strokes the frame at
// (0.5, 1.5) of width - 3 by height - 3.
void DJPaintSliderFace(LPaintContext& context, int width, int height);

// The track of a horizontal slider: lines from x1 to x2 at cy - 1 (shadow),
// cy (groove) and cy + 1 (light).
void DJPaintHorizontalTrack(LPaintContext& context, int x1, int x2, int cy);
