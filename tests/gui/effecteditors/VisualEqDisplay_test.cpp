// The visual EQ display: the pointer text, "Set Flat", the scale choice, the
// preset pop-up opening its shape dialog (or the alert), the curve following
// the dialog's values, the 300 ms notice on a fake clock, and the editor
// host showing the display and passing its edits on as command 2000.
#include "CurveTestSupport.h"
#include "EqDisplayTestSupport.h"
#include "LEqPointLineDisplay.h"
#include "LMultiEffectPanelGUI.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Points = EqPoints;

// The plot comes out at 540 x 290, the curve control's reference size.
constexpr int kWidth = 572, kHeight = 352;

class VisualEqDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ForgetShapeDialogValues();
        ASSERT_TRUE(owner.Open(kWidth + 20, kHeight + 20));
        owner.Listen(10);
        display.SetData(&settings);
        ASSERT_TRUE(display.Init(owner));
        display.MovePixels(0, 0, kWidth, kHeight);
        ASSERT_TRUE(RunLoopUntil([&] { return Curve().GetWidth() == 540 && Curve().GetHeight() == 290; }));
    }
    LEqPointLineControl& Curve() { return display.GetCurve(); }
    int Notices() { return CountMessages(owner, 10); }
    void DragPoint(int fromX, int fromY, int toX, int toY)
    {
        GtkWidget* area = Curve().GetView();
        SendCrossing(area, GDK_ENTER_NOTIFY, fromX, fromY);
        SendButton(area, GDK_BUTTON_PRESS, 1, fromX, fromY);
        SendMotion(area, toX, toY, GDK_BUTTON1_MASK);
        SendButton(area, GDK_BUTTON_RELEASE, 1, toX, toY);
    }

    LSPEqPointLine settings;
    EffectOwner owner;
    FakeClock<LEqPointLineDisplay> display;
};

TEST_F(VisualEqDisplay, PointerTextGivesFrequencyAmplitudeAndGain)
{
    struct Case {
        int x, y;
        const char* text;
    } cases[] = {
        { 270, LEqPointLineControl::GainToY(0, 290, 20), "1000.00Hz, 100.00% ( +0dB)" },
        { 270, LEqPointLineControl::GainToY(-6, 290, 20), "1000.00Hz, 50.12% ( -6dB)" },
        { 520, LEqPointLineControl::GainToY(20, 290, 20), "20000.00Hz, 1000.00% (+20dB)" },
    };
    for (const Case& c : cases) {
        display.EvInterWinMessage(67, c.x, c.y);
        EXPECT_STREQ(Curve().GetInfoText(), c.text);
    }
    display.EvInterWinMessage(67, 20, 82);
    EXPECT_EQ(std::string(Curve().GetInfoText()).substr(0, 8), "10.04Hz,") << "the left margin in linear scale";
}

TEST_F(VisualEqDisplay, SetFlatLeavesTwoZeroPointsKeepsThePresetAndNotifiesOnce)
{
    settings.Clear();
    settings.Insert({ 500, -20 });
    settings.Insert({ 8000, 10 });
    settings.Insert({ 15000, -40 });
    settings.SetPreset(3);
    display.Command(LEqDisplay::kSetFlatButtonId, 0);
    EXPECT_EQ(PointsOf(settings), (Points { { 10, 0 }, { 20000, 0 } }));
    EXPECT_EQ(settings.GetIndexInPreset(), 3);
    EXPECT_EQ(display.PDLGetCurSel(LEqDisplay::kPresetListId), 0);
    ASSERT_EQ(Curve().GetPixelLine().GetCount(), 2u);
    EXPECT_EQ(Curve().GetPixelLine().Get(0), (L2DPoint<int> { 20, 82 }));
    EXPECT_EQ(Curve().GetPixelLine().Get(1), (L2DPoint<int> { 520, 82 }));
    display.Advance(299);
    EXPECT_EQ(Notices(), 0);
    display.Advance(1);
    EXPECT_EQ(Notices(), 1);
}

