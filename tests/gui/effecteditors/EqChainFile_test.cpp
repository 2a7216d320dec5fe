// A deck chain file holding a Visual EQ and a Graphic EQ: both editors open
// from it, and what they change is kept through a save and a reload.
#include "EffectChainFiles.h"
#include "EqDisplayTestSupport.h"
#include "LMultiEffectPanelGUI.h"
#include "LProcessInterfaceVoid.h"
#include "LSPEqPointLine.h"
#include "LSPGraphicEqBand.h"
#include "TempPath.h"
#include "VDeckEffectChainEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(EqChainFile, VisualAndGraphicEqsFromAChainFileAreEditedAndKeptThroughSaveAndReload)
{
    REQUIRE_GUI();
    const std::string fixture = std::string(VORN_SOURCE_DIR) + "/tests/gui/effecteditors/fixtures/VisualAndGraphicEq.ecf";
    VSoundProcessChain deck;
    LProcessInterfaceVoid job;
    ASSERT_EQ(LoadDeckEffectChainFile(fixture.c_str(), deck, job), EffectFileResult::kLoaded);
    auto* visual = dynamic_cast<LSPEqPointLine*>(DeckChainEntry(deck, kDeckA, 0)->effect);
    auto* graphic = dynamic_cast<LSPGraphicEqBand*>(DeckChainEntry(deck, kDeckA, 1)->effect);
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(graphic, nullptr);

    EffectOwner owner;
    ASSERT_TRUE(owner.Open(620, 460));
    {
        LMultiEffectPanelGUI host;
        ASSERT_TRUE(host.Init(owner, visual));
        host.MovePixels(0, 0, 600, 440);
        LEqPointLineDisplay& display = host.GetVisualEqEditor();
        ASSERT_TRUE(RunLoopUntil([&] { return display.GetCurve().GetWidth() > 100; }));
        display.GetShapeDialogs().notch.start = 2000;
        display.GetShapeDialogs().notch.end = 3000;
        display.PDLSetCurSel(LEqDisplay::kPresetListId, kEqPresetNotch);
        display.SendInterWinMessage(LEQShapeDlg::kMessageApplied, 0, 0);
        display.Command(LEqPointLineDisplay::kLogId, 0);
        host.Close(0);
    }
    {
        LMultiEffectPanelGUI host;
        ASSERT_TRUE(host.Init(owner, graphic));
        host.MovePixels(0, 0, 600, 440);
        LEqBandDisplay& display = host.GetBandEqEditor();
        ASSERT_TRUE(RunLoopUntil([&] { return display.GetSliderCount() > 0 && display.GetSlider(0)->GetWidth() > 0; }));
        display.UDSetInt(LEqBandDisplay::kBandsArrowsId, 5);
        display.Command(LEqBandDisplay::kBandsFieldId, 0);
        display.GetSlider(4)->SetPositionDB(-20, true);
        host.Close(0);
    }

    std::string folder = testsupport::TempPattern("vorn-eqchain");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/edited.ecf";
    ASSERT_TRUE(deck.SaveToFile(path.c_str()));
    VSoundProcessChain back;
    ASSERT_EQ(LoadDeckEffectChainFile(path.c_str(), back, job), EffectFileResult::kLoaded);
    auto* visualBack = dynamic_cast<LSPEqPointLine*>(DeckChainEntry(back, kDeckA, 0)->effect);
    auto* graphicBack = dynamic_cast<LSPGraphicEqBand*>(DeckChainEntry(back, kDeckA, 1)->effect);
    ASSERT_NE(visualBack, nullptr);
    ASSERT_NE(graphicBack, nullptr);
    ASSERT_EQ(visualBack->GetPoints().size(), 6u);
    EXPECT_EQ(visualBack->GetPoints()[2].frequency, 2000);
    EXPECT_EQ(visualBack->GetPoints()[2].gain, -60);
    EXPECT_TRUE(visualBack->IsLogScale());
    ASSERT_EQ(graphicBack->GetBandsCount(), 5u);
    EXPECT_EQ(graphicBack->GetBand(4)->gain, -20);
    std::filesystem::remove_all(folder);
}

} // namespace
