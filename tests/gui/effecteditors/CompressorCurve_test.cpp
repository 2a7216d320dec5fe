// The compressor curve editor: dB <-> pixel mapping, the hover text, curves
// written back on release (deletions included), the preset list and
// "Default", the 300 ms notice on a fake clock, the editor host showing it,
// and a deck chain file keeping an edited curve.
#include "CreateSoundProcessByType.h"
#include "CurveTestSupport.h"
#include "EffectChainFiles.h"
#include "LDRCPointLineEditor.h"
#include "LMultiEffectPanelGUI.h"
#include "LProcessInterfaceVoid.h"
#include "LSPDRCPointLine.h"
#include "TempPath.h"
#include "VDeckEffectChainEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using DbPoints = std::vector<std::pair<float, float>>;

DbPoints PointsOf(const LSPDRCPointLine& effect)
{
    DbPoints out;
    for (const auto& p : effect.GetPoints())
        out.emplace_back(p.inputDb, p.outputDb);
    return out;
}

// A private folder under $TMPDIR; the test removes it.
std::string MakeFolder()
{
    std::string pattern = testsupport::TempPattern("vorn-drc");
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void SetCurve(LSPDRCPointLine& effect, const DbPoints& points)
{
    effect.Clear();
    for (auto [in, out] : points)
        effect.Insert({ in, out });
}

TEST(DRCPointLine, KeepsItsCurveAndPresetThroughAChainFileAndLeavesTheSoundAlone)
{
    LSPDRCPointLine effect;
    EXPECT_EQ(effect.GetSoundProcessType(), 23);
    EXPECT_EQ(effect.GetEditorType(), 5);
    SetCurve(effect, { { -60, -60 }, { -30, -40 }, { -12.5f, -20 }, { 0, -6 } });
    effect.SetPreset(3);

    const std::string folder = MakeFolder();
    VSoundProcessChain deck;
    DeckChainAdd(deck, effect.GetNewCopy(), effect.GetNewCopy());
    const std::string path = folder + "/curve.ecf";
    ASSERT_TRUE(deck.SaveToFile(path.c_str()));
    VSoundProcessChain back;
    LProcessInterfaceVoid job;
    ASSERT_EQ(LoadDeckEffectChainFile(path.c_str(), back, job), EffectFileResult::kLoaded);
    auto* loaded = dynamic_cast<LSPDRCPointLine*>(DeckChainEntry(back, kDeckB, 0)->effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PointsOf(*loaded), PointsOf(effect));
    EXPECT_EQ(loaded->GetIndexInPreset(), 3);
    std::filesystem::remove_all(folder);

    // The factory makes it for chain files; its stage is the upstream itself.
    std::unique_ptr<LSoundProcess> made(CreateSoundProcessByType(kSoundProcessTypeDRCPointLine));
    ASSERT_NE(dynamic_cast<LSPDRCPointLine*>(made.get()), nullptr);
    LSoundSource upstream;
    LSoundSource opened = made->OpenSource(upstream);
    EXPECT_EQ(opened.GetStatus(), upstream.GetStatus());
}

TEST(DRCPointLine, StoredPointsThatAreNotNumbersOrTooFewLeaveTheDefaultLine)
{
    // One usable point and one that is not a number: no curve to draw, so
    // the loaded effect keeps the line it was made with.
    LSPDRCPointLine written;
    SetCurve(written, { { -30, -30 }, { NAN, 0 } });
    const std::string folder = MakeFolder();
    VSoundProcessChain deck;
    DeckChainAdd(deck, written.GetNewCopy(), written.GetNewCopy());
    const std::string path = folder + "/odd.ecf";
    ASSERT_TRUE(deck.SaveToFile(path.c_str()));
    VSoundProcessChain back;
    LProcessInterfaceVoid job;
    ASSERT_EQ(LoadDeckEffectChainFile(path.c_str(), back, job), EffectFileResult::kLoaded);
    auto* loaded = dynamic_cast<LSPDRCPointLine*>(DeckChainEntry(back, kDeckA, 0)->effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PointsOf(*loaded), (DbPoints { { -60, -60 }, { 0, 0 } }));
    std::filesystem::remove_all(folder);
}

class CompressorCurveControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(curve.Open(240, 240));
        ASSERT_TRUE(control.Init(curve.owner, CurveArea::kId));
        ASSERT_TRUE(curve.Show());
    }
    LSPDRCPointLine effect;
    CurveArea curve;
    LDRCPointLineControl control { &effect };
};

