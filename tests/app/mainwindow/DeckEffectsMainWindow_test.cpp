// The main window's effect chains: the deck chain saved at exit and loaded at
// the next start, an ".ecf" named at start-up appended, undocking the Deck
// Effects tab with its selection, and the Master Effects window from its
// command.
#include "DJConsole.h"
#include "EffectChainFiles.h"
#include "Effects.h"
#include "LMenu.h"
#include "LSPEcho.h"
#include "LSPLowPass.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "VDeckEffectChainEdit.h"
#include "support/MenuItemText.h"
#include "support/NoPermissionOverride.h"
#include "support/WindowTestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ChainBytes {
    std::string deck, master;
    bool operator==(const ChainBytes& other) const { return deck == other.deck && master == other.master; }
};

ChainBytes ChainsOf(MainDialog& main)
{
    ChainBytes bytes;
    main.GetDeckEffectChain().SaveToBytes(bytes.deck);
    BuildMasterFxChainFile(main.GetConsole().GetMasterEffects(), bytes.master);
    return bytes;
}

ChainBytes ChainFiles()
{
    return { FileBytes(MainDialog::EffectChainFilePath()), FileBytes(MainDialog::MasterEffectChainFilePath()) };
}

// An effect as the test set it, read off the live object (not through any
// file form): kind, parameters, bypass.
std::string Described(const LSoundProcess* effect)
{
    std::string text;
    if (effect->GetSoundProcessType() == kSoundProcessTypeEcho) {
        const auto* echo = static_cast<const LSPEcho*>(effect);
        text = "echo " + std::to_string(echo->GetGain()) + "% " + std::to_string(echo->GetTime()) + " ms";
    } else if (effect->GetSoundProcessType() == kSoundProcessTypeLowPass) {
        text = "low pass " + std::to_string(static_cast<const LSPLowPass*>(effect)->GetCutoff()) + " Hz";
    } else {
        text = "type " + std::to_string(int(effect->GetSoundProcessType()));
    }
    return text + (effect->IsBypassed() ? " bypassed" : "");
}

// Both chains in order: each deck row as deck A's effect, deck B's and the
// decks it applies to; then the master chain.
std::vector<std::string> ChainsDescribed(MainDialog& main)
{
    std::vector<std::string> rows;
    VSoundProcessChain& chain = main.GetDeckEffectChain();
    for (int i = 0; i < DeckChainCount(chain); ++i) {
        const VSoundProcess* a = DeckChainEntry(chain, kDeckA, i);
        const VSoundProcess* b = DeckChainEntry(chain, kDeckB, i);
        rows.push_back("deck: " + Described(a->effect) + " | " + Described(b->effect) + " | applied " +
                       std::to_string(int(DeckChoiceOf(a, b))));
    }
    for (const LSoundProcess* effect = main.GetConsole().GetMasterEffects().GetFirst(); effect; effect = effect->next)
        rows.push_back("master: " + Described(effect));
    return rows;
}

// A first run quits with empty chains; the second builds both chains (order,
// applied decks, bypass, parameters), which are on disk within seconds, and
// is killed; every later start brings them back byte for byte.
TEST_F(MainEffects, DeckAndMasterChainsComeBackExactlyAfterAKillAndEveryRestart)
{
    std::error_code ignored;
    std::filesystem::remove(MainDialog::MasterEffectChainFilePath(), ignored);
    {
        MainDialog main;
        Open(main);
        Close(main);
    }
    ChainBytes built;
    std::vector<std::string> set;
    {
        MainDialog main;
        Open(main);
        VSoundProcessChain& chain = main.GetDeckEffectChain();
        DeckChainAdd(chain, new LSPLowPass(250), new LSPLowPass(250));
        DeckChainAdd(chain, new LSPEcho(30, 250), new LSPEcho(30, 250));
        chain.SetAppliedDeckPosition(0, kDeckB, true);
        chain.SetAppliedDeckPosition(1, kDeckA, true);
        // Bypassed as the editor bypasses a row: on both decks.
        DeckChainEntry(chain, kDeckA, 1)->effect->SetBypass(true);
        DeckChainEntry(chain, kDeckB, 1)->effect->SetBypass(true);
        LList<LSoundProcess>& master = main.GetConsole().GetMasterEffects();
        master.Append(new LSPEcho(70, 400));
        auto* bypassed = new LSPLowPass(900);
        bypassed->SetBypass(true);
        master.Append(bypassed);
        main.GetConsole().djntfProcessMasterFxChainUpdateNow();
        built = ChainsOf(main);
        set = ChainsDescribed(main);
        ASSERT_EQ(set, (std::vector<std::string> {
                           "deck: low pass 250 Hz | low pass 250 Hz | applied " + std::to_string(int(kDeckChoiceB)),
                           "deck: echo 30% 250 ms bypassed | echo 30% 250 ms bypassed | applied " +
                               std::to_string(int(kDeckChoiceA)),
                           "master: echo 70% 400 ms", "master: low pass 900 Hz bypassed" }));
        EXPECT_TRUE(RunLoopUntil([&] { return ChainFiles() == built; }, 6000)) << "written soon after the change";
        // Killed now: the quit's own write is put back by what was on disk.
        const ChainBytes killed = ChainFiles();
        Close(main);
        std::ofstream(MainDialog::EffectChainFilePath(), std::ios::binary | std::ios::trunc) << killed.deck;
        std::ofstream(MainDialog::MasterEffectChainFilePath(), std::ios::binary | std::ios::trunc) << killed.master;
    }
    for (int run = 3; run <= 4; ++run) {
        MainDialog main;
        Open(main);
        // What comes back is what the test set, effect by effect.
        EXPECT_EQ(ChainsDescribed(main), set) << "run " << run;
        EXPECT_TRUE(ChainsOf(main) == built) << "run " << run;
        Close(main);
    }
}

