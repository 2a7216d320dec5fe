#pragma once
// The application's main window. Still empty: it answers the shell's questions
// and runs the background update that the audio library's list asks for.

#include "LInfoBar.h"
#include "LMainWindow.h"

#include <memory>

class VBPMManager;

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
    // File > Edit BPM of a Track...: a track's tempo and first beat, typed,
    // tapped or detected, stored as the user's values in the BPM database.
    static constexpr int kCmdEditTrackBPM = 9603;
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
    void LayoutControls(int, int) override { }

    LInfoBar<LMainWindow>& GetInfoBar() { return m_infoBar; }

private:
    void CmEditTrackBPM();

    LInfoBar<LMainWindow> m_infoBar;
    std::unique_ptr<VBPMManager> m_bpmQueue; // made on first use
};
