/*
 * Carries out the transport feature's requests, such as starting, stopping, cueing, resetting and
 * seeking a deck, directly on the main dialog's console, strip and panels. The refusal methods
 * only answer and show a tip; they block nothing themselves, so the caller has to ask them before
 * it acts. The engine is changed first and the panel follows. A missing deck or panel makes an
 * action do nothing or skip the part it concerns.
 */
#include "MainDeckTransport.h"

#include <algorithm>
#include <cstdint>

#include "DeckPitch.h"
#include "MainDialog.h"
#include "MainSettingsProblems.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LThread.h"

bool MainDeckTransport::HasDeck(int deck) const
{
    return m_main.EngineDeck(deck) != nullptr;
}

bool MainDeckTransport::IsLoaded(int deck) const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsDeckLoaded(deck);
}

bool MainDeckTransport::IsPlaying(int deck) const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsDeckPlaying(deck);
}

// A deck still starting counts as running here, so a start in progress is not mistaken for a
// stopped deck.
bool MainDeckTransport::IsRunning(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    const DJDeck::State state = engineDeck->GetState();
    return state == DJDeck::kStarting || state == DJDeck::kPlaying;
}

// True only for a deck synced as the slave. Its master has to be in kPlaying; one that is missing
// or still starting counts as stopped.
bool MainDeckTransport::FollowsStoppedDeck(int deck) const
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr || engineDeck->syncRole != DJDeck::kSyncSlave)
        return false;
    const DJDeck* master = m_main.m_cmdConsole->GetOtherDeck(*engineDeck);
    return master == nullptr || master->GetState() != DJDeck::kPlaying;
}

// The end is the track's last sample scaled by the rate: 900,000 at rate 1.5 gives 600,000, and a
// position of 600,000 or more is at the end. A rate of zero or less is treated as 1.0, as a
// division by zero would give no usable end.
bool MainDeckTransport::IsAtEnd(int deck) const
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    const double rate = engineDeck->GetRate() > 0 ? engineDeck->GetRate() : 1.0;
    const int end = int(double(engineDeck->GetTrackSource().GetEndSample()) / rate);
    return engineDeck->GetCurrentPosition() >= end;
}

bool MainDeckTransport::Start(int deck)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    engineDeck->Play();
    // The state is read straight after Play, so a deck that is still in kStarting gives false
    // although IsRunning would give true.
    return engineDeck->GetState() == DJDeck::kPlaying;
}

void MainDeckTransport::Stop(int deck)
{
    if (DJDeck* engineDeck = m_main.EngineDeck(deck))
        engineDeck->Stop();
}

// The second guard is asked only if the first lets the action through, so one refusal does not
// bring a second message. RefusesCuePause asks them in the opposite order.
bool MainDeckTransport::RefusesStartOrStop(int deck)
{
    return m_main.RefusedByStartStopGuard(deck) || m_main.RefusedByAutoplay(false);
}

void MainDeckTransport::Unsync(int deck)
{
    // The panel's alert for a sync whose target stopped.
    constexpr int kSyncTargetStopped = 7;
    // The sync is taken off through the pitch feature, not on the console directly, before the
    // panel is alerted.
    m_main.GetDeckPitch().Unsync(deck);
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->CmSyncAlert(kSyncTargetStopped);
}

void MainDeckTransport::SeekToStart(int deck)
{
    m_main.DeckSeek(0, m_main.EngineDeck(deck));
}

void MainDeckTransport::ShowStartFailed(int deck)
{
    const DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (m_main.m_cmdStrip != nullptr && engineDeck != nullptr)
        m_main.m_cmdStrip->EvDeckFailedError(engineDeck->GetPosition());
}

void MainDeckTransport::CountPlay(int deck)
{
    m_main.IncreaseLoadedPlayCount(int(m_main.DeckLibraryId(deck, "its play count was")));
}

void MainDeckTransport::AudioStarted()
{
    // Playing started the audio threads: a refused real-time policy is told once.
    if (LTakeRealtimeRefusal())
        m_main.TellInInfoBar(MainSettingsProblems::kRealtimeRefusedText);
}

void MainDeckTransport::ShowPlaying(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->CmDeckPlay();
    m_main.RefreshCueMenuTexts(deck);
}

