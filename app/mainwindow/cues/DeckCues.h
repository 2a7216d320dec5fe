#pragma once
// A deck's eight cue points and the beat loops on them: using, clearing and
// locking cue points, applying and clearing a cue's beat loop, the loop
// length chooser and its steps, the whole-track loop and saving the running
// loop as a sample; the command rows and the panels' messages for them, over
// small ports.

class CommandTable;

// What the cue points and loops read of a deck.
class CueDecks {
public:
    virtual ~CueDecks() = default;
    // The console has the deck.
    virtual bool HasDeck(int deck) const = 0;
    // The deck's panel is there; PanelHasDeck: and shows an engine deck.
    virtual bool HasPanel(int deck) const = 0;
    virtual bool PanelHasDeck(int deck) const = 0;
    virtual bool IsLoaded(int deck) const = 0;
    // As the console reports it.
    virtual bool IsPlaying(int deck) const = 0;
    // Loaded, with a known tempo: what a beat loop needs.
    virtual bool HasBeats(int deck) const = 0;
};

// What the console and the panel say of a deck's cue points and loops.
class CueState {
public:
    virtual ~CueState() = default;
    // The panel shows the cue's buttons.
    virtual bool ShowsCue(int deck, int cue) const = 0;
    virtual bool CueIsSet(int deck, int cue) const = 0;
    // The cue lock holds the deck's cue points and their loops.
    virtual bool CuesLocked(int deck) const = 0;
    // The length the panel's chooser shows.
    virtual int ChosenLength(int deck) const = 0;
    virtual bool IsLoopActive(int deck) const = 0;
    // The running loop's length in beats; negative for the whole track.
    virtual double LoopBeats(int deck) const = 0;
    // The cue whose beat loop the panel shows applied; -1 for none or no panel.
    virtual int AppliedCueLoop(int deck) const = 0;
    // The loop length index kept for the cue's beat loop; -1 for none.
    virtual int CueLoopLength(int deck, int cue) const = 0;
};

// The cue points of a deck as the window keeps them.
class CuePoints {
public:
    virtual ~CuePoints() = default;
    // The cue point set at the play position or cleared; then its button,
    // its library item and its menu text.
    virtual void Set(int deck, int cue) = 0;
    virtual void Unset(int deck, int cue) = 0;
    // The deck moved to the cue point's place in its track.
    virtual void SeekTo(int deck, int cue) = 0;
    // Started as the transport starts it.
    virtual void Play(int deck) = 0;
    // The tip at the panel's lock button saying why nothing was cleared.
    virtual void ShowLocked(int deck) = 0;
    // The console's lock, the panel's button and the menu's mark.
    virtual void ToggleLock(int deck) = 0;
};

// The cue points kept with the deck's track and shown in the menus; the
// running loop kept as a sample.
class CueStore {
public:
    virtual ~CueStore() = default;
    // The cue point as the deck holds it, into its track's library item.
    virtual void Save(int deck, int cue) = 0;
    // Every stored cue point of the deck's library item onto its panel.
    virtual void Reload(int deck) = 0;
    // The cue's menu text; ShowTexts: every cue of the deck.
    virtual void ShowText(int deck, int cue) = 0;
    virtual void ShowTexts(int deck) = 0;
    // The running loop written to a sample file the user names.
    virtual void SaveLoop(int deck) = 0;
};

// The beat loops of a deck as the window runs them.
class CueBeatLoops {
public:
    virtual ~CueBeatLoops() = default;
    // The cue's beat loop kept at length, in the console and the library item.
    virtual void KeepLength(int deck, int cue, int length) = 0;
    // The cue's beat loop running, on the waveform and the panel's buttons.
    virtual void RunLoop(int deck, int cue) = 0;
    // The console's clear of the cue's beat loop, kept as none, and the sync
    // display's time.
    virtual void ClearLoop(int deck, int cue) = 0;
    // The cue's beat loop at another length, applied and kept.
    virtual void ResizeLoop(int deck, int cue, int length) = 0;
    // The panel's length chooser set to length.
    virtual void ChooseLength(int deck, int length) = 0;
    // The chooser's length marked in the menu.
    virtual void MarkLength(int deck) = 0;
    // The running loop stopped, the panel's applied button released.
    virtual void StopLoop(int deck) = 0;
    // The console's whole-track loop, then the panel and the menus.
    virtual void LoopWholeTrack(int deck) = 0;
};

