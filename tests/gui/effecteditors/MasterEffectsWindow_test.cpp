// The Master Effects window on a list and a console stand-in: adding is
// heard at once, removing and clearing let the console go first, ".ecf"
// export and import with their refusals and failures, and the window's face.
#include "EffectChainFiles.h"
#include "EffectTestSupport.h"
#include "EffectWindowSupport.h"
#include "LAlert.h"
#include "TempPath.h"
#include "VMasterFxGui.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace {

class MasterWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        std::string pattern = testsupport::TempPattern("vorn-mfx");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        VMasterFxGui::pShowAlert = [this](LWindow&, int type, const char* text, const char* caption) {
            alerts.push_back({ type, text, caption });
        };
        VMasterFxGui::pChoosePath = [this](LWindow&, bool, std::string& path) {
            path = chosen;
            return !chosen.empty();
        };
        ASSERT_TRUE(owner.Open(400, 300));
        console.masterChain = &chain;
        window.Open(&owner, VFloatingMasterFx::kSection, VFloatingMasterFx::kCloseCommand, &chain, &console);
        ASSERT_TRUE(RunLoopUntil([&] { return window.HasWindow() && gtk_widget_get_mapped(window.GetGtkWindow()); }));
        Drain();
    }
    void TearDown() override
    {
        window.CloseFloatingWindow();
        chain.Clear();
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    VMasterFxGui& Panel() { return window.GetPanel(); }
    void Add(int prototype)
    {
        Panel().GetAvailable().SelectItem(Panel().GetAvailable().ItemOfPrototype(prototype));
        Panel().Command(VMasterFxGui::kCmdAdd, 0);
    }
    struct Alert {
        int type;
        std::string text, caption;
    };
    std::string folder;
    std::string chosen;
    std::vector<Alert> alerts;
    EffectOwner owner;
    FakeConsole console;
    LList<LSoundProcess> chain;
    VFloatingMasterFx window;
};

TEST_F(MasterWindow, AnAddedEffectIsHeardAtOnceAndTheTitleShowsIt)
{
    EXPECT_STREQ(window.szCaption, "Master Effects");
    Add(0);
    ASSERT_EQ(chain.GetCount(), 1u);
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.held.count(chain.GetFirst()), 1u);
    Panel().GetCurrent().SetSelectedEffect(0);
    ASSERT_TRUE(RunLoopUntil([&] { return Panel().GetEditor().GetEffect() == chain.GetFirst(); }));
    Drain();
    cairo_surface_t* picture = RenderWidget(Panel().GetEditor().GetTitle().GetPlacedView());
    const unsigned char* pixel = cairo_image_surface_get_data(picture) + 4 * cairo_image_surface_get_stride(picture) + 16;
    EXPECT_EQ(pixel[0], 0x66);
    EXPECT_EQ(pixel[1], 0x66);
    EXPECT_EQ(pixel[2], 0x66);
    cairo_surface_destroy(picture);
    SaveWindowPicture(window, "MasterEffectsWindow-amplify");
}

TEST_F(MasterWindow, RemovingSwitchedOffEffectsNeedsNoRebuildAndClearingEmptiesTheEditorFirst)
{
    chain.Append(new TrackedGain(console));
    chain.Append(new TrackedGain(console));
    chain.GetLast()->SetBypass(true);
    Panel().Bind(&chain, &console);
    console.Take();
    Panel().GetCurrent().SetSelectedEffect(1);
    Panel().RemoveSelectedEffect();
    EXPECT_EQ(console.now, 0);
    Panel().GetCurrent().SetSelectedEffect(0);
    ASSERT_TRUE(RunLoopUntil([&] { return Panel().GetEditor().GetEffect() == chain.GetFirst(); }));
    Panel().Command(VMasterFxGui::kCmdClear, 0);
    EXPECT_EQ(Panel().GetEditor().GetEffect(), nullptr);
    EXPECT_EQ(console.now, 1);
    EXPECT_EQ(console.deletedWhileHeld, 0);
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_FALSE(Panel().GetStrip().bCanExport);
}

TEST_F(MasterWindow, ExportAndImportRoundTripAndRefuseWhatIsNotAMasterList)
{
    Add(4);
    Add(0);
    chain.GetLast()->SetBypass(true);
    chosen = folder + "/master.ecf";
    Panel().Command(VMasterFxGui::kCmdExport, 0);
    Panel().Command(VMasterFxGui::kCmdImport, 0);
    ASSERT_EQ(chain.GetCount(), 4u);
    EXPECT_EQ(Panel().GetCurrent().GetChecks(), (std::vector<bool> { true, false, true, false }));
    EXPECT_TRUE(alerts.empty());

    VSoundProcessChain deck;
    deck.AddProcess(kDeckA, new VSoundProcess(new LSPGain));
    deck.AddProcess(kDeckB, new VSoundProcess(new LSPGain));
    ASSERT_TRUE(deck.SaveToFile((folder + "/deck.ecf").c_str()));
    chosen = folder + "/deck.ecf";
    Panel().Command(VMasterFxGui::kCmdImport, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "The loaded file is not a Master Effects list.");
    EXPECT_EQ(alerts[0].caption, "Invalid Master Effects List");
    chosen = folder + "/missing.ecf";
    Panel().Command(VMasterFxGui::kCmdImport, 0);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].caption, "Read Error");
    EXPECT_EQ(chain.GetCount(), 4u);
}

TEST_F(MasterWindow, AFailedExportSaysWriteErrorAndKeepsTheOldFile)
{
    for (int i = 0; i < 6; ++i)
        Add(4);
    chosen = folder + "/old.ecf";
    std::ofstream(chosen) << "old";
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    Panel().Command(VMasterFxGui::kCmdExport, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Write Error");
    EXPECT_EQ(alerts[0].text, "Can not open file to save the effects.");
    EXPECT_EQ(alerts[0].type, LAlert::kStop);
    std::ifstream in(chosen);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(MasterWindow, ADraggedEffectMovesAndTheConsoleRebuildsAtOnce)
{
    Add(0);
    Add(4);
    Add(7);
    const int now = console.now;
    Panel().GetCurrent().SetSelectedEffect(2);
    Panel().EvInterWinMessage(LMultiEffectPanelCurrent::kMessageReorder, 2, 0);
    EXPECT_EQ(chain.GetFirst()->GetSoundProcessType(), kSoundProcessTypeLowPass);
    EXPECT_EQ(console.now, now + 1);
    EXPECT_EQ(Panel().GetCurrent().GetSelectedEffectIndex(), 0);
}

} // namespace
