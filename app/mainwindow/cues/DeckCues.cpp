/*
 * Turns menu commands, keys and panel messages about cue points and beat loops into calls on the
 * ports, for decks A and B. Register binds both routes to the public methods, so using a cue from
 * a button and from the menu passes the same tests. A method asks the read ports whether deck, cue
 * and mode allow the action, then has the other ports carry it out. No cue or loop state is kept
 * here, so tests read what the ports report at that moment. The bound handlers hold this object's
 * address, so it has to outlive their use in the table.
 */
#include "DeckCues.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character or the special key's code in the top
// byte, with the modifier bits.
constexpr uint32_t kShiftBit = 0x00020000, kAltBit = 0x00080000;
constexpr uint32_t kUpKey = uint32_t(0x7E) << 24, kDownKey = uint32_t(0x7D) << 24;

// Register computes ids as a block's first id plus an index, so a count that differed from the id
// list's would leave ids without a row or run past the block.
static_assert(DeckCues::kCues == MainCommand::kCuePoints && DeckCues::kLoopLengths == MainCommand::kLoopLengths);

// Takes a long so that a message's value is tested whole, before a cast to int could cut it down
// to a valid deck.
bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

bool IsCue(long cue)
{
    return cue >= 0 && cue < DeckCues::kCues;
}

// A panel message naming no deck is deck A's.
int DeckOf(long a)
{
    return IsDeck(a) ? int(a) : 0;
}

// IsDeck stands before the indexing because s.deck has no entry for other values. The shift binds
// before the mask: with shownCueColumns 0x0F, cue 3 gives 1 and is enabled, cue 4 gives 0.
bool CueItemEnabled(const MenuSnapshot& s, int deck, int cue)
{
    return s.Provides(MainRole::kCuePoints) && IsDeck(deck) && s.deck[deck].loaded &&
           (s.deck[deck].shownCueColumns >> cue & 1u) != 0;
}

bool LoopItemEnabled(const MenuSnapshot& s, int deck)
{
    return s.Provides(MainRole::kCuePoints) && IsDeck(deck) && s.deck[deck].loaded;
}

} // namespace

bool DeckCues::HasCue(int deck, int cue) const
{
    return IsDeck(deck) && IsCue(cue) && m_decks.HasDeck(deck) && m_decks.HasPanel(deck);
}

void DeckCues::UseCue(int deck, int cue)
{
    // HasCue goes first because the refusal tells the user something; a call for a cue that is not
    // there must stay silent.
    if (!HasCue(deck, cue) || m_window.RefusesUnsafeDeckAction(deck))
        return;
    if (!m_decks.IsLoaded(deck) || !m_state.ShowsCue(deck, cue))
        return;
    // An unset cue point is set and nothing more: the deck is neither moved nor started.
    if (!m_state.CueIsSet(deck, cue)) {
        m_points.Set(deck, cue);
        return;
    }
    // Mode 1 (starting) blocks the seek just as mode 2 does. The start below runs on both
    // branches, and after the seek, so a stopped deck begins at the cue point when autoplay is
    // off.
    if (m_window.AutoplayMode() == 0)
        m_points.SeekTo(deck, cue);
    else
        m_window.ShowAutoplayTip();
    if (!m_decks.IsPlaying(deck))
        m_points.Play(deck);
}

// True means the caller must stop, and the tip has then been shown. Callers ask it last, so that a
// call with nothing to clear shows no tip.
bool DeckCues::RefusedByLock(int deck)
{
    if (!m_state.CuesLocked(deck))
        return false;
    m_points.ShowLocked(deck);
    return true;
}

void DeckCues::ClearCue(int deck, int cue)
{
    if (!HasCue(deck, cue) || !m_decks.IsLoaded(deck) || !m_state.CueIsSet(deck, cue) || RefusedByLock(deck))
        return;
    m_points.Unset(deck, cue);
}

