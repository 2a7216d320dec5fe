// The deck equaliser rack: the gain of every band position, the bands' places
// for a rack size, and what a band's movement tells the deck panel.

#include <gtest/gtest.h>

#include <string>

#include "LControlLookup.h"
#include "SliderTestSupport.h"
#include "VEqualizerRack.h"

namespace {

TEST(EqualizerRackGain, PositionsGiveTheirGainsAndTheCutOnlyDeepensTowardsTheBottom)
{
    const struct {
        int position;
        // The upper half is a straight line from 12 dB down to 0 at the centre, cut to whole dB:
        // position 1 is 11.76 and gives 11, position 46 is 0.96 and gives 0. The lower half falls
        // ever faster, to -30 at 99, and then drops to -127.
        int dB;
    } rows[] = {
        { 0, 12 }, { 1, 11 }, { 25, 6 }, { 45, 1 }, { 46, 0 }, { 49, 0 }, { 50, 0 }, { 51, 0 },
        { 66, -1 }, { 75, -3 }, { 90, -10 }, { 98, -24 }, { 99, -30 }, { 100, -127 },
        { -5, 12 }, { 130, -127 }, // out of range: held at the ends
    };
    for (const auto& row : rows)
        EXPECT_EQ(VEqualizerRack::DBFromPosition(row.position), row.dB) << "position " << row.position;
    // Compares each neighbouring pair, so a bump between the table's positions is caught too.
    for (int p = 1; p <= 100; ++p)
        EXPECT_LE(VEqualizerRack::DBFromPosition(p), VEqualizerRack::DBFromPosition(p - 1)) << "position " << p;
}

class EqualizerRackTest : public ::testing::Test {
protected:
    SliderOwner host;
    VEqualizerRack rack;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(host.CreateResizableModelessWindow(400, 300));
        // The host has to ask for the sliders' position message, or the moves would never reach
        // its list.
        host.HandleInterWinMessage(host, DJVerticalSlider::kMessagePosition);
        ASSERT_TRUE(rack.Init(host));
        rack.MovePixels(10, 10, 96, 150);
        rack.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, rack.GetPlacedView()));
        SettleDisplay();
        // Drops whatever was sent while the window came up, so tests see only their own moves.
        host.messages.clear();
    }

    GtkWidget* BandArea(int index) { return LFindControlById(rack.GetRootView(), VEqualizerRack::kFirstBandId + index); }

    // Waits for at least n messages and takes them all. If they do not come in time, the shorter
    // list is returned and the caller's comparison fails.
    SliderMessages Next(size_t n = 1)
    {
        RunLoopUntil([&] { return host.messages.size() >= n; });
        return host.Take();
    }
};

TEST_F(EqualizerRackTest, BandsShareTheWidthOnePixelApartInsideAFiveEdge)
{
    for (int width : { 96, 41 }) {
        rack.MovePixels(10, 10, width, 150);
        // The 6 is four gaps and one pixel at each side. Width 96 gives bands of 18 starting at 1,
        // 20, 39, 58 and 77; width 41 gives bands of 7.
        const int band = (width - 6) / 5;
        for (int i = 0; i < VEqualizerRack::kBands; ++i) {
            GtkWidget* area = BandArea(i);
            ASSERT_NE(area, nullptr);
            ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(area) == band; }));
            int x = 0, y = 0;
            gtk_widget_translate_coordinates(area, rack.GetRootView(), 0, 0, &x, &y);
            EXPECT_EQ(x, 1 + i * (band + 1)) << "width " << width << " band " << i;
            EXPECT_EQ(y, 5);
            EXPECT_EQ(gtk_widget_get_allocated_height(area), 140);
        }
    }
}

TEST_F(EqualizerRackTest, MovesReachTheParentAndADoubleClickReturnsABandToTheCentre)
{
    LdB<signed char> gains[5];
    rack.GetSliderDBValues(gains[0], gains[1], gains[2], gains[3], gains[4]);
    for (const auto& gain : gains)
        EXPECT_EQ(gain.Get(), 0) << "all bands start at the centre";

    rack.Band(0).SetPosition(0);
    rack.Band(4).SetPosition(100);
    // The message carries the band's control id, 1327 for the first and 1331 for the fifth, but
    // not its position; the gains are read back from the rack.
    EXPECT_EQ(Next(2), (SliderMessages { { 2, 1327, 0 }, { 2, 1331, 0 } }));
    rack.GetSliderDBValues(gains[0], gains[1], gains[2], gains[3], gains[4]);
    EXPECT_EQ(gains[0].Get(), 12);
    EXPECT_EQ(gains[4].Get(), -127);

    GtkWidget* low = BandArea(0);
    // The event order GTK delivers for a double click: the second press comes both as a plain
    // press and as a double one. A plain press may move the band as well, so only the final
    // position and the last message are checked.
    SendButton(low, GDK_BUTTON_PRESS, 1, 9, 20);
    SendButton(low, GDK_BUTTON_RELEASE, 1, 9, 20);
    SendButton(low, GDK_BUTTON_PRESS, 1, 9, 20);
    SendButton(low, GDK_2BUTTON_PRESS, 1, 9, 20);
    SendButton(low, GDK_BUTTON_RELEASE, 1, 9, 20);
    ASSERT_TRUE(RunLoopUntil([&] { return rack.Band(0).GetPosition() == 50; })) << rack.Band(0).GetPosition();
    const SliderMessages moved = Next();
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back(), (SliderMessage { 2, 1327, 0 }));

    rack.ResetValues();
    // Band 0 is already back at 50 after the double click, so resetting it changes nothing and
    // sends nothing.
    EXPECT_EQ(Next(), (SliderMessages { { 2, 1331, 0 } })) << "only the band that moved";
    EXPECT_EQ(rack.Band(4).GetPosition(), 50);
}

} // namespace

TEST_F(EqualizerRackTest, EveryBandSaysWhatItIsInItsTip)
{
    const char* const names[VEqualizerRack::kBands] = { "Low (bass)", "Low mid", "Mid", "High mid", "High (treble)" };
    for (int i = 0; i < VEqualizerRack::kBands; ++i) {
        const char* tip = LWindow::GetToolText(BandArea(i));
        ASSERT_NE(tip, nullptr) << i;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the tip begins with the name.
        EXPECT_EQ(std::string(tip).rfind(names[i], 0), 0u) << tip;
        EXPECT_NE(std::string(tip).find("Double-click resets"), std::string::npos) << tip;
    }
}
