// The band EQ display: sliders laid across the plot, the number of bands,
// slider moves and "Set Flat" written to the bands, preset shapes set on
// the sliders from the shape dialogs, the 300 ms notice on a fake clock,
// and the editor host showing a graphic and a parametric EQ.
#include "EqDisplayTestSupport.h"
#include "LEqBandDisplay.h"
#include "LMultiEffectPanelGUI.h"
#include "LSPGraphicEqBand.h"
#include "LSPParametricEqBand.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Gains(const LSPEqBand& eq)
{
    std::vector<int> out;
    for (unsigned long i = 0; i < eq.GetBandsCount(); ++i)
        out.push_back(eq.GetBand(i)->gain);
    return out;
}

std::vector<int> Centres(const LSPEqBand& eq)
{
    std::vector<int> out;
    for (unsigned long i = 0; i < eq.GetBandsCount(); ++i)
        out.push_back(eq.GetBand(i)->centre);
    return out;
}

class BandEqDisplay : public ::testing::Test {
protected:
    // A 500 x 300 display: the plot is 468 x 238.
    static constexpr int kWidth = 500, kHeight = 300;
    void SetUp() override
    {
        REQUIRE_GUI();
        ForgetShapeDialogValues();
        ASSERT_TRUE(owner.Open(kWidth + 20, kHeight + 20));
        owner.Listen(10);
    }
    void Show(LSPEqBand& eq)
    {
        display.SetData(&eq);
        ASSERT_TRUE(display.Init(owner));
        display.MovePixels(0, 0, kWidth, kHeight);
        ASSERT_TRUE(RunLoopUntil([&] {
            return display.GetSliderCount() == eq.GetBandsCount() && display.GetSlider(0)->GetWidth() > 0;
        }));
    }
    int Notices() { return CountMessages(owner, 10); }
    void SetBands(int n)
    {
        display.UDSetInt(LEqBandDisplay::kBandsArrowsId, n);
        display.Command(LEqBandDisplay::kBandsFieldId, 0);
    }

    EffectOwner owner;
    FakeClock<LEqBandDisplay> display;
};

TEST_F(BandEqDisplay, TenSlidersShareThePlotAndTheLastTakesTheRest)
{
    LSPParametricEqBand eq;
    eq.AddBand(7);
    Show(eq);
    ASSERT_EQ(display.iPlotWidth, 468);
    ASSERT_EQ(display.GetSliderCount(), 10u);
    for (unsigned long i = 0; i < 10; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        display.GetControlPixels(1000 + int(i), x, y, w, h);
        EXPECT_EQ(x, 16 + int(i) * 46) << i;
        EXPECT_EQ(w, i < 9 ? 46 : 54) << i;
        EXPECT_EQ(h, 238);
        EXPECT_EQ(display.GetSlider(i)->iFrequency, eq.GetBand(i)->centre);
    }
    SaveWindowPicture(owner, "BandEqDisplayParametric");
}

TEST_F(BandEqDisplay, ChangingTheBandCountKeepsGainsMovesCentresAndNotifies)
{
    LSPParametricEqBand eq;
    eq.GetBand(0)->gain = -10;
    eq.GetBand(1)->gain = 6;
    eq.GetBand(2)->gain = -30;
    eq.SetPreset(4);
    Show(eq);
    ASSERT_EQ(Centres(eq), (std::vector<int> { 110, 1116, 11255 }));
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 4);

    SetBands(4);
    EXPECT_EQ(Gains(eq), (std::vector<int> { -10, 6, -30, 0 }));
    EXPECT_EQ(Centres(eq), (std::vector<int> { 66, 376, 2130, 12050 }));
    EXPECT_EQ(display.GetSliderCount(), 4u);
    EXPECT_EQ(display.GetSlider(3)->iFrequency, 12050);
    EXPECT_EQ(display.PDLGetCurSel(LEqDisplay::kPresetListId), 0);
    EXPECT_EQ(eq.GetIndexInPreset(), 0);
    display.Advance(300);
    EXPECT_EQ(Notices(), 1);

    // The same count again: the preset is reset, nothing else happens.
    eq.SetPreset(2);
    const int arms = display.arms;
    SetBands(4);
    EXPECT_EQ(eq.GetIndexInPreset(), 0);
    EXPECT_EQ(display.arms, arms);

    // Out of range counts are held to 3..20; fewer bands hide their sliders.
    SetBands(99);
    EXPECT_EQ(eq.GetBandsCount(), 20u);
    SetBands(3);
    EXPECT_EQ(eq.GetBandsCount(), 3u);
    Drain();
    EXPECT_FALSE(display.IsControlShown(1003));
    EXPECT_EQ(Gains(eq), (std::vector<int> { -10, 6, -30 }));
}

