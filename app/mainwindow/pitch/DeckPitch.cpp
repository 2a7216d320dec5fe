/*
 * Carries out pitch, sync, beat mode, vinyl and scratch commands for two decks: it checks the
 * deck, changes the console and then has the panels show the result. A drag arrives as
 * BeginScratch, Scratch and EndScratch, and is either a real scratch or, on a playing deck without
 * vinyl, a temporary pitch bend. The m_bending flag of each deck records which one is under way,
 * so those calls have to come in that order. Register ties the menu rows and the panels' messages
 * to these methods.
 */
#include "DeckPitch.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, with the modifier bits.
constexpr uint32_t kShiftBit = 0x00020000, kAltBit = 0x00080000;

bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

// A message's value as an int; the narrower limits leave room for a bend's
// multiple of it.
int Narrow(long value)
{
    // Where long is wider than int, a plain cast could turn a huge value into one of the wrong
    // sign; clamping stops it at the nearest limit.
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}
int NarrowForBend(long value)
{
    // INT_MAX / 16 is 134217727, so a factor of up to 15 still fits in an int and leaves about
    // that much again for the kept pitch added in Scratch.
    return int(std::clamp<long>(value, INT_MIN / 16, INT_MAX / 16));
}

} // namespace

bool DeckPitch::Usable(int deck) const
{
    // IsDeck runs first so that HasDeck is not asked about a bad number; callers also depend on it
    // before they index m_bending.
    return IsDeck(deck) && m_decks.HasDeck(deck);
}

void DeckPitch::Pitch(int deck, int pitch)
{
    if (!Usable(deck) || !m_console.SetPitch(deck, pitch))
        return;
    // A synced deck that keeps the beat stays synced through a pitch change. One that does not
    // goes through Unsync, and the new pitch is shown before the panel's pitch is applied.
    if (!m_decks.IsSynced(deck) || m_decks.KeepsBeat(deck)) {
        m_panels.ShowPitch(deck, pitch);
        return;
    }
    Unsync(deck);
    m_panels.ShowPitch(deck, pitch);
    m_panels.ApplyPanelPitch(deck);
}

void DeckPitch::Nudge(int deck, int pitch)
{
    if (!Usable(deck))
        return;
    pitch = std::clamp(pitch, 0, kPitchMax);
    if (!m_console.NudgePitch(deck, pitch))
        return;
    // Unlike Pitch, a nudge does not call Unsync, and the pitch shown for a synced deck is left
    // alone.
    if (!m_decks.IsSynced(deck))
        m_panels.ShowPitch(deck, pitch);
}

void DeckPitch::PitchLock(int deck, bool on)
{
    if (!Usable(deck) || m_scratching.RefusesUnsafeDeck(deck))
        return;
    m_console.SetPitchLock(deck, on);
    m_panels.ShowPitchLock(deck);
}

void DeckPitch::Sync(int deck)
{
    if (!Usable(deck) || m_scratching.RefusesUnsafeDeck(deck))
        return;
    // Zero means the sync took; any other value is the reason handed to the alert.
    if (const int reason = m_console.Sync(deck); reason != 0) {
        m_panels.ShowSyncAlert(deck, reason);
        return;
    }
    m_panels.ShowSync(deck);
}

void DeckPitch::Unsync(int deck)
{
    if (!Usable(deck) || m_scratching.RefusesUnsafeDeck(deck))
        return;
    m_console.Unsync(deck);
    m_panels.ShowSync(deck);
}

void DeckPitch::SyncToggle(int deck)
{
    if (!Usable(deck) || m_scratching.RefusesUnsafeDeck(deck))
        return;
    if (m_decks.IsSynced(deck))
        Unsync(deck);
    else
        Sync(deck);
}

void DeckPitch::ToggleStrictBeat(int deck)
{
    if (Usable(deck))
        m_modes.ShowStrictBeat(deck, m_console.ToggleStrictBeat(deck));
}

void DeckPitch::ToggleVinyl(int deck)
{
    if (Usable(deck))
        m_modes.ShowVinyl(deck, m_console.ToggleVinyl(deck));
}