TEST_F(CompressorCurveControl, LevelsMapToPixelsOfThePlotAndBack)
{
    SetCurve(effect, { { -60, -60 }, { -30, -40 }, { 0, 0 }, { -100, 40 } });
    control.ConvertDRCUnitsToPointline();
    const L2DPointLine<int>& pixels = control.GetPixelLine();
    ASSERT_EQ(pixels.GetCount(), 4u);
    EXPECT_EQ(pixels.Get(0), (L2DPoint<int> { -113, -113 })) << "outside the plot, unclipped";
    EXPECT_EQ(pixels.Get(1), (L2DPoint<int> { 20, 220 }));
    EXPECT_EQ(pixels.Get(2), (L2DPoint<int> { 120, 153 }));
    EXPECT_EQ(pixels.Get(3), (L2DPoint<int> { 220, 20 }));
    EXPECT_FLOAT_EQ(control.MapPixelXToDB(120), -30);
    EXPECT_FLOAT_EQ(control.MapPixelYToDB(120), -30);
    EXPECT_FLOAT_EQ(control.MapPixelXToDB(20), -60);
    EXPECT_FLOAT_EQ(control.MapPixelYToDB(20), 0);

    // Values no plot can hold still give pixels within reach.
    SetCurve(effect, { { -60, -60 }, { 3.0e38f, -3.0e38f } });
    control.ConvertDRCUnitsToPointline();
    EXPECT_EQ(control.GetPixelLine().GetCount(), 2u);
}

TEST_F(CompressorCurveControl, ADragWritesTheWholeCurveBackInInputOrder)
{
    SetCurve(effect, { { -60, -60 }, { -30, -30 }, { 0, 0 } });
    control.ConvertDRCUnitsToPointline();
    curve.Drag(120, 120, 150, 60);  // the middle point to (-21, -12)
    EXPECT_EQ(PointsOf(effect), (DbPoints { { -60, -60 }, { -21, -12 }, { 0, 0 } }));
    curve.Drag(70, 200, 70, 200);  // a new point at (-45, -54)
    ASSERT_EQ(effect.GetPoints().size(), 4u);
    EXPECT_FLOAT_EQ(effect.GetPoints()[1].inputDb, -45);
    EXPECT_FLOAT_EQ(effect.GetPoints()[1].outputDb, -54);
}

TEST_F(CompressorCurveControl, ClicksOutsideThePlotAddNothingUnlessOnAPoint)
{
    SetCurve(effect, { { -60, -60 }, { 0, 0 } });
    control.ConvertDRCUnitsToPointline();
    const DbPoints before = PointsOf(effect);
    for (auto [x, y] : { std::pair { 10, 120 }, std::pair { 120, 10 }, std::pair { 120, 20 }, std::pair { 230, 120 } }) {
        curve.Click(x, y);
        EXPECT_EQ(control.GetPixelLine().GetCount(), 2u) << x << "," << y;
    }
    EXPECT_EQ(PointsOf(effect), before);
    EXPECT_FALSE(control.IsCaptured()) << "a release outside still ends any capture";
    EXPECT_EQ(curve.Count(102), 4);
}

TEST_F(CompressorCurveControl, ARightClickDeletionReachesTheEffectWhereverTheButtonIsLetGo)
{
    for (int releaseX : { 100, 600 }) {
        SCOPED_TRACE(releaseX);
        SetCurve(effect, { { -60, -60 }, { -30, -30 }, { 0, 0 } });
        control.ConvertDRCUnitsToPointline();
        curve.Press(120, 120, 3);
        curve.Release(releaseX, 120, 3);
        EXPECT_EQ(PointsOf(effect), (DbPoints { { -60, -60 }, { 0, 0 } }));
        EXPECT_FALSE(control.IsCaptured());
    }
    // The ends stay.
    curve.Click(20, 220, 3);
    EXPECT_EQ(effect.GetPoints().size(), 2u);
}

TEST_F(CompressorCurveControl, TheGridTraceAndHandlesAreDrawnOnTheTealGradient)
{
    SetCurve(effect, { { -60, -60 }, { -30, -40 }, { 0, 0 } });
    control.ConvertDRCUnitsToPointline();
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 120, 153), 0, 0, 0, 3)) << "handle";
    EXPECT_TRUE(NearColour(PixelAt(picture, 20, 100), 0, 0, 0, 3)) << "axis";
    EXPECT_TRUE(NearColour(PixelAt(picture, 153, 60), 125, 160, 170, 4)) << "-20 dB grid line";
    EXPECT_TRUE(NearColour(PixelAt(picture, 170, 86), 200, 200, 200, 40) ||
                NearColour(PixelAt(picture, 171, 86), 200, 200, 200, 40) ||
                NearColour(PixelAt(picture, 170, 87), 200, 200, 200, 40))
        << "the trace from (-30, -40) to (0, 0) crosses y 86 near x 170";
    SaveScreenshot(picture, "CompressorCurveControl");
    cairo_surface_destroy(picture);
}

