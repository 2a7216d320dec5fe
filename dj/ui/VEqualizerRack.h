#pragma once
// A deck's five-band equaliser: five band sliders, low to high, one pixel
// apart. It only turns positions into gains; every movement is passed to the
// parent unchanged (message 2: control id, 0), and the parent reads the five
// gains back. Main thread only.

#include "DJTheme.h"
#include "DJVerticalSlider.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "LdB.h"

class VEqualizerRack : public LEmbeddedWindow, public LInterWinMessageHandler, public LPaintBackground,
                       public DJThemeUser {
public:
    static constexpr int kBands = 5;
    static constexpr int kFirstBandId = 1327; // 1327 low .. 1331 high
    static constexpr signed char kOff = -127;

    VEqualizerRack();

    // Every band back to the centre; each band that moves reports it.
    void ResetValues();
    void GetSliderDBValues(LdB<signed char>& low, LdB<signed char>& lowMid, LdB<signed char>& mid,
                           LdB<signed char>& highMid, LdB<signed char>& high) const;

    // The gain of a band position: 0 gives +12 dB falling linearly to 0 dB at
    // 46..50; below the centre the cut deepens steadily (a cosine law, -3 dB
    // at 75, -30 dB at 99) and the bottom, 100, turns the band off.
    static signed char DBFromPosition(int position);

    DJVerticalSlider& Band(int index) { return bands[index]; }
    const DJVerticalSlider& Band(int index) const { return bands[index]; }

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;

private:
    DJVerticalSlider bands[kBands];
};