void DeckCues::ApplyCueLoop(int deck, int cue)
{
    if (!HasCue(deck, cue) || !m_decks.HasBeats(deck))
        return;
    // The button works as a toggle.
    if (m_state.AppliedCueLoop(deck) == cue) {
        // Comes before the autoplay refusal, so an applied loop can still be switched off in
        // autoplay. RemoveAppliedLoop asks about Safe Live Mode itself, and may leave the loop
        // running.
        RemoveAppliedLoop(deck);
        m_window.RefreshDeckView(deck);
        return;
    }
    if (m_window.RefusesInAutoplay() || m_window.RefusesUnsafeDeckAction(deck))
        return;
    // RunLoop is given no length, so a cue without one (-1) must first get the chooser's. A cue
    // that already keeps length 3 runs at 3, whatever the chooser shows.
    if (m_state.CueLoopLength(deck, cue) < 0)
        m_loops.KeepLength(deck, cue, m_state.ChosenLength(deck));
    m_loops.RunLoop(deck, cue);
    m_window.RefreshMarks();
    m_window.RefreshDeckView(deck);
}

void DeckCues::LengthChosen(int deck)
{
    if (!IsDeck(deck))
        return;
    // Marked before the tests below, so the menu follows the chooser even when no loop is there to
    // change.
    m_loops.MarkLength(deck);
    if (!m_decks.HasDeck(deck) || !m_decks.HasPanel(deck) || !m_decks.HasBeats(deck))
        return;
    const int applied = m_state.AppliedCueLoop(deck);
    // With no applied loop the value is -1, which IsCue turns away before autoplay's refusal could
    // bother the user.
    if (!IsCue(applied) || m_window.RefusesInAutoplay())
        return;
    m_loops.KeepLength(deck, applied, m_state.ChosenLength(deck));
    m_loops.RunLoop(deck, applied);
    m_window.RefreshDeckView(deck);
}

void DeckCues::ClearCueLoop(int deck, int cue)
{
    if (!HasCue(deck, cue) || !m_decks.IsLoaded(deck) || RefusedByLock(deck))
        return;
    // Another cue's running loop is left alone: with cue 2 applied, clearing cue 5 goes straight
    // to ClearLoop.
    if (m_state.IsLoopActive(deck) && m_state.AppliedCueLoop(deck) == cue)
        RemoveAppliedLoop(deck);
    m_loops.ClearLoop(deck, cue);
}

void DeckCues::ChooseLoopLength(int deck, int length)
{
    if (IsDeck(deck) && length >= 0 && length < kLoopLengths && m_decks.PanelHasDeck(deck))
        m_loops.ChooseLength(deck, length);
}

void DeckCues::StepBeatLoop(int deck, int step)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || !m_decks.IsLoaded(deck) || !m_state.IsLoopActive(deck))
        return;
    // Only a beat loop on a cue resizes: the whole track's has no length.
    const double beats = m_state.LoopBeats(deck);
    // Stepping up from 32 beats or down from 0.125 finds no room, and a whole-track loop's
    // negative length fails both ways.
    const bool room = step > 0 ? beats > 0 && beats < kLongestLoopBeats : beats > kShortestLoopBeats;
    const int applied = m_state.AppliedCueLoop(deck);
    if (!room || !IsCue(applied))
        return;
    // Steps the kept index, not the beats: 5 becomes 6 or 4. Index 11 stepped up gives 12 and
    // index 0 stepped down gives -1, and both stop here.
    const int length = m_state.CueLoopLength(deck, applied) + step;
    if (length < 0 || length >= kLoopLengths)
        return;
    ResizeCueLoop(deck, applied, length);
}

// Tests deck and cue but hands length on as given; callers bring it into 0 to 11 first, as
// StepBeatLoop does.
void DeckCues::ResizeCueLoop(int deck, int cue, int length)
{
    if (IsDeck(deck) && IsCue(cue) && m_decks.HasDeck(deck))
        m_loops.ResizeLoop(deck, cue, length);
}

void DeckCues::RemoveAppliedLoop(int deck)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || !m_decks.IsLoaded(deck) || !m_state.IsLoopActive(deck))
        return;
    // Asked once a loop is known to run, so the user gets no refusal when there was nothing to
    // stop.
    if (m_window.RefusesUnsafeDeckAction(deck))
        return;
    m_loops.StopLoop(deck);
    m_window.RefreshMarks();
}

void DeckCues::IncreaseBeatLoop(int deck)
{
    StepBeatLoop(deck, 1);
}

void DeckCues::DecreaseBeatLoop(int deck)
{
    StepBeatLoop(deck, -1);
}

