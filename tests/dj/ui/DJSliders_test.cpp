// The crossfader, the equaliser band slider and the dB level slider under the
// real toolkit: where presses and drags put them, what they report, their
// clamps, and their knobs and scales probed on image surfaces.

#include <gtest/gtest.h>

#include "DJCrossFader.h"
#include "DJPitchSlider.h"
#include "DJVerticalSlider.h"
#include "SliderTestSupport.h"
#include "TestCanvas.h"
#include "VDBEditSlider.h"

#include <cairo.h>

namespace {

Rgb At(TestCanvas& canvas, int x, int y)
{
    return { canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y) };
}

// A window holding one slider at (20, 20), its messages recorded.
template <class Slider>
class SliderFixture : public ::testing::Test {
protected:
    SliderOwner window;
    Slider slider;
    GtkWidget* area = nullptr;

    void Build(int id, int width, int height, std::initializer_list<int> messages)
    {
        ASSERT_TRUE(window.CreateResizableModelessWindow(width + 40, height + 300));
        area = AddArea(window, id, 20, 20, width, height);
        // The reserved id 1 is never found by lookup: such a control is bound by its view.
        ASSERT_TRUE(id == 1 ? slider.InitOnView(window, area) : slider.Init(window, id));
        for (int message : messages)
            window.HandleInterWinMessage(window, message);
        ASSERT_TRUE(ShowAndWait(window, area));
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(area) == width; }));
        SettleDisplay();
        window.messages.clear();
    }

    SliderMessages Next(size_t n = 1)
    {
        RunLoopUntil([&] { return window.messages.size() >= n; });
        return window.Take();
    }

    // A drag with the button held in the display server: press at the
    // first point, then move through the others.
    void Press(int x, int y)
    {
        MovePointer(area, x, y);
        HoldLeftButton(true);
        ASSERT_TRUE(RunLoopUntil([&] { return slider.IsDragging(); }));
    }
    void Release()
    {
        HoldLeftButton(false);
        ASSERT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
    }

    void SetUp() override { REQUIRE_GUI(); }
};

// ---- Crossfader

constexpr int kFaderId = 1382;
using CrossFaderTest = SliderFixture<DJCrossFader>;

TEST_F(CrossFaderTest, AKnobTakenOffCentreStaysHeldWhereItWasTaken)
{
    Build(kFaderId, 216, 30, { DJCrossFader::kMessagePosition }); // L = 200
    int cx = 0, cy = 0;
    slider.GetKnobCentrePosition(cx, cy);
    EXPECT_EQ(cx, 108);
    EXPECT_EQ(cy, 15);

    Press(106, 15); // on the knob, 2 left of its centre: nothing to report yet
    SettleDisplay();
    EXPECT_TRUE(window.Take().empty());
    MovePointer(area, 156, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 4, 75, 0 } }));
    // Half a unit further the target stays 75 and is reported again; the
    // fader itself has not moved, its owner moves it.
    MovePointer(area, 157, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 4, 75, 0 } }));
    EXPECT_EQ(slider.GetPosition(), 50);
    // Outside the control the reports stop at the ends.
    MovePointer(area, 400, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 4, 100, 0 } }));
    MovePointer(area, -30, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 4, 0, 0 } }));
    Release();
}

TEST_F(CrossFaderTest, APressBesideTheKnobBringsItsCentreThereAtOnce)
{
    Build(kFaderId, 216, 30, { DJCrossFader::kMessagePosition });
    const struct {
        int x;
        long reported;
    } rows[] = { { 20, 6 }, { 208, 100 }, { 3, 0 }, { 180, 86 } };
    for (const auto& row : rows) {
        SimulateClick(area, row.x, 15);
        EXPECT_EQ(Next(), (SliderMessages { { 4, row.reported, 0 } })) << row.x;
        EXPECT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
    }
}

TEST(CrossFader, SetPositionCutsToTheRangeAndKeepsThePreviousOne)
{
    DJCrossFader fader;
    const struct {
        int value, position, previous;
    } rows[] = { { 70, 70, 50 }, { 70, 70, 50 }, { 250, 100, 70 }, { -4, 0, 100 }, { 1, 1, 0 }, { 0, 0, 1 } };
    for (const auto& row : rows) {
        fader.SetPosition(row.value);
        EXPECT_EQ(fader.GetPosition(), row.position) << row.value;
        EXPECT_EQ(fader.GetPreviousPosition(), row.previous) << row.value;
    }
}