// The window around the decks.
class CueWindow {
public:
    virtual ~CueWindow() = default;
    // Safe Live Mode's refusal of an action on a deck that can be heard,
    // telling the user why.
    virtual bool RefusesUnsafeDeckAction(int deck) = 0;
    // 0 off, 1 starting, 2 on.
    virtual int AutoplayMode() const = 0;
    // Autoplay's refusal while it is on, telling the user why.
    virtual bool RefusesInAutoplay() = 0;
    // Autoplay's tip that manual mixing waits until it is off.
    virtual void ShowAutoplayTip() = 0;
    // The menus' and panels' enabled states; the menus' check marks.
    virtual void RefreshControls() = 0;
    virtual void RefreshMarks() = 0;
    // The deck panel's clock and waveform and the sync display.
    virtual void RefreshDeckView(int deck) = 0;
};

class DeckCues {
public:
    static constexpr const char* kOwner = "deck cues";
    static constexpr int kCues = 8;
    // The loop lengths, shortest (an eighth of a beat) to longest (32 beats).
    static constexpr int kLoopLengths = 12;
    static constexpr double kShortestLoopBeats = 0.125, kLongestLoopBeats = 32.0;
    // The lock button's tip while the cue points are locked.
    static constexpr const char* kCueLockTip = "Cue Points are currently locked. Press here to unlock them.";

    DeckCues(CueDecks& decks, CueState& state, CuePoints& points, CueStore& store, CueBeatLoops& loops,
             CueWindow& window)
        : m_decks(decks), m_state(state), m_points(points), m_store(store), m_loops(loops), m_window(window)
    {
    }

    // Plays from a set cue point (starting a stopped deck; in autoplay the
    // deck stays where it is, and the tip says why) or sets an unset one at
    // the play position: on a loaded deck whose panel shows the cue, unless
    // Safe Live Mode keeps the heard deck.
    void UseCue(int deck, int cue);
    // A set cue point, unless the cue lock holds it (the tip says why).
    void ClearCue(int deck, int cue);
    // The cue's beat loop on a deck with beats, at its kept length or the
    // chooser's; off again when it is the applied one.
    void ApplyCueLoop(int deck, int cue);
    // The chooser's length marked and given to the applied cue's loop.
    void LengthChosen(int deck);
    // The cue's beat loop at another length, applied and kept.
    void ResizeCueLoop(int deck, int cue, int length);
    // The running loop stopped on a loaded deck, unless Safe Live Mode keeps
    // the heard deck's.
    void RemoveAppliedLoop(int deck);
    // Unless the cue lock holds it; stops it first when it runs.
    void ClearCueLoop(int deck, int cue);
    // The chooser of a deck whose panel shows an engine deck.
    void ChooseLoopLength(int deck, int length);
    // The applied cue's beat loop one length longer or shorter, within the
    // lengths, while it runs.
    void IncreaseBeatLoop(int deck);
    void DecreaseBeatLoop(int deck);
    // Stops a running whole-track loop, else loops the whole track; not on an
    // empty deck or in autoplay.
    void WholeTrackLoopToggle(int deck);
    void ToggleCueLock(int deck);
    void SaveLoop(int deck);
    // A panel's Clear on a cue: the cue point and its beat loop, unless Safe
    // Live Mode keeps the heard deck's; the controls refreshed after.
    void ClearCueAndLoop(int deck, long cue);

    // The cue points, cue beat loops, loop lengths, cue lock, whole-track
    // loop, loop steps and Save Loop of decks A and B, and the panels' cue and
    // loop messages. False when the table refused one.
    bool Register(CommandTable& table);

private:
    // A deck and cue with an engine deck and a panel.
    bool HasCue(int deck, int cue) const;
    // The lock's refusal, its tip shown.
    bool RefusedByLock(int deck);
    void StepBeatLoop(int deck, int step);

    CueDecks& m_decks;
    CueState& m_state;
    CuePoints& m_points;
    CueStore& m_store;
    CueBeatLoops& m_loops;
    CueWindow& m_window;
};