void DeckCues::WholeTrackLoopToggle(int deck)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || m_window.RefusesUnsafeDeckAction(deck))
        return;
    // Mode 1 still allows the toggle; the menu row's predicate draws the same line at mode 2.
    if (!m_decks.IsLoaded(deck) || m_window.AutoplayMode() == 2)
        return;
    // Negative beats mean the whole track is looping. A running 4-beat loop therefore takes the
    // other branch and asks for the whole-track loop instead of just stopping.
    if (m_state.IsLoopActive(deck) && m_state.LoopBeats(deck) < 0)
        RemoveAppliedLoop(deck);
    else
        m_loops.LoopWholeTrack(deck);
}

void DeckCues::ToggleCueLock(int deck)
{
    if (IsDeck(deck))
        m_points.ToggleLock(deck);
}

void DeckCues::SaveLoop(int deck)
{
    if (IsDeck(deck))
        m_store.SaveLoop(deck);
}

void DeckCues::ClearCueAndLoop(int deck, long cue)
{
    if (!IsDeck(deck) || m_window.RefusesUnsafeDeckAction(deck))
        return;
    // ClearCue and ClearCueLoop test separately, so a cue with no point set can still lose its
    // loop. A value that is no cue clears nothing, yet the controls are refreshed.
    if (IsCue(cue)) {
        ClearCue(deck, int(cue));
        ClearCueLoop(deck, int(cue));
    }
    m_window.RefreshControls();
}

