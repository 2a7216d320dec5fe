#pragma once
// The console's round beat-phase display: each deck whose timing is shown
// is a short bright arc that travels once round the disc per bar of four
// beats, at the top on the bar's first beat. Two arcs in phase (within
// kOverlapDegrees, measured round the circle) are both drawn in the sum of
// the deck colours; near each bar's first beat a small disc in the centre
// lights in the colours of the decks on their strong beat. The owner feeds
// beat lengths and play times; the display only computes phases and paints.
// Main thread only; deck indices other than 0 and 1 are ignored.

#include "DJCachedLayer.h"
#include "DJDeckPosition.h"
#include "DJTheme.h"
#include "LGuiColor.h"
#include "LPaintControl.h"

#include <array>

class VSyncDisplay : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kControlId = 1367;
    static constexpr int kOverlapDegrees = 10;
    static constexpr int kStrongBeatMs = 100;
    static constexpr int kBeatsPerBar = 4;
    static constexpr float kArcSweepDegrees = 40;
    static constexpr float kDegreesToRadians = 0.017450001f;

    VSyncDisplay() = default;

    // beatSamples and firstBeatSample at rate (positive) frames per second;
    // no repaint.
    void SetDeckCycleTime(DJDeckPosition deck, float beatSamples, int firstBeatSample, int rate);
    void EnableDeckTiming(DJDeckPosition deck, bool enable);
    void Clear();
    // Back to an unknown beat: the arc stays at the top.
    void Reset(DJDeckPosition deck);
    // The deck's play time in ms moved (playing, seeking, scratching, cueing).
    void UpdateTiming(unsigned long deck, int timeMs);

    // Degrees clockwise from pointing right; -90 (the top) while the beat is unknown.
    double GetDeckAngle(DJDeckPosition deck) const;
    bool IsDecksOverlapped(DJDeckPosition a, DJDeckPosition b) const;
    LGuiColorAlpha GetTrackColour(DJDeckPosition deck) const;
    LGuiColorAlpha GetStrongBeatMixColour() const;

    float GetBeatLengthMs(DJDeckPosition deck) const { return Valid(deck) ? beatLengthMs[deck] : 0; }
    int GetPhaseMs(DJDeckPosition deck) const { return Valid(deck) ? phaseMs[deck] : 0; }
    int GetFirstBeatMs(DJDeckPosition deck) const { return Valid(deck) ? firstBeatMs[deck] : 0; }
    bool IsStrongBeat(DJDeckPosition deck) const { return Valid(deck) && strongBeat[deck]; }
    bool IsDeckTimingEnabled(DJDeckPosition deck) const { return Valid(deck) && enabled[deck]; }

    // One ring segment between radii inner and outer whose head is at
    // angle, trailing sweep degrees behind it, fading from colour to nothing.
    void DrawTrack(LPaintContext& context, float inner, float outer, float angle, float sweep,
                   const LGuiColorAlpha& colour);
    void Prepaint(LPaintContext& context) override;
    // The kept face, opaque, goes first over the whole display.
    bool CoversItself() const override { return true; }

private:
    static bool Valid(unsigned long deck) { return deck < 2; }
    // What stays still at one size: the face, the shaded disc, the quarter marks and the rim.
    static void PaintFace(LPaintContext& context, int width, int height);
    static void PaintRim(LPaintContext& context, int width, int height);

    DJCachedLayer mFace;

    std::array<float, 2> beatLengthMs {};
    std::array<int, 2> phaseMs {};
    std::array<int, 2> firstBeatMs {};
    std::array<bool, 2> strongBeat {};
    std::array<bool, 2> enabled {};
};
