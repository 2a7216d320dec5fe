#pragma once
// One band slider of the deck equaliser: positions 0 (top) to 100 (bottom),
// 50 in the middle, with a label under the track. Every change of position is
// reported (message 2: control id, 0); message 6 (control id, 1 or 0) says
// the pointer entered or left the lower area (the track's foot and the
// label), message 3 (0, 0) asks for the context menu. Main thread only.

#include "DJCachedLayer.h"
#include "DJTheme.h"
#include "LGuiBrush.h"
#include "LGuiFont.h"
#include "LPaintControl.h"

class DJVerticalSlider : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kPositionMin = 0;
    static constexpr int kPositionMax = 100;
    static constexpr int kPositionCentre = 50;
    static constexpr int kLabelBytes = 260;
    static constexpr int kLabelStripPixels = 12;
    static constexpr int kKnobWidthPixels = 11;
    static constexpr int kKnobHeightPixels = 7;

    static constexpr int kMessagePosition = 2;    // (control id, 0)
    static constexpr int kMessageContextMenu = 3; // (0, 0)
    static constexpr int kMessageLowerArea = 6;   // (control id, 1 entered / 0 left)

    DJVerticalSlider();

    // Cut to 0..100; repaints and reports when the position changes.
    void SetPosition(int value);
    int GetPosition() const { return iPosition; }
    void SetBackgroundColour(const LGuiColor& colour);
    // The long label shows unless it is as wide as the slider, then the short
    // one; both are cut on a character to 259 bytes.
    void SetLabels(const char* longLabel, const char* shortLabel);
    void ShowLabel(bool show);

    // The track length of the last paint (0 before the first).
    int GetTrackLength() const { return iTrackLength; }
    bool IsDragging() const { return bDrag; }
    bool IsHovering() const { return bHover; }
    // The position a pointer at y gives.
    int PositionFromY(int y) const;

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    // Up raises the band (the knob moves up), Home sends it to the bottom.
    bool EvStepKey(LStepKey step) override;

private:
    void ChangePosition(int value);
    // Background, label, track and ticks: the same at one size.
    void PaintStill(LPaintContext& context, int width, int height);
    void PaintTrack(LPaintContext& context, int width);
    void PaintKnob(LPaintContext& context, int width);

    LGuiSolidBrush mBackgroundBrush;
    LGuiFont mLabelFont;
    char szLongLabel[kLabelBytes] = "";
    char szShortLabel[kLabelBytes] = "";
    bool bShowLabel = true;
    int iPosition = kPositionCentre;
    int iTrackLength = 0;
    bool bDrag = false;
    bool bHover = false;
    DJCachedLayer mStill;
};
