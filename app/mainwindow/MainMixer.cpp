#include "MainMixer.h"

#include <chrono>
#include <cstdio>

#include "MainDialog.h"

#include "LDesktopOpen.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LMenu.h"

namespace {

// The tutorial's event for both playing decks faded to one side.
constexpr int kTutorialBothDecksFaded = 4;

} // namespace

int MainMixer::FadeSeconds()
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "CrossFadeTime", "", text);
    return Crossfader::FadeSeconds(text);
}

bool MainMixer::HasConsole() const
{
    return m_main.m_cmdConsole != nullptr;
}

bool MainMixer::IsPlaying(int deck) const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsDeckPlaying(deck);
}

int MainMixer::Position() const
{
    return m_main.m_commandState.crossfaderPosition;
}

void MainMixer::Apply(int position)
{
    if (m_main.m_cmdConsole == nullptr)
        return;
    m_main.m_cmdConsole->SetCrossFadePosition(position);
    m_main.m_commandState.crossfaderPosition = position;
    ShowControlAt(position);
}

void MainMixer::ShowControlAt(int position)
{
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->GetCrossFader().SetPosition(position);
}

void MainMixer::ShowAutoFade(int deck)
{
    if (m_main.m_cmdStrip == nullptr)
        return;
    m_main.m_cmdStrip->SetAutoFadeLit(deck == 0, deck == 1);
    m_main.m_cmdStrip->EnableControls();
}

bool MainMixer::RefusesMove()
{
    return m_main.RefusedByAutoplay(false);
}

bool MainMixer::SafeLiveMode() const
{
    return m_main.m_commandState.safeLiveMode;
}

void MainMixer::ShowSafeLiveRefusal()
{
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->CmShowSafeModeBubbleTip();
}

void MainMixer::BothDecksFaded()
{
    m_main.Handlers().EvTutorialEvents(kTutorialBothDecksFaded);
}

int MainMixer::Shift() const
{
    return m_main.m_crossfadeShift;
}

int64_t MainMixer::NowMs()
{
    if (m_main.m_deck.clock != nullptr)
        return m_main.m_deck.clock->NowMs();
    // Monotonic: a change of the wall clock does not make the fade jump.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string MainMixer::StoredFadeTime() const
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "CrossFadeTime", "", text);
    return text;
}

void MainMixer::StartTimer(unsigned ms)
{
    m_main.TimerSet(MainDialog::kTimerAutoCrossFade, ms);
}

void MainMixer::StopTimer()
{
    m_main.TimerReset(MainDialog::kTimerAutoCrossFade);
}

bool MainMixer::PanelDeckLoaded(int deck) const
{
    const DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr && panel->GetDeck()->IsLoaded();
}

void MainMixer::PressHeadphones(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->KeyHeadDown();
}

void MainMixer::StepVolume(int deck, bool up)
{
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (up)
        panel->GetVolumeSlider().KeyLevelUp();
    else
        panel->GetVolumeSlider().KeyLevelDown();
}

void MainMixer::FlattenEqualiser(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->GetEqualizerRack().ResetValues();
}

void MainMixer::ApplyEqualiser(int deck)
{
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    if (panel == nullptr || m_main.m_cmdConsole == nullptr)
        return;
    LdB<signed char> bands[5];
    panel->GetEqualizerRack().GetSliderDBValues(bands[0], bands[1], bands[2], bands[3], bands[4]);
    m_main.m_cmdConsole->CmDeckUpdateEQ(DJDeckPosition(deck), bands[0], bands[1], bands[2], bands[3], bands[4]);
}

bool MainMixer::HasPan(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->GetPan();
}

