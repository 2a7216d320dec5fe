#pragma once
// Autoplay: one deck (the primary) plays while the other (the secondary)
// holds the next track, chosen in library order or from a shuffled order,
// optionally per deck by each track's "Feed To" deck; a 10 ms tick starts
// the next track before the end of the playing one and moves the crossfader
// over, on the beat when both tracks have a BPM. No window here: the decks,
// the library and the window are reached through MainAutoplayDecks and
// MainAutoplayHost, so the rules run against fakes in tests. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// What the tick reads of one deck (the deck engine's values).
struct MainAutoplayDeckValues {
    double rate = 1.0;             // playback rate factor
    int64_t lengthFrames = 0;      // the track's length in track frames
    int sampleRate = 44100;        // the track's sample rate
    int64_t samplesPerBeat = 0;    // track frames, 0 without a BPM
    int64_t beatOffset = 0;        // first beat, track frames
    double bpm = 0.0;
    int64_t positionFrames = 0;    // output frames (after the rate), as heard now
    int state = 1;                 // 0 stopping, 1 stopped, 2 starting, 3 playing
    bool loaded = false;
    bool loadPending = false;

    bool Holds() const { return loaded || loadPending; }
    bool Plays() const { return state == 3; }
    bool PlaysOrStarts() const { return state == 2 || state == 3; }
};

// The decks and the mixer as autoplay drives them. Decks are 0 (A) and 1 (B).
class MainAutoplayDecks {
public:
    virtual ~MainAutoplayDecks() = default;
    virtual MainAutoplayDeckValues Values(int deck) const = 0;
    // The library item id the deck holds, -1 for none.
    virtual long LoadedItem(int deck) const = 0;
    // Loads a library item into the deck without any alert; false when the
    // item or its file cannot be had.
    virtual bool LoadItem(int deck, int id) = 0;
    // Transport with the manual-mixing guard suspended. Play starts at the
    // deck's present place; PlayFrom first places it at outputFrame.
    virtual void Play(int deck) = 0;
    virtual void PlayFrom(int deck, int64_t outputFrame) = 0;
    // Starts the deck so that its output frame deckFrame is heard together
    // with the playing reference deck's output frame referenceFrame: the
    // engine places it at that frame of the mix, silent until then, or that
    // far into its track when the frame has gone by. Without an engine that
    // can, it starts now, as far in as the reference has passed the frame.
    virtual void PlayAligned(int deck, int reference, int64_t referenceFrame, int64_t deckFrame)
    {
        const int64_t place = deckFrame - (referenceFrame - Values(reference).positionFrames);
        if (place > 0)
            PlayFrom(deck, place);
        else
            Play(deck);
    }
    virtual void Pause(int deck) = 0;
    virtual void Seek(int deck, int64_t outputFrame) = 0;
    // Stops a busy conversion into the deck and empties it.
    virtual void Clear(int deck) = 0;
    virtual int Crossfader() const = 0;
    virtual void SetCrossfader(int position) = 0;
    // A looping deck loses its loop; both decks leave their paused look.
    virtual void DropLoopsAndPause() { }
};

// The library and the window around autoplay.
class MainAutoplayHost {
public:
    virtual ~MainAutoplayHost() = default;
    // Library items have ids 0 .. count-1 in list order.
    virtual int ItemCount() const = 0;
    // The item's "feedto" attribute, null when the item has none.
    virtual const char* FeedToAttribute(int id) const = 0;
    virtual void SetFeedToAttribute(int id, const char* text) = 0;
    // Setting "Settings"/"FeedTo", read afresh each time.
    virtual bool FeedToOn() const = 0;
    virtual bool ShuffleOn() const = 0;
    virtual bool SafeLiveMode() const { return false; }
    virtual void ShowSafeModeTip() { }
    // The "Not enough memory" stop alert.
    virtual void ShowNotEnoughMemory() = 0;
    // Decks and console strip show the autoplay state; menu marks; controls.
    virtual void ShowAutoplayMode(bool /*on*/) { }
    virtual void CheckMenuItems() { }
    virtual void EnableControls() { }
    // Timer 5: fire after ms (0: at once), or not at all.
    virtual void ArmTick(unsigned ms) = 0;
    virtual void CancelTick() = 0;
    // A feed-to value of a row changed (the list shows it).
    virtual void FeedToShown(int /*id*/) { }
    // Monotonic milliseconds.
    virtual int64_t NowMs() const = 0;
};

