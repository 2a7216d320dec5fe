/*
 * Carries out the mixer's requests on whatever the shell hands out at that moment: the console for
 * the sound, the strip and the deck panels for the controls shown. These are looked up anew on
 * each call and may be null, in which case a method does nothing or answers false. The automatic
 * crossfade uses a timer, a clock and Apply, which moves the sound, the shared command state and
 * the slider together. The pan editor and the recording folder also put alerts to the user through
 * the status port.
 */
#include "MainMixer.h"

#include <chrono>
#include <cstdio>

#include "MainDeckControls.h"

#include "LDesktopOpen.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LMenu.h"

#include "MainCommandIds.h"
#include "MainTimers.h"

namespace {

// The tutorial's event for both playing decks faded to one side.
constexpr int kTutorialBothDecksFaded = 4;

} // namespace

// Static, so the stored time can be read without a mixer object. Crossfader::FadeSeconds turns the
// text into a number and has to cope with the empty default.
int MainMixer::FadeSeconds()
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "CrossFadeTime", "", text);
    return Crossfader::FadeSeconds(text);
}

bool MainMixer::HasConsole() const
{
    return Console() != nullptr;
}

bool MainMixer::IsPlaying(int deck) const
{
    return Console() != nullptr && Console()->IsDeckPlaying(deck);
}

int MainMixer::Position() const
{
    return m_state.crossfaderPosition;
}

// The console moves first, then the state, then the slider. Without a console none of them moves,
// so the stored position does not claim a fade that no engine made.
void MainMixer::Apply(int position)
{
    if (Console() == nullptr)
        return;
    Console()->SetCrossFadePosition(position);
    m_state.crossfaderPosition = position;
    ShowControlAt(position);
}

// Moves only the slider; the console and the stored position stay as they are.
void MainMixer::ShowControlAt(int position)
{
    if (Strip() != nullptr)
        Strip()->GetCrossFader().SetPosition(position);
}

void MainMixer::ShowAutoFade(int deck)
{
    if (Strip() == nullptr)
        return;
    // At most one light is on: deck 0 gives true and false, deck 1 false and true, and any other
    // number, such as -1, puts both out.
    Strip()->SetAutoFadeLit(deck == 0, deck == 1);
    Strip()->EnableControls();
}

bool MainMixer::RefusesMove()
{
    return m_guards.RefusedByAutoplay(false);
}

bool MainMixer::SafeLiveMode() const
{
    return m_state.safeLiveMode;
}

void MainMixer::ShowSafeLiveRefusal()
{
    if (Strip() != nullptr)
        Strip()->CmShowSafeModeBubbleTip();
}

void MainMixer::BothDecksFaded()
{
    m_mixing.TellTutorial(kTutorialBothDecksFaded);
}

int MainMixer::Shift() const
{
    return m_mixing.GetCrossfadeShift();
}

// A clock set in the deck controls takes precedence over the system's. Neither reading is a time
// of day, so only the difference between two readings of the same clock is meaningful.
int64_t MainMixer::NowMs()
{
    if (m_deckControls.clock != nullptr)
        return m_deckControls.clock->NowMs();
    // Monotonic: a change of the wall clock does not make the fade jump.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives the raw text, where FadeSeconds gives the parsed number. Both read the same key, so a
// change of the key has to be made in both.
std::string MainMixer::StoredFadeTime() const
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "CrossFadeTime", "", text);
    return text;
}

void MainMixer::StartTimer(unsigned ms)
{
    m_timers.StartTimer(MainTimers::kTimerAutoCrossFade, ms);
}

void MainMixer::StopTimer()
{
    m_timers.StopTimer(MainTimers::kTimerAutoCrossFade);
}

// Asks the deck behind the panel, not the console, so a missing panel or a panel without a deck
// counts as not loaded.
bool MainMixer::PanelDeckLoaded(int deck) const
{
    const DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr && panel->GetDeck()->IsLoaded();
}

void MainMixer::PressHeadphones(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->KeyHeadDown();
}

void MainMixer::StepVolume(int deck, bool up)
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (up)
        panel->GetVolumeSlider().KeyLevelUp();
    else
        panel->GetVolumeSlider().KeyLevelDown();
}

void MainMixer::FlattenEqualiser(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->GetEqualizerRack().ResetValues();
}

// The rack's sliders are the source here: the five levels are read from them in dB and go to the
// console in the same order. FlattenEqualiser works on the same rack.
void MainMixer::ApplyEqualiser(int deck)
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    if (panel == nullptr || Console() == nullptr)
        return;
    LdB<signed char> bands[5];
    panel->GetEqualizerRack().GetSliderDBValues(bands[0], bands[1], bands[2], bands[3], bands[4]);
    Console()->CmDeckUpdateEQ(DJDeckPosition(deck), bands[0], bands[1], bands[2], bands[3], bands[4]);
}

bool MainMixer::HasPan(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->GetPan();
}

void MainMixer::SetPan(int deck, bool on)
{
    if (Console() == nullptr)
        return;
    Console()->CmDeckSetStereoPan(DJDeckPosition(deck), on);
    // The menus are refreshed after the console call, so that they can show the new pan state and
    // not the old one.
    m_menus.EnableControls();
    m_menus.CheckMenuItems();
}

