// The band EQ's slider: gain <-> position, the wheel step, the frequency
// label, where a press goes at H = 300 (Q dialog, frequency dialog, drag),
// the dialogs' values coming back, and the thumb drawn at its position.
#include "CurveTestSupport.h"
#include "EQVerticalSlider.h"
#include "support/ModalTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EqBandSliderMapping, GainsAndPositionsMapBothWays)
{
    EQVerticalSlider slider(true);
    const std::pair<int, int> toPosition[] = { { 0, 25 }, { 20, 0 }, { -60, 100 }, { -59, 98 }, { 99, 0 }, { -99, 100 } };
    for (auto [db, position] : toPosition) {
        slider.SetPositionDB(db, false);
        EXPECT_EQ(slider.GetPosition(), position) << db;
    }
    const std::pair<int, int> toDb[] = { { 25, 0 }, { 0, 20 }, { 100, -60 }, { 1, 19 } };
    for (auto [position, db] : toDb)
        EXPECT_EQ(slider.MapPositionToDB(position), db) << position;
}

TEST(EqBandSliderMapping, FrequenciesReadInHertzBelow1kHzElseInKilohertz)
{
    const std::pair<int, const char*> cases[] = { { 999, "999Hz" }, { 1000, "1.0kHz" }, { 12500, "12.5kHz" },
                                                  { 20000, "20.0kHz" }, { 30, "30Hz" } };
    for (auto [hz, text] : cases) {
        char out[32];
        EQVerticalSlider::FormatFrequency(hz, out, sizeof out);
        EXPECT_STREQ(out, text);
    }
}

// A slider whose dialogs are answered by the test.
class AnsweredSlider : public EQVerticalSlider {
public:
    using EQVerticalSlider::EQVerticalSlider;
    std::string opened;
    bool answerOk = true;
    int typedFrequency = 0;
    float typedBandwidth = 0;

protected:
    bool RunDialog(LDialog& dialog, const LDialog::OpenGenData& data) override
    {
        opened = data.title;
        if (!answerOk)
            return false;
        if (auto* f = dynamic_cast<LEqFrequencyDialog*>(&dialog))
            f->iValue = typedFrequency;
        if (auto* q = dynamic_cast<LEqBandwidthDialog*>(&dialog))
            q->fValue = typedBandwidth;
        return true;
    }
};

class EqBandSlider : public ::testing::Test {
protected:
    static constexpr int kW = 46, kH = 300;
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(curve.Open(kW, kH));
        for (int id : { 9122, 9123, 9300, 9301 })
            curve.owner.Listen(id);
        ASSERT_TRUE(slider.Init(curve.owner, CurveArea::kId));
        slider.iFrequency = 1000;
        ASSERT_TRUE(curve.Show());
        cairo_surface_destroy(curve.Render());  // the first paint sets the track
        ASSERT_EQ(slider.GetTrackLength(), kH - 96 - 30);
    }
    CurveArea curve;
    AnsweredSlider slider { true };
};

TEST_F(EqBandSlider, PressesOnTheLabelsOpenTheDialogsAndAboveThemDrag)
{
    struct Case {
        int y;
        const char* opened;
        bool drags;
    } cases[] = { { 280, "Change Bandwidth Q", false }, { 250, "Change Frequency", false }, { 240, "", true } };
    for (const Case& c : cases) {
        slider.opened.clear();
        curve.Press(kW / 2, c.y);
        EXPECT_EQ(slider.opened, c.opened) << c.y;
        EXPECT_EQ(slider.IsDragging(), c.drags) << c.y;
        curve.Release(kW / 2, c.y);
        EXPECT_FALSE(slider.IsDragging());
    }
    // A graphic EQ's slider has no dialogs: the labels are part of the drag.
    slider.bBandMode = false;
    slider.opened.clear();
    curve.Press(kW / 2, 280);
    EXPECT_EQ(slider.opened, "");
    EXPECT_TRUE(slider.IsDragging());
    curve.Release(kW / 2, 280);
}

