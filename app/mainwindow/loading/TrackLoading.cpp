/*
 * Brings library tracks onto the two decks and clears up when a deck lets one go. The commands
 * take the track from the list's selection, while the panels' message names the item itself; both
 * end in the decks' Load, which may still refuse. Deck numbers that come from outside are checked
 * before they reach a deck. Register connects these paths, the drag messages, the track cache and
 * the background updates to the command table.
 */
#include "TrackLoading.h"

#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, with the modifier bits.
constexpr uint32_t kAltBit = 0x00080000;

// Takes a long because messages carry one. Callers test before narrowing to int, so a value too
// wide for int cannot pass for deck 0 or 1.
bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

void TrackLoading::AddSelectedTrackToDeck(int deck)
{
    if (!IsDeck(deck))
        return;
    const long item = m_library.SelectedItem();
    // Item 0 is valid; a negative one means no usable selection. Nothing is loaded once the alert
    // closes, so the user selects a track and gives the command again.
    if (item < 0) {
        m_window.Alert(kAddTrackText, kAddTrackCaption);
        return;
    }
    m_decks.Load(deck, item);
}

void TrackLoading::AddSelectedTrackToFreestDeck()
{
    // With both decks busy and heard, the user picks the deck.
    const int freest = m_decks.FreestDeck();
    // The selection is looked at only after a deck is found, so with neither deck free the request
    // to select a track does not appear either.
    if (IsDeck(freest))
        AddSelectedTrackToDeck(freest);
}

void TrackLoading::AddTrackToDeck(int deck, long item)
{
    if (IsDeck(deck))
        m_decks.Load(deck, item);
}

void TrackLoading::DeckUnloaded(long deck)
{
    if (IsDeck(deck)) {
        const int d = int(deck);
        // The item must be read before ForgetTrack below: after that the deck no longer names it,
        // and the row that carries the mark could not be found.
        if (const long item = m_decks.LoadedItem(d); item >= 0)
            m_library.UnmarkDeck(item, d);
        m_decks.ForgetTrack(d);
    }
    // Outside the check, so the controls are brought up to date even when the message names no
    // deck.
    m_window.RefreshControls();
}

void TrackLoading::StopConverting(long deck)
{
    if (IsDeck(deck))
        m_decks.StopConverting(int(deck));
}

bool TrackLoading::Register(CommandTable& table)
{
    DeckPairRows add;
    add.idA = MainCommand::kAddToDeckA;
    add.idB = MainCommand::kAddToDeckB;
    add.owner = kOwner;
    add.handler = [this](int deck, int) { AddSelectedTrackToDeck(deck); };
    add.enabled = [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kLoading) && s.selectedCount > 0; };
    add.defaultKeys[0] = 'A';
    add.defaultKeys[1] = kAltBit | 'A';
    // Each result is kept in its own variable and joined only at the return, so one refusal does
    // not skip the registrations after it.
    const bool adds = table.Register(add);

    CommandRow freest;
    freest.id = MainCommand::kAddToFreestDeck;
    freest.owner = kOwner;
    freest.handler = [this](int) { AddSelectedTrackToFreestDeck(); };
    // Unlike the two rows above, this one asks for no selection; without one, the handler shows
    // the alert if a deck is free.
    freest.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kLoading); };
    const bool freestDeck = table.Register(freest);

    CommandRow cache;
    cache.id = MainCommand::kCmdCacheTracks;
    cache.owner = kOwner;
    cache.handler = [this](int) { m_library.CacheSelected(); };
    cache.enabled = [](const MenuSnapshot& s) {
        return s.Provides(MainRole::kLibraryTools) && s.selectedCount > 0 && s.selectedCacheable;
    };
    const bool caches = table.Register(cache);

    // The window's idle work; always there.
    CommandRow start;
    start.id = MainCommand::kCmdStartBackgroundUpdate;
    start.owner = kOwner;
    start.handler = [this](int) { m_window.StartBackgroundUpdate(); };
    const bool starts = table.Register(start);
    CommandRow stop;
    stop.id = MainCommand::kCmdStopBackgroundUpdate;
    stop.owner = kOwner;
    stop.handler = [this](int) { m_window.StopBackgroundUpdate(); };
    const bool stops = table.Register(stop);

    const bool unloaded = table.RegisterMessage(MainCommand::kMessageDeckUnloaded, kOwner,
                                                [this](long a, long) { DeckUnloaded(a); });
    const bool stopConverting = table.RegisterMessage(MainCommand::kMessageStopConverting, kOwner,
                                                      [this](long a, long) { StopConverting(a); });
    const bool dragStart = table.RegisterMessage(MainCommand::kMessageTrackDragStart, kOwner,
                                                 [this](long, long) { m_drag.ShowDropTargets(); });
    // The drag messages use both values for a screen position, so no deck is checked here.
    const bool dragMove = table.RegisterMessage(MainCommand::kMessageTrackDragMove, kOwner,
                                                [this](long x, long y) { m_drag.Dragging(x, y); });
    const bool dragEnd = table.RegisterMessage(MainCommand::kMessageTrackDragEnd, kOwner,
                                               [this](long x, long y) { m_drag.Dropped(x, y); });
    // A message naming no deck is deck A's, as with every panel message.
    const bool load = table.RegisterMessage(MainCommand::kMessageAddTrackToDeck, kOwner,
                                            [this](long a, long b) { AddTrackToDeck(IsDeck(a) ? int(a) : 0, b); });
    return adds && freestDeck && caches && starts && stops && unloaded && stopConverting && dragStart && dragMove &&
           dragEnd && load;
}