// Stops the output if the user agrees, runs the pan dialog, then brings back the decks and the
// autoplay that were on before. A missing dialog ends it before anything is touched.
void MainMixer::EditPan(int deck)
{
    DJConsole* console = Console();
    if (console == nullptr)
        return;
    if (m_deckControls.panDialog == nullptr) {
        // The pan curve editor comes with the effect editors.
        std::fprintf(stderr, "vorndj: the stereo pan editor is not available in this build\n");
        return;
    }
    MainCommandState& state = m_state;
    // The autoplay mode and the playing decks are noted before the stop, because afterwards they
    // may no longer tell what was on.
    const int savedAutoplay = state.autoplayMode;
    const bool played[2] = { console->IsDeckPlaying(0), console->IsDeckPlaying(1) };
    // The preview plays on the main output.
    if (console->IsOutputRunning()) {
        LAlert alert(&m_window, ShellMixing::kStopPlaybackText, ShellMixing::kStopPlaybackTitle);
        alert.type = LAlert::kCaution;
        std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", ShellMixing::kStopPlaybackTitle);
        std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", "Cancel");
        // Any answer but 1 leaves here, before the stop, so a cancelled edit changes neither
        // playback nor autoplay.
        if (m_status.RunAlert(alert) != 1)
            return;
        m_mixing.EvStopAudioPlayback();
    }
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->DisplayPanDialog(*m_deckControls.panDialog);
    // What played before plays again, autoplay's decks too.
    for (int d = 0; d < 2; ++d) {
        // A deck that is no longer loaded after the dialog is skipped, even if it played before.
        if (!played[d] || !console->IsDeckLoaded(d))
            continue;
        const int mode = state.autoplayMode;
        // Mode 2 is set aside while the deck is started: 2 becomes 0 for CmPlayDeck and is 2 again
        // after it. Other modes stay as they are during the call. Writing the mode back also
        // undoes any change CmPlayDeck made to it.
        if (mode == 2)
            state.autoplayMode = 0;
        m_mixing.CmPlayDeck(d);
        state.autoplayMode = mode;
    }
    // Autoplay is switched on again only if it was on before and is off now. With a saved mode of
    // 2 and a present mode of 0 it is called; if the mode is still 2, it is left alone.
    if (savedAutoplay != 0 && state.autoplayMode == 0)
        m_mixing.SetAutoPlay(true);
}

void MainMixer::StepOutputVolume(int output, bool up)
{
    DJConsoleGUI* strip = Strip();
    if (strip == nullptr)
        return;
    // Any output other than kMaster is taken as the headphones.
    VDBEditSlider& slider = output == kMaster ? strip->GetMainSlider() : strip->GetHeadphoneSlider();
    if (up)
        slider.KeyLevelUp();
    else
        slider.KeyLevelDown();
}

bool MainMixer::IsRecording() const
{
    return Console() != nullptr && Console()->IsRecording();
}

bool MainMixer::StartRecording()
{
    return Console() != nullptr && Console()->StartRecording();
}

void MainMixer::StopRecording()
{
    if (Console() != nullptr)
        Console()->StopRecording();
}

void MainMixer::ShowRecording(bool on)
{
    // Armed at 0 ms when recording begins. Turning recording off does not stop the timer here.
    if (on)
        m_timers.StartTimer(MainTimers::kTimerRecording, 0);
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdRecord), on);
    if (Strip() != nullptr)
        Strip()->UIApplyRecordState();
}

// Needs both parts: speaking starts and stops through the strip, while MicrophoneOn reads the
// console.
bool MainMixer::HasMicrophone() const
{
    return Console() != nullptr && Strip() != nullptr;
}

bool MainMixer::MicrophoneOn() const
{
    return Console() != nullptr && Console()->microphoneMode;
}

void MainMixer::StartSpeaking()
{
    if (Strip() != nullptr)
        Strip()->StartSpeaking();
}

void MainMixer::StopSpeaking()
{
    if (Strip() != nullptr)
        Strip()->StopSpeaking();
}

void MainMixer::ShowMicrophone(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdMicrophone), on);
    if (Strip() != nullptr)
        Strip()->UpdateMicrophoneButtonState();
}

void MainMixer::RevealRecordingFolder()
{
    char folder[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "DefaultRecordFolder", "", folder);
    // The file manager is tried only with a folder set and an opener present; otherwise the alert
    // below explains which is lacking.
    if (folder[0] != 0 && LDesktopOpenerAvailable()) {
        LRevealInFileManager(folder);
        return;
    }
    // Said in a window, since nothing else would show that no folder opened.
    char text[LAlert::kTextBytes * 2];
    // The unset folder is tested first, so it is the one reported when the opener is missing as
    // well. A very long folder path is cut to the buffer by snprintf, not written past it.
    if (folder[0] == 0)
        std::snprintf(text, sizeof text, "No recording folder is set. Choose one in Preferences > Recording.");
    else
        std::snprintf(text, sizeof text,
                      "No program to show folders was found (%s is missing; it comes with the \"xdg-utils\" "
                      "package). Your recordings are in the folder:\n\n%s",
                      LDesktopOpenerPath(), folder);
    LAlert alert(m_status.AlertParent(), text, "Open Recording Folder");
    alert.type = LAlert::kNote;
    m_status.RunAlert(alert);
}

// True means the caller must drop its action; the tip has then already been shown, so the caller
// need not show it.
bool MainMixer::RefusesInSafeLiveMode()
{
    if (!m_state.safeLiveMode)
        return false;
    ShowSafeLiveRefusal();
    return true;
}
