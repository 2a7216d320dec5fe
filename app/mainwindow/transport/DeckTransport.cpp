/*
 * Carries out start, stop, cue, jump, reset, clear and seek requests for the two decks. A request
 * comes in as a menu command or a panel message through Register, is checked for a real deck and
 * for refusals, and is then passed to the interfaces that work the console, the window and the
 * panel. Refusals tell the user why, so they are asked after the silent checks. Play and Pause
 * change the deck first and the display afterwards, so the buttons follow what the deck really
 * did.
 */
#include "DeckTransport.h"

#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, with the modifier bits.
constexpr uint32_t kSpaceKey = ' ', kShiftBit = 0x00020000, kAltBit = 0x00080000;

// Takes a long so that a message value can be tested before it is narrowed to int.
bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

void DeckTransport::Play(int deck)
{
    // The order matters: HasDeck is asked only for a valid index, and the refusal comes last
    // because it shows a message, which a missing deck should not cause.
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || m_window.RefusesStartOrStop(deck))
        return;
    // The sync is ended before the start, since the deck would otherwise be tied to one that is
    // not playing.
    if (m_decks.FollowsStoppedDeck(deck))
        m_window.Unsync(deck);
    // A track played to its end plays again from the start, and counts.
    const bool restart = m_decks.IsAtEnd(deck);
    // The end position was read into restart beforehand, because after this seek the deck no
    // longer stands at its end and the play could not be counted below.
    if (restart)
        m_window.SeekToStart(deck);
    // A failed start returns before CountPlay, so it adds no play. An ended sync and the seek to
    // the start are not undone.
    if (!m_decks.Start(deck)) {
        m_window.ShowStartFailed(deck);
        return;
    }
    if (restart)
        m_window.CountPlay(deck);
    m_window.AudioStarted();
    m_window.ShowPlaying(deck);
}

void DeckTransport::Pause(int deck)
{
    // IsRunning also covers a deck that is still starting, so that one can be paused too. A
    // stopped deck returns before the refusal is asked and shows no message.
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || !m_decks.IsRunning(deck) || m_window.RefusesStartOrStop(deck))
        return;
    m_decks.Stop(deck);
    m_window.ShowPaused(deck);
}

void DeckTransport::PlayPause(int deck)
{
    if (!IsDeck(deck) || !m_decks.IsLoaded(deck))
        return;
    if (m_decks.IsPlaying(deck))
        Pause(deck);
    else
        Play(deck);
}

void DeckTransport::JumpToStart(int deck)
{
    if (IsDeck(deck))
        m_actions.JumpToStart(deck);
}

void DeckTransport::CuePause(int deck, unsigned long cue)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || m_actions.RefusesCuePause(deck))
        return;
    m_actions.CuePause(deck, cue);
}

void DeckTransport::ResetDeck(int deck)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || m_actions.RefusesUnsafeDeckAction(deck))
        return;
    m_actions.Reset(deck);
}

void DeckTransport::ClearDeck(int deck)
{
    if (!IsDeck(deck) || !m_decks.HasDeck(deck) || m_actions.RefusesUnsafeDeckAction(deck))
        return;
    m_actions.Clear(deck);
}

void DeckTransport::SafeLiveRequest(int message, long deck)
{
    // Outside Safe Live Mode the request is dropped. A kMessageSafeLiveGuard request matches
    // neither branch below: its whole effect is the refusal and the message to the user that this
    // test may bring.
    if (!m_safeLive.SafeLiveMode() || !IsDeck(deck) || m_actions.RefusesUnsafeDeckAction(int(deck)))
        return;
    if (message == MainCommand::kMessageSafeLivePlay) {
        if (!m_safeLive.RefusesWhileHeard(int(deck)))
            PlayPause(int(deck));
    } else if (message == MainCommand::kMessageSafeLiveJump) {
        // Goes to the panel's own jump and not to JumpToStart, which in Safe Live Mode can lead
        // the panel to ask the window again.
        m_safeLive.PanelJumpToStart(int(deck));
    }
}

void DeckTransport::SeekRequest(long named, long position)
{
    if (m_seeking.RefusesSeek())
        return;
    // DeckOf answers -1 when nothing matches, and IsDeck then drops the seek.
    if (const int deck = m_seeking.DeckOf(named); IsDeck(deck))
        m_seeking.Seek(deck, position);
}