void MainMixer::SetPan(int deck, bool on)
{
    if (m_main.m_cmdConsole == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckSetStereoPan(DJDeckPosition(deck), on);
    m_main.EnableControls();
    m_main.CheckMenuItems();
}

void MainMixer::EditPan(int deck)
{
    DJConsole* console = m_main.m_cmdConsole;
    if (console == nullptr)
        return;
    if (m_main.m_deck.panDialog == nullptr) {
        // The pan curve editor comes with the effect editors.
        std::fprintf(stderr, "vorndj: the stereo pan editor is not available in this build\n");
        return;
    }
    MainDialog::CommandState& state = m_main.m_commandState;
    const int savedAutoplay = state.autoplayMode;
    const bool played[2] = { console->IsDeckPlaying(0), console->IsDeckPlaying(1) };
    // The preview plays on the main output.
    if (console->IsOutputRunning()) {
        LAlert alert(&m_main, MainDialog::kStopPlaybackText, MainDialog::kStopPlaybackTitle);
        alert.type = LAlert::kCaution;
        std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", MainDialog::kStopPlaybackTitle);
        std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", "Cancel");
        if (m_main.RunAlert(alert) != 1)
            return;
        m_main.EvStopAudioPlayback();
    }
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->DisplayPanDialog(*m_main.m_deck.panDialog);
    // What played before plays again, autoplay's decks too.
    for (int d = 0; d < 2; ++d) {
        if (!played[d] || !console->IsDeckLoaded(d))
            continue;
        const int mode = state.autoplayMode;
        if (mode == 2)
            state.autoplayMode = 0;
        m_main.CmPlayDeck(static_cast<unsigned long>(d));
        state.autoplayMode = mode;
    }
    if (savedAutoplay != 0 && state.autoplayMode == 0)
        m_main.SetAutoPlay(true);
}

void MainMixer::StepOutputVolume(int output, bool up)
{
    DJConsoleGUI* strip = m_main.m_cmdStrip;
    if (strip == nullptr)
        return;
    VDBEditSlider& slider = output == kMaster ? strip->GetMainSlider() : strip->GetHeadphoneSlider();
    if (up)
        slider.KeyLevelUp();
    else
        slider.KeyLevelDown();
}

bool MainMixer::IsRecording() const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsRecording();
}

bool MainMixer::StartRecording()
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->StartRecording();
}

void MainMixer::StopRecording()
{
    if (m_main.m_cmdConsole != nullptr)
        m_main.m_cmdConsole->StopRecording();
}

void MainMixer::ShowRecording(bool on)
{
    if (on)
        m_main.TimerSet(MainDialog::kTimerRecording, 0);
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdRecord), on);
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->UIApplyRecordState();
}

bool MainMixer::HasMicrophone() const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdStrip != nullptr;
}

bool MainMixer::MicrophoneOn() const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->microphoneMode;
}

void MainMixer::StartSpeaking()
{
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->StartSpeaking();
}

void MainMixer::StopSpeaking()
{
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->StopSpeaking();
}

void MainMixer::ShowMicrophone(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdMicrophone), on);
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->UpdateMicrophoneButtonState();
}

void MainMixer::RevealRecordingFolder()
{
    char folder[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "DefaultRecordFolder", "", folder);
    if (folder[0] != 0 && LDesktopOpenerAvailable()) {
        LRevealInFileManager(folder);
        return;
    }
    // Said in a window, since nothing else would show that no folder opened.
    char text[LAlert::kTextBytes * 2];
    if (folder[0] == 0)
        std::snprintf(text, sizeof text, "No recording folder is set. Choose one in Preferences > Recording.");
    else
        std::snprintf(text, sizeof text,
                      "No program to show folders was found (%s is missing; it comes with the \"xdg-utils\" "
                      "package). Your recordings are in the folder:\n\n%s",
                      LDesktopOpenerPath(), folder);
    LAlert alert(m_main.GetAlertParent(), text, "Open Recording Folder");
    alert.type = LAlert::kNote;
    m_main.RunAlert(alert);
}

bool MainMixer::RefusesInSafeLiveMode()
{
    if (!m_main.m_commandState.safeLiveMode)
        return false;
    ShowSafeLiveRefusal();
    return true;
}
