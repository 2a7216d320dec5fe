#include "MainDeckTransport.h"

#include <algorithm>
#include <cstdint>

#include "DeckPitch.h"
#include "MainSettingsProblems.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LThread.h"

bool MainDeckTransport::HasDeck(int deck) const
{
    return m_decks.EngineDeck(deck) != nullptr;
}

bool MainDeckTransport::IsLoaded(int deck) const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsDeckLoaded(deck);
}

bool MainDeckTransport::IsPlaying(int deck) const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsDeckPlaying(deck);
}

bool MainDeckTransport::IsRunning(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    const DJDeck::State state = engineDeck->GetState();
    return state == DJDeck::kStarting || state == DJDeck::kPlaying;
}

bool MainDeckTransport::FollowsStoppedDeck(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr || engineDeck->syncRole != DJDeck::kSyncSlave)
        return false;
    const DJDeck* master = m_decks.CommandConsole()->GetOtherDeck(*engineDeck);
    return master == nullptr || master->GetState() != DJDeck::kPlaying;
}

bool MainDeckTransport::IsAtEnd(int deck) const
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    const double rate = engineDeck->GetRate() > 0 ? engineDeck->GetRate() : 1.0;
    const int end = int(double(engineDeck->GetTrackSource().GetEndSample()) / rate);
    return engineDeck->GetCurrentPosition() >= end;
}

bool MainDeckTransport::Start(int deck)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    engineDeck->Play();
    return engineDeck->GetState() == DJDeck::kPlaying;
}

void MainDeckTransport::Stop(int deck)
{
    if (DJDeck* engineDeck = m_decks.EngineDeck(deck))
        engineDeck->Stop();
}

bool MainDeckTransport::RefusesStartOrStop(int deck)
{
    return m_guards.RefusedByStartStopGuard(deck) || m_guards.RefusedByAutoplay(false);
}

void MainDeckTransport::Unsync(int deck)
{
    // The panel's alert for a sync whose target stopped.
    constexpr int kSyncTargetStopped = 7;
    m_pitch.Unsync(deck);
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmSyncAlert(kSyncTargetStopped);
}

void MainDeckTransport::SeekToStart(int deck)
{
    m_decks.DeckSeek(0, m_decks.EngineDeck(deck));
}

void MainDeckTransport::ShowStartFailed(int deck)
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    DJConsoleGUI* strip = m_decks.CommandStrip();
    if (strip != nullptr && engineDeck != nullptr)
        strip->EvDeckFailedError(engineDeck->GetPosition());
}

void MainDeckTransport::CountPlay(int deck)
{
    m_tracks.IncreaseLoadedPlayCount(int(m_tracks.DeckLibraryId(deck, "its play count was")));
}

void MainDeckTransport::AudioStarted()
{
    // Playing started the audio threads: a refused real-time policy is told once.
    if (LTakeRealtimeRefusal())
        m_status.TellInInfoBar(MainSettingsProblems::kRealtimeRefusedText);
}

void MainDeckTransport::ShowPlaying(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmDeckPlay();
    m_menus.RefreshCueMenuTexts(deck);
}

void MainDeckTransport::ShowPaused(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        panel->SetCoolButtonDown(DJDeckGUI::kIdPlay, false);
        panel->SetCoolButtonDown(DJDeckGUI::kIdPause, true);
        panel->bShownPaused = true;
    }
    m_menus.RefreshCueMenuTexts(deck);
}

void MainDeckTransport::JumpToStart(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->SendCommand(DJDeckGUI::kCmJumpToStart);
}

bool MainDeckTransport::RefusesCuePause(int deck)
{
    return m_guards.RefusedByAutoplay(true) || m_guards.RefusedByStartStopGuard(deck);
}

void MainDeckTransport::CuePause(int deck, unsigned long cue)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckCuePause(DJDeckPosition(deck), cue);
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    if (panel == nullptr)
        return;
    if (engineDeck->IsLoopActive())
        panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
    panel->CmDeckStop();
    m_decks.RefreshDeckView(deck);
}

bool MainDeckTransport::RefusesUnsafeDeckAction(int deck)
{
    return m_guards.RefusedAsUnsafeDeck(deck);
}

bool MainDeckTransport::PanelHasDeck(int deck) const
{
    const DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr;
}

void MainDeckTransport::Reset(int deck)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckReset(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmResetDeck();
    // The reset takes off the pan, the cue lock, the sync and the loop.
    m_menus.CheckMenuItems();
}

void MainDeckTransport::Clear(int deck)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_tracks.StopDeckConverting(deck);
    m_decks.CommandConsole()->CmDeckClear(DJDeckPosition(deck));
    m_tracks.ClearDeckView(deck);
}

bool MainDeckTransport::SafeLiveMode() const
{
    return m_state.safeLiveMode;
}

bool MainDeckTransport::RefusesWhileHeard(int deck)
{
    return m_guards.RefusedByStartStopGuard(deck);
}

void MainDeckTransport::PanelJumpToStart(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->JumpToStart();
}

bool MainDeckTransport::RefusesSeek()
{
    if (m_state.autoplayMode == 0)
        return false;
    m_guards.ShowAutoplayManualTip();
    return true;
}

int MainDeckTransport::DeckOf(long named) const
{
    int deck = named == 0 || named == 1 ? int(named) : -1;
    DJConsole* console = m_decks.CommandConsole();
    for (int d = 0; d < 2 && console != nullptr; ++d)
        if (reinterpret_cast<const DJDeck*>(named) == console->GetDeck(d))
            deck = d;
    return deck;
}

void MainDeckTransport::Seek(int deck, long position)
{
    if (deck == 0 || deck == 1)
        m_decks.DeckSeek(int(std::clamp<long>(position, INT32_MIN, INT32_MAX)), m_tracks.OwnConsoleDeck(deck));
}