void DeckPitch::ToggleMidiScratchMode(int deck)
{
    // Asks only for a valid number and not for a loaded deck, so the mode can be switched on an
    // empty one.
    if (!IsDeck(deck))
        return;
    if (m_modes.MidiScratchMode(deck)) {
        m_modes.EndMidiScratchMode(deck);
        return;
    }
    m_modes.TurnOnMidiScratchMode(deck);
    // A scratch already running goes on under the mode.
    if (!m_decks.IsScratching(deck))
        m_modes.BeginMidiScratch(deck);
}

void DeckPitch::PitchChanged(int deck)
{
    if (Usable(deck))
        m_panels.ShowEnginePitch(deck, m_decks.IsSynced(deck));
}

void DeckPitch::BeginScratch(int deck, int sample)
{
    if (!Usable(deck))
        return;
    // The kind of gesture is settled here and kept until it ends, so switching vinyl midway does
    // not turn a bend into a scratch.
    m_bending[deck] = m_decks.IsPlaying(deck) && !m_decks.IsVinyl(deck);
    if (m_bending[deck]) {
        m_panels.KeepSliderPitch(deck);
        return;
    }
    if (m_scratching.RefusesScratch())
        return;
    m_scratching.StartScratch(deck, std::clamp(sample, 0, m_decks.EndSample(deck)));
    m_scratching.ShowScratching(deck, true);
}

void DeckPitch::Scratch(int deck, int sample)
{
    if (!Usable(deck))
        return;
    if (m_bending[deck]) {
        // In a bend, sample is an offset from the kept pitch, not from the last step: 3 and then 5
        // gives the kept pitch plus 5 units, not 8. In a scratch it is a place in the track,
        // clamped to its end.
        Pitch(deck, m_panels.KeptPitch(deck) + sample * kBendPitchPerUnit);
        return;
    }
    if (!m_decks.IsScratching(deck))
        return;
    sample = std::clamp(sample, 0, m_decks.EndSample(deck));
    m_scratching.ScratchTo(deck, sample);
    m_scratching.ShowScratchAt(deck, sample);
}

void DeckPitch::EndScratch(int deck)
{
    if (!Usable(deck))
        return;
    if (m_bending[deck]) {
        m_bending[deck] = false;
        Pitch(deck, m_panels.KeptPitch(deck));
        return;
    }
    if (!m_decks.IsScratching(deck))
        return;
    m_scratching.EndScratch(deck);
    m_scratching.ShowScratching(deck, false);
}

// Starts a bend without the playing and vinyl test of BeginScratch; Scratch and EndScratch then
// carry it on and finish it.
void DeckPitch::BeginBend(int deck)
{
    if (!Usable(deck))
        return;
    m_bending[deck] = true;
    m_panels.KeepSliderPitch(deck);
}

// Drops the flag without putting the kept pitch back, and works even when the deck is no longer
// loaded.
void DeckPitch::CancelBend(int deck)
{
    if (IsDeck(deck))
        m_bending[deck] = false;
}

bool DeckPitch::IsBending(int deck) const
{
    return IsDeck(deck) && m_bending[deck];
}

