// The "Stereo Pan" dialog on the null device: what a deck gets on Apply and
// keeps on Cancel, the presets' shapes and the pull-down following the
// curve, user presets saved, refused and found again by a new dialog, the
// preview thread rebuilding while the curve is dragged, and its look.
#include "LProduct.h"
#include "LUserPresetInputDialog.h"
#include "LWindowCommands.h"
#include "LUserSetting.h"
#include "PreviewTestSupport.h"
#include "StereoPanCurve.h"

#include <fstream>

namespace {

using Points = std::vector<std::pair<int, int>>;
constexpr int kW = LEfAdvancedPanDlg::kCurveWidth, kH = LEfAdvancedPanDlg::kCurveHeight;

Points PointsOf(const LPointList& list)
{
    Points out;
    for (uint32_t i = 0; i < list.count; ++i)
        out.emplace_back(list.points[i].x, list.points[i].y);
    return out;
}

Points PanPointsOf(const LList<LPanPoint>& points)
{
    Points out;
    for (const LPanPoint* p = points.GetFirst(); p; p = p->next)
        out.emplace_back(p->position, p->pan);
    return out;
}

void SetCurve(LPointList& curve, const Points& points)
{
    curve.count = 0;
    for (auto [x, y] : points)
        curve.points[curve.count++] = { uint16_t(x), uint16_t(y) };
}

class StereoPanDialog : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        curveFile = (folder / "stereopan.dat").string();
        LUserSettingDeleteSection("EffectPresets\\StereoPan");
    }
    void TearDown() override
    {
        points.Clear();
        PreviewTest::TearDown();
    }
    // A dialog over a silent track of seconds for this test's deck.
    std::unique_ptr<LEfAdvancedPanDlg> Dialog(int seconds = 60)
    {
        play = Tone(seconds * kRate, 0.0);
        display = Tone(seconds * kRate, 0.0);
        auto dialog = std::make_unique<LEfAdvancedPanDlg>(play, display, Player(), points, curve);
        dialog->SetCurveFile(curveFile);
        return dialog;
    }
    static void Choose(LEfAdvancedPanDlg& dialog, int index)
    {
        dialog.PDLSetCurSel(LEfAdvancedPanDlg::kIdPresets, index);
        dialog.Command(LEfAdvancedPanDlg::kCmdPresetChanged, 0);
    }
    static std::string Selected(LEfAdvancedPanDlg& dialog)
    {
        char text[LEffectUserPresets::kNameBytes] = {};
        dialog.PDLGetText(LEfAdvancedPanDlg::kIdPresets, dialog.PDLGetCurSel(LEfAdvancedPanDlg::kIdPresets), text);
        return text;
    }
    // "Save Preset..." with name typed; answer is the button pressed on an
    // alert that follows (0: none expected). The alert's text, if any.
    static std::string SavePreset(LEfAdvancedPanDlg& dialog, const char* name, int answer)
    {
        std::string alertText;
        WhenReady([] { return OpenWindowOf<LUserPresetInputDialog>() != nullptr; }, [&, name] {
            LUserPresetInputDialog* input = OpenWindowOf<LUserPresetInputDialog>();
            input->SetText(LUserPresetInputDialog::kIdName, name);
            input->EnableControls();
            if (answer != 0)
                WhenReady([] { return OpenMessageDialog() != nullptr; }, [&, answer] {
                    alertText = AlertMessage(OpenMessageDialog());
                    gtk_dialog_response(GTK_DIALOG(OpenMessageDialog()), answer);
                });
            input->Close(kIdOk);
        });
        dialog.Command(LEfAdvancedPreviewDialog::kIdSavePreset, 0);
        return alertText;
    }
    std::vector<std::string> PresetList(LEfAdvancedPanDlg& dialog)
    {
        std::vector<std::string> names;
        char text[LEffectUserPresets::kNameBytes] = {};
        for (int i = 0; i < dialog.PDLGetCount(LEfAdvancedPanDlg::kIdPresets); ++i)
            names.emplace_back(dialog.PDLGetText(LEfAdvancedPanDlg::kIdPresets, i, text));
        return names;
    }

    std::string curveFile;
    LSoundSource play, display;
    LList<LPanPoint> points;
    LPointList curve = LPointList::Empty();
};

TEST_F(StereoPanDialog, WithoutACurveFileApplyGivesTheDeckTwoCentredPointsAndWritesTheFile)
{
    auto dialog = Dialog(4);
    Points shown;
    std::string selected;
    EXPECT_TRUE(Run(*dialog, [&] {
        shown = PointsOf(curve);
        selected = Selected(*dialog);
        dialog->PostCommand(kCmdOk); // "Apply"
    }));
    EXPECT_EQ(selected, "Select Preset");
    EXPECT_EQ(shown, (Points { { 0, 200 }, { kW, 200 } }));
    EXPECT_EQ(PanPointsOf(points), (Points { { 0, 0 }, { 4 * kRate, 0 } }));
    LPointList stored = LPointList::Empty();
    StereoPanCurve::Load(curveFile.c_str(), stored);
    EXPECT_EQ(PointsOf(stored), shown);
    EXPECT_EQ(LEffectUserPresets("StereoPan").ReadInt("EffectPresets\\StereoPan", "SelectedPreset", -1), 0);
}