class MainAutoplay {
public:
    static constexpr int kDeckA = 0, kDeckB = 1, kNoDeck = 9;
    static constexpr int kModeOff = 0, kModeStarting = 1, kModeOn = 2;
    static constexpr unsigned kTickMs = 10;
    // With both BPMs known the incoming deck is handed to the engine this
    // long before its planned start, which the engine then keeps to the
    // frame: more than a tick and the output's latency.
    static constexpr int64_t kStartAheadMs = 250;
    static constexpr int kCrossfaderA = 0, kCrossfaderB = 100, kCrossfaderMiddle = 50;
    // Larger orders are obtained with an allocation that may fail.
    static constexpr size_t kPlainOrderBytes = 1000000;
    static constexpr const char* kNotEnoughMemoryTitle = "Not enough memory";
    static constexpr const char* kNotEnoughMemoryText =
        "There was not enough memory to use the shuffling feature for a library this size. Please close any "
        "unnecessary programs to allow for additional memory.";
    static constexpr const char* kFeedToA = "Deck A";
    static constexpr const char* kFeedToB = "Deck B";
    static constexpr const char* kFeedToNone = "None";

    // An event of the mix for the log: the secondary started, a fade began.
    struct MixEvent {
        enum Kind { kSecondaryStarted, kMixInBegan, kMixOutBegan, kTransition } kind;
        int rule;
        int64_t primaryMs; // the primary's position then
        int64_t atMs;      // the clock then
    };

    MainAutoplay(MainAutoplayDecks& decks, MainAutoplayHost& host);

    // ---- state
    int Mode() const { return m_mode; }
    bool IsOn() const { return m_mode != kModeOff; }
    int Primary() const { return m_primary; }
    int Secondary() const { return m_secondary; }
    // The item autoplay last chose for deck A (index 0, both decks with
    // "Feed To" off) and deck B (index 1).
    int Position(int index) const { return m_positions[index == 0 ? 0 : 1]; }
    void SetPosition(int index, int id) { m_positions[index == 0 ? 0 : 1] = id; }
    bool ShuffleStorageOk() const { return m_storageOk; }
    double FadePosition() const { return m_fadePosition; }
    int64_t MixInMs() const { return m_mixInMs; }
    int64_t MixOutMs() const { return m_mixOutMs; }
    const std::vector<MixEvent>& Events() const { return m_events; }
    void ClearEvents() { m_events.clear(); }

    // ---- switching on and off, the start of a mix
    void CmAutoPlay();
    void SetAutoPlay(bool on);
    void CmStartAutoPlay();

    // ---- the next track
    bool CmAutoplayLoadAudioTrack(int deck);
    void IncreaseAutoPlayIndex(int deck);
    int GetAutoplayTrackCountWithFeedTo(int deck) const;
    bool AreTracksAvailableForDeck(int deck) const;
    int GetTrackFeedToPosition(int id) const;
    bool IsFeedToDeckEqual(int id, int deck) const;

    // ---- shuffle
    void UpdateShuffleArray(int deck);
    void UpdateShuffleArrays();
    void ShuffleRandomArray(int deck);
    int GetRandomTrackIndex(int deck);
    void SeedShuffle(uint32_t seed) { m_random.seed(seed); }
    // The order of a deck (the first for both with "Feed To" off), its
    // filled entries and its cursor.
    std::vector<int> ShuffleOrder(int deck) const;
    int ShuffleCursor(int deck) const;
    // How an order's entries are obtained: null when they cannot be.
    using OrderAllocator = std::function<int*(size_t entries)>;
    void SetOrderAllocator(OrderAllocator allocate) { m_allocate = std::move(allocate); }

