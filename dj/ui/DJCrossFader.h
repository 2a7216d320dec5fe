#pragma once
// The horizontal crossfader of the console strip: positions 0..100, 50 in the
// middle. A press on the knob holds it where it was taken; a press beside it
// brings the knob's centre to the pointer. Every pointer move of a drag is
// reported (message 4: position, 0), also when the position did not change;
// the fader moves only when its owner calls SetPosition. Main thread only.

#include "LPaintControl.h"

class DJCrossFader : public LPaintControlPrePaint {
public:
    static constexpr int kPositionMin = 0;
    static constexpr int kPositionMax = 100;
    static constexpr int kPositionCentre = 50;
    static constexpr int kMarginPixels = 8;
    static constexpr int kKnobWidthPixels = 9;
    static constexpr int kMessagePosition = 4; // (position, 0), sent

    DJCrossFader();

    // Cut to 0..100; the old position becomes the previous one and the
    // fader repaints when the position changes.
    void SetPosition(int value);
    int GetPosition() const { return iPosition; }
    int GetPreviousPosition() const { return iPreviousPosition; }
    // Where the knob's centre is, for a tip placed on it.
    void GetKnobCentrePosition(int& x, int& y) const;

    int GetTrackLength() const { return iTrackLength; }
    int GetKnobLeft() const;
    bool IsDragging() const { return bDrag; }

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    // A step key reports the position it gives, as a drag does.
    bool EvStepKey(LStepKey step) override;

private:
    int KnobOffset() const;
    void PaintTicks(LPaintContext& context, int width, int cy);

    int iGrabOffset = 0;
    bool bDrag = false;
    int iPosition = kPositionCentre;
    int iPreviousPosition = kPositionCentre;
    int iTrackLength = 1;
};