TEST(CrossFader, TheKnobStandsOnTheTrackAndOneLeftAtTheRightEnd)
{
    DJCrossFader fader;
    const Rgb face { 180, 180, 180 }, outline { 80, 80, 80 }, fill { 0, 0, 0 }, line { 185, 185, 185 };
    const struct {
        int position, knobLeft;
    } rows[] = { { 50, 104 }, { 100, 203 }, { 0, 4 }, { 99, 202 } };
    for (const auto& row : rows) {
        fader.SetPosition(row.position);
        TestCanvas canvas(216, 30);
        fader.Prepaint(canvas.Context());
        ASSERT_EQ(fader.GetTrackLength(), 200);
        const int k = row.knobLeft, y = 10;
        EXPECT_EQ(fader.GetKnobLeft(), k) << row.position;
        EXPECT_EQ(At(canvas, k - 1, y), face) << row.position;
        EXPECT_EQ(At(canvas, k, y), outline) << row.position;
        EXPECT_EQ(At(canvas, k + 1, y), fill) << row.position;
        EXPECT_EQ(At(canvas, k + 4, y), line) << row.position;
        EXPECT_EQ(At(canvas, k + 8, y), outline) << row.position;
        EXPECT_EQ(At(canvas, k + 9, y), face) << row.position;
    }
    // Ticks: the ends and the centre reach further than the quarters.
    fader.SetPosition(0);
    TestCanvas canvas(216, 30);
    fader.Prepaint(canvas.Context());
    const Rgb tick { 50, 50, 50 };
    // A line's last pixel is left out: reach r lights up to r - 1.
    EXPECT_EQ(At(canvas, 108, 15 - 9), tick); // centre, reach 11
    EXPECT_EQ(At(canvas, 62, 15 - 5), tick);  // 8 + w / 4, reach 7
    EXPECT_EQ(At(canvas, 62, 15 - 8), face);
    EXPECT_EQ(At(canvas, 162, 15 + 5), tick); // w / 4 + w / 2
    EXPECT_EQ(At(canvas, 207, 15 - 7), tick); // 8 + L - 1, reach 9
}

// ---- Vertical slider

constexpr int kBandId = 1327;
using VerticalSliderTest = SliderFixture<DJVerticalSlider>;

TEST(VerticalSlider, PositionsRunDownTheTrackAndStopAtItsEnds)
{
    DJVerticalSlider slider;
    TestCanvas canvas(38, 120);
    slider.Prepaint(canvas.Context());
    // Height 120 less the 12-pixel label strip and 8: T = 100.
    ASSERT_EQ(slider.GetTrackLength(), 100);
    const struct {
        int y, position;
    } rows[] = { { 4, 0 }, { 54, 50 }, { 200, 100 }, { 0, 0 }, { 28, 24 }, { 5, 1 }, { 103, 99 }, { -50, 0 } };
    for (const auto& row : rows)
        EXPECT_EQ(slider.PositionFromY(row.y), row.position) << "y " << row.y;
    // Rounding is half away from zero: 0.5 of a unit goes up.
    TestCanvas tall(38, 220); // T = 200
    slider.Prepaint(tall.Context());
    EXPECT_EQ(slider.PositionFromY(5), 1);
    EXPECT_EQ(slider.PositionFromY(6), 1);
    EXPECT_EQ(slider.PositionFromY(7), 2);
}

TEST_F(VerticalSliderTest, ADragMovesTheKnobAndReportsEveryChange)
{
    Build(kBandId, 38, 120, { DJVerticalSlider::kMessagePosition });
    ASSERT_EQ(slider.GetTrackLength(), 100);
    Press(19, 4);
    EXPECT_EQ(Next(), (SliderMessages { { 2, kBandId, 0 } }));
    EXPECT_EQ(slider.GetPosition(), 0);
    // Into the label strip the knob stops at the foot, and the pointer
    // enters the lower area on the way (6, 1), leaving it again (6, 0).
    const SliderMessage moved { 2, kBandId, 0 };
    const struct {
        int y, position;
        SliderMessages reported;
    } rows[] = { { 54, 50, { moved } },
                 { 117, 100, { moved, { 6, kBandId, 1 } } },
                 { 28, 24, { moved, { 6, kBandId, 0 } } },
                 { 1, 0, { moved } } };
    for (const auto& row : rows) {
        MovePointer(area, 19, row.y);
        EXPECT_EQ(Next(row.reported.size()), row.reported) << "y " << row.y;
        EXPECT_EQ(slider.GetPosition(), row.position) << "y " << row.y;
    }
    Release();
}

