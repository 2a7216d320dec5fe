// The level meter: the dB scale and ramp, rows per channel, repaints limited
// to what changed, the hold marks' timing and the maximum marks.

#include "LDBDisplayHorizontal.h"
#include "Screenshot.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Drives the horizontal level meter without any window: a subclass is given its size by hand,
// records the repaints it asks for and paints into an in-memory canvas whose pixels the tests read
// back. A test usually sets levels, paints, and then checks marks, pixels or recorded repaints.
// Time is simulated by calling the peak timer's tick directly, so no test waits on a clock.
// Colours from the meter and from the canvas are both brought to 0xRRGGBB before they are
// compared.
struct Repaint {
    int x, y, width, height;
};

// A meter of a given size with no view, its repaints recorded.
class TestMeter : public LDBDisplayHorizontal {
public:
    // Sets the size fields directly, as there is no view to take a size from; column and row
    // results in the tests follow from these two numbers.
    TestMeter(int width, int height)
    {
        iWidth = width;
        iHeight = height;
    }
    std::vector<Repaint> spans;
    int wholeRepaints = 0;

    void PaintOn(TestCanvas& canvas) { Paint(canvas.Context()); }

protected:
    // Both repaint requests are only recorded, never carried out, so a test must call PaintOn
    // itself to have a change drawn.
    void RepaintRect(int x, int y, int width, int height) override { spans.push_back({ x, y, width, height }); }
    void RepaintAll() override { ++wholeRepaints; }
};

// Builds one level per channel in list order: { -24, -12 } gives channel 0 -24 dB and channel 1
// -12 dB. The count is set before the entries are written.
LDBDisplayBase::Levels MakeLevels(std::initializer_list<int> dB)
{
    LDBDisplayBase::Levels levels;
    levels.SetCount(int(dB.size()));
    int c = 0;
    for (int value : dB)
        levels[c++] = LdB<signed char>(static_cast<signed char>(value));
    return levels;
}