TEST_F(VisualEqDisplay, SwitchingTheScaleKeepsTheStoredPointsAndMovesOnlyThePixels)
{
    settings.Clear();
    settings.Insert({ 10, 0 });
    settings.Insert({ 10500, -12 });
    settings.Insert({ 20000, 0 });
    display.Command(LEqPointLineDisplay::kLinearId, 0);
    const Points stored = PointsOf(settings);
    display.Command(LEqPointLineDisplay::kLogId, 0);
    EXPECT_TRUE(settings.IsLogScale());
    EXPECT_TRUE(display.GetRadioCheck(LEqPointLineDisplay::kLogId));
    EXPECT_EQ(Curve().GetPixelLine().Get(1).x, 395);
    display.Command(LEqPointLineDisplay::kLinearId, 0);
    EXPECT_FALSE(settings.IsLogScale());
    EXPECT_EQ(Curve().GetPixelLine().Get(1).x, LEqPointLineControl::FrequencyToX(10500, 540, 20, false));
    display.Command(LEqPointLineDisplay::kLogId, 0);
    EXPECT_EQ(PointsOf(settings), stored);
    EXPECT_EQ(display.arms, 0) << "the scale is the editor's, not the sound's";
}

TEST_F(VisualEqDisplay, ANarrowDisplayHidesTheScaleChoice)
{
    display.MovePixels(0, 0, 900, kHeight);
    Drain();
    EXPECT_TRUE(display.IsControlShown(LEqPointLineDisplay::kLogId));
    display.MovePixels(0, 0, 380, kHeight);
    Drain();
    for (int id : { LEqPointLineDisplay::kLogId, LEqPointLineDisplay::kLinearId, LEqPointLineDisplay::kScaleLabelId })
        EXPECT_FALSE(display.IsControlShown(id)) << id;
}

TEST_F(VisualEqDisplay, ThreeDragsWithin300msNotifyOnceAndResetThePreset)
{
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 4);
    // One point added at 1 kHz, then dragged down twice.
    for (auto [from, to] : { std::pair { 82, 120 }, std::pair { 120, 140 }, std::pair { 140, 160 } }) {
        DragPoint(270, from, 270, to);
        display.Advance(100);
    }
    EXPECT_EQ(display.PDLGetCurSel(LEqDisplay::kPresetListId), 0);
    ASSERT_EQ(settings.GetPoints().size(), 3u);
    EXPECT_EQ(settings.GetPoints()[1].gain, LEqPointLineControl::YToGain(160, 290, 20));
    EXPECT_EQ(Notices(), 0);
    display.Advance(199);
    EXPECT_EQ(Notices(), 0);
    display.Advance(1);
    EXPECT_EQ(Notices(), 1);
    display.Advance(1000);
    EXPECT_EQ(Notices(), 1);
}

TEST_F(VisualEqDisplay, ChoosingNotchStoresThePresetThenOpensItsDialogAndTheCurveFollowsIt)
{
    int presetWhenShown = -1;
    std::string caption;
    AnswerDialog<LEQNotchDlg>(
        [&](LEQNotchDlg& dialog) {
            presetWhenShown = settings.GetIndexInPreset();
            dialog.UDSetInt(LEQNotchDlg::kStartId, 9000);
            dialog.UDSetInt(LEQNotchDlg::kEndId, 9000);
        },
        kCmdOk, &caption);
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 5);
    display.Command(LEqDisplay::kCmdPresetChosen, 0);
    Drain();
    EXPECT_EQ(presetWhenShown, 5);
    EXPECT_EQ(caption, "Notch Options");
    // An end not above the start closes the notch one hertz later.
    EXPECT_EQ(PointsOf(settings),
              (Points { { 10, 0 }, { 9000, 0 }, { 9000, -60 }, { 9001, -60 }, { 9001, 0 }, { 20000, 0 } }));
    EXPECT_EQ(display.PDLGetCurSel(LEqDisplay::kPresetListId), 5);
    display.Advance(300);
    EXPECT_EQ(Notices(), 1);
}

