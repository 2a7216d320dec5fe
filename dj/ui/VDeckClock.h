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

    // Writes the time and repaints at once (the deck panel on every time
    // display update, and with 0 when the deck is cleared).
    void ShowTime(LSoundTime shown);

    void Prepaint(LPaintContext& context) override;

    LGuiFont font;
    LSoundTime time;
};