TEST_F(EqBandSlider, DialogValuesComeBackOnOkOnlyAndAreAnnounced)
{
    slider.typedFrequency = 2500;
    slider.ChangeFrequencyDialog();
    EXPECT_EQ(slider.iFrequency, 2500);
    EXPECT_EQ(curve.Count(9301), 1);
    slider.typedBandwidth = 0.5f;
    slider.ChangeBandWidthDialog();
    EXPECT_FLOAT_EQ(slider.fBandwidth, 0.5f);
    EXPECT_EQ(curve.Count(9300), 1);
    slider.answerOk = false;
    slider.typedFrequency = 100;
    slider.ChangeFrequencyDialog();
    EXPECT_EQ(slider.iFrequency, 2500);
    EXPECT_EQ(curve.Count(9301), 1);
}

TEST_F(EqBandSlider, DragsAndTheWheelMoveThePositionAndRightClicksOnlyTell)
{
    const int length = slider.GetTrackLength();
    curve.Press(kW / 2, 20);
    EXPECT_EQ(slider.GetPosition(), 0);
    curve.Move(kW / 2, 20 + length, GDK_BUTTON1_MASK);
    EXPECT_EQ(slider.GetPosition(), 100);
    curve.Move(kW / 2, 5, GDK_BUTTON1_MASK);
    EXPECT_EQ(slider.GetPosition(), 0);
    curve.Move(kW / 2, 20 + length / 2, GDK_BUTTON1_MASK);
    EXPECT_EQ(slider.GetPosition(), 50);
    curve.Release(kW / 2, 20 + length / 2);
    EXPECT_EQ(curve.Count(9122), 4);
    EXPECT_EQ(curve.Last(9122).a, CurveArea::kId);

    const std::pair<int, int> wheel[] = { { 90, 48 }, { 29, 48 }, { -120, 50 }, { 1200, 30 }, { -12000, 100 } };
    for (auto [delta, position] : wheel) {
        slider.EvMouseWheel(0, 0, delta);
        EXPECT_EQ(slider.GetPosition(), position) << delta;
    }
    const int moved = curve.Count(9122);
    curve.Click(kW / 2, 100, 3);
    EXPECT_EQ(curve.Count(9123), 1);
    EXPECT_EQ(slider.GetPosition(), 100);
    EXPECT_EQ(curve.Count(9122), moved);
}

TEST_F(EqBandSlider, TheThumbIsDrawnAtItsPosition)
{
    for (int db : { 20, 0, -60 }) {
        slider.SetPositionDB(db, false);
        cairo_surface_t* picture = curve.Render();
        int x = 0, y = 0;
        slider.GetThumbOrigin(x, y);
        // The thumb's face is light grey on the dark face of the slider.
        EXPECT_TRUE(NearColour(PixelAt(picture, x + 8, y + 5), 180, 180, 180, 30)) << db;
        EXPECT_FALSE(NearColour(PixelAt(picture, x + 8, y + 12), 180, 180, 180, 30)) << db;
        if (db == 0)
            WriteScreenshot("EqBandSlider", picture);
        cairo_surface_destroy(picture);
    }
}

// A band passing under a still pointer keeps its gain; a click lets the
// wheel in until the pointer leaves.
TEST_F(EqBandSlider, TheWheelMovesTheBandOnlyAfterAClick)
{
    const int start = slider.GetPosition();
    SendCrossing(curve.area, GDK_ENTER_NOTIFY, kW / 2, 20);
    SendScroll(curve.area, GDK_SCROLL_UP);
    Drain();
    EXPECT_EQ(slider.GetPosition(), start) << "the pointer only passed over it";
    curve.Click(kW / 2, 20 + slider.GetTrackLength() / 2);
    const int clicked = slider.GetPosition();
    SendScroll(curve.area, GDK_SCROLL_UP);
    EXPECT_TRUE(RunLoopUntil([&] { return slider.GetPosition() != clicked; }));
    SendCrossing(curve.area, GDK_LEAVE_NOTIFY, -5, -5);
    const int wheeled = slider.GetPosition();
    SendScroll(curve.area, GDK_SCROLL_UP);
    Drain();
    EXPECT_EQ(slider.GetPosition(), wheeled) << "the pointer left it";
}

} // namespace