TEST_F(VerticalSliderTest, ADoubleClickReturnsToTheCentreAndReportsOnlyAChange)
{
    Build(kBandId, 38, 120, { DJVerticalSlider::kMessagePosition });
    SimulateClick(area, 19, 54);
    SimulateClick(area, 19, 54);
    SimulateClick(area, 19, 84); // a marker: 80
    EXPECT_EQ(Next(), (SliderMessages { { 2, kBandId, 0 } })) << "only the marker";
    EXPECT_EQ(slider.GetPosition(), 80);

    SimulateClick(area, 19, 14);
    SimulateClick(area, 19, 14);
    EXPECT_EQ(Next(2), (SliderMessages { { 2, kBandId, 0 }, { 2, kBandId, 0 } }));
    EXPECT_EQ(slider.GetPosition(), 50);
}

TEST_F(VerticalSliderTest, EnteringAndLeavingTheLowerAreaIsReportedOnceEach)
{
    Build(kBandId, 38, 120, { DJVerticalSlider::kMessageLowerArea, DJVerticalSlider::kMessageContextMenu });
    MovePointer(area, 19, 60);
    SettleDisplay();
    const struct {
        int x, y;
        SliderMessages reported;
    } rows[] = {
        { 19, 110, { { 6, kBandId, 1 } } }, // T < y < h - 2
        { 10, 112, {} },                    // still inside
        { 19, 60, { { 6, kBandId, 0 } } },  // up on the track
        { 19, 101, { { 6, kBandId, 1 } } },
        { 2, 110, { { 6, kBandId, 0 } } },  // at the left edge: outside
        { 19, 117, { { 6, kBandId, 1 } } },
        { 19, 118, { { 6, kBandId, 0 } } }, // h - 2
    };
    for (const auto& row : rows) {
        MovePointer(area, row.x, row.y);
        SettleDisplay();
        RunLoopUntil([&] { return window.messages.size() >= row.reported.size(); });
        EXPECT_EQ(window.Take(), row.reported) << row.x << ", " << row.y;
    }
    SimulateClick(area, 19, 60, 3);
    EXPECT_EQ(Next(), (SliderMessages { { 3, 0, 0 } }));
}

TEST_F(VerticalSliderTest, TheReservedIdOneIsReportedAsMinusOne)
{
    Build(1, 38, 120, { DJVerticalSlider::kMessagePosition });
    slider.SetPosition(10);
    EXPECT_EQ(Next(), (SliderMessages { { 2, -1, 0 } }));
}

TEST(VerticalSlider, SetPositionKeepsPositionsOnTheTrackAndReportsChangesOnly)
{
    SliderOwner window;
    DJVerticalSlider slider;
    const struct {
        int value, position;
    } rows[] = { { 50, 50 }, { 0, 0 }, { 100, 100 }, { 140, 100 }, { -3, 0 }, { 51, 51 } };
    int reported = 0;
    for (const auto& row : rows) {
        const int before = slider.GetPosition();
        slider.SetPosition(row.value);
        EXPECT_EQ(slider.GetPosition(), row.position) << row.value;
        reported += before != row.position ? 1 : 0;
    }
    EXPECT_EQ(reported, 4);
}

