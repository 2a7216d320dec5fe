#pragma once
// The application's main window. Still empty: it answers the shell's questions
// and runs the background update that the audio library's list asks for.

#include "LAboutBox.h"
#include "LHelpLinks.h"
#include "LInfoBar.h"
#include "LInterWinMessageHandler.h"
#include "LMainWindow.h"
#include "MainDialogRoles.h"
#include "MenuState.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"

#include <memory>
#include <vector>

class VBPMManager;
class DJConsole;
class DJConsoleGUI;
class DJDeckGUI;

class MainDialog : public LMainWindow, public LInterWinMessageHandler {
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
    void LayoutControls(int, int) override { }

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

    // ---- command dispatch, messages and menus
    // The window's state that commands, messages and menus read and change.
    struct CommandState {
        bool safeLiveMode = false;
        bool shuffle = false;
        bool videoEnabled = false;
        bool videoFullscreen = false;
        bool midiScratchMode[2] = { false, false };
        int crossfaderPosition = 50; // 0 full deck A, 100 full deck B
        int crossfadeShift = 2;
        long loadedItem[2] = { -1, -1 }; // library item id in each deck, -1 none
        int tutorialStep = 0;
        int autoplayMode = 0; // 0 off, 1 starting, 2 on
        bool keyShortcutsEnabled = true; // false while a library cell is edited
    };
    CommandState& GetCommandState() { return m_commandState; }

    // Who carries out what the dispatch hands on (null: nobody yet), the
    // library list the commands act on, and the key map of the menus.
    void SetCommandHandlers(MainDialogHandlers* handlers) { m_handlers = handlers; }
    void SetLibraryView(MainLibraryView* view) { m_libraryView = view; }
    void SetKeyMap(MainKeyMap* keys) { m_keyMap = keys; }
    // The engine and the panels the dispatch works on directly.
    void AttachCommandTargets(DJConsole* console, DJDeckGUI* deckA, DJDeckGUI* deckB, DJConsoleGUI* strip);

    bool DeliverCommand(LCommandRecord& record) override;
    void EnableControls() override;
    void EvInterWinMessage(int id, long a, long b) override;
    // The message ids the window takes (start-up registers them).
    static const std::vector<int>& InterWinMessageIds();
    void RegisterInterWinMessages();

    // The menu bar: "Vorn DJ", Edit, the window's table, Window and Help.
    void RefreshMenu();
    void CheckMenuItems();
    void SetCuePointMenuText(int item, unsigned long index, int deck);
    void SetCuePointMenuTextDeckA();
    void SetCuePointMenuTextDeckB();
    // The library list's context menu (command 1421).
    void CmContextMenu();
    std::vector<ContextMenuRow> ContextMenuRows() const;
    MenuSnapshot CollectMenuSnapshot() const;
    void CmToggleSafeLiveMode();

private:
    MainDialogHandlers& Handlers() const;
    bool WindowCommand(int id);
    void DispatchCommand(int id);
    void DispatchDeckCommand(int id, int deck);
    void AddSelectedTrackToDeck(int deck);
    void RemoveSelectedClips();
    void ShowTab(int tag);
    void ShowAutoplayTip();
    void ToggleStrictBeat(int deck);
    void ToggleVinyl(int deck);
    void RevealRecordingFolder();
    void ApplyMenuState(const MenuState& state);
    void SetMenuTexts();
    // The Help menu's links and the maker's pages (MainDialog.cpp), again
    // after every rebuild of the bar.
    void AddHelpMenuItems();

    CommandState m_commandState;
    MainDialogHandlers* m_handlers = nullptr;
    MainLibraryView* m_libraryView = nullptr;
    MainKeyMap* m_keyMap = nullptr;
    DJConsole* m_cmdConsole = nullptr;
    DJDeckGUI* m_cmdDecks[2] = { nullptr, nullptr };
    DJConsoleGUI* m_cmdStrip = nullptr;
    // The states last given to the menu items, so a refresh touches only
    // the items that change.
    int8_t m_menuEnabled[MenuState::kIds] = {};
    int8_t m_menuChecked[MenuState::kIds] = {};
    bool m_menuStateKnown = false;
    bool m_deliveringCommand = false;

public:
    // ---- end of command dispatch, messages and menus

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