bool DeckCues::Register(CommandTable& table)
{
    bool all = true;
    auto add = [&](int idA, int idB, std::function<void(int deck, int value)> handler,
                   std::function<bool(const MenuSnapshot&, int deck)> enabled,
                   std::function<bool(const MenuSnapshot&, int deck)> checked, uint32_t keyA, uint32_t keyB) {
        DeckPairRows pair;
        pair.idA = idA;
        pair.idB = idB;
        pair.owner = kOwner;
        pair.handler = std::move(handler);
        pair.enabled = std::move(enabled);
        pair.checked = std::move(checked);
        pair.defaultKeys[0] = keyA;
        pair.defaultKeys[1] = keyB;
        // Register stands left of && so that it still runs after an earlier refusal; swapped, one
        // refused pair would keep the later ones out of the table.
        all = table.Register(pair) && all;
    };
    for (int cue = 0; cue < kCues; ++cue) {
        // Cue point n on the digit n + 1; deck B's with Alt.
        const uint32_t digit = uint32_t('1' + cue);
        // The handlers run long after this loop, so they capture cue by value. Cue 0 gets '1' and
        // cue 7 gets '8', with kAltBit added for deck B.
        add(MainCommand::kFirstDeckCueA + cue, MainCommand::kFirstDeckCueB + cue,
            [this, cue](int deck, int) { UseCue(deck, cue); },
            [cue](const MenuSnapshot& s, int deck) { return CueItemEnabled(s, deck, cue); }, nullptr, digit,
            kAltBit | digit);
        add(MainCommand::kFirstCueBeatLoopA + cue, MainCommand::kFirstCueBeatLoopB + cue,
            [this, cue](int deck, int) { ApplyCueLoop(deck, cue); },
            [cue](const MenuSnapshot& s, int deck) { return CueItemEnabled(s, deck, cue); },
            [cue](const MenuSnapshot& s, int deck) { return IsDeck(deck) && s.deck[deck].appliedCueLoop == cue; }, 0,
            0);
    }
    // The chooser's lengths: the menu marks the chosen one when the panel
    // says so, not from the snapshot.
    for (int length = 0; length < kLoopLengths; ++length)
        add(MainCommand::kFirstLoopLengthA + length, MainCommand::kFirstLoopLengthB + length,
            [this, length](int deck, int) { ChooseLoopLength(deck, length); },
            [](const MenuSnapshot& s, int deck) { return IsDeck(deck) && s.deck[deck].attached; }, nullptr, 0, 0);
    add(MainCommand::kCmdCueLockA, MainCommand::kCmdCueLockB, [this](int deck, int) { ToggleCueLock(deck); },
        [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kCuePoints); },
        [](const MenuSnapshot& s, int deck) { return IsDeck(deck) && s.deck[deck].hasDeck && s.deck[deck].cueLock; },
        0, 0);
    add(MainCommand::kCmdLoopTrackA, MainCommand::kCmdLoopTrackB, [this](int deck, int) { WholeTrackLoopToggle(deck); },
        [](const MenuSnapshot& s, int deck) { return LoopItemEnabled(s, deck) && s.autoplayMode != 2; },
        [](const MenuSnapshot& s, int deck) { return IsDeck(deck) && s.deck[deck].wholeTrackLoop; }, 0, 0);
    add(MainCommand::kCmdIncreaseBeatLoopA, MainCommand::kCmdIncreaseBeatLoopB,
        [this](int deck, int) { IncreaseBeatLoop(deck); },
        [](const MenuSnapshot& s, int deck) {
            // The same limits as StepBeatLoop, here read from the snapshot to grey the item; the
            // method tests again against the live state.
            return LoopItemEnabled(s, deck) && s.deck[deck].loopApplied && s.deck[deck].loopBeats > 0 &&
                   s.deck[deck].loopBeats < kLongestLoopBeats;
        },
        nullptr, kShiftBit | kUpKey, kAltBit | kShiftBit | kUpKey);
    add(MainCommand::kCmdDecreaseBeatLoopA, MainCommand::kCmdDecreaseBeatLoopB,
        [this](int deck, int) { DecreaseBeatLoop(deck); },
        [](const MenuSnapshot& s, int deck) {
            return LoopItemEnabled(s, deck) && s.deck[deck].loopApplied && s.deck[deck].loopBeats > kShortestLoopBeats;
        },
        nullptr, kShiftBit | kDownKey, kAltBit | kShiftBit | kDownKey);
    add(MainCommand::kCmdSaveLoopA, MainCommand::kCmdSaveLoopB, [this](int deck, int) { SaveLoop(deck); },
        [](const MenuSnapshot& s, int deck) { return LoopItemEnabled(s, deck) && s.deck[deck].panelLooping; },
        nullptr, 0, 0);

    auto message = [&](int id, std::function<void(long a, long b)> handler) {
        all = table.RegisterMessage(id, kOwner, std::move(handler)) && all;
    };
    // A cue point the panel moved: kept with the deck's track, its menu text.
    message(MainCommand::kMessageCueMoved, [this](long a, long b) {
        if (!IsCue(b))
            return;
        // Saving needs an exact deck, while the text falls back to deck A: a = 5, b = 2 saves
        // nothing and shows cue 2's text for deck A.
        if (IsDeck(a))
            m_store.Save(int(a), int(b));
        m_store.ShowText(DeckOf(a), int(b));
    });
    message(MainCommand::kMessageSaveAllCuePoints, [this](long a, long) {
        if (!IsDeck(a))
            return;
        for (int cue = 0; cue < kCues; ++cue)
            m_store.Save(int(a), cue);
        // Reload puts the stored points onto the panel, so it must follow all eight saves; earlier
        // it would show points not yet replaced.
        m_store.Reload(int(a));
    });
    message(MainCommand::kMessageCue, [this](long a, long b) {
        if (IsCue(b))
            UseCue(DeckOf(a), int(b));
        m_window.RefreshControls();
    });
    message(MainCommand::kMessageClearCue, [this](long a, long b) { ClearCueAndLoop(DeckOf(a), b); });
    message(MainCommand::kMessageApplyBeatLoop, [this](long a, long b) {
        if (IsCue(b))
            ApplyCueLoop(DeckOf(a), int(b));
        m_window.RefreshControls();
    });
    message(MainCommand::kMessageClearBeatLoop, [this](long a, long b) {
        if (IsCue(b))
            ClearCueLoop(DeckOf(a), int(b));
        m_window.RefreshControls();
    });
    message(MainCommand::kMessageLoopLengthChanged, [this](long a, long) { LengthChosen(DeckOf(a)); });
    message(MainCommand::kMessageToggleCueLock, [this](long a, long) { ToggleCueLock(DeckOf(a)); });
    // Names its deck exactly: any other value asks nothing.
    message(MainCommand::kMessageCueCleared, [this](long a, long) {
        if (IsDeck(a))
            m_store.ShowTexts(int(a));
    });
    message(MainCommand::kMessageSaveLoop, [this](long a, long) { SaveLoop(DeckOf(a)); });
    return all;
}