// The editor with its notice timer on a clock the test moves.
class FakeClockEditor : public LDRCPointLineEditor {
public:
    int64_t now = 0;
    int64_t deadline = -1;
    void Advance(int64_t ms)
    {
        now += ms;
        if (deadline >= 0 && now >= deadline) {
            deadline = -1;
            EvTimer(kNoticeTimer);
        }
    }

protected:
    void ArmNoticeTimer() override { deadline = now + kNoticeDelayMs; }
};

class CompressorCurveEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 330));
        owner.Listen(11);
        editor.SetData(&effect);
        ASSERT_TRUE(editor.Init(owner));
        editor.MovePixels(0, 0, 272, 302);
        owner.ShowWindow(true);
        area = editor.GetCurve().GetView();
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(RunLoopUntil([&] { return editor.GetCurve().GetWidth() == 240 && gtk_widget_get_mapped(area); }));
        ASSERT_EQ(editor.GetCurve().GetHeight(), 240);
        SendCrossing(area, GDK_ENTER_NOTIFY, 120, 120);
        Drain();
    }
    int Notices()
    {
        Drain();
        return int(std::count_if(owner.messages.begin(), owner.messages.end(), [](auto& m) { return m.id == 11; }));
    }
    LSPDRCPointLine effect;
    EffectOwner owner;
    FakeClockEditor editor;
    GtkWidget* area = nullptr;
};

TEST_F(CompressorCurveEditor, HoverShowsTheLevelsUnderThePointer)
{
    SendMotion(area, 120, 120);
    EXPECT_STREQ(editor.GetCurve().GetInfoText(), "-30.00dBin, -30.00dbout");
    SendMotion(area, 20, 220);
    EXPECT_STREQ(editor.GetCurve().GetInfoText(), "-60.00dBin, -60.00dbout");
    SendMotion(area, 2, 239);  // clamped to the plot's corner
    EXPECT_STREQ(editor.GetCurve().GetInfoText(), "-60.00dBin, -60.00dbout");
}

TEST_F(CompressorCurveEditor, AnEditResetsThePresetsAndTellsTheHostOnce300msAfterTheLastRelease)
{
    editor.PDLSetCurSel(LDRCPointLineEditor::kPresetsListId, 3);
    SendButton(area, GDK_BUTTON_PRESS, 1, 120, 120);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 120, 120);
    EXPECT_EQ(editor.PDLGetCurSel(LDRCPointLineEditor::kPresetsListId), 0);
    EXPECT_EQ(effect.GetPoints().size(), 3u);
    editor.Advance(200);
    SendButton(area, GDK_BUTTON_PRESS, 1, 120, 120);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 120, 120);
    editor.Advance(200);
    EXPECT_EQ(Notices(), 0) << "the second release moved the notice";
    editor.Advance(100);
    EXPECT_EQ(Notices(), 1);
    editor.Advance(1000);
    EXPECT_EQ(Notices(), 1);
    // An edit announced by message 69 is debounced alike.
    owner.messages.clear();
    editor.EvInterWinMessage(LDRCPointLineEditor::kMessageEdited, 0, 0);
    editor.Advance(299);
    EXPECT_EQ(Notices(), 0);
    editor.Advance(1);
    EXPECT_EQ(Notices(), 1);
}

TEST_F(CompressorCurveEditor, DefaultAndPresetsTellTheHostAtOnce)
{
    EXPECT_EQ(editor.PDLGetCount(LDRCPointLineEditor::kPresetsListId), 7);
    char text[256];
    EXPECT_STREQ(editor.PDLGetText(LDRCPointLineEditor::kPresetsListId, 6, text), "Noise Gate");
    SetCurve(effect, { { -60, -50 }, { -10, -20 }, { 0, -3 } });
    effect.SetPreset(4);
    editor.Command(LDRCPointLineEditor::kDefaultButtonId, 0);
    EXPECT_EQ(PointsOf(effect), (DbPoints { { -60, -60 }, { 0, 0 } }));
    EXPECT_EQ(effect.GetIndexInPreset(), -1);
    EXPECT_EQ(editor.GetCurve().GetPixelLine().Get(1), (L2DPoint<int> { 220, 20 }));
    EXPECT_EQ(Notices(), 1);
    editor.PDLSetCurSel(LDRCPointLineEditor::kPresetsListId, 2);
    editor.Command(LDRCPointLineEditor::kCmdPresetChosen, 0);
    EXPECT_EQ(effect.GetIndexInPreset(), 2);
    EXPECT_EQ(PointsOf(effect), (DbPoints { { -60, -60 }, { 0, 0 } })) << "a preset leaves the curve";
    EXPECT_EQ(Notices(), 2);
}