uint32_t Rgb(LGuiColor c)
{
    // Keeps the high byte of each colour component, so 0xEA00 becomes 0xEA.
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

uint32_t RgbAt(TestCanvas& canvas, int x, int y)
{
    // Drops the top byte, leaving a value comparable with Rgb.
    return canvas.Pixel(x, y) & 0xFFFFFF;
}

TEST(LevelMeter, ScaleMapsDecibelsToColumnsOfA480PixelBar)
{
    // The 48 dB from -48 to 0 spread over 480 columns, ten to a decibel: -12 dB gives (-12 + 48) *
    // 10 = 360. 0 dB would give 480, one past the bar, and is held at 479; anything under -48 is
    // held at 0.
    TestMeter meter(480, 10);
    meter.CalculateColours(480);
    const struct {
        int dB, column;
    } rows[] = { { -48, 0 }, { -24, 240 }, { -12, 360 }, { 0, 479 }, { 6, 479 }, { -60, 0 }, { -127, 0 } };
    for (const auto& row : rows)
        EXPECT_EQ(meter.LevelToPixel(row.dB), row.column) << row.dB << " dB";
}

TEST(LevelMeter, RampRunsGreenYellowOrangeAndMinus12DecibelsShowsPixel360sColour)
{
    EXPECT_EQ(Rgb(LDBDisplayBase::MapPixelToColour(0, 480)), 0x076700u);
    EXPECT_EQ(Rgb(LDBDisplayBase::MapPixelToColour(240, 480)), 0xEAFF00u);
    // Positions 480 and 481 lie past the bar's last column, 479, and have colours of their own:
    // black and red.
    EXPECT_EQ(Rgb(LDBDisplayBase::MapPixelToColour(480, 480)), 0x000000u);
    EXPECT_EQ(Rgb(LDBDisplayBase::MapPixelToColour(481, 480)), 0xFF1425u);
    // Upper ramp: f = 0.5 -> (237, 187, 0).
    EXPECT_EQ(Rgb(LDBDisplayBase::MapPixelToColour(360, 480)), 0xEDBB00u);

    TestMeter meter(480, 10);
    meter.SetLevel(MakeLevels({ -12 }));
    TestCanvas canvas(480, 10);
    meter.PaintOn(canvas);
    // Column 359 is the last one of the bar before the marks at 360, so it still shows the ramp's
    // colour, while column 400 beyond them is black.
    EXPECT_EQ(RgbAt(canvas, 359, 5), Rgb(LDBDisplayBase::MapPixelToColour(359, 480)));
    EXPECT_EQ(RgbAt(canvas, 0, 5), 0x076700u);
    // The hold mark sits on column 360 and the maximum mark beneath it.
    EXPECT_EQ(meter.GetHoldMark(0), 360);
    EXPECT_EQ(RgbAt(canvas, 360, 5), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(canvas, 400, 5), 0x000000u);
}

TEST(LevelMeter, RowsShareTheHeightWithAGapForUpToTwoChannels)
{
    const struct {
        int height, channels;
        // With two channels in 21 pixels, one pixel goes to the gap and (21 - 1) / 2 = 10 to each
        // row. Three channels in 20 pixels have no gap: the tops are 20 * ch / 3 rounded down, 0,
        // 6 and 13, and each row ends where the next begins, so the heights differ by a pixel.
        std::vector<std::pair<int, int>> rows; // top, height
    } cases[] = {
        { 21, 2, { { 0, 10 }, { 11, 10 } } },
        { 20, 3, { { 0, 6 }, { 6, 7 }, { 13, 7 } } },
        { 10, 1, { { 0, 10 } } },
    };
    for (const auto& c : cases)
        for (int ch = 0; ch < c.channels; ++ch) {
            // Starts from values no row can have, so an output left unset fails the comparison.
            int top = -1, height = -1;
            LDBDisplayHorizontal::LayoutRow(ch, c.channels, c.height, top, height);
            EXPECT_EQ(top, c.rows[size_t(ch)].first) << c.height << "/" << c.channels << " row " << ch;
            EXPECT_EQ(height, c.rows[size_t(ch)].second) << c.height << "/" << c.channels << " row " << ch;
        }

    TestMeter meter(100, 21);
    meter.SetLevel(MakeLevels({ 0, 0 }));
    TestCanvas canvas(100, 21);
    meter.PaintOn(canvas);
    EXPECT_NE(RgbAt(canvas, 10, 9), 0u);
    EXPECT_EQ(RgbAt(canvas, 10, 10), 0u) << "the gap between the rows stays black";
    EXPECT_NE(RgbAt(canvas, 10, 11), 0u);
}

TEST(LevelMeter, EqualLevelsRepaintNothingAndNewOnesOnlyTheChangedSpan)
{
    TestMeter meter(480, 10);
    TestCanvas canvas(480, 10);
    meter.PaintOn(canvas);
    meter.SetLevel(MakeLevels({ -24, -12 }));
    ASSERT_EQ(meter.spans.size(), 1u);
    meter.PaintOn(canvas);
    // Forgets the first span so that the next check sees only what the repeated, equal levels ask
    // for.
    meter.spans.clear();
    meter.SetLevel(MakeLevels({ -24, -12 }));
    EXPECT_TRUE(meter.spans.empty());
    EXPECT_EQ(meter.wholeRepaints, 0);

    // -24/-12 to -20/-12: from column 240 to the hold mark at 360.
    meter.SetLevel(MakeLevels({ -20, -12 }));
    ASSERT_EQ(meter.spans.size(), 1u);
    EXPECT_EQ(meter.spans[0].x, 240);
    // The last column is inclusive, so the span is 121 wide. The new level itself ends at (-20 +
    // 48) * 10 = 280; the span goes on to the mark.
    EXPECT_EQ(meter.spans[0].x + meter.spans[0].width - 1, 360);
    EXPECT_EQ(meter.spans[0].height, 10);
}

TEST(LevelMeter, HoldMarkStaysEightTicksThenFallsFasterAndRepaintsOnceWhenSettled)
{
    TestMeter meter(480, 10);
    TestCanvas canvas(480, 10);
    meter.SetLevel(MakeLevels({ -6 }));
    meter.PaintOn(canvas);
    ASSERT_EQ(meter.GetHoldMark(0), 420);
    EXPECT_TRUE(meter.IsPeakTimerArmed());
    // Drops the level to silence, so that from here on only the timer moves the mark left at 420.
    meter.SetLevel(MakeLevels({ -127 }));
    meter.PaintOn(canvas);

    for (int tick = 1; tick <= 8; ++tick) {
        meter.PeakTimerTick();
        EXPECT_EQ(meter.GetHoldMark(0), 420) << "tick " << tick;
    }
    // Each fall is one column longer than the one before: 1, 2, 3, then 4, from 420 down to 410.
    const int falls[] = { 419, 417, 414, 410 };
    for (int expected : falls) {
        meter.PeakTimerTick();
        EXPECT_EQ(meter.GetHoldMark(0), expected);
    }
    EXPECT_EQ(meter.wholeRepaints, 0) << "a falling mark waits for the next level change";
    int ticks = 0;
    // The bound turns a timer that never disarms into a failed check instead of an endless loop.
    // With falls growing by one each tick, 420 columns take 29 falls, well within it.
    while (meter.IsPeakTimerArmed() && ticks < 100) {
        meter.PeakTimerTick();
        ++ticks;
    }
    EXPECT_FALSE(meter.IsPeakTimerArmed());
    EXPECT_EQ(meter.GetHoldMark(0), 0);
    EXPECT_EQ(meter.wholeRepaints, 1);
    EXPECT_EQ(meter.GetMaximumMark(0), 420) << "the maximum mark stays";
}

TEST(LevelMeter, ClickResetsTheMaximumMarksButNotTheHoldMarks)
{
    TestMeter meter(480, 21);
    TestCanvas canvas(480, 21);
    meter.SetLevel(MakeLevels({ -6, -12 }));
    meter.PaintOn(canvas);
    EXPECT_EQ(RgbAt(canvas, 420, 4), 0xFFFFFFu);
    // The click lies in the first channel's row, yet the maximum marks of both channels go back to
    // 0.
    meter.EvLButtonDown(10, 5);
    EXPECT_EQ(meter.GetMaximumMark(0), 0);
    EXPECT_EQ(meter.GetMaximumMark(1), 0);
    EXPECT_EQ(meter.GetHoldMark(0), 420);
    EXPECT_EQ(meter.GetHoldMark(1), 360);
    EXPECT_EQ(meter.GetHighestLevel(), LDBDisplayBase::kNoLevelDB);
    // The one whole repaint is the click's; the level change before it asked for none.
    EXPECT_EQ(meter.wholeRepaints, 1);
}

TEST(LevelMeter, EveryAcceptedChannelKeepsItsOwnMarks)
{
    // Twelve channels (more than the eight the stored marks once held).
    TestMeter meter(480, 24);
    TestCanvas canvas(480, 24);
    LDBDisplayBase::Levels levels;
    levels.SetCount(12);
    // Levels run from 0 dB down to -44 dB, all on the scale, so each channel has a different mark
    // above column 0, the last at (-44 + 48) * 10 = 40.
    for (int c = 0; c < 12; ++c)
        levels[c] = LdB<signed char>(static_cast<signed char>(-4 * c));
    meter.SetLevel(levels);
    meter.PaintOn(canvas);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(meter.GetHoldMark(c), meter.LevelToPixel(-4 * c)) << "channel " << c;
    // Index 12 is one past the last channel and reads as 0.
    EXPECT_EQ(meter.GetHoldMark(12), 0);
    for (int tick = 0; tick < 200 && meter.IsPeakTimerArmed(); ++tick)
        meter.PeakTimerTick();
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(meter.GetHoldMark(c), 0) << "channel " << c;
    EXPECT_EQ(meter.GetMaximumMark(11), meter.LevelToPixel(-44));
}

TEST(LevelMeter, LevelsBelowTheScaleDrawAsSilence)
{
    TestMeter meter(480, 10);
    TestCanvas canvas(480, 10);
    // -49 dB is one step under the scale's lower end. It leaves no mark, so there is nothing to
    // fall and the timer stays off.
    meter.SetLevel(MakeLevels({ -49 }));
    meter.PaintOn(canvas);
    EXPECT_EQ(RgbAt(canvas, 0, 5), 0u);
    EXPECT_EQ(meter.GetHoldMark(0), 0);
    EXPECT_FALSE(meter.IsPeakTimerArmed());
    meter.SetLevel(MakeLevels({ LdB<signed char>::kSilence }));
    meter.PaintOn(canvas);
    EXPECT_EQ(RgbAt(canvas, 0, 5), 0u);
}

TEST(LevelMeter, TipShowsTheHighestLevelSeen)
{
    TestMeter meter(480, 10);
    char tip[64];
    meter.FormatPeakTip(tip, sizeof tip);
    // Before any level is set, the tip shows the lowest value, -127.
    EXPECT_STREQ(tip, "Peak level: -127dB");
    TestCanvas canvas(480, 10);
    meter.SetLevel(MakeLevels({ -6 }));
    meter.PaintOn(canvas);
    meter.FormatPeakTip(tip, sizeof tip);
    EXPECT_STREQ(tip, "Peak level: -6dB");
    meter.Clear();
    EXPECT_FALSE(meter.IsPeakTimerArmed());
    EXPECT_EQ(meter.GetHoldMark(0), 0);
}

TEST(LevelMeter, ScreenshotAtMinus6Decibels)
{
    TestMeter meter(480, 21);
    TestCanvas canvas(480, 21);
    meter.SetLevel(MakeLevels({ -6, -9 }));
    meter.PaintOn(canvas);
    // The second, lower levels end the first bar at column 400, which leaves the hold mark of the
    // earlier peak standing apart from it at 420.
    meter.SetLevel(MakeLevels({ -8, -10 }));
    meter.PaintOn(canvas);
    EXPECT_EQ(RgbAt(canvas, 420, 4), 0xFFFFFFu) << "hold mark of the -6 dB peak";
    EXPECT_FALSE(WriteScreenshot("LevelMeter-minus6dB", canvas.surface).empty());
}

} // namespace
