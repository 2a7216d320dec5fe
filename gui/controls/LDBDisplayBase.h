#pragma once
// The level meter's common part: the -48..0 dB scale, the colour ramp, the
// levels shown, the white peak-hold marks (held 8 ticks of 50 ms, then
// falling by 1, 2, 3 ... pixels a tick) and the red maximum-peak marks that a
// click resets. Marks are kept for every channel the meter accepts. Main
// thread only.

#include "LDBMultiChannel.h"
#include "LGuiImage.h"
#include "LGuiPen.h"
#include "LPaintControl.h"
#include "LTimerHandler.h"

#include <vector>

class LDBDisplayBase : public LPaintControl, protected LTimerHandler {
public:
    using Levels = LDBMultiChannel<LdB<signed char>>;
    static constexpr int kMaxChannels = Levels::kMaxChannels;
    static constexpr int kLowestDB = -48;
    static constexpr int kHighestDB = 0;
    static constexpr int kNoLevelDB = -127;
    static constexpr int kHoldTicks = 8;
    static constexpr unsigned kPeakTickMs = 50;
    static constexpr const char* kPeakTipFormat = "Peak level: %s";

    LDBDisplayBase();
    ~LDBDisplayBase() override;

    bool Init(LWindow& window, int id);
    // Every level, mark and the highest level back to none; all repainted.
    void Clear();

    // A click resets the highest level and the maximum-peak marks.
    void EvLButtonDown(int x, int y) override;
    void EvSize() override { bRecalculate = true; }

    // Colour of pixel of a bar length pixels long: the lower ramp up to the
    // middle, the upper one beyond, black at length, red past it.
    static LGuiColorRef MapPixelToColour(int pixel, int length);
    // The dB-to-pixel and colour tables for a bar of length pixels.
    void CalculateColours(int length);
    // Pixels from the bar's start lit by level (levels above 0 dB count as
    // 0 dB, those below -48 dB light none); the tables must be built.
    int LevelToPixel(int level) const;

    // One tick of the peak timer: holds, falls, and when every mark has
    // settled one whole repaint instead of re-arming.
    void PeakTimerTick();
    bool IsPeakTimerArmed() const { return bTimerArmed; }

    // "Peak level: -6dB", "--dB" for the silence level.
    void FormatPeakTip(char* buffer, unsigned long size) const;

    int GetHoldMark(int channel) const { return marks[channel].hold; }
    int GetMaximumMark(int channel) const { return marks[channel].maximum; }
    int GetHighestLevel() const { return iHighestLevel; }
    int GetChannelCount() const { return mLevels.GetCount(); }

protected:
    struct ChannelMarks {
        int hold = 0;        // pixels from the bar's start; 0 = none
        int drawnRight = 0;  // right-most x a hold mark was drawn at since the last level change
        int fallStep = 1;
        int holdCount = 0;
        int maximum = 0;     // maximum-peak mark, pixels from the bar's start
    };

    // Where repaints go (tests watch them).
    // A level change rides with the window's next frame.
    virtual void RepaintRect(int x, int y, int width, int height) { UpdateWithNextFrame(x, y, width, height); }
    virtual void RepaintAll() { Update(); }
    // A new peak of channel at px pixels: hold, maximum and highest level.
    void TakePeak(int channel, int px, int level);
    void ArmPeakTimer();
    void StopPeakTimer();
    void EvTimer(int id) override;

    LWindow* pTipWindow = nullptr;
    int iControlId = 0;
    Levels mLevels;
    ChannelMarks marks[kMaxChannels];
    int iHighestLevel = kNoLevelDB;
    LGuiPen mMaximumPen { false, LGuiColor::FromRGB(255, 20, 37), 1 };
    bool bTimerArmed = false;
    std::vector<int> mPixelOfDB;          // one per dB from -48 to 0
    std::vector<LGuiColorRef> mColours;   // one per pixel of the bar
    int iTableLength = 0;
    bool bRecalculate = true;
    LGuiImage mLevelPicture;
};