TEST_F(StereoPanDialog, ApplyWritesTheChosenShapeAndCancelLeavesTheDecksPoints)
{
    // Apply: the quick pan of a 60 s track turns at x 28.
    auto dialog = Dialog(60);
    EXPECT_TRUE(Run(*dialog, [&] {
        Choose(*dialog, 3);
        dialog->PostCommand(kCmdOk); // "Apply"
    }));
    EXPECT_EQ(PointsOf(curve), (Points { { 0, 0 }, { 28, kH }, { kW, kH } }));
    EXPECT_EQ(PanPointsOf(points), (Points { { 0, -100 }, { int(28.0 / kW * 60 * kRate), 100 }, { 60 * kRate, 100 } }));

    // Cancel: another shape is drawn and heard, the deck's points stay.
    const Points before = PanPointsOf(points);
    dialog = Dialog(60);
    std::string reopened;
    EXPECT_FALSE(Run(*dialog, [&] {
        reopened = Selected(*dialog);
        Choose(*dialog, 5);
        dialog->Command(LEfAdvancedPreviewDialog::kIdPlay, 0);
        dialog->Close(kIdCancel);
    }));
    EXPECT_EQ(reopened, "Quickly Pan from Left to Right") << "the deck's curve selects its preset";
    EXPECT_EQ(PanPointsOf(points), before);
}

TEST_F(StereoPanDialog, MovingAPointReturnsToSelectPresetAndSetFlatFlattens)
{
    auto dialog = Dialog(4);
    std::string afterChoice, afterDrag, afterDragBack;
    Points quick, flat;
    Run(*dialog, [&] {
        Choose(*dialog, 3);
        quick = PointsOf(curve);
        afterChoice = dialog->GetPresetName();
        dialog->GetCurveEditor().DragPoint(1, 200, 300, curve);
        dialog->EvInterWinMessage(LBrainWaveWindow::kMessageRelease, 200, 300);
        afterDrag = Selected(*dialog) + "|" + dialog->GetPresetName();
        dialog->GetCurveEditor().DragPoint(1, 284, kH, curve);
        dialog->EvInterWinMessage(LBrainWaveWindow::kMessageRelease, 284, kH);
        afterDragBack = Selected(*dialog);
        Choose(*dialog, 1);
        dialog->Command(LEfAdvancedPanDlg::kIdSetFlat, 0);
        flat = PointsOf(curve);
        dialog->Close(kIdCancel);
    });
    EXPECT_EQ(quick, (Points { { 0, 0 }, { 284, kH }, { kW, kH } })) << "a 4 s track turns half way";
    EXPECT_EQ(afterChoice, "Quickly Pan from Left to Right");
    EXPECT_EQ(afterDrag, "Select Preset|");
    EXPECT_EQ(afterDragBack, "Select Preset") << "dragging back restores nothing";
    EXPECT_EQ(flat, (Points { { 0, 200 }, { kW, 200 } }));
}

TEST_F(StereoPanDialog, UserPresetsAreSavedRefusedOrOverwrittenAndFoundByTheNextDialog)
{
    const Points mine { { 0, 10 }, { 100, 390 }, { 300, 50 }, { kW, 200 } };
    auto dialog = Dialog(4);
    std::string builtInRefusal, separatorRefusal, overwriteQuestion;
    std::vector<std::string> listAfterSaves, listAfterOverwrite;
    std::string selectedAfterSave;
    Run(*dialog, [&] {
        SetCurve(curve, { { 0, 0 }, { kW, 0 } });
        SavePreset(*dialog, "  pan  ", 0);
        SetCurve(curve, mine);
        SavePreset(*dialog, "Mine", 0);
        selectedAfterSave = Selected(*dialog);
        builtInRefusal = SavePreset(*dialog, "pan everything LEFT", 1);
        separatorRefusal = SavePreset(*dialog, "a\\b", 1);
        listAfterSaves = PresetList(*dialog);
        // "Pan" is "pan": asked, "No" keeps it, "Overwrite" moves it last.
        SavePreset(*dialog, "Pan", 2);
        overwriteQuestion = SavePreset(*dialog, "Pan", 1);
        listAfterOverwrite = PresetList(*dialog);
        dialog->Close(kIdCancel);
    });
    const std::vector<std::string> builtIn(StereoPanCurve::kPresetNames, StereoPanCurve::kPresetNames + 7);
    std::vector<std::string> expected = builtIn;
    expected.insert(expected.end(), { "pan", "Mine" });
    EXPECT_EQ(listAfterSaves, expected);
    EXPECT_EQ(selectedAfterSave, "Mine");
    EXPECT_EQ(builtInRefusal,
              std::string("You are not allowed to have a user preset name 'pan everything LEFT' same as ") +
                  LProductName() + "'s given preset name");
    EXPECT_NE(separatorRefusal.find("'\\', '/'"), std::string::npos) << separatorRefusal;
    EXPECT_EQ(overwriteQuestion, "'Pan'  already exists. Do you want to overwrite it?");
    expected = builtIn;
    expected.insert(expected.end(), { "Mine", "Pan" });
    EXPECT_EQ(listAfterOverwrite, expected);
    LEffectUserPresets store("StereoPan");
    EXPECT_EQ(store.Names(), (std::vector<std::string> { "Mine", "Pan" }));

    // A new dialog over a deck whose curve is "Mine" lists both and selects it.
    SetCurve(curve, mine);
    dialog = Dialog(4);
    std::vector<std::string> reopened;
    std::string selected;
    Run(*dialog, [&] {
        reopened = PresetList(*dialog);
        selected = Selected(*dialog);
        dialog->Command(LEfAdvancedPreviewDialog::kIdDeletePreset, 0);
        dialog->Close(kIdCancel);
    });
    EXPECT_EQ(reopened, expected);
    EXPECT_EQ(selected, "Mine");
    EXPECT_EQ(store.Names(), (std::vector<std::string> { "Pan" })) << "Delete Preset removed the selected one";
    EXPECT_TRUE(store.ReadList("Mine", "PointsX", 64).empty());
    EXPECT_EQ(store.ReadList("Pan", "PointsY", 64), (std::vector<int> { 10, 390, 50, 200 })) << "overwritten with the curve of then";
}