// The two buttons are set one by one and the panel's own paused flag is set with them, so the
// three have to change together.
void MainDeckTransport::ShowPaused(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck)) {
        panel->SetCoolButtonDown(DJDeckGUI::kIdPlay, false);
        panel->SetCoolButtonDown(DJDeckGUI::kIdPause, true);
        panel->bShownPaused = true;
    }
    m_main.RefreshCueMenuTexts(deck);
}

// Goes through the panel's command handling, whereas PanelJumpToStart calls the panel's method
// directly.
void MainDeckTransport::JumpToStart(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->SendCommand(DJDeckGUI::kCmJumpToStart);
}

bool MainDeckTransport::RefusesCuePause(int deck)
{
    return m_main.RefusedByAutoplay(true) || m_main.RefusedByStartStopGuard(deck);
}

// The console pauses at the cue first, since that can leave a loop active, and the waveform is
// then given the loop read back from the deck. The panel's stop and the view refresh come last and
// are skipped when there is no panel.
void MainDeckTransport::CuePause(int deck, unsigned long cue)
{
    DJDeck* engineDeck = m_main.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckCuePause(DJDeckPosition(deck), cue);
    DJDeckGUI* panel = m_main.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (engineDeck->IsLoopActive())
        panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
    panel->CmDeckStop();
    m_main.RefreshDeckView(deck);
}

bool MainDeckTransport::RefusesUnsafeDeckAction(int deck)
{
    return m_main.RefusedAsUnsafeDeck(deck);
}

bool MainDeckTransport::PanelHasDeck(int deck) const
{
    const DJDeckGUI* panel = m_main.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr;
}

void MainDeckTransport::Reset(int deck)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    m_main.m_cmdConsole->CmDeckReset(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->CmResetDeck();
    // The reset takes off the pan, the cue lock, the sync and the loop.
    m_main.CheckMenuItems();
}

// A running conversion is stopped before the deck is emptied, so it does not go on working for a
// deck that has been cleared. The panel side is cleared last.
void MainDeckTransport::Clear(int deck)
{
    if (m_main.EngineDeck(deck) == nullptr)
        return;
    if (m_main.m_converters != nullptr)
        m_main.StopConverting(deck);
    m_main.m_cmdConsole->CmDeckClear(DJDeckPosition(deck));
    m_main.CmDeckClearGUI(DJDeckPosition(deck));
}

bool MainDeckTransport::SafeLiveMode() const
{
    return m_main.m_commandState.safeLiveMode;
}

bool MainDeckTransport::RefusesWhileHeard(int deck)
{
    return m_main.RefusedByStartStopGuard(deck);
}

void MainDeckTransport::PanelJumpToStart(int deck)
{
    if (DJDeckGUI* panel = m_main.DeckPanel(deck))
        panel->JumpToStart();
}

// Any autoplay mode other than 0 refuses the seek. The tip is extra: with no strip, or with the
// autoplay button up, the seek is still refused but nothing is shown.
bool MainDeckTransport::RefusesSeek()
{
    if (m_main.m_commandState.autoplayMode == 0)
        return false;
    DJConsoleGUI* strip = m_main.m_cmdStrip;
    if (strip != nullptr && strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        strip->BubbleTipRun(strip->FindControl(DJConsoleGUI::kIdAutoPlay), MainDialog::kAutoplayManualTip, -1, -1, 0);
    return true;
}

// The value is either a deck number, 0 or 1, or the address of a DJDeck carried in a long. An
// address is compared with the console's two decks and turned into that deck's number; a value
// matching neither form gives -1.
int MainDeckTransport::DeckOf(long named) const
{
    int deck = named == 0 || named == 1 ? int(named) : -1;
    for (int d = 0; d < 2 && m_main.m_cmdConsole != nullptr; ++d)
        if (reinterpret_cast<const DJDeck*>(named) == m_main.m_cmdConsole->GetDeck(d))
            deck = d;
    return deck;
}

// Deck numbers other than 0 and 1 are ignored, including the -1 that DeckOf gives. The position is
// clamped before it becomes an int: where long has 64 bits, 3,000,000,000 becomes 2,147,483,647
// instead of wrapping to a negative position.
void MainDeckTransport::Seek(int deck, long position)
{
    if (deck == 0 || deck == 1)
        m_main.DeckSeek(int(std::clamp<long>(position, INT32_MIN, INT32_MAX)),
                        m_main.GetConsole().GetDeck(DJDeckPosition(deck)));
}
