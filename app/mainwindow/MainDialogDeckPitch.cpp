// The main window's tempo and mixing verbs: pitch and nudge, pitch lock,
// beat sync, scratching a deck's waveform (a bend on a playing deck outside
// vinyl mode).
#include "MainDialog.h"

#include <algorithm>

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

namespace {

constexpr int kPitchMax = 1000;

bool IsDeck(int deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

// ---- pitch and sync

void MainDialog::SyncRefresh(int deck)
{
    DJDeck* engineDeck = EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    if (DJDeckGUI* panel = DeckPanel(deck))
        panel->CmUpdatePitch();
    if (m_cmdStrip != nullptr)
        m_cmdStrip->GetSyncDisplay().SetDeckCycleTime(
            DJDeckPosition(deck), float(m_cmdConsole->GetDeckBeatFrequency(DJDeckPosition(deck))),
            m_cmdConsole->GetDeckBeatOffset(DJDeckPosition(deck)), DJDeck::kRateHz);
    SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
    CheckMenuItems();
    RefreshCueMenuTexts(deck);
}

void MainDialog::CmDeckPitch(DJDeckPosition position, int pitch)
{
    const int deck = int(position);
    DJDeck* engineDeck = EngineDeck(deck);
    DJDeckGUI* panel = DeckPanel(deck);
    if (engineDeck == nullptr || !m_cmdConsole->CmDeckSetPitch(position, pitch))
        return;
    const bool synced = engineDeck->syncRole == DJDeck::kSyncSlave;
    const bool strictWithBeats = engineDeck->strictBeatMode && engineDeck->GetBPM() > DJDeck::kLowestBPM;
    if (strictWithBeats || !synced) {
        if (panel != nullptr)
            panel->CmSetPitchSlider(pitch);
        return;
    }
    // A synced deck in freestyle (or without beats) follows the hand, not
    // its master.
    CmDeckUnsync(position);
    if (panel != nullptr) {
        panel->CmSetPitchSlider(pitch);
        panel->CmSetDeckPitch();
    }
}

void MainDialog::CmDeckPitchNudge(DJDeckPosition position, int pitch)
{
    DJDeck* engineDeck = EngineDeck(int(position));
    if (engineDeck == nullptr)
        return;
    pitch = std::clamp(pitch, 0, kPitchMax);
    if (!m_cmdConsole->CmDeckNudgePitch(position, pitch))
        return;
    if (engineDeck->syncRole != DJDeck::kSyncSlave)
        if (DJDeckGUI* panel = DeckPanel(int(position)))
            panel->CmSetPitchSlider(pitch);
}

void MainDialog::CmDeckPitchLock(DJDeckPosition position, bool on)
{
    const int deck = int(position);
    if (EngineDeck(deck) == nullptr || RefusedAsUnsafeDeck(deck))
        return;
    m_cmdConsole->CmDeckPitchLock(position, on);
    if (DJDeckGUI* panel = DeckPanel(deck))
        panel->CmDeckPitchLock();
}

void MainDialog::CmDeckSync(DJDeckPosition position)
{
    const int deck = int(position);
    if (EngineDeck(deck) == nullptr || RefusedAsUnsafeDeck(deck))
        return;
    const int result = m_cmdConsole->CmDeckSync(position);
    if (result != DJConsole::kSyncDone) {
        if (DJDeckGUI* panel = DeckPanel(deck))
            panel->CmSyncAlert(result);
        return;
    }
    SyncRefresh(deck);
}

void MainDialog::CmDeckUnsync(DJDeckPosition position)
{
    const int deck = int(position);
    if (EngineDeck(deck) == nullptr || RefusedAsUnsafeDeck(deck))
        return;
    m_cmdConsole->CmDeckUnsync(position);
    SyncRefresh(deck);
}

void MainDialog::CmDeckSyncToggle(DJDeckPosition position)
{
    const int deck = int(position);
    DJDeck* engineDeck = EngineDeck(deck);
    if (engineDeck == nullptr || RefusedAsUnsafeDeck(deck))
        return;
    if (engineDeck->syncRole == DJDeck::kSyncSlave)
        CmDeckUnsync(position);
    else
        CmDeckSync(position);
}

// ---- scratch and bend

void MainDialog::CmDeckBeginScratch(DJDeckPosition position, int sample)
{
    const int deck = int(position);
    DJDeck* engineDeck = EngineDeck(deck);
    DJDeckGUI* panel = DeckPanel(deck);
    if (engineDeck == nullptr)
        return;
    const bool playing = m_cmdConsole->IsDeckPlaying(deck);
    // On a playing deck outside vinyl mode the gesture bends the pitch.
    m_deck.bendMode[deck] = playing && !engineDeck->scratchWhilePlaying;
    if (m_deck.bendMode[deck]) {
        if (panel != nullptr)
            panel->iSavedPitch = panel->GetPitchSlider().GetPitch();
        return;
    }
    if (RefusedByAutoplay(true))
        return;
    m_cmdConsole->CmScratchStart(position, std::clamp(sample, 0, m_cmdConsole->GetDeckEndSample(position)));
    if (panel != nullptr && panel->GetDeck() != nullptr)
        panel->ScratchStopLoop();
    ShowDeckTransportState(deck);
}

void MainDialog::CmDeckScratch(DJDeckPosition position, int sample)
{
    const int deck = int(position);
    if (!IsDeck(deck) || EngineDeck(deck) == nullptr)
        return;
    DJDeckGUI* panel = DeckPanel(deck);
    if (m_deck.bendMode[deck]) {
        const int kept = panel != nullptr ? panel->iSavedPitch : kPitchCentre;
        CmDeckPitch(position, kept + sample * kBendPitchPerUnit);
        return;
    }
    if (!m_cmdConsole->IsDeckScratching(position))
        return;
    sample = std::clamp(sample, 0, m_cmdConsole->GetDeckEndSample(position));
    m_cmdConsole->CmScratchToPosition(position, sample);
    if (panel != nullptr) {
        panel->GetOverviewWaveform().SetFrameNow(sample);
        panel->UpdateDeckTime(DJDeck::OutputSampleToTime(sample));
    }
    SyncDisplayTiming(deck, sample);
}

void MainDialog::CmDeckEndScratch(DJDeckPosition position)
{
    const int deck = int(position);
    if (!IsDeck(deck) || EngineDeck(deck) == nullptr)
        return;
    DJDeckGUI* panel = DeckPanel(deck);
    if (m_deck.bendMode[deck]) {
        m_deck.bendMode[deck] = false;
        // Back to the pitch of the moment of touch.
        CmDeckPitch(position, panel != nullptr ? panel->iSavedPitch : kPitchCentre);
        return;
    }
    if (!m_cmdConsole->IsDeckScratching(position))
        return;
    m_cmdConsole->CmScratchEnd(position);
    if (panel != nullptr)
        panel->ScratchResumeLoop();
    ShowDeckTransportState(deck);
}