TEST(CompressorCurveEditorWithoutEffect, BuildsNothingAndIgnoresCommands)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display";
    EffectOwner owner;
    ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 300));
    owner.Listen(11);
    LDRCPointLineEditor editor;
    ASSERT_TRUE(editor.Init(owner));
    editor.MovePixels(0, 0, 272, 302);
    EXPECT_EQ(editor.GetCurve().GetView(), nullptr);
    editor.Command(LDRCPointLineEditor::kDefaultButtonId, 0);
    editor.Command(LDRCPointLineEditor::kCmdPresetChosen, 0);
    Drain();
    EXPECT_TRUE(owner.messages.empty());
}

TEST(CompressorCurveInHost, APointLineCompressorShowsItsCurveAndItsEditsReachTheChainOwner)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display";
    EffectOwner owner;
    ASSERT_TRUE(owner.Open(620, 460));
    LSPDRCPointLine effect;
    LMultiEffectPanelGUI host;
    ASSERT_TRUE(host.Init(owner, &effect));
    host.MovePixels(0, 0, 600, 440);
    LDRCPointLineControl& control = host.GetCurveEditor().GetCurve();
    ASSERT_TRUE(RunLoopUntil([&] { return control.GetView() != nullptr && control.GetWidth() > 100; }));
    EXPECT_EQ(host.GetEditorKind(), EffectEditorKind::kCompressorCurve);
    EXPECT_EQ(host.GetSliderEditor().GetRootView(), nullptr);
    // The editor fills the host's editor area below the title.
    int x = 0, y = 0;
    host.GetCurveEditor().GetPositionPixels(x, y);
    EXPECT_EQ(y, EffectEditorTop(kSoundProcessTypeDRCPointLine));
    // A drawn point: written to the effect, and 300 ms later command 2000.
    const int w = control.GetWidth(), h = control.GetHeight();
    GtkWidget* area = control.GetView();
    SendCrossing(area, GDK_ENTER_NOTIFY, w / 2, h / 3);
    SendButton(area, GDK_BUTTON_PRESS, 1, w / 2, h / 3);
    SendButton(area, GDK_BUTTON_RELEASE, 1, w / 2, h / 3);
    EXPECT_EQ(effect.GetPoints().size(), 3u);
    EXPECT_TRUE(RunLoopUntil([&] { return owner.CommandCount(LMultiEffectPanelGUI::kCmdEffectChanged) == 1; }));
    SaveWindowPicture(owner, "CompressorCurveInHost");
    host.Close(0);
}

TEST(CompressorCurveInHost, AChainFileHoldingAPointLineCompressorOpensItsCurveAndKeepsAnEdit)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display";
    const std::string fixture = std::string(VORN_SOURCE_DIR) + "/tests/gui/effecteditors/fixtures/PointLineCompressor.ecf";
    VSoundProcessChain deck;
    LProcessInterfaceVoid job;
    ASSERT_EQ(LoadDeckEffectChainFile(fixture.c_str(), deck, job), EffectFileResult::kLoaded);
    auto* effect = dynamic_cast<LSPDRCPointLine*>(DeckChainEntry(deck, kDeckA, 0)->effect);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetPoints().size(), 4u);

    EffectOwner owner;
    ASSERT_TRUE(owner.Open(620, 460));
    LMultiEffectPanelGUI host;
    ASSERT_TRUE(host.Init(owner, effect));
    host.MovePixels(0, 0, 600, 440);
    LDRCPointLineControl& control = host.GetCurveEditor().GetCurve();
    ASSERT_TRUE(RunLoopUntil([&] { return control.GetView() != nullptr && control.GetWidth() > 100; }));
    ASSERT_EQ(control.GetPixelLine().GetCount(), 4u);
    // Drag the second point straight up by 30 pixels.
    const L2DPoint<int> second = control.GetPixelLine().Get(1);
    GtkWidget* area = control.GetView();
    SendCrossing(area, GDK_ENTER_NOTIFY, second.x, second.y);
    SendButton(area, GDK_BUTTON_PRESS, 1, second.x, second.y);
    SendMotion(area, second.x, second.y - 30, GDK_BUTTON1_MASK);
    SendButton(area, GDK_BUTTON_RELEASE, 1, second.x, second.y - 30);
    const DbPoints edited = PointsOf(*effect);
    ASSERT_EQ(edited.size(), 4u);
    EXPECT_GT(edited[1].second, -40.0f) << "the point went up";
    host.Close(0);

    const std::string folder = MakeFolder();
    const std::string path = folder + "/edited.ecf";
    ASSERT_TRUE(deck.SaveToFile(path.c_str()));
    VSoundProcessChain back;
    ASSERT_EQ(LoadDeckEffectChainFile(path.c_str(), back, job), EffectFileResult::kLoaded);
    auto* loaded = dynamic_cast<LSPDRCPointLine*>(DeckChainEntry(back, kDeckA, 0)->effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PointsOf(*loaded), edited);
    std::filesystem::remove_all(folder);
}

} // namespace