    // ---- the user during autoplay
    bool CmAutoplayLoadTo(int deck, int id);
    // A user load: onto the playing deck the playing role is handed over
    // first (without loading the next track); true when it loaded.
    bool UserLoad(int deck, int id);
    void CmAutoplaySkipPlayingDeck(bool loadNext);
    void CmUpdateTracksFeedTo(int id, int deck);
    void CmSetFeedToForSelectedRows(const std::vector<int>& ids, int deck);
    void EvFeedToChanged();
    // After library items were removed while autoplay is on: new orders, the
    // emptied decks refilled; the tick restarts playback at once.
    void RepairAfterDelete();

    // ---- the tick (timer 5)
    void TmBeatAutoPlay();
    // Milliseconds of frames at a rate, as whole numbers (0 for a rate <= 0).
    static int64_t FramesToMs(int64_t frames, int rate);

private:
    struct Order {
        std::unique_ptr<int[]> ids;
        int count = 0;
        int cursor = 0;
    };
    struct Ms {
        int64_t len = 0, pos = 0, beat = 0, off = 0;
        bool hasBPM = false;
    };
    static Ms ToMs(const MainAutoplayDeckValues& v);
    // Where both tracks' beats meet: the incoming track's second beat
    // (secondaryBeat, its output frames) on a beat of the playing track
    // (primaryBeat, output frames counted from its first beat at its beat
    // length), the last one at or before the place the rule names.
    struct BeatPlan {
        int64_t primaryBeat = 0, secondaryBeat = 0;
        int64_t mixAtMs = 0, leadMs = 0;
    };
    static BeatPlan PlanOnBeat(const MainAutoplayDeckValues& p, const MainAutoplayDeckValues& s);
    void StartSecondaryOnBeat(int64_t primaryMs, const BeatPlan& plan);
    void BeginMixIn(int64_t primaryMs, int64_t untilMs, int64_t now);
    int PositionIndex(int deck) const { return m_host.FeedToOn() ? (deck == kDeckB ? 1 : 0) : 0; }
    int OrderIndex(int deck) const { return m_host.FeedToOn() && deck == kDeckB ? 1 : 0; }
    const char* FeedToText(int id) const;
    static int FeedToDeckOfText(const char* text);
    bool FeedsDeck(int id, int deck) const;
    void StartDeckHolding(int deck);
    void ReloadOrClear(int deck);
    void Swap() { std::swap(m_primary, m_secondary); }
    void ToSecondarySide();
    void TransitionAfter(int rule, int64_t primaryMs, const Ms& secondary);
    void StartSecondary(int rule, int64_t primaryMs, int64_t mixAtMs);
    void ResetMix();
    void Log(MixEvent::Kind kind, int rule, int64_t primaryMs);

    void RuleBothBPM(const Ms& p, const Ms& s);
    void RulePrimaryBPM(const Ms& p, const Ms& s);
    void RuleSecondaryBPM(const Ms& p, const Ms& s);
    void RuleNoBPM(const Ms& p, const Ms& s);
    void FadeTowardsSecondary(double step);

    MainAutoplayDecks& m_decks;
    MainAutoplayHost& m_host;
    int m_mode = kModeOff;
    int m_primary = kNoDeck, m_secondary = kNoDeck;
    int m_positions[2] = { -1, -1 };
    Order m_orders[2];
    bool m_storageOk = true;
    std::mt19937 m_random;
    OrderAllocator m_allocate;
    // The running fades (0: none), in milliseconds of the monotonic clock.
    int64_t m_mixInMs = 0, m_mixOutMs = 0, m_lastFadeMs = 0;
    double m_fadePosition = 0.0;
    // The incoming deck was handed to the engine ahead of its start; the
    // mix-in begins at the start itself.
    bool m_startArmed = false;
    std::vector<MixEvent> m_events;
};