bool DeckPitch::Register(CommandTable& table)
{
    DeckPairRows sync;
    sync.idA = MainCommand::kSyncToA;
    sync.idB = MainCommand::kSyncToB;
    sync.owner = kOwner;
    sync.handler = [this](int deck, int) { SyncToggle(deck); };
    sync.enabled = [](const MenuSnapshot& s, int deck) {
        return s.Provides(MainRole::kPitch) && DeckTrackItemEnabled(s, deck);
    };
    sync.checked = [](const MenuSnapshot& s, int deck) { return s.deck[deck].syncRole == 2; };
    sync.defaultKeys[0] = 'S';
    sync.defaultKeys[1] = kAltBit | 'S';
    const bool syncs = table.Register(sync);

    DeckPairRows freestyle;
    freestyle.idA = MainCommand::kCmdFreeStyleA;
    freestyle.idB = MainCommand::kCmdFreeStyleB;
    freestyle.owner = kOwner;
    freestyle.handler = [this](int deck, int) { ToggleStrictBeat(deck); };
    freestyle.enabled = [](const MenuSnapshot& s, int deck) { return s.deck[deck].attached; };
    // The mark is inverted: the row is ticked while strict beat is off.
    freestyle.checked = [](const MenuSnapshot& s, int deck) { return !s.deck[deck].strictBeat; };
    freestyle.defaultKeys[0] = kShiftBit | 'S';
    freestyle.defaultKeys[1] = kAltBit | kShiftBit | 'S';
    const bool freestyles = table.Register(freestyle);

    DeckPairRows vinyl;
    vinyl.idA = MainCommand::kCmdVinylA;
    vinyl.idB = MainCommand::kCmdVinylB;
    vinyl.owner = kOwner;
    vinyl.handler = [this](int deck, int) { ToggleVinyl(deck); };
    vinyl.enabled = [](const MenuSnapshot& s, int deck) { return s.deck[deck].attached; };
    vinyl.checked = [](const MenuSnapshot& s, int deck) { return s.deck[deck].vinyl; };
    const bool vinyls = table.Register(vinyl);

    DeckPairRows lock;
    lock.idA = MainCommand::kCmdPitchLockA;
    lock.idB = MainCommand::kCmdPitchLockB;
    lock.owner = kOwner;
    // The row flips the present lock, while kMessagePitchLock below sets the state it carries.
    lock.handler = [this](int deck, int) { PitchLock(deck, !m_decks.IsPitchLocked(deck)); };
    lock.enabled = [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kPitch); };
    const bool locks = table.Register(lock);

    DeckPairRows scratchMode;
    scratchMode.idA = MainCommand::kCmdScratchModeA;
    scratchMode.idB = MainCommand::kCmdScratchModeB;
    scratchMode.owner = kOwner;
    scratchMode.handler = [this](int deck, int) { ToggleMidiScratchMode(deck); };
    scratchMode.enabled = [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kMidi); };
    const bool scratchModes = table.Register(scratchMode);

    // A message naming no deck is deck A's, as with every panel message.
    auto deckOf = [](long a) { return IsDeck(a) ? int(a) : 0; };
    // Scratch and pitch values get the tighter limits; Narrow is enough for the scratch start and
    // the nudge, whose methods clamp the value again before using it.
    const struct {
        int message;
        void (*handle)(DeckPitch&, int deck, long b);
    } messages[] = {
        { MainCommand::kMessageBeatMode, [](DeckPitch& p, int deck, long) { p.ToggleStrictBeat(deck); } },
        { MainCommand::kMessageVinylMode, [](DeckPitch& p, int deck, long) { p.ToggleVinyl(deck); } },
        { MainCommand::kMessageScratchStart, [](DeckPitch& p, int deck, long b) { p.BeginScratch(deck, Narrow(b)); } },
        { MainCommand::kMessageScratch, [](DeckPitch& p, int deck, long b) { p.Scratch(deck, NarrowForBend(b)); } },
        { MainCommand::kMessageScratchEnd, [](DeckPitch& p, int deck, long) { p.EndScratch(deck); } },
        { MainCommand::kMessagePitch, [](DeckPitch& p, int deck, long b) { p.Pitch(deck, NarrowForBend(b)); } },
        { MainCommand::kMessagePitchBend, [](DeckPitch& p, int deck, long b) { p.Nudge(deck, Narrow(b)); } },
        { MainCommand::kMessageSync, [](DeckPitch& p, int deck, long) { p.Sync(deck); } },
        { MainCommand::kMessageUnsync, [](DeckPitch& p, int deck, long) { p.Unsync(deck); } },
        { MainCommand::kMessagePitchLock, [](DeckPitch& p, int deck, long b) { p.PitchLock(deck, b != 0); } },
    };
    bool delivered = true;
    for (const auto& m : messages) {
        auto handle = m.handle;
        delivered = table.RegisterMessage(m.message, kOwner,
                                          [this, handle, deckOf](long a, long b) { handle(*this, deckOf(a), b); }) &&
                    delivered;
    }
    // The pairs' results were kept in separate constants, so one refused pair does not stop the
    // registrations after it.
    return syncs && freestyles && vinyls && locks && scratchModes && delivered;
}
