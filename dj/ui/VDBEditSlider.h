#pragma once
// A horizontal level slider in whole decibels, from off through -55 dB up to
// +12 dB: the deck volume, the main and headphone levels and each sound
// clip's volume. It keeps its own level and reports every change (message 5:
// control id, 0); every release of the left button sends message 11 (0, 0),
// a right press message 3 (0, 0). Main thread only.

#include "DJCachedLayer.h"
#include "DJTheme.h"
#include "LPaintControl.h"
#include "LdB.h"

#include <vector>

class VDBEditSlider : public LPaintControlPrePaint, public DJThemeUser {
public:
    using Level = LdB<signed char>;
    static constexpr signed char kOff = -127;
    static constexpr int kKnobWidthPixels = 11;
    static constexpr int kScaleStepDecibels = 3;
    // Short scale ticks get labels too from this width on.
    static constexpr int kAllLabelsFromWidthPixels = 301;

    static constexpr int kMessageLevel = 5;       // (control id, 0)
    static constexpr int kMessageContextMenu = 3; // (0, 0)
    static constexpr int kMessageDragEnded = 11;  // (0, 0)

    VDBEditSlider();

    // At most the maximum; at or below the minimum the level is off (-127).
    // Reports and repaints when the level changes.
    void SetLevel(Level level);
    Level GetLevel() const { return mLevel; }
    signed char GetMaximum() const { return iMaximum; }
    signed char GetMinimum() const { return iMinimum; }
    // One dB up (from off to minimum + 1) and down (from minimum + 1 to off).
    void KeyLevelUp();
    void KeyLevelDown();
    void ShowLabels(bool show);

    // One mark of the scale: a tick every 3 dB from minimum + 3, long and
    // labelled at every other one, all labelled on a wide slider.
    struct ScaleMark {
        int level;
        int x;
        int length;
        bool labelled;
    };
    std::vector<ScaleMark> GetScaleMarks(int width) const;

    // The knob with its left edge at x.
    void DrawThumb(LPaintContext& context, int width, int height, int x);
    // The knob's left edge as painted at width.
    int KnobLeftForWidth(int width) const;
    bool IsDragging() const { return bDrag; }

    void Prepaint(LPaintContext& context) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    // One dB a step, 6 dB a page; Home switches the level off, End gives
    // the maximum.
    bool EvStepKey(LStepKey step) override;

private:
    void PaintScale(LPaintContext& context, int width, int height);

    Level mLevel { 0 };
    signed char iMaximum = 12;
    signed char iMinimum = -56;
    int iRange = 68;
    int iGrabOffset = 0;
    bool bDrag = false;
    bool bShowLabels = true;
    DJCachedLayer mStill; // face, frame and scale
};
