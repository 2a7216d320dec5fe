#include "VSyncDisplay.h"

#include "LGraphicsPath.h"
#include "LGuiBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr LGuiColor kFaceColour = LGuiColor::FromRGB(66, 66, 66);
constexpr LGuiColor kMarkColour = LGuiColor::FromRGB(30, 30, 30);
constexpr float kRingOuter = 0.47f;  // of the smaller side
constexpr float kRingDepth = 0.141f; // of the smaller side
constexpr int kTickLong = 8, kTickShort = 4;

uint8_t Byte(uint16_t channel)
{
    return uint8_t(channel >> 8);
}

// Channel sums wrap at 256, as the colours are added byte by byte.
LGuiColorAlpha Add(const LGuiColorAlpha& sum, const LGuiColor& colour)
{
    return LGuiColorAlpha::FromRGBA(uint8_t(Byte(sum.red) + Byte(colour.red)),
                                    uint8_t(Byte(sum.green) + Byte(colour.green)),
                                    uint8_t(Byte(sum.blue) + Byte(colour.blue)), 255);
}

// A disc of diameter d about (cx, cy) with a hole of 2 pixels in the middle,
// shaded from the rim colour to the centre colour.
void FillDisc(LPaintContext& context, float cx, float cy, float d, const LGuiColorAlpha& centre)
{
    LGraphicsPath path;
    path.AddArc(cx - d / 2, cy - d / 2, d, d, 0, -360);
    path.AddClose();
    path.AddArc(cx - 1, cy - 1, 2, 2, 0, 360); // the other way round: a hole
    path.AddClose();
    const LGuiBrushGradientRadial brush(cx, cy, d / 2, d / 2, LGuiColorAlpha::FromColor(kFaceColour), centre);
    LPaintSurface::FillPath(context, brush, path);
}

} // namespace

void VSyncDisplay::SetDeckCycleTime(DJDeckPosition deck, float beatSamples, int firstBeatSample, int rate)
{
    if (!Valid(deck) || rate <= 0)
        return;
    beatLengthMs[deck] = beatSamples * 1000.0f / float(rate);
    firstBeatMs[deck] = int(int64_t(firstBeatSample) * 1000 / rate);
}

void VSyncDisplay::EnableDeckTiming(DJDeckPosition deck, bool enable)
{
    if (!Valid(deck))
        return;
    enabled[deck] = enable;
    Update();
}

void VSyncDisplay::Clear()
{
    enabled = {};
    Update();
}

void VSyncDisplay::Reset(DJDeckPosition deck)
{
    if (!Valid(deck))
        return;
    beatLengthMs[deck] = 0;
    phaseMs[deck] = 0;
    firstBeatMs[deck] = 0;
    strongBeat[deck] = false;
    Update();
}

void VSyncDisplay::UpdateTiming(unsigned long deck, int timeMs)
{
    if (!Valid(deck) || !(beatLengthMs[deck] > 0) || timeMs < 1)
        return;
    if (timeMs < firstBeatMs[deck]) {
        // Before the first beat the bar waits at its start.
        if (phaseMs[deck] == 0 && strongBeat[deck])
            return;
        phaseMs[deck] = 0;
        strongBeat[deck] = true;
        Update();
        return;
    }
    const double sinceFirst = double(timeMs) - firstBeatMs[deck];
    const double bar = kBeatsPerBar * double(beatLengthMs[deck]);
    phaseMs[deck] = int(sinceFirst - std::floor(sinceFirst / bar) * bar);
    strongBeat[deck] = enabled[deck] && (phaseMs[deck] <= kStrongBeatMs || phaseMs[deck] >= bar - kStrongBeatMs);
    Update();
}

double VSyncDisplay::GetDeckAngle(DJDeckPosition deck) const
{
    if (!Valid(deck) || !(beatLengthMs[deck] > 0))
        return -90;
    return double(phaseMs[deck]) * 90 / double(beatLengthMs[deck]) - 90;
}

bool VSyncDisplay::IsDecksOverlapped(DJDeckPosition a, DJDeckPosition b) const
{
    if (!IsDeckTimingEnabled(a) || !IsDeckTimingEnabled(b))
        return false;
    // Measured round the circle: the bar's end and the next bar's start
    // (270 and -90 degrees) are the same place.
    double difference = std::fmod(GetDeckAngle(a) - GetDeckAngle(b), 360.0);
    if (difference > 180)
        difference -= 360;
    else if (difference <= -180)
        difference += 360;
    return difference > -kOverlapDegrees && difference < kOverlapDegrees;
}

