#pragma once
// The application's main window. Still empty: it answers the shell's questions
// and runs the background update that the audio library's list asks for.

#include "LAboutBox.h"
#include "LHelpLinks.h"
#include "LInfoBar.h"
#include "LMainWindow.h"
#include "LProcessInterface.h"
#include "VMasterFxGui.h"
#include "VMultiEffectGUI.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"

#include <memory>

class VBPMManager;
class DJConsole;

class MainDialog : public LMainWindow {
public:
    // The audio library's list asks for the background update while the
    // mouse is held in it.
    static constexpr int kCmdStartBackgroundUpdate = 1870;
    static constexpr int kCmdStopBackgroundUpdate = 1871;
    static constexpr int kCmdShowWelcome = 9601;
    // File > Raw Audio Format...: how headerless files (".raw", ".snd") are
    // read; loading onto a deck never asks.
    static constexpr int kCmdRawAudioFormat = 9602;
    static constexpr int kCmdHelpIndex = 9020;
    // The Help menu's pages of the maker and the update check.
    static constexpr int kCmdProductHomePage = 3333;
    static constexpr int kCmdSupportPage = 3336;
    static constexpr int kCmdMakerHomePage = 3339;
    static constexpr int kCmdCheckForNewVersion = 9405;
    // File > Edit BPM of a Track...: a track's tempo and first beat, typed,
    // tapped or detected, stored as the user's values in the BPM database.
    static constexpr int kCmdEditTrackBPM = 9603;
    // Help > About Vorn: the About box (modeless, one per main window).
    static constexpr int kCmdAboutBox = 9406;
    static constexpr const char* kWelcomeMessage =
        "Welcome to Vorn DJ: load a track onto a deck to start mixing.";

    MainDialog();
    ~MainDialog() override;

    // Until the full menu arrives: Quit, the Edit menu on the focused text
    // field, and the shell's Window and Help menus.
    void InitDialog() override;
    bool CmCancel() override { return true; }
    void CmSettings() override { }
    void Command(int id, int value) override;
    void CmHelp() override { DisplayHelpPage("index"); }
    void LayoutControls(int width, int height) override { LayoutEffects(width, height); }

    LInfoBar<LMainWindow>& GetInfoBar() { return m_infoBar; }

    const LHelpLinks& GetHelpLinks() const { return m_helpLinks; }
    LAboutBox& GetAboutBox() { return m_aboutBox; }

    // ---- Floating windows. Each pair (undock, dock) toggles: the panel
    // floats when its window is hidden or was never opened, docks otherwise.
    static constexpr int kCmdUndockLibrary = 1681;
    static constexpr int kCmdDockLibrary = 1682;
    static constexpr int kCmdUndockSamples = 1683;
    static constexpr int kCmdDockSamples = 1684;
    static constexpr int kCmdUndockEffects = 1685;
    static constexpr int kCmdDockEffects = 1686;
    void DestroyDialog() override;
    VFloatingPlaylistWindow& GetFloatingPlaylist() { return m_floatingPlaylist; }
    VFloatingEffectChainWindow& GetFloatingEffects() { return m_floatingEffects; }
    VFloatingSoundClipWindow& GetFloatingSamples() { return m_floatingSamples; }
    // ---- end of floating windows

    // ---- effect chains
    // The deck effect chain (kept in "Library/EffectChain.sdf" between runs,
    // exported and imported as ".ecf"), the Deck Effects tab docked in the
    // main window and in its floating window, and the Master Effects window.
    static constexpr int kCmdAddDeckEffect = 1697;
    static constexpr int kCmdRemoveDeckEffect = 1700;
    static constexpr int kCmdClearDeckEffects = 1706;
    static constexpr int kCmdExportEffectChain = 1709;
    static constexpr int kCmdImportEffectChain = 1712;
    static constexpr int kCmdMasterEffects = 1369;
    static constexpr int kCmdCloseMasterEffects = 1808;
    static constexpr int kCmdAddMasterEffect = 1809;
    static constexpr int kCmdRemoveMasterEffect = 1810;
    static constexpr int kCmdClearMasterEffects = 1811;
    static constexpr int kCmdEffectsChanged = 1872;
    // Posted at start: loads the ".ecf" files named on the command line.
    static constexpr int kCmdLoadStartupEffectChains = 9604;
    // The Deck Effects tab's tag in the tab bar.
    static constexpr int kDeckEffectsTabTag = 2;
    static constexpr const char* kEffectChainFolderSetting = "MultiEffectsFolder";
    static constexpr const char* kEffectChainFolderName = "Effect Chains";

    // The console whose decks play the chain and whose master effects the
    // window edits; null until there is one.
    void SetEffectsConsole(DJConsole* console);
    VSoundProcessChain& GetDeckEffectChain() { return m_deckEffects; }
    // The docked tab (the layout places it with PlaceDeckEffectsPanel) and
    // the instance in use (the floating one while its window shows).
    VMultiEffectGUI& GetDeckEffectsPanel() { return m_deckEffectsPanel; }
    VMultiEffectGUI& GetDeckEffectsInUse();
    void PlaceDeckEffectsPanel(int x, int y, int width, int height);
    VFloatingMasterFx& GetFloatingMasterFx() { return m_floatingMasterFx; }
    // "EffectChain.sdf" in the "Library" folder of the user data folder.
    static std::string EffectChainFilePath();
    // Writes the chain; false with a "Write Error" alert (old file kept).
    bool SaveEffectChain(const char* path) const;
    // The export command: asks for a file and writes the chain there.
    void SaveEffectChain();
    // Appends the file's entries to the chain; true when it loaded.
    bool LoadEffectChain(const char* path, LProcessInterface& job);
    // The import command: asks for a file, loads it under a progress dialog.
    void LoadEffectChain();
    // The fixed chain file, when there is one; at start.
    bool LoadDJEffectChain(LProcessInterface& job);
    // Loads an ".ecf" named at start-up; false for other files.
    bool LoadEffectChainArgument(const char* path);
    // Shows or hides the Master Effects window (1369, and 1808 from its close box).
    void CmMasterEffects();
    // The effect commands of Command; true when id was one of them.
    bool CommandEffects(int id);
    // Dock and undock of the deck effects: the selection moves across.
    void BeforeEffectsDockChange();
    void AfterEffectsDockChange();

private:
    void InitEffects();
    void DestroyEffects();
    void LayoutEffects(int width, int height);

    VSoundProcessChain m_deckEffects;
    VMultiEffectGUI m_deckEffectsPanel { &m_deckEffects };
    VMultiEffectGUI* m_floatingDeckEffects = nullptr; // owned by m_floatingEffects
    VFloatingMasterFx m_floatingMasterFx;
    DJConsole* m_effectsConsole = nullptr;
    std::unique_ptr<VConsoleEffectsNotify> m_effectsNotify;
    bool m_effectsPlaced = false; // the layout places the docked tab itself

public:
    // ---- end of effect chains

protected:
    // The maker's close-time pages, survey and rating prompt, and the run count.
    void ExitBookkeeping() override;

private:
    void AddMakerMenuItems();

    LInfoBar<LMainWindow> m_infoBar;
    LHelpLinks m_helpLinks;
    void ToggleFloating(VFloatingWindow& window, const char* section, int dockCommand, int undockCommand,
                        const char* record);

    VFloatingPlaylistWindow m_floatingPlaylist;
    VFloatingEffectChainWindow m_floatingEffects;
    VFloatingSoundClipWindow m_floatingSamples;
    void CmEditTrackBPM();

    std::unique_ptr<VBPMManager> m_bpmQueue; // made on first use
    LAboutBox m_aboutBox;
};
