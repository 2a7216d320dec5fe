/*
 * Turns cue and loop requests for a deck number into calls on the console, the deck's panel, the
 * kept cue data and the menus. Questions read the engine deck or the panel and fall back to a
 * neutral answer when it is missing; actions then do nothing or skip that part. An action that
 * changes a cue goes to the console first, and only then to the kept data or the panel, so both
 * follow the engine. The methods check little beyond null and negative numbers, and the deck's
 * state is read anew on each call.
 */
#include "MainDeckCues.h"

#include <algorithm>
#include <cstdint>

#include "DeckTransport.h"
#include "MainCommandIds.h"

#include "LMenu.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

// The feature's loop lengths are the console's and the panel's.
static_assert(DeckCues::kCues == DJDeck::kCueCount);
// Lengths cross between the feature and the console as plain indexes, as in KeepLength, so the
// count and both ends of the range have to agree. A mismatch stops the build instead of shifting
// every length.
static_assert(DeckCues::kLoopLengths == DJConsole::kLoopLengthCount);
static_assert(DeckCues::kShortestLoopBeats == DJDeck::kSmallestLoopBeats);
static_assert(DeckCues::kLongestLoopBeats == DJDeckGUI::kLongestBeatLoop);

bool MainDeckCues::HasDeck(int deck) const
{
    return m_decks.EngineDeck(deck) != nullptr;
}

bool MainDeckCues::HasPanel(int deck) const
{
    return m_decks.DeckPanel(deck) != nullptr;
}

// Stricter than HasPanel: a panel can exist with no deck attached, and that gives false here.
bool MainDeckCues::PanelHasDeck(int deck) const
{
    const DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr && panel->GetDeck() != nullptr;
}

bool MainDeckCues::IsLoaded(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoaded();
}

bool MainDeckCues::IsPlaying(int deck) const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsDeckPlaying(deck);
}

// Each cue has one bit in the panel's column mask. Cue 2 tests 1 << 2 = 4, so a mask of 7 shows it
// and a mask of 3 does not. The sign test comes first because a negative cue would make an invalid
// shift.
bool MainDeckCues::ShowsCue(int deck, int cue) const
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr && cue >= 0 && (panel->GetCuePointPanel().GetVisibleColumns() & (1u << unsigned(cue))) != 0;
}

// A cue counts as set only when the deck returns a point and its position is not the kNotSet
// marker; having a point object is not enough.
bool MainDeckCues::CueIsSet(int deck, int cue) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    const VCuePoint* point = engineDeck != nullptr && cue >= 0 ? engineDeck->GetCuePoint(unsigned(cue)) : nullptr;
    return point != nullptr && point->position != VCuePoint::kNotSet;
}

bool MainDeckCues::CuesLocked(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->cueBeatLock;
}

// The tempo must be above kLowestBPM; a deck sitting exactly at that value counts as having no
// beats, even with a track loaded.
bool MainDeckCues::HasBeats(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoaded() && engineDeck->GetBPM() > DJDeck::kLowestBPM;
}

// Without a panel this gives 0, which is also the index of the first length, so the result alone
// does not tell the two cases apart.
int MainDeckCues::ChosenLength(int deck) const
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr ? int(panel->GetCuePointPanel().GetBeatLoopLength().GetIndex()) : 0;
}

bool MainDeckCues::IsLoopActive(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && engineDeck->IsLoopActive();
}

double MainDeckCues::LoopBeats(int deck) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr ? engineDeck->GetLoopBeats() : 0.0;
}

// The result is -1 when there is no panel, the same number StopLoop and LoopWholeTrack hand the
// panel to mark no cue's loop.
int MainDeckCues::AppliedCueLoop(int deck) const
{
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    return panel != nullptr ? panel->GetCuePointPanel().GetAppliedCueBeatLoop() : -1;
}

int MainDeckCues::CueLoopLength(int deck, int cue) const
{
    const DJDeck* engineDeck = m_decks.EngineDeck(deck);
    return engineDeck != nullptr && cue >= 0 ? engineDeck->GetCueLoopLength(unsigned(cue)) : DJDeck::kNoCueLoop;
}

// A deck found by EngineDeck is taken as proof that the console exists, so the console is not
// tested again; the other actions here rely on the same rule. The kept data is told after the
// console has changed the point.
void MainDeckCues::Set(int deck, int cue)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckSetCuePoint(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_kept.CuePointChanged(deck, static_cast<unsigned long>(cue));
}

