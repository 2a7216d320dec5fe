/*
 * Holds the scale and the peak marks of a level meter. CalculateColours builds a table from dB to
 * pixels and a colour for each pixel; until it has run, LevelToPixel gives 0. TakePeak sets a
 * channel's mark and arms a timer, whose ticks hold the mark for a while and then let it fall
 * faster and faster. The timer stops when the marks of all channels are back at 0.
 */
#include "LDBDisplayBase.h"

#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPeakTimerId = 0;
constexpr int kScaleSpanDB = LDBDisplayBase::kHighestDB - LDBDisplayBase::kLowestDB;

// The ramp, 8-bit channels: lower half start and end, upper half start and end.
constexpr int kLowerStart[3] = { 7, 103, 0 };
constexpr int kLowerEnd[3] = { 234, 255, 0 };
constexpr int kUpperStart[3] = { 234, 255, 0 };
constexpr int kUpperEnd[3] = { 240, 120, 0 };

} // namespace

LDBDisplayBase::LDBDisplayBase()
{
    mLevels.SetCount(1);
    for (auto& value : mLevels.values)
        value = LdB<signed char>(kNoLevelDB);
}

LDBDisplayBase::~LDBDisplayBase()
{
    StopPeakTimer();
    TimerDestroy();
}

bool LDBDisplayBase::Init(LWindow& window, int id)
{
    if (!LPaintControl::Init(window, id))
        return false;
    pTipWindow = &window;
    iControlId = id;
    gtk_widget_set_has_tooltip(pView, FALSE);
    return true;
}

void LDBDisplayBase::Clear()
{
    for (auto& value : mLevels.values)
        value = LdB<signed char>(kNoLevelDB);
    StopPeakTimer();
    for (ChannelMarks& m : marks)
        m = ChannelMarks {};
    iHighestLevel = kNoLevelDB;
    RepaintAll();
}

void LDBDisplayBase::EvLButtonDown(int, int)
{
    // A click forgets the highest level and the maxima, but marks still held or falling go on.
    iHighestLevel = kNoLevelDB;
    for (ChannelMarks& m : marks)
        m.maximum = 0;
    RepaintAll();
}

LGuiColorRef LDBDisplayBase::MapPixelToColour(int pixel, int length)
{
    if (pixel == length)
        return LGuiColor::FromRGB(0, 0, 0);
    if (pixel > length)
        return LGuiColor::FromRGB(255, 20, 37);
    // For length 100 and pixel 25, half is 50 and f 0.5, so the colour is (120, 179, 0). A length
    // of 1 makes half 0, which must not be divided by.
    const int half = length / 2;
    const bool lower = pixel <= half;
    const double f = half == 0 ? 0.0 : double(lower ? pixel : pixel - half) / double(half);
    const int* start = lower ? kLowerStart : kUpperStart;
    const int* end = lower ? kLowerEnd : kUpperEnd;
    uint8_t c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = uint8_t(std::clamp(int(start[i] + f * double(end[i] - start[i])), 0, 255));
    return LGuiColor::FromRGB(c[0], c[1], c[2]);
}

void LDBDisplayBase::CalculateColours(int length)
{
    if (length <= 0)
        return;
    mPixelOfDB.assign(kScaleSpanDB + 1, 0);
    for (int dB = kLowestDB; dB <= kHighestDB; ++dB) {
        const double above = std::clamp(dB - kLowestDB, 0, kScaleSpanDB);
        mPixelOfDB[dB - kLowestDB] = int(above * double(length) / double(kScaleSpanDB));
    }
    // The formula gives length for the top level, one past the last pixel, so that entry is set to
    // the last one.
    mPixelOfDB[kScaleSpanDB] = length - 1;
    mColours.resize(size_t(length));
    for (int i = 0; i < length; ++i)
        mColours[size_t(i)] = MapPixelToColour(i, length);
    iTableLength = length;
}

int LDBDisplayBase::LevelToPixel(int level) const
{
    if (mPixelOfDB.empty() || level < kLowestDB)
        return 0;
    // Levels above the scale share its top pixel, which keeps the index inside the table.
    return mPixelOfDB[size_t(std::min(level, kHighestDB) - kLowestDB)];
}

void LDBDisplayBase::TakePeak(int channel, int px, int level)
{
    ChannelMarks& m = marks[channel];
    // Replaces the old mark even if that was higher, and starts the hold time and the fall again.
    m.hold = px;
    m.holdCount = 0;
    m.fallStep = 1;
    if (level > iHighestLevel)
        iHighestLevel = level;
    if (m.hold > m.maximum)
        m.maximum = m.hold;
    ArmPeakTimer();
}

void LDBDisplayBase::ArmPeakTimer()
{
    bTimerArmed = true;
    TimerSet(kPeakTimerId, kPeakTickMs);
}

void LDBDisplayBase::StopPeakTimer()
{
    bTimerArmed = false;
    TimerReset(kPeakTimerId);
}

void LDBDisplayBase::EvTimer(int id)
{
    // The flag drops a tick that arrives after the timer was stopped.
    if (id == kPeakTimerId && bTimerArmed)
        PeakTimerTick();
}

void LDBDisplayBase::PeakTimerTick()
{
    bool settled = true;
    for (ChannelMarks& m : marks) {
        if (m.hold == 0)
            continue;
        if (m.holdCount < kHoldTicks) {
            ++m.holdCount;
        } else if (m.hold > m.fallStep) {
            // The step grows by one per tick: a mark at 10 goes to 9, 7, 4 and then 0, as 4 is not
            // above the step of 4.
            m.hold -= m.fallStep;
            ++m.fallStep;
        } else {
            m.hold = 0;
        }
        settled = settled && m.hold == 0;
    }
    if (settled) {
        StopPeakTimer();
        RepaintAll();
    } else {
        ArmPeakTimer();
    }
}

void LDBDisplayBase::FormatPeakTip(char* buffer, unsigned long size) const
{
    char level[16];
    if (iHighestLevel == LdB<signed char>::kSilence)
        std::snprintf(level, sizeof level, "--dB");
    else
        std::snprintf(level, sizeof level, "%ddB", iHighestLevel);
    std::snprintf(buffer, size, kPeakTipFormat, level);
}