TEST_F(BandEqDisplay, SliderMovesAndSetFlatReachTheBandsAndNotifyOnce)
{
    LSPGraphicEqBand eq;
    Show(eq);
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 3);
    for (int db : { -12, -20, -24 }) {
        display.GetSlider(1)->SetPositionDB(db, true);
        display.Advance(100);
    }
    EXPECT_EQ(Gains(eq), (std::vector<int> { 0, -24, 0 }));
    EXPECT_EQ(display.PDLGetCurSel(LEqDisplay::kPresetListId), 0);
    display.Advance(199);
    EXPECT_EQ(Notices(), 0);
    display.Advance(1);
    EXPECT_EQ(Notices(), 1);

    display.Command(LEqDisplay::kSetFlatButtonId, 0);
    EXPECT_EQ(Gains(eq), (std::vector<int> { 0, 0, 0 }));
    display.Advance(300);
    EXPECT_EQ(Notices(), 2);
}

TEST_F(BandEqDisplay, APresetShapeSetsEachBandFromItsCentre)
{
    LSPGraphicEqBand eq;
    eq.AddBand(7);
    Show(eq);
    // Band Pass 8000-12000 Hz, slope 1000, 20 dB: the 7680 Hz band lies on
    // the opening ramp (-6 dB), every other centre (30 .. 15360 Hz) outside.
    // Bands take the gain the slider shows: its positions are 0.8 dB apart,
    // so -6 dB reads back as -5.
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 1);
    display.GetShapeDialogs().band.shape = 1;
    display.EvInterWinMessage(LEQShapeDlg::kMessageApplied, 0, 0);
    EXPECT_EQ(Gains(eq), (std::vector<int> { -20, -20, -20, -20, -20, -20, -20, -20, -5, -20 }));
    // High Pass at 500 Hz, slope 1000: 250 Hz -> -15, 400 Hz -> -6, shown
    // by the sliders as -14 and -5.
    eq.DeleteBand(7);
    display.UpdateSlidersFromData();
    display.GetSlider(0)->iFrequency = 250;
    display.GetSlider(1)->iFrequency = 400;
    display.GetSlider(2)->iFrequency = 500;
    display.GetShapeDialogs().pass.frequency = 500;
    display.GetShapeDialogs().pass.slope = 1000;
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 3);
    display.EvInterWinMessage(LEQShapeDlg::kMessageApplied, 0, 0);
    EXPECT_EQ(display.GetSlider(0)->GetPosition(), 43);
    EXPECT_EQ(Gains(eq), (std::vector<int> { -14, -5, 0 }));
    EXPECT_EQ(Centres(eq), (std::vector<int> { 250, 400, 500 }));
}

TEST(BandEqInHost, GraphicAndParametricEqsShowTheirSlidersAndEditsReachTheChainOwner)
{
    REQUIRE_GUI();
    struct Case {
        LSPEqBand* eq;
        bool bandMode;
        const char* picture;
    };
    LSPGraphicEqBand graphic;
    LSPParametricEqBand parametric;
    for (const Case& c : { Case { &graphic, false, "GraphicEqInHost" }, Case { &parametric, true, "ParametricEqInHost" } }) {
        EffectOwner owner;
        ASSERT_TRUE(owner.Open(620, 460));
        LMultiEffectPanelGUI host;
        ASSERT_TRUE(host.Init(owner, c.eq));
        host.MovePixels(0, 0, 600, 440);
        LEqBandDisplay& display = host.GetBandEqEditor();
        ASSERT_TRUE(RunLoopUntil([&] { return display.GetSliderCount() == 3 && display.GetSlider(0)->GetWidth() > 40; }));
        EXPECT_EQ(host.GetEditorKind(), EffectEditorKind::kBandEq);
        EXPECT_EQ(display.GetSlider(0)->bBandMode, c.bandMode);
        display.GetSlider(2)->SetPositionDB(-20, true);
        EXPECT_EQ(c.eq->GetBand(2)->gain, -20);
        EXPECT_TRUE(RunLoopUntil([&] { return owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged) == 1; }));
        SaveWindowPicture(owner, c.picture);
        host.Close(0);
    }
}

} // namespace