void MainDeckCues::Unset(int deck, int cue)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckClearCuePoint(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_kept.CuePointChanged(deck, static_cast<unsigned long>(cue));
}

// The target is worked out in samples at the deck's current rate. A track ending at sample
// 1,000,000 with rate 1.25 has length 800,000, so a point at fraction 0.5 seeks to 400,000. A rate
// of zero or less is replaced by 1.0 to keep the division valid. Only a missing point stops the
// seek; whether the point is set is CueIsSet's question.
void MainDeckCues::SeekTo(int deck, int cue)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    const VCuePoint* point = engineDeck != nullptr && cue >= 0 ? engineDeck->GetCuePoint(unsigned(cue)) : nullptr;
    if (point == nullptr)
        return;
    // The point is kept as its fraction of the track at the deck's rate.
    const double rate = engineDeck->GetRate() > 0 ? engineDeck->GetRate() : 1.0;
    const int length = int(double(engineDeck->GetTrackSource().GetEndSample()) / rate);
    m_decks.DeckSeek(int(double(length) * point->fraction), engineDeck);
}

void MainDeckCues::Play(int deck)
{
    m_transport.Play(deck);
}

void MainDeckCues::ShowLocked(int deck)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        VCuePointAndBeatLoopPanel& cues = panel->GetCuePointPanel();
        cues.BubbleTipRun(cues.FindControl(VCuePointAndBeatLoopPanel::kIdLock), DeckCues::kCueLockTip, -1, -1, 0);
    }
}

void MainDeckCues::Save(int deck, int cue)
{
    // Only a deck holding a library track keeps its cue points.
    const long itemId = m_state.loadedItem[deck];
    DJDeck* engineDeck = m_tracks.OwnConsoleDeck(deck);
    // The library number is held as a long but saved as an int, so a value that would not fit is
    // skipped rather than cut down to another item's number. A negative number means there is
    // nothing to save under.
    if (engineDeck != nullptr && itemId >= 0 && itemId <= INT32_MAX)
        m_kept.SaveCuePoint(int(itemId), *engineDeck, static_cast<unsigned long>(cue));
}

void MainDeckCues::Reload(int deck)
{
    if (const long itemId = m_state.loadedItem[deck]; itemId >= 0 && itemId <= INT32_MAX)
        m_kept.UpdateAllCuePoints(int(itemId));
}

// The menu commands of a deck's cues are numbered in a row, so cue 3 is the deck's first command
// plus 3. Every deck number other than 0 uses deck B's row.
void MainDeckCues::ShowText(int deck, int cue)
{
    const int first = deck == 0 ? MainCommand::kFirstDeckCueA : MainCommand::kFirstDeckCueB;
    m_menus.SetCuePointMenuText(first + cue, static_cast<unsigned long>(cue), deck);
}

void MainDeckCues::ShowTexts(int deck)
{
    m_menus.RefreshCueMenuTexts(deck);
}

// Without an engine deck the lock counts as off, so the console is asked to turn it on.
void MainDeckCues::ToggleLock(int deck)
{
    DJConsole* console = m_decks.CommandConsole();
    if (console == nullptr)
        return;
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    console->CmDeckSetCueBeatLock(DJDeckPosition(deck), !(engineDeck != nullptr && engineDeck->cueBeatLock));
    // The lock is read again from the deck after the command, so the button shows what the engine
    // now holds and not what was asked for.
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->GetCuePointPanel().SetCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock,
                                                    engineDeck != nullptr && engineDeck->cueBeatLock);
    m_menus.CheckMenuItems();
}

// The console takes the new length before it is stored under the deck's library number. The loop
// is not started here; RunLoop and ResizeLoop do that.
void MainDeckCues::KeepLength(int deck, int cue, int length)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckSetCueBeatLoopIndex(DJDeckPosition(deck), static_cast<unsigned long>(cue), length);
    m_kept.SaveDeckCueBeatLoop(int(m_tracks.DeckLibraryId(deck, "its beat loop was")), static_cast<unsigned long>(cue),
                               length);
}

// The panel work comes after the console has applied the loop, because the start and length drawn
// are read back from the deck.
void MainDeckCues::RunLoop(int deck, int cue)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckApplyCueBeatLoop(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    if (panel == nullptr)
        return;
    // The waveform gets a loop only if the deck reports one active, while the cue's loop button is
    // marked either way.
    if (engineDeck->IsLoopActive())
        panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
    panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(cue);
}