bool DeckTransport::Register(CommandTable& table)
{
    // One DeckPairRows describes the same command for both decks: idA and defaultKeys[0] belong to
    // deck A, idB and defaultKeys[1] to deck B, and the handler is given the deck.
    DeckPairRows playPause;
    playPause.idA = MainCommand::kCmdPlayPauseA;
    playPause.idB = MainCommand::kCmdPlayPauseB;
    playPause.owner = kOwner;
    playPause.handler = [this](int deck, int) { PlayPause(deck); };
    playPause.enabled = [](const MenuSnapshot& s, int deck) {
        return s.Provides(MainRole::kTransport) && DeckTrackItemEnabled(s, deck);
    };
    // Deck B's on Shift+Space: the desktops keep Ctrl+Space.
    playPause.defaultKeys[0] = kSpaceKey;
    playPause.defaultKeys[1] = kShiftBit | kSpaceKey;
    // Each result is kept in its own variable and joined only at the end, so a refused
    // registration does not stop the later ones.
    const bool commands = table.Register(playPause);

    DeckPairRows jump;
    jump.idA = MainCommand::kCmdJumpToStartA;
    jump.idB = MainCommand::kCmdJumpToStartB;
    jump.owner = kOwner;
    jump.handler = [this](int deck, int) { JumpToStart(deck); };
    jump.enabled = [](const MenuSnapshot& s, int deck) {
        // The index is tested before it is used on s.deck. This row asks for an attached deck
        // where the others ask for the transport role.
        return (deck == 0 || deck == 1) && s.deck[deck].attached && DeckTrackItemEnabled(s, deck);
    };
    jump.defaultKeys[0] = 'B';
    jump.defaultKeys[1] = kAltBit | 'B';
    const bool jumps = table.Register(jump);

    DeckPairRows reset;
    reset.idA = MainCommand::kCmdResetDeckA;
    reset.idB = MainCommand::kCmdResetDeckB;
    reset.owner = kOwner;
    reset.handler = [this](int deck, int) { ResetDeck(deck); };
    reset.enabled = [](const MenuSnapshot& s, int) { return s.Provides(MainRole::kTransport); };
    reset.defaultKeys[0] = 'R';
    reset.defaultKeys[1] = kAltBit | 'R';
    const bool resets = table.Register(reset);

    DeckPairRows clear;
    clear.idA = MainCommand::kCmdClearDeckA;
    clear.idB = MainCommand::kCmdClearDeckB;
    clear.owner = kOwner;
    // The menu clears only a deck its panel shows loaded.
    clear.handler = [this](int deck, int) {
        // These tests belong to the menu command alone; the panel's clear message calls ClearDeck
        // directly.
        if (m_actions.PanelHasDeck(deck) && m_decks.IsLoaded(deck))
            ClearDeck(deck);
    };
    // Autoplay keeps the decks it plays.
    clear.enabled = [](const MenuSnapshot& s, int deck) {
        return s.Provides(MainRole::kTransport) && DeckTrackItemEnabled(s, deck) && s.autoplayMode != 2;
    };
    const bool clears = table.Register(clear);
    // The panel sends Play for a loaded deck that is not playing and Pause
    // for one that is not stopped; a message naming no deck is deck A's, as
    // with every panel message.
    const bool play = table.RegisterMessage(MainCommand::kMessagePlayDeck, kOwner,
                                            [this](long a, long) { Play(IsDeck(a) ? int(a) : 0); });
    // A value of 1 pauses deck B, while 0 or a stray value such as 7 pauses deck A.
    const bool pause = table.RegisterMessage(MainCommand::kMessagePauseDeck, kOwner,
                                             [this](long a, long) { Pause(IsDeck(a) ? int(a) : 0); });
    // A negative cue point names none.
    const bool cuePause = table.RegisterMessage(MainCommand::kMessageCuePause, kOwner, [this](long a, long b) {
        // Tested before the cast, which would turn -1 into the largest unsigned long and pass it
        // on as a cue position.
        if (b >= 0)
            CuePause(IsDeck(a) ? int(a) : 0, static_cast<unsigned long>(b));
    });
    // This message carries the position in a and the deck in b, so the two are swapped for
    // SeekRequest. There is no fallback to deck A here: DeckOf decides.
    const bool seek = table.RegisterMessage(MainCommand::kMessageSeekDeck, kOwner,
                                            [this](long a, long b) { SeekRequest(b, a); });
    const bool resetMessage = table.RegisterMessage(MainCommand::kMessageResetDeck, kOwner,
                                                    [this](long a, long) { ResetDeck(IsDeck(a) ? int(a) : 0); });
    const bool clearMessage = table.RegisterMessage(MainCommand::kMessageClearDeck, kOwner,
                                                    [this](long a, long) { ClearDeck(IsDeck(a) ? int(a) : 0); });
    // These name their deck exactly: any other value asks nothing.
    bool safeLive = true;
    // All three ids share one handler, which captures its id by value so that SafeLiveRequest can
    // tell them apart.
    for (int message : { MainCommand::kMessageSafeLivePlay, MainCommand::kMessageSafeLiveJump,
                         MainCommand::kMessageSafeLiveGuard })
        safeLive = table.RegisterMessage(message, kOwner,
                                         [this, message](long a, long) { SafeLiveRequest(message, a); }) &&
                   safeLive;
    return commands && jumps && resets && clears && play && pause && cuePause && seek && resetMessage &&
           clearMessage && safeLive;
}