TEST_F(StereoPanDialog, DragsWhileThePreviewThreadRebuildsLoseNoChange)
{
    auto dialog = Dialog(2);
    SetCurve(curve, { { 0, 0 }, { 100, 100 }, { 200, 200 }, { 300, 300 }, { kW, kH } });
    Points last;
    Run(*dialog, [&] {
        dialog->CmPlayPause();
        for (int i = 0; i < 1000; ++i) {
            const unsigned long point = 1 + unsigned(i) % 3;
            dialog->GetCurveEditor().DragPoint(point, int(point) * 100 + i % 7, (i * 37) % (kH + 1), curve);
            if (i % 10 == 0)
                dialog->EvParameterChanged(); // a live swap of the heard chain
            if (i % 25 == 0)
                dialog->ReloadNow(); // stops and restarts the preview thread
        }
        RunLoopUntil([&] { return !dialog->IsPreviewThreadRunning(); }, 60000);
        last = PointsOf(curve);
        dialog->PostCommand(kCmdOk); // "Apply"
    });
    Points expected;
    for (auto [x, y] : last)
        expected.emplace_back(int(double(x) / kW * 2 * kRate), StereoPanCurve::PanOf(y, kH));
    EXPECT_EQ(PanPointsOf(points), expected);
    EXPECT_NE(last[1].second, 100) << "the drags reached the curve";
}

TEST_F(StereoPanDialog, ShowsThePannedWaveformUnderAFivePointCurveWithThePlayIcon)
{
    // A tone, so that the waveform has a body to draw.
    play = Tone(4 * kRate);
    display = Tone(4 * kRate);
    SetCurve(curve, { { 0, 0 }, { 140, 400 }, { 284, 200 }, { 420, 60 }, { kW, 330 } });
    LEfAdvancedPanDlg dialog(play, display, Player(), points, curve);
    dialog.SetCurveFile(curveFile);
    uint32_t trace = 0, playIcon = 0, playingIcon = 0;
    int waveColumns = 0;
    Run(dialog, [&] {
        dialog.ReloadNow();
        RunLoopUntil([&] { return !dialog.IsPreviewThreadRunning(); }, 60000);
        waveColumns = dialog.GetWave().GetColumnCount();
        WaitForDraw(dialog.GetGtkWindow());
        ScreenshotOf(dialog.GetGtkWindow(), "StereoPanDialog");
        cairo_surface_t* surface = RenderRootView(dialog);
        // The trace half way along its first segment, in the curve's frame (16, 16).
        trace = PixelAt(surface, 16 + 70, 16 + 200);
        // The play glyph's middle: the button is at (16, 513, 38, 33).
        playIcon = PixelAt(surface, 16 + 19, 513 + 16);
        cairo_surface_destroy(surface);
        dialog.CmPlayPause();
        WaitForDraw(dialog.GetGtkWindow());
        surface = RenderRootView(dialog);
        playingIcon = PixelAt(surface, 16 + 19 - 5, 513 + 16);
        cairo_surface_destroy(surface);
        dialog.Close(kIdCancel);
    });
    EXPECT_GT(waveColumns, 0);
    EXPECT_EQ(trace, 0xFFFF99u) << std::hex << trace;
    EXPECT_EQ(playIcon, 0x50EB82u) << std::hex << playIcon;
    EXPECT_EQ(playingIcon, 0xFFC028u) << std::hex << playingIcon << " (the pause bars)";
}

} // namespace