// The console drops the cue's loop, then -1 is stored where a length index would be. The sync
// display is retimed last, from the deck's position at that moment.
void MainDeckCues::ClearLoop(int deck, int cue)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckClearCueBeatLoop(DJDeckPosition(deck), static_cast<unsigned long>(cue));
    m_kept.SaveDeckCueBeatLoop(int(m_tracks.DeckLibraryId(deck, "its beat loop was")), static_cast<unsigned long>(cue),
                               -1);
    m_decks.SyncDisplayTiming(deck, engineDeck->GetCurrentPosition());
}

// The new length must reach the console before the loop is applied, or the deck would be told to
// run the loop with the length it had before. The display part needs a panel with a deck attached,
// but the length is stored even without one.
void MainDeckCues::ResizeLoop(int deck, int cue, int length)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    const auto n = static_cast<unsigned long>(cue);
    m_decks.CommandConsole()->CmDeckSetCueBeatLoopIndex(DJDeckPosition(deck), n, length);
    m_decks.CommandConsole()->CmDeckApplyCueBeatLoop(DJDeckPosition(deck), n);
    if (PanelHasDeck(deck)) {
        DJDeckGUI* panel = m_decks.DeckPanel(deck);
        if (engineDeck->IsLoopActive())
            panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(cue);
    }
    m_kept.SaveDeckCueBeatLoop(int(m_tracks.DeckLibraryId(deck, "its beat loop was")), n, length);
}

void MainDeckCues::ChooseLength(int deck, int length)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(static_cast<unsigned long>(length));
}

// Exactly one entry in the deck's row of length commands is marked. The index is capped at the
// last entry: in a row of 8 lengths, index 9 would mark first + 7. Without a panel the first
// length is marked.
void MainDeckCues::MarkLength(int deck)
{
    const int first = deck == 0 ? MainCommand::kFirstLoopLengthA : MainCommand::kFirstLoopLengthB;
    DJDeckGUI* panel = m_decks.DeckPanel(deck);
    const unsigned long length = panel != nullptr ? panel->GetCuePointPanel().GetBeatLoopLength().GetIndex() : 0;
    LMainMenu::CheckMenuItem(unsigned(first), unsigned(first + MainCommand::kLoopLengths - 1),
                             unsigned(first + int(std::min<unsigned long>(length, MainCommand::kLoopLengths - 1))));
}

// After the console removes the loop, the panel is given a loop of 0.0 beats and -1 as the applied
// cue, so no cue's loop button stays marked.
void MainDeckCues::StopLoop(int deck)
{
    if (m_decks.EngineDeck(deck) == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckRemoveCueBeatLoop(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        panel->UpdateBeatLoop(0.0);
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(-1);
    }
}

void MainDeckCues::LoopWholeTrack(int deck)
{
    DJDeck* engineDeck = m_decks.EngineDeck(deck);
    if (engineDeck == nullptr)
        return;
    m_decks.CommandConsole()->CmDeckLoopTrack(DJDeckPosition(deck));
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
        if (engineDeck->IsLoopActive())
            panel->GetScrollingWaveform().SetBeatLoop(engineDeck->GetLoopStart(), engineDeck->GetLoopLength());
        // This loop belongs to no cue, so a button left marked by an earlier cue loop is released.
        panel->GetCuePointPanel().SetAppliedCueBeatLoopButton(-1);
    }
    m_menus.CheckMenuItems();
}

void MainDeckCues::SaveLoop(int deck)
{
    m_kept.SaveDeckLoop(deck);
}

bool MainDeckCues::RefusesUnsafeDeckAction(int deck)
{
    return m_guards.RefusedAsUnsafeDeck(deck);
}

int MainDeckCues::AutoplayMode() const
{
    return m_state.autoplayMode;
}

void MainDeckCues::ShowAutoplayTip()
{
    m_guards.ShowAutoplayManualTip();
}

bool MainDeckCues::RefusesInAutoplay()
{
    return m_guards.RefusedByAutoplay(false);
}

void MainDeckCues::RefreshControls()
{
    m_menus.EnableControls();
}

void MainDeckCues::RefreshMarks()
{
    m_menus.CheckMenuItems();
}

void MainDeckCues::RefreshDeckView(int deck)
{
    m_decks.RefreshDeckView(deck);
}
