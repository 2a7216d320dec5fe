/*
 * Carries out pitch, sync, scratch and beat mode requests for a deck number on the console, and
 * shows their results on the panel, the sync display and the menus. Changing the engine and
 * showing the change are separate calls, so the caller has to make the second after the first.
 * Without an engine deck, engine commands do nothing or return a fixed answer. The MIDI scratch
 * mode is held behind the hooks, not here.
 */
#include "MainDeckPitch.h"

#include "MainCommandIds.h"

#include "MidiInputFeature.h"
#include "LMenu.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

namespace {

// The tutorial's step that waits for the FreeStyle switch, and the next.
constexpr int kTutorialFreestyleStep = 4, kTutorialFreestyleDone = 5;
// The pitch slider's centre: the kept pitch of a deck without a panel.
constexpr int kPitchCentre = 500;

} // namespace

// The test that guards the console calls below: a deck that exists implies a console, so callers
// use the console without testing it.
bool MainDeckPitch::HasDeck(int deck) const
{
    return m_decks.EngineDeck(deck) != nullptr;
}

bool MainDeckPitch::IsPlaying(int deck) const
{
    return HasDeck(deck) && m_decks.CommandConsole()->IsDeckPlaying(deck);
}

bool MainDeckPitch::IsSynced(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->syncRole == DJDeck::kSyncSlave;
}

// Strict mode alone is not enough: the tempo must also be above kLowestBPM, so a deck without a
// usable tempo never counts as keeping the beat.
bool MainDeckPitch::KeepsBeat(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->strictBeatMode && engineDeck->GetBPM() > DJDeck::kLowestBPM;
}

bool MainDeckPitch::IsVinyl(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->scratchWhilePlaying;
}

bool MainDeckPitch::IsScratching(int deck) const
{
    return HasDeck(deck) && m_decks.CommandConsole()->IsDeckScratching(DJDeckPosition(deck));
}

// The lock is read through the panel's deck, so a deck without a panel, or a panel without a deck,
// counts as unlocked.
bool MainDeckPitch::IsPitchLocked(int deck) const
{
    const DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr && panel->GetDeck()->pitchLock;
}

int MainDeckPitch::EndSample(int deck) const
{
    return HasDeck(deck) ? m_decks.CommandConsole()->GetDeckEndSample(DJDeckPosition(deck)) : 0;
}

bool MainDeckPitch::SetPitch(int deck, int pitch)
{
    return HasDeck(deck) && m_decks.CommandConsole()->CmDeckSetPitch(DJDeckPosition(deck), pitch);
}

bool MainDeckPitch::NudgePitch(int deck, int pitch)
{
    return HasDeck(deck) && m_decks.CommandConsole()->CmDeckNudgePitch(DJDeckPosition(deck), pitch);
}

void MainDeckPitch::SetPitchLock(int deck, bool on)
{
    if (HasDeck(deck))
        m_decks.CommandConsole()->CmDeckPitchLock(DJDeckPosition(deck), on);
}

// Success is turned into 0, so the caller only has to test for non-zero; other results are the
// console's own reasons, passed on unchanged. A missing deck is reported as kSyncOtherStopped.
int MainDeckPitch::Sync(int deck)
{
    if (!HasDeck(deck))
        return DJConsole::kSyncOtherStopped;
    const int result = m_decks.CommandConsole()->CmDeckSync(DJDeckPosition(deck));
    return result == DJConsole::kSyncDone ? 0 : result;
}

void MainDeckPitch::Unsync(int deck)
{
    if (HasDeck(deck))
        m_decks.CommandConsole()->CmDeckUnsync(DJDeckPosition(deck));
}

// Returns the mode just asked for, without reading it back from the deck. With no deck the answer
// is true, the strict state, whereas ToggleVinyl answers false.
bool MainDeckPitch::ToggleStrictBeat(int deck)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return true;
    const bool strict = !engineDeck->strictBeatMode;
    m_decks.CommandConsole()->CmDeckSetStrictBeatMode(DJDeckPosition(deck), strict);
    return strict;
}

bool MainDeckPitch::ToggleVinyl(int deck)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return false;
    const bool vinyl = !engineDeck->scratchWhilePlaying;
    m_decks.CommandConsole()->CmDeckSetScratchWhilePlaying(DJDeckPosition(deck), vinyl);
    return vinyl;
}

// The slider's pitch is stored in the panel itself, so KeptPitch can return it only while the
// panel exists; otherwise it gives the centre, 500.
void MainDeckPitch::KeepSliderPitch(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->iSavedPitch = panel->GetPitchSlider().GetPitch();
}

int MainDeckPitch::KeptPitch(int deck) const
{
    const DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr ? panel->iSavedPitch : kPitchCentre;
}

void MainDeckPitch::ShowPitch(int deck, int pitch)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmSetPitchSlider(pitch);
}

void MainDeckPitch::ApplyPanelPitch(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmSetDeckPitch();
}