LGuiColorAlpha VSyncDisplay::GetTrackColour(DJDeckPosition deck) const
{
    LGuiColorAlpha colour = Add({ 0, 0, 0, 255 }, pTheme->GetDeckColour(deck));
    for (DJDeckPosition other : { kDeckA, kDeckB })
        if (deck != other && IsDecksOverlapped(deck, other))
            colour = Add(colour, pTheme->GetDeckColour(other));
    return colour;
}

LGuiColorAlpha VSyncDisplay::GetStrongBeatMixColour() const
{
    LGuiColorAlpha colour { 0, 0, 0, 255 };
    for (DJDeckPosition deck : { kDeckA, kDeckB })
        if (strongBeat[deck] && enabled[deck])
            colour = Add(colour, pTheme->GetDeckColour(deck));
    return colour;
}

void VSyncDisplay::DrawTrack(LPaintContext& context, float inner, float outer, float angle, float sweep,
                             const LGuiColorAlpha& colour)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    LGraphicsPath path;
    path.AddArc(cx - outer, cy - outer, 2 * outer, 2 * outer, angle - sweep, sweep);
    path.AddArc(cx - inner, cy - inner, 2 * inner, 2 * inner, angle, -sweep);
    path.AddClose();
    // From the head on the outer circle back along the arc, fading out.
    const float head = (angle + 90) * kDegreesToRadians;
    const float back = (angle - sweep / 2) * kDegreesToRadians;
    const float x1 = cx + std::sin(head) * outer, y1 = cy - std::cos(head) * outer;
    const float x2 = x1 + std::sin(back) * 0.7f * outer, y2 = y1 - std::cos(back) * 0.7f * outer;
    LGuiBrushGradientLinear brush(x1, y1, x2, y2, LGuiColorAlpha { colour.red, colour.green, colour.blue, 255 },
                                  LGuiColorAlpha::FromRGBA(0, 0, 0, 0));
    static constexpr float kFactors[] = { 0, 0.25f, 1, 1 };
    static constexpr float kPositions[] = { 0, 0.25f, 0.8f, 1 };
    brush.SetBlend(kFactors, kPositions, 4);
    FillPath(context, brush, path);
}

void VSyncDisplay::PaintFace(LPaintContext& context, int w, int h)
{
    const float m = float(std::min(w, h));
    const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    FillRect(context, LGuiSolidBrush(kFaceColour), 0, 0, w, h);
    FillDisc(context, cx, cy, m, LGuiColorAlpha::FromRGBA(0, 0, 0));
    // Quarter marks: the left one at the control's edge, the others at the ring.
    FillRectAA(context, kMarkColour, float(w - kTickShort) * 0.5f, cy - m * kRingOuter, kTickShort, kTickLong);
    FillRectAA(context, kMarkColour, cx + m * kRingOuter - kTickLong, float(h - kTickShort) * 0.5f, kTickLong,
               kTickShort);
    FillRectAA(context, kMarkColour, float(w - kTickShort) * 0.5f, cy + m * kRingOuter - kTickLong, kTickShort,
               kTickLong);
    FillRectAA(context, kMarkColour, 1, float(h - kTickShort) * 0.5f, kTickLong, kTickShort);
    PaintRim(context, w, h);
}

void VSyncDisplay::PaintRim(LPaintContext& context, int w, int h)
{
    DrawEllipseAA(context, kMarkColour, 1, 1, float(w) - 1.2f, float(h) - 1.2f, 1);
}

void VSyncDisplay::Prepaint(LPaintContext& context)
{
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    const float m = float(std::min(w, h));
    // The face, disc, marks and rim stay as they are at one size: the glow in
    // the middle and the arcs on the ring are all that moves.
    mFace.Draw(context, w, h, [](LPaintContext& face, int width, int height) { PaintFace(face, width, height); });
    if (strongBeat[kDeckA] || strongBeat[kDeckB])
        FillDisc(context, float(w) * 0.5f, float(h) * 0.5f, m / 4, GetStrongBeatMixColour());
    bool arcs = false;
    for (DJDeckPosition deck : { kDeckA, kDeckB })
        if (enabled[deck]) {
            DrawTrack(context, m * kRingOuter - m * kRingDepth, m * kRingOuter, float(GetDeckAngle(deck)),
                      kArcSweepDegrees, GetTrackColour(deck));
            arcs = true;
        }
    if (arcs)
        PaintRim(context, w, h); // over the arcs' edges
}
