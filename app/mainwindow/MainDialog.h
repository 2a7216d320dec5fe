#pragma once
// The application's main window. Still empty: it answers the shell's questions
// and runs the background update that the audio library's list asks for.

#include "LAboutBox.h"
#include "LHelpLinks.h"
#include "LInfoBar.h"
#include "LMainWindow.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"

#include <memory>

class VBPMManager;
struct LMidiEvent;
class VMidiMonitor;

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

    // ---- keys and MIDI
    // Fills the keyboard and MIDI command lists from the settings and joins
    // the keyboard's keys to the menus' key table (the floating windows map
    // keys through it). InitKeysAndMidi runs it, takes the wheel and starts
    // the MIDI monitor; called once from InitDialog.
    void DefineKeyCommands() const;
    void InitKeysAndMidi();
    // (Re)starts MIDI input on the controller "MidiControl" names; nothing
    // when it is empty or "None". The start-up's monitor factory calls this,
    // and the preferences after the MIDI page was confirmed.
    void StartMidiMonitor();
    void StopMidiMonitor();
    VMidiMonitor* GetMidiMonitor() const;
    bool EvKeyDown(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    bool EvKeySelectAll();
    bool EvKeySearch();
    void EvMouseWheel(int x, int y, int delta);
    // Message 41: off while a library cell is edited or its search field
    // has the focus.
    void SetShortcutsEnabled(bool on) { m_shortcutsEnabled = on; }
    bool AreShortcutsEnabled() const { return m_shortcutsEnabled; }
    // A mapped MIDI event (message 10); continuous controls never pass
    // through Command.
    void ProcessMidiCommand(int command, const LMidiEvent& event);
    // "Scratch Mode On/Off" (1641, 1642) of deck 0 or 1.
    void ToggleMidiScratchMode(int deck);

    struct KeysAndMidi; // MainDialogKeysAndMidi.h

private:
    bool m_shortcutsEnabled = true;
    std::unique_ptr<KeysAndMidi, void (*)(KeysAndMidi*)> m_keysAndMidi{ nullptr, nullptr };

public:
    // ---- end of keys and MIDI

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