void MainDeckPitch::ShowPitchLock(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmDeckPitchLock();
}

void MainDeckPitch::ShowSyncAlert(int deck, int reason)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmSyncAlert(reason);
}

// Gives the sync display the deck's beat length and offset before its play time. The strip may be
// missing, but the play time is still sent through the shell. The cue menu texts are not touched
// here, so both callers refresh them.
void MainDeckPitch::ShowDeckTiming(int deck)
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    const DJDeckPosition position = DJDeckPosition(deck);
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->GetSyncDisplay().SetDeckCycleTime(
            position, float(m_decks.CommandConsole()->GetDeckBeatFrequency(position)),
            m_decks.CommandConsole()->GetDeckBeatOffset(position), DJDeck::kRateHz);
    m_decks.SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
}

// For use after a sync has changed: the panel is brought up to date first, then the timing, the
// menu marks and the cue texts.
void MainDeckPitch::ShowSync(int deck)
{
    if (!HasDeck(deck))
        return;
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->CmUpdatePitch();
    ShowDeckTiming(deck);
    m_menus.CheckMenuItems();
    m_menus.RefreshCueMenuTexts(deck);
}

void MainDeckPitch::ShowEnginePitch(int deck, bool synced)
{
    if (!HasDeck(deck))
        return;
    // A synced deck's panel gets the same update as in ShowSync; one that is not synced gets the
    // command ApplyPanelPitch uses. The menu marks are left alone, since only the pitch has
    // changed.
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        if (synced)
            panel->CmUpdatePitch();
        else
            panel->CmSetDeckPitch();
    }
    ShowDeckTiming(deck);
    m_menus.RefreshCueMenuTexts(deck);
}

bool MainDeckPitch::RefusesScratch()
{
    return m_guards.RefusedByAutoplay(true);
}

bool MainDeckPitch::RefusesUnsafeDeck(int deck)
{
    return m_guards.RefusedAsUnsafeDeck(deck);
}

void MainDeckPitch::StartScratch(int deck, int sample)
{
    if (HasDeck(deck))
        m_decks.CommandConsole()->CmScratchStart(DJDeckPosition(deck), sample);
}

void MainDeckPitch::ScratchTo(int deck, int sample)
{
    if (HasDeck(deck))
        m_decks.CommandConsole()->CmScratchToPosition(DJDeckPosition(deck), sample);
}

void MainDeckPitch::EndScratch(int deck)
{
    if (HasDeck(deck))
        m_decks.CommandConsole()->CmScratchEnd(DJDeckPosition(deck));
}

// Stopping the panel's loop needs a deck attached to it, while resuming is asked of any panel. The
// transport state is redrawn in both cases, even without a panel.
void MainDeckPitch::ShowScratching(int deck, bool on)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        if (!on)
            panel->ScratchResumeLoop();
        else if (panel->GetDeck() != nullptr)
            panel->ScratchStopLoop();
    }
    m_decks.ShowDeckTransportState(deck);
}

// The sample is an output position: the overview takes it as it is, and the time display needs it
// converted first. The sync display is retimed even when there is no panel.
void MainDeckPitch::ShowScratchAt(int deck, int sample)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        panel->GetOverviewWaveform().SetFrameNow(sample);
        panel->UpdateDeckTime(DJDeck::OutputSampleToTime(sample));
    }
    m_decks.SyncDisplayTiming(deck, sample);
}

void MainDeckPitch::ShowStrictBeat(int deck, bool strict)
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    if (panel != nullptr && panel->GetDeck() != nullptr)
        panel->GetInfoWindow().SetBeatStateStrict(strict);
    // The menu entry is the opposite of strict mode: strict on clears the FreeStyle mark, strict
    // off sets it.
    LMainMenu::CheckMenuItem(unsigned(deck == 0 ? MainCommand::kCmdFreeStyleA : MainCommand::kCmdFreeStyleB), !strict);
    // The tutorial moves on only if it is waiting at step 4; at other steps the switch sends it
    // nothing.
    if (m_hooks.TutorialStep() == kTutorialFreestyleStep)
        m_hooks.TutorialEvent(kTutorialFreestyleDone);
}

void MainDeckPitch::ShowVinyl(int deck, bool on)
{
    LMainMenu::CheckMenuItem(unsigned(deck == 0 ? MainCommand::kCmdVinylA : MainCommand::kCmdVinylB), on);
}

bool MainDeckPitch::MidiScratchMode(int deck) const
{
    return m_hooks.MidiScratchMode(deck);
}

void MainDeckPitch::TurnOnMidiScratchMode(int deck)
{
    m_hooks.TurnOnMidiScratchMode(deck);
}

void MainDeckPitch::BeginMidiScratch(int deck)
{
    m_hooks.BeginMidiScratch(deck);
}

void MainDeckPitch::EndMidiScratchMode(int deck)
{
    m_hooks.EndMidiScratchMode(deck);
}