TEST(VerticalSlider, KnobTrackTicksAndTheLabelThatFits)
{
    DJVerticalSlider slider;
    slider.SetBackgroundColour(LGuiColor::FromRGB(90, 90, 90));
    slider.SetLabels("Low Mid", "LM");
    const Rgb background { 90, 90, 90 };
    const struct {
        int position, knobTop;
    } rows[] = { { 50, 51 }, { 0, 1 }, { 100, 101 }, { 25, 26 } };
    for (const auto& row : rows) {
        slider.SetPosition(row.position);
        TestCanvas canvas(38, 120);
        slider.Prepaint(canvas.Context());
        ASSERT_EQ(slider.GetTrackLength(), 100);
        const int kx = (38 - 11) / 2, ky = row.knobTop;
        // The bevel: light top-left, dark bottom-right, the grips inside.
        EXPECT_EQ(At(canvas, kx + 3, ky), (Rgb { 171, 171, 171 })) << row.position;
        EXPECT_EQ(At(canvas, kx, ky + 3), (Rgb { 171, 171, 171 })) << row.position;
        EXPECT_EQ(At(canvas, kx + 10, ky + 3), (Rgb { 51, 51, 51 })) << row.position;
        EXPECT_EQ(At(canvas, kx + 5, ky + 2), (Rgb { 79, 79, 79 })) << row.position;
        EXPECT_EQ(At(canvas, kx + 5, ky + 3), (Rgb { 200, 200, 200 })) << row.position;
        EXPECT_EQ(At(canvas, kx + 5, ky + 4), (Rgb { 46, 46, 46 })) << row.position;
        EXPECT_EQ(At(canvas, kx + 5, ky - 1), row.position == 0 ? background : (Rgb { 0, 0, 0 })) << row.position;
    }
    // The track's three lines at w / 2 - 2, - 1 and w / 2, from y 4 to T + 4.
    slider.SetPosition(0);
    TestCanvas canvas(38, 120);
    slider.Prepaint(canvas.Context());
    EXPECT_EQ(At(canvas, 17, 60), (Rgb { 70, 70, 70 }));
    EXPECT_EQ(At(canvas, 18, 60), (Rgb { 0, 0, 0 }));
    EXPECT_EQ(At(canvas, 19, 60), (Rgb { 152, 152, 152 }));
    EXPECT_EQ(At(canvas, 18, 103), (Rgb { 0, 0, 0 }));
    EXPECT_EQ(At(canvas, 18, 105), background);
    // Ticks at 4, 54 and 104 on both sides: u = 6, gap 11 from x0 = 10.
    for (int y : { 54, 104 }) {
        EXPECT_EQ(At(canvas, 9, y), background) << y;
        EXPECT_EQ(At(canvas, 11, y), (Rgb { 60, 60, 60 })) << y;
        EXPECT_EQ(At(canvas, 16, y), background) << y;
        EXPECT_EQ(At(canvas, 22, y), (Rgb { 60, 60, 60 })) << y;
        EXPECT_EQ(At(canvas, 27, y), background) << y;
    }

    // "Low Mid" at the readable size fits 60 pixels; at 20 the short label
    // shows, narrower.
    auto labelInk = [](TestCanvas& c, int w) {
        int left = w, right = -1;
        for (int y = 108; y < 120; ++y)
            for (int x = 0; x < w; ++x)
                if (c.Red(x, y) != 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    TestCanvas wide(60, 120);
    slider.Prepaint(wide.Context());
    const int longWidth = labelInk(wide, 60);
    TestCanvas narrow(20, 120);
    slider.Prepaint(narrow.Context());
    const int shortWidth = labelInk(narrow, 20);
    EXPECT_GT(longWidth, shortWidth);
    EXPECT_GT(shortWidth, 0);
    // New labels at the same size show at the next paint.
    slider.SetLabels("L", "L");
    TestCanvas relabelled(60, 120);
    slider.Prepaint(relabelled.Context());
    EXPECT_LT(labelInk(relabelled, 60), longWidth);
    slider.ShowLabel(false);
    TestCanvas bare(38, 120);
    slider.Prepaint(bare.Context());
    EXPECT_EQ(slider.GetTrackLength(), 112) << "no label strip";
}

// ---- dB slider

constexpr int kVolumeId = 1020;
using DBSliderTest = SliderFixture<VDBEditSlider>;

TEST(DBSlider, LevelsAndKeyStepsStayWithinOffAndMinusFiftyFiveToTwelve)
{
    VDBEditSlider slider;
    const struct {
        int level, result;
    } rows[] = { { -56, -127 }, { -100, -127 }, { 20, 12 }, { 12, 12 }, { -55, -55 }, { 0, 0 }, { -128, -127 } };
    for (const auto& row : rows) {
        slider.SetLevel(VDBEditSlider::Level(static_cast<signed char>(row.level)));
        EXPECT_EQ(slider.GetLevel().Get(), row.result) << row.level;
    }
    const struct {
        int from;
        bool up;
        int result;
    } keys[] = { { -127, true, -55 }, { -55, false, -127 }, { -127, false, -127 }, { 12, true, 12 },
                 { 11, true, 12 },    { 0, false, -1 },     { -54, false, -55 } };
    for (const auto& key : keys) {
        slider.SetLevel(VDBEditSlider::Level(static_cast<signed char>(key.from)));
        key.up ? slider.KeyLevelUp() : slider.KeyLevelDown();
        EXPECT_EQ(slider.GetLevel().Get(), key.result) << key.from << (key.up ? " up" : " down");
    }
}

TEST_F(DBSliderTest, EveryChangeIsReportedOnceAndEveryReleaseEndsTheDrag)
{
    Build(kVolumeId, 136, 33, { VDBEditSlider::kMessageLevel, VDBEditSlider::kMessageDragEnded });
    ASSERT_EQ(slider.KnobLeftForWidth(136), 112); // level 0: 2 pixels per dB
    // Taken 3 pixels into the knob: nothing changes, the release still ends
    // the drag with 11.
    Press(115, 16);
    SettleDisplay();
    EXPECT_TRUE(window.Take().empty());
    Release();
    EXPECT_EQ(Next(), (SliderMessages { { 11, 0, 0 } }));

    // Taken 9 pixels into the knob (and far enough from the first press not
    // to make a double click): right of w - 9 - 2 is the maximum, left of 9
    // off, between them 2 pixels a dB from the knob's left edge.
    Press(121, 16);
    const struct {
        int x, level;
    } rows[] = { { 126, 12 }, { 125, 2 }, { 8, -127 }, { 9, -127 }, { 67, -27 }, { 200, 12 }, { -40, -127 } };
    for (const auto& row : rows) {
        const int before = slider.GetLevel().Get();
        MovePointer(area, row.x, 16);
        if (row.level != before)
            EXPECT_EQ(Next(), (SliderMessages { { 5, kVolumeId, 0 } })) << row.x;
        else
            SettleDisplay();
        EXPECT_EQ(slider.GetLevel().Get(), row.level) << row.x;
    }
    Release();
    EXPECT_EQ(Next(), (SliderMessages { { 11, 0, 0 } }));

    // A double click sets 0 dB (the first press of it jumps first).
    SimulateClick(area, 40, 16);
    SimulateClick(area, 40, 16);
    RunLoopUntil([&] { return slider.GetLevel().Get() == 0; });
    EXPECT_EQ(slider.GetLevel().Get(), 0);
}

TEST_F(DBSliderTest, ADisabledSliderIgnoresAPress)
{
    Build(kVolumeId, 136, 33, { VDBEditSlider::kMessageLevel, VDBEditSlider::kMessageDragEnded });
    gtk_widget_set_sensitive(area, FALSE);
    SimulateClick(area, 30, 16);
    SettleDisplay();
    slider.EvLButtonDown(30, 16); // also when the press reaches it
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_TRUE(window.Take().empty());
    EXPECT_EQ(slider.GetLevel().Get(), 0);

    gtk_widget_set_sensitive(area, TRUE);
    SimulateClick(area, 60, 16); // away from the first: not a double click
    EXPECT_EQ(Next(2), (SliderMessages { { 5, kVolumeId, 0 }, { 11, 0, 0 } }));
    EXPECT_EQ(slider.GetLevel().Get(), -26);
}

TEST(DBSlider, ScaleTicksEveryThreeDecibelsWithLabelsAtTheLongOnes)
{
    VDBEditSlider slider;
    std::vector<int> labelled, all;
    for (const auto& mark : slider.GetScaleMarks(136)) {
        all.push_back(mark.level);
        if (mark.labelled)
            labelled.push_back(mark.level);
    }
    EXPECT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front(), -53);
    EXPECT_EQ(all.back(), 10);
    EXPECT_EQ(labelled, (std::vector<int> { -50, -44, -38, -32, -26, -20, -14, -8, -2, 4, 10 }));
    for (const auto& mark : slider.GetScaleMarks(400))
        EXPECT_TRUE(mark.labelled) << mark.level << " on a wide slider";
    slider.ShowLabels(false);
    for (const auto& mark : slider.GetScaleMarks(400))
        EXPECT_FALSE(mark.labelled) << mark.level;
}

TEST(DBSlider, ThumbTicksAndLabelsOnTheFace)
{
    VDBEditSlider slider;
    const Rgb face { 180, 180, 180 }, outline { 60, 60, 60 }, black { 0, 0, 0 }, line { 250, 250, 250 };
    const struct {
        int level, left;
    } rows[] = { { 0, 112 }, { -127, 1 }, { -55, 2 }, { 12, 124 }, { 11, 124 }, { -20, 72 } };
    for (const auto& row : rows) {
        slider.SetLevel(VDBEditSlider::Level(static_cast<signed char>(row.level)));
        EXPECT_EQ(slider.KnobLeftForWidth(136), row.left) << row.level;
        TestCanvas canvas(136, 33);
        slider.Prepaint(canvas.Context());
        const int k = row.left;
        EXPECT_EQ(At(canvas, k, 20), outline) << row.level;
        EXPECT_EQ(At(canvas, k + 1, 20), black) << row.level;
        EXPECT_EQ(At(canvas, k + 5, 20), line) << row.level;
        EXPECT_EQ(At(canvas, k + 10, 20), outline) << row.level;
        if (k > 2) {
            EXPECT_EQ(At(canvas, k - 1, 20), face) << row.level;
        }
    }
    // The scale's ticks in the frame colour, from both edges: 3 long at -50
    // (x 12), 2 at -53 (x 6); a line's last pixel is left out.
    slider.SetLevel(VDBEditSlider::Level(12));
    TestCanvas canvas(136, 33);
    slider.Prepaint(canvas.Context());
    const Rgb frame { 63, 67, 70 };
    EXPECT_EQ(At(canvas, 12, 3), frame);
    EXPECT_EQ(At(canvas, 12, 5), face);
    EXPECT_EQ(At(canvas, 12, 33 - 4), frame);
    EXPECT_NE(At(canvas, 6, 3), face);
    EXPECT_EQ(At(canvas, 6, 4), face);
    // Label text between the ticks, centred under -50.
    auto inkUnder50 = [&](TestCanvas& c) {
        int ink = 0;
        for (int y = 8; y < 26; ++y)
            ink += At(c, 12, y) != face ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkUnder50(canvas), 0);
    // Switched off at the same size, the labels go at the next paint.
    slider.ShowLabels(false);
    TestCanvas bare(136, 33);
    slider.Prepaint(bare.Context());
    EXPECT_EQ(inkUnder50(bare), 0);
    EXPECT_EQ(At(bare, 12, 3), frame);
}

// ---- All four at the sizes a 600 x 400 deck panel and its console strip
// give them, for a look.

TEST(DJSliders, ScreenshotOfTheFourSlidersAtDeckPanelSizes)
{
    DJPitchSlider pitch;
    pitch.SetPitch(620);
    DJCrossFader fader;
    fader.SetPosition(35);
    DJVerticalSlider bands[5];
    const char* labels[5][2] = { { "Low", "L" }, { "Low Mid", "LM" }, { "Mid", "M" }, { "High Mid", "HM" },
                                 { "High", "H" } };
    const int bandPositions[5] = { 50, 30, 50, 70, 100 };
    VDBEditSlider volume, mainOut;
    volume.SetLevel(VDBEditSlider::Level(-6));
    mainOut.SetLevel(VDBEditSlider::Level(3));

    const int width = 420, height = 330;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 60 / 255.0, 60 / 255.0, 60 / 255.0);
    cairo_paint(cr);
    auto paint = [&](LPaintControlPrePaint& control, int x, int y, int w, int h) {
        cairo_save(cr);
        cairo_translate(cr, x + 0.5, y + 0.5);
        cairo_rectangle(cr, -0.5, -0.5, w, h);
        cairo_clip(cr);
        LPaintContext context(cr, nullptr, 0, 0, float(w), float(h));
        control.Prepaint(context);
        cairo_restore(cr);
    };
    paint(pitch, 10, 10, 250, 63);
    paint(volume, 10, 83, 377, 33);
    for (int i = 0; i < 5; ++i) {
        bands[i].SetBackgroundColour(LGuiColor::FromRGB(90, 90, 90));
        bands[i].SetLabels(labels[i][0], labels[i][1]);
        bands[i].SetPosition(bandPositions[i]);
        paint(bands[i], 10 + i * 39, 126, 38, 130);
    }
    paint(fader, 10, 266, 216, 30);
    paint(mainOut, 236, 266, 174, 20);
    cairo_destroy(cr);
    EXPECT_FALSE(WriteScreenshot("dj-sliders", sheet).empty());
    cairo_surface_destroy(sheet);
}

} // namespace