TEST_F(VisualEqDisplay, SettingsWithSelectPresetChosenGiveTheAlertAndChangeNothing)
{
    settings.SetPreset(-1);
    const Points before = PointsOf(settings);
    bool alerted = false;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        alerted = true;
        LAlert::CancelAll();
    });
    display.PDLSetCurSel(LEqDisplay::kPresetListId, 0);
    display.Command(LEqDisplay::kSettingsButtonId, 0);
    EXPECT_TRUE(alerted);
    EXPECT_EQ(settings.GetIndexInPreset(), -1);
    EXPECT_EQ(PointsOf(settings), before);
    EXPECT_EQ(display.arms, 0);
}

TEST(VisualEqInHost, AVisualEqShowsItsDisplayAndItsEditsReachTheChainOwnerOnce)
{
    REQUIRE_GUI();
    EffectOwner owner;
    ASSERT_TRUE(owner.Open(620, 460));
    LSPEqPointLine effect;
    LMultiEffectPanelGUI host;
    ASSERT_TRUE(host.Init(owner, &effect));
    host.MovePixels(0, 0, 600, 440);
    LEqPointLineControl& control = host.GetVisualEqEditor().GetCurve();
    ASSERT_TRUE(RunLoopUntil([&] { return control.GetView() != nullptr && control.GetWidth() > 100; }));
    EXPECT_EQ(host.GetEditorKind(), EffectEditorKind::kVisualEq);
    int x = 0, y = 0;
    host.GetVisualEqEditor().GetPositionPixels(x, y);
    EXPECT_EQ(y, EffectEditorTop(kSoundProcessTypeVisualEq));
    const int w = control.GetWidth(), h = control.GetHeight();
    GtkWidget* area = control.GetView();
    for (int i = 1; i <= 3; ++i) {
        SendCrossing(area, GDK_ENTER_NOTIFY, w * i / 4, h / 3);
        SendButton(area, GDK_BUTTON_PRESS, 1, w * i / 4, h / 3);
        SendButton(area, GDK_BUTTON_RELEASE, 1, w * i / 4, h / 3);
    }
    EXPECT_EQ(effect.GetPoints().size(), 5u);
    EXPECT_TRUE(RunLoopUntil([&] { return owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged) == 1; }));
    SaveWindowPicture(owner, "VisualEqInHost");
    // The burst was told once: a later edit is a second notice, not a late first.
    SendButton(area, GDK_BUTTON_PRESS, 1, w / 8, h / 2);
    SendButton(area, GDK_BUTTON_RELEASE, 1, w / 8, h / 2);
    EXPECT_TRUE(RunLoopUntil([&] { return owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged) == 2; }));
    host.Close(0);
}

} // namespace

namespace {

TEST(VisualEqInHost, AnEditWhoseNoticeIsStillDueIsToldWhenTheEditorCloses)
{
    REQUIRE_GUI();
    EffectOwner owner;
    ASSERT_TRUE(owner.Open(620, 460));
    LSPEqPointLine effect;
    for (bool edit : { false, true }) {
        owner.commands.clear();
        LMultiEffectPanelGUI host;
        ASSERT_TRUE(host.Init(owner, &effect));
        host.MovePixels(0, 0, 600, 440);
        LEqPointLineControl& control = host.GetVisualEqEditor().GetCurve();
        ASSERT_TRUE(RunLoopUntil([&] { return control.GetWidth() > 100; }));
        if (edit) {
            GtkWidget* area = control.GetView();
            SendCrossing(area, GDK_ENTER_NOTIFY, 100, 100);
            SendButton(area, GDK_BUTTON_PRESS, 1, 100, 100);
            SendButton(area, GDK_BUTTON_RELEASE, 1, 100, 100);
        }
        host.Close(0);
        EXPECT_EQ(owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged), edit ? 1 : 0);
        Drain();
        EXPECT_EQ(owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged), edit ? 1 : 0) << "told once";
    }
}

} // namespace
