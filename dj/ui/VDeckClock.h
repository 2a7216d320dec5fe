#pragma once
// The small time readout of a deck: elapsed play time with hundredths on the
// theme's clock face, in the cue-point and beat-loop panel. It takes no input.

#include "DJTheme.h"
#include "LGuiFont.h"
#include "LPaintControl.h"
#include "LSoundTime.h"

class VDeckClock : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kWidthPixels = 74;
    static constexpr int kHeightPixels = 30;
    static constexpr int kFontSize = 14;

    VDeckClock();
    ~VDeckClock() override;

    // Writes the time; a change of the text shown is painted with the
    // window's next frame, 0 (a cleared deck) at once. The deck panel calls
    // it on every time display update.
    void ShowTime(LSoundTime shown);

    void Prepaint(LPaintContext& context) override;
    // The face is filled first, over the whole clock.
    bool CoversItself() const override { return true; }

    LGuiFont font;
    LSoundTime time;
};
