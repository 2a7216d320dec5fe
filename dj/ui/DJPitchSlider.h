#pragma once
// The horizontal pitch fader of a deck panel: positions 0..1000, 500 in the
// centre (no pitch change), labelled -50% .. 50%. A press jumps to the
// pointer; dragging afterwards is relative and five times finer than the
// track, with the pointer hidden and put back on the knob after every step so
// that small changes never run out of screen. Where the display refuses to
// move the pointer, it stays visible and each step is measured from where
// the last one left it. The slider never moves its own knob: it posts every
// new position (message 1: control id, position) and the owner answers with
// SetPitch once the deck has changed. Main thread only.

#include "DJCachedLayer.h"
#include "DJTheme.h"
#include "LKeyHandler.h"
#include "LPaintControl.h"

class DJPitchSlider : public LPaintControlPrePaint, public LKeyHandler, public DJThemeUser {
public:
    static constexpr int kPositionMin = 0;
    static constexpr int kPositionMax = 1000;
    static constexpr int kPositionCentre = 500;
    static constexpr int kMarginPixels = 6;
    static constexpr int kKnobWidthPixels = 7;
    // Position units a drag across the whole track moves: a fifth of the range.
    static constexpr double kDragUnitsPerTrack = 200.00000298023224;
    // Labels show from this width on.
    static constexpr int kLabelsFromWidthPixels = 151;

    static constexpr int kMessagePosition = 1;    // (control id, position), posted
    static constexpr int kMessageContextMenu = 3; // (0, 0) on a right press

    DJPitchSlider();

    // Cut to 0..1000; repaints when the position changes.
    void SetPitch(int value);
    int GetPitch() const { return iPosition; }
    // Puts the pointer on the knob's centre, which becomes the anchor of the
    // next drag step; false where the pointer cannot be moved.
    bool MoveCursorToPitchPos();

    // The track length of the last paint (1 before the first).
    int GetTrackLength() const { return iTrackLength; }
    // The knob's left edge at the current position and track length.
    int GetKnobLeft() const;
    bool IsDragging() const { return bDrag; }
    // Whether this drag holds the pointer on the knob (false: the pointer
    // stays visible and steps are measured from the last one).
    bool IsHoldingPointer() const { return bHoldPointer; }

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    // A step key posts the position it gives: 0.1 % a step, 1 % a page.
    bool EvStepKey(LStepKey step) override;

private:
    void PostPosition(int target);
    int KnobOffset() const;
    // Face, frame, track, ticks and labels: the same at one size.
    void PaintStill(LPaintContext& context, int width, int height);
    void PaintScale(LPaintContext& context, int width, int height, int cy);
    void PaintKnob(LPaintContext& context, int height);

    bool bDrag = false;
    bool bHoldPointer = false;
    int iPosition = kPositionCentre;
    int iTrackLength = 1;
    int iAnchorX = -1, iAnchorY = -1;
    double fFractionCarry = 0;
    DJCachedLayer mStill;
};