// A quit whose chain folder refuses every write (as a full disk does) ends
// without a box on the empty screen; both chains are kept in the settings
// folder, and the next start brings them back, writes the chain files and
// says so in the window, once.
TEST_F(MainEffects, AQuitThatCannotSaveTheChainsKeepsThemForTheNextStart)
{
    namespace fs = std::filesystem;
    const std::vector<std::string> recoveries = { MainDialog::EffectChainRecoveryPath(),
                                                  MainDialog::MasterEffectChainRecoveryPath() };
    std::error_code ignored;
    for (const std::string& path : recoveries) {
        fs::remove(path, ignored);
        fs::remove(path + ".restored", ignored);
    }
    fs::remove(MainDialog::MasterEffectChainFilePath(), ignored);
    const std::string library = fs::path(MainDialog::EffectChainFilePath()).parent_path();
    std::vector<std::string> set;
    ChainBytes written, built;
    {
        MainDialog main;
        Open(main);
        DeckChainAdd(main.GetDeckEffectChain(), new LSPLowPass(440), new LSPLowPass(440));
        written = ChainsOf(main);
        ASSERT_TRUE(RunLoopUntil([&] { return ChainFiles().deck == written.deck; }, 6000));
        NoPermissionOverride asAUser;
        ASSERT_EQ(chmod(library.c_str(), 0555), 0);
        // Changed while nothing can be written.
        DeckChainAdd(main.GetDeckEffectChain(), new LSPEcho(30, 250), new LSPEcho(30, 250));
        main.GetConsole().GetMasterEffects().Append(new LSPEcho(40, 300));
        main.GetConsole().djntfProcessMasterFxChainUpdateNow();
        set = ChainsDescribed(main);
        built = ChainsOf(main);
        Close(main); // a box here would wait for ever
        chmod(library.c_str(), 0755);
    }
    EXPECT_EQ(FileBytes(MainDialog::EffectChainFilePath()), written.deck) << "the old file kept whole";
    EXPECT_FALSE(fs::exists(MainDialog::MasterEffectChainFilePath()));
    EXPECT_EQ(FileBytes(recoveries[0]), built.deck);
    EXPECT_EQ(FileBytes(recoveries[1]), built.master);
    {
        MainDialog main;
        Open(main);
        EXPECT_EQ(ChainsDescribed(main), set);
        EXPECT_TRUE(ChainFiles() == built) << "the chain files hold them again";
        ASSERT_TRUE(main.GetInfoBar().IsShown());
        const std::string told = main.GetInfoBar().GetMessage();
        EXPECT_NE(told.find("were restored"), std::string::npos) << told;
        EXPECT_NE(told.find(fs::path(recoveries[0]).parent_path().string()), std::string::npos) << told;
        for (const std::string& path : recoveries)
            EXPECT_FALSE(fs::exists(path)) << "offered once: " << path;
        Close(main);
    }
    MainDialog main;
    Open(main);
    EXPECT_EQ(ChainsDescribed(main), set);
    EXPECT_FALSE(main.GetInfoBar().IsShown()) << main.GetInfoBar().GetMessage();
    Close(main);
    for (const std::string& path : recoveries)
        fs::remove(path + ".restored", ignored);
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

// The deck chain's menu items follow the panel in use: Add with an effect
// chosen to add, Delete with a row of the chain chosen, Clear and Export
// with a chain that has effects.
TEST_F(MainEffects, TheDeckChainItemsFollowThePanelInUse)
{
    MainDialog main;
    Open(main);
    VMultiEffectGUI& docked = main.GetDeckEffectsPanel();
    struct Item {
        int command;
        const char* name;
    };
    const Item items[] = { { MainDialog::kCmdAddDeckEffect, "Add" },
                           { MainDialog::kCmdRemoveDeckEffect, "Delete" },
                           { MainDialog::kCmdClearDeckEffects, "Clear" },
                           { MainDialog::kCmdExportEffectChain, "Export" } };
    // The items enabled, by name.
    auto enabled = [&] {
        main.EnableControls();
        std::string on;
        for (const Item& item : items) {
            GtkWidget* widget = MenuItemOf(LMainMenu::GetMenuBar(), item.command);
            if (widget == nullptr)
                return std::string("no item ") + item.name;
            if (gtk_widget_get_sensitive(widget))
                on += std::string(on.empty() ? "" : " ") + item.name;
        }
        return on;
    };
    EXPECT_EQ(enabled(), "");
    for (int cutoff : { 100, 200 })
        DeckChainAdd(main.GetDeckEffectChain(), new LSPLowPass(cutoff), new LSPLowPass(cutoff));
    docked.CmRefreshCurrentEffectsList();
    EXPECT_EQ(enabled(), "Clear Export");
    docked.GetCurrent().SetSelectedEffect(1);
    EXPECT_EQ(enabled(), "Delete Clear Export");
    docked.GetAvailable().SelectItem(docked.GetAvailable().ItemOfPrototype(0));
    EXPECT_EQ(enabled(), "Add Delete Clear Export");
    main.SendCommand(MainDialog::kCmdClearDeckEffects);
    EXPECT_EQ(DeckChainCount(main.GetDeckEffectChain()), 0);
    EXPECT_EQ(enabled(), "Add");
    Close(main);
}

// The effects' commands are the effects feature's rows; the Master Effects
// window's edit the console's master chain only while the window shows, and
// the window's closed message takes the menu's mark away.
TEST_F(MainEffects, TheMasterWindowsCommandsEditTheConsolesChainOnlyWhileItShows)
{
    std::error_code ignored;
    std::filesystem::remove(MainDialog::MasterEffectChainFilePath(), ignored);
    MainDialog main;
    Open(main);
    for (int id : { MainDialog::kCmdAddDeckEffect, MainDialog::kCmdImportEffectChain, MainDialog::kCmdMasterEffects,
                    MainDialog::kCmdCloseMasterEffects, MainDialog::kCmdAddMasterEffect,
                    MainDialog::kCmdClearMasterEffects }) {
        ASSERT_NE(main.GetCommandTable().Find(id), nullptr) << id;
        EXPECT_EQ(main.GetCommandTable().Find(id)->owner, Effects::kOwner) << id;
    }
    LList<LSoundProcess>& chain = main.GetConsole().GetMasterEffects();
    const long before = long(chain.GetCount());
    VMasterFxGui& panel = main.GetFloatingMasterFx().GetPanel();
    main.SendCommand(MainDialog::kCmdAddMasterEffect);
    EXPECT_EQ(long(chain.GetCount()), before) << "the window is not shown";

    main.SendCommand(MainDialog::kCmdMasterEffects);
    VFloatingMasterFx& master = main.GetFloatingMasterFx();
    ASSERT_TRUE(RunLoopUntil([&] { return master.HasWindow() && gtk_widget_get_mapped(master.GetGtkWindow()); }));
    panel.GetAvailable().SelectItem(panel.GetAvailable().ItemOfPrototype(0));
    main.SendCommand(MainDialog::kCmdAddMasterEffect);
    EXPECT_EQ(long(chain.GetCount()), before + 1);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainDialog::kCmdMasterEffects)), 1);
    main.EvInterWinMessage(MainCommand::kMessageMasterEffectsClosed, 0, 0);
    EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(MainDialog::kCmdMasterEffects)), 0);
    main.SendCommand(MainDialog::kCmdCloseMasterEffects);
    EXPECT_FALSE(master.IsWindowVisible());
    main.SendCommand(MainDialog::kCmdAddMasterEffect);
    EXPECT_EQ(long(chain.GetCount()), before + 1) << "hidden again";
    Close(main);
    std::filesystem::remove(MainDialog::MasterEffectChainFilePath(), ignored);
}

} // namespace
