#pragma once
// A deck's Play, Pause and Play/Pause: what starting and stopping a deck
// takes (the window's refusals, a synced deck whose target stopped, a track
// played to its end starting over and counting a play, a deck that would not
// start) over small ports; Jump to Start, the cue-pause, and a deck's reset
// and clearing; the panel's Safe Live Mode requests and seeks; its command
// rows and the panel's messages for them.

class CommandTable;

// The console's decks, 0 and 1.
class TransportDecks {
public:
    virtual ~TransportDecks() = default;
    virtual bool HasDeck(int deck) const = 0;
    virtual bool IsLoaded(int deck) const = 0;
    // As the console reports it.
    virtual bool IsPlaying(int deck) const = 0;
    // Starting or playing.
    virtual bool IsRunning(int deck) const = 0;
    // Synced to the other deck, which is not playing (or gone).
    virtual bool FollowsStoppedDeck(int deck) const = 0;
    // At or past the end of its track.
    virtual bool IsAtEnd(int deck) const = 0;
    // False when the deck is not playing afterwards.
    virtual bool Start(int deck) = 0;
    virtual void Stop(int deck) = 0;
};

// The window around the decks.
class TransportWindow {
public:
    virtual ~TransportWindow() = default;
    // Safe Live Mode's and autoplay's refusals of a start or stop, each
    // telling the user why.
    virtual bool RefusesStartOrStop(int deck) = 0;
    // Ends the deck's sync and says on its panel that the target stopped.
    virtual void Unsync(int deck) = 0;
    virtual void SeekToStart(int deck) = 0;
    virtual void ShowStartFailed(int deck) = 0;
    // One more play of the deck's library track.
    virtual void CountPlay(int deck) = 0;
    // After a start: what the audio threads' start has to say.
    virtual void AudioStarted() = 0;
    // The panel's buttons and the deck's menu texts.
    virtual void ShowPlaying(int deck) = 0;
    virtual void ShowPaused(int deck) = 0;
};

// What the window does to a deck besides starting and stopping it.
class TransportDeckActions {
public:
    virtual ~TransportDeckActions() = default;
    // The panel's jump to the track's first sound (in Safe Live Mode, while
    // the deck plays, the panel asks the window first).
    virtual void JumpToStart(int deck) = 0;
    // Autoplay's refusal (in either mode), then Safe Live Mode's, of moving a
    // deck to a cue point and stopping it there; each tells the user why.
    virtual bool RefusesCuePause(int deck) = 0;
    // The console's cue-pause, then the panel's waveform, buttons and time.
    virtual void CuePause(int deck, unsigned long cue) = 0;
    // Safe Live Mode's refusal of an action on a deck that can be heard,
    // telling the user why.
    virtual bool RefusesUnsafeDeckAction(int deck) = 0;
    // The deck's panel is there and shows an engine deck.
    virtual bool PanelHasDeck(int deck) const = 0;
    // The console's reset, then the panel's and the menus' check marks.
    virtual void Reset(int deck) = 0;
    // A conversion onto the deck stopped, the console's deck emptied, then
    // its panel, the sync display, the library's deck column and the menus.
    virtual void Clear(int deck) = 0;
};

// Safe Live Mode as the panels' requests meet it.
class TransportSafeLive {
public:
    virtual ~TransportSafeLive() = default;
    virtual bool SafeLiveMode() const = 0;
    // Refuses starting or stopping a deck while either deck is heard,
    // telling the user why.
    virtual bool RefusesWhileHeard(int deck) = 0;
    // The panel's own jump to the track's first sound, asked no more.
    virtual void PanelJumpToStart(int deck) = 0;
};

// A panel's seek.
class TransportSeeking {
public:
    virtual ~TransportSeeking() = default;
    // Autoplay's refusal of a seek (in either mode), telling the user why
    // while its button is down.
    virtual bool RefusesSeek() = 0;
    // The deck a seek message names: its position or the address of its
    // engine deck; -1 for none.
    virtual int DeckOf(long named) const = 0;
    // To position, in output samples, within the track.
    virtual void Seek(int deck, long position) = 0;
};

class DeckTransport {
public:
    static constexpr const char* kOwner = "deck transport";

    DeckTransport(TransportDecks& decks, TransportWindow& window, TransportDeckActions& actions,
                  TransportSafeLive& safeLive, TransportSeeking& seeking)
        : m_decks(decks), m_window(window), m_actions(actions), m_safeLive(safeLive), m_seeking(seeking)
    {
    }

    void Play(int deck);
    void Pause(int deck);
    // Nothing on an empty deck.
    void PlayPause(int deck);
    void JumpToStart(int deck);
    // To the cue point, stopped there.
    void CuePause(int deck, unsigned long cue);
    void ResetDeck(int deck);
    void ClearDeck(int deck);
    // A panel's request in Safe Live Mode (its Play or Pause button, its
    // jump on a playing deck, or an action it guards), by message id.
    void SafeLiveRequest(int message, long deck);
    // A panel's seek of the deck named (see TransportSeeking::DeckOf).
    void SeekRequest(long named, long position);

    // Play/Pause, Jump to Start, Reset Deck and Clear Deck A and B, and the
    // panel's Play, Pause, cue-pause, seek, reset, clear and Safe Live Mode
    // messages. False when the table refused one.
    bool Register(CommandTable& table);

private:
    TransportDecks& m_decks;
    TransportWindow& m_window;
    TransportDeckActions& m_actions;
    TransportSafeLive& m_safeLive;
    TransportSeeking& m_seeking;
};
