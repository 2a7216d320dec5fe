// The main window's effect chains: the deck chain saved at exit and loaded at
// the next start, an ".ecf" named at start-up appended, undocking the Deck
// Effects tab with its selection, and the Master Effects window from its
// command.
#include "EffectChainFiles.h"
#include "LMenu.h"
#include "LSPEcho.h"
#include "LSPLowPass.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "VDeckEffectChainEdit.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MainEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // Chosen, the null output is a device the user can hear: no no-device
        // alert holds the loop up.
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        std::error_code ignored;
        std::filesystem::remove(MainDialog::EffectChainFilePath(), ignored);
    }
    static void Open(MainDialog& main)
    {
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));
        // The stored chain comes in with the libraries, after the window shows.
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    }
    static void Close(MainDialog& main)
    {
        main.bSystemQuit = true;
        main.MainWindowDestroyCommon();
    }
};

TEST_F(MainEffects, TheDeckChainIsSavedAtExitAndLoadedAtTheNextStart)
{
    {
        MainDialog main;
        Open(main);
        EXPECT_EQ(DeckChainCount(main.GetDeckEffectChain()), 0);
        DeckChainAdd(main.GetDeckEffectChain(), new LSPLowPass(250), new LSPLowPass(250));
        DeckChainAdd(main.GetDeckEffectChain(), new LSPEcho, new LSPEcho);
        main.GetDeckEffectChain().SetAppliedDeckPosition(0, kDeckB, true);
        Close(main);
    }
    ASSERT_TRUE(std::filesystem::exists(MainDialog::EffectChainFilePath()));
    MainDialog main;
    Open(main);
    VSoundProcessChain& chain = main.GetDeckEffectChain();
    ASSERT_EQ(DeckChainCount(chain), 2);
    EXPECT_EQ(static_cast<LSPLowPass*>(DeckChainEntry(chain, kDeckA, 0)->effect)->GetCutoff(), 250);
    EXPECT_EQ(DeckChoiceOf(DeckChainEntry(chain, kDeckA, 0), DeckChainEntry(chain, kDeckB, 0)), kDeckChoiceB);
    EXPECT_EQ(main.GetDeckEffectsPanel().GetCurrent().GetRowCount(), 2) << "the tab shows what was loaded";
    // A chain named at start-up is appended; other files are not ours.
    const std::string copy = std::filesystem::path(MainDialog::EffectChainFilePath()).parent_path() / "copy.ECF";
    ASSERT_TRUE(chain.SaveToFile(copy.c_str()));
    EXPECT_TRUE(main.LoadEffectChainArgument(copy.c_str()));
    EXPECT_FALSE(main.LoadEffectChainArgument("/tmp/track.mp3"));
    EXPECT_EQ(DeckChainCount(chain), 4);
    EXPECT_EQ(main.GetDeckEffectsPanel().GetCurrent().GetRowCount(), 4);
    Close(main);
}

TEST_F(MainEffects, UndockingMovesTheTabWithItsSelectionAndTheMasterWindowToggles)
{
    MainDialog main;
    Open(main);
    for (int cutoff : { 100, 200, 300 })
        DeckChainAdd(main.GetDeckEffectChain(), new LSPLowPass(cutoff), new LSPLowPass(cutoff));
    VMultiEffectGUI& docked = main.GetDeckEffectsPanel();
    docked.CmRefreshCurrentEffectsList();
    docked.GetCurrent().SetSelectedEffect(1);
    ASSERT_EQ(&main.GetDeckEffectsInUse(), &docked);

    main.SendCommand(MainDialog::kCmdUndockEffects);
    ASSERT_TRUE(RunLoopUntil([&] { return &main.GetDeckEffectsInUse() != &docked; }));
    VMultiEffectGUI& floating = main.GetDeckEffectsInUse();
    EXPECT_EQ(floating.GetCurrent().GetSelection(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(floating.GetEditor().GetEffect(), DeckChainEntry(main.GetDeckEffectChain(), kDeckA, 1)->effect);
    EXPECT_TRUE(VMultiEffectGUI::bIsFloating);
    // The key commands reach the instance in use.
    floating.GetAvailable().SelectItem(floating.GetAvailable().ItemOfPrototype(0));
    main.SendCommand(MainDialog::kCmdAddDeckEffect);
    EXPECT_EQ(DeckChainCount(main.GetDeckEffectChain()), 4);
    main.SendCommand(MainDialog::kCmdDockEffects);
    ASSERT_TRUE(RunLoopUntil([&] { return &main.GetDeckEffectsInUse() == &docked; }));
    EXPECT_EQ(docked.GetCurrent().GetRowCount(), 4);
    EXPECT_FALSE(VMultiEffectGUI::bIsFloating);

    main.SendCommand(MainDialog::kCmdMasterEffects);
    VFloatingMasterFx& master = main.GetFloatingMasterFx();
    ASSERT_TRUE(RunLoopUntil([&] { return master.HasWindow() && gtk_widget_get_mapped(master.GetGtkWindow()); }));
    EXPECT_STREQ(master.szCaption, "Master Effects");
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainDialog::kCmdMasterEffects)), 1);
    main.SendCommand(MainDialog::kCmdCloseMasterEffects);
    EXPECT_FALSE(master.IsWindowVisible());
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainDialog::kCmdMasterEffects)), 0);
    Close(main);
}

} // namespace
