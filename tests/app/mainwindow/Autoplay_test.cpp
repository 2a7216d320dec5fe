// Autoplay without a window: the choice of the next track (library order,
// "Feed To", shuffle), the start of a mix, the user's loads and skips, and
// the four rules of the beat-matched tick, on fake decks and a fake clock.
#include "MainAutoplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Both constants index the fakes' two-element arrays directly. On the crossfader deck A is the 0
// end, deck B the 100 end and 50 the middle.
constexpr int A = MainAutoplay::kDeckA, B = MainAutoplay::kDeckB;
constexpr int64_t kRate = 44100;

// Integer division drops part frames: 5 ms is 220 frames, not 220.5. A 10 ms step is exactly 441
// frames, so repeated ticks add no rounding error.
int64_t Frames(int64_t ms) { return ms * kRate / 1000; }

// One library item as the fake decks load it.
struct Track {
    int64_t lengthMs = 180000;
    // Zero means the track has no tempo, so LoadItem gives the deck no beat grid.
    double bpm = 0.0;
    int64_t offsetMs = 0;
    bool loads = true;
};

// Decks held in plain arrays that the tests read and write directly. Time passes here only through
// Advance, so a deck that was told to play stays where it is until the test moves it.
class FakeDecks : public MainAutoplayDecks {
public:
    MainAutoplayDeckValues Values(int deck) const override { return values[deck]; }
    long LoadedItem(int deck) const override { return items[deck]; }
    bool LoadItem(int deck, int id) override
    {
        // Counted before the outcome is known, so failed attempts show up here while the loads
        // list holds the successful ones alone.
        ++loadAttempts;
        // An id without an entry loads as a default track of three minutes without a tempo, so
        // tests describe just the tracks that matter to them.
        const Track track = tracks.count(id) ? tracks.at(id) : Track {};
        // A failed load returns before anything is touched: the deck keeps its former track,
        // position and state.
        if (!track.loads)
            return false;
        MainAutoplayDeckValues& v = values[deck];
        // Wipes position and state too, so a load onto a playing deck leaves it stopped at frame
        // 0.
        v = {};
        v.loaded = true;
        v.lengthFrames = Frames(track.lengthMs);
        v.bpm = track.bpm;
        // 2646000 is 44100 frames times 60 seconds: 120 BPM gives 22050 frames a beat and 126 BPM
        // gives 21000. The guard avoids a division by zero and leaves a tempo of 1.0 or less
        // without a grid.
        v.samplesPerBeat = track.bpm > 1.0 ? int64_t(2646000.0 / track.bpm) : 0;
        v.beatOffset = Frames(track.offsetMs);
        items[deck] = id;
        loads.push_back({ deck, id });
        return true;
    }
    void Play(int deck) override
    {
        // An empty deck ignores the request, so it can't appear to be playing.
        if (!values[deck].loaded)
            return;
        // State 3 is the one Advance moves on; Pause and the end of a track turn it into 1.
        values[deck].state = 3;
        // Keeps the position of the latest start, which is how tests tell a start at frame 0 from
        // one part of the way into the track.
        startedFrom[deck] = values[deck].positionFrames;
    }
    void PlayFrom(int deck, int64_t frame) override
    {
        // The position has to be set before Play, which copies it into startedFrom.
        values[deck].positionFrames = frame;
        Play(deck);
    }
    // What the engine was asked: which frames of both decks to sound together.
    struct Aligned {
        int reference;
        int64_t referenceFrame, deckFrame;
    };
    void PlayAligned(int deck, int reference, int64_t referenceFrame, int64_t deckFrame) override
    {
        // The request is noted first, then the base class's version carries out the start, so a
        // test can check both what was asked for and what the deck did.
        aligned[deck] = Aligned { reference, referenceFrame, deckFrame };
        MainAutoplayDecks::PlayAligned(deck, reference, referenceFrame, deckFrame);
    }
    std::optional<Aligned> aligned[2];
    void Pause(int deck) override
    {
        // A loaded deck that isn't playing keeps its state; pausing it changes nothing.
        if (values[deck].state == 3)
            values[deck].state = 1;
    }
    void Seek(int deck, int64_t frame) override { values[deck].positionFrames = frame; }
    void Clear(int deck) override
    {
        values[deck] = {};
        items[deck] = -1;
    }
    int Crossfader() const override { return crossfader; }
    void SetCrossfader(int position) override
    {
        crossfader = position;
        ++crossfaderSets;
    }

    // Puts the decks back to empty between the cases of a table. The tracks map and the counters
    // survive, so a case must overwrite the track entries it depends on.
    void Reset()
    {
        values[0] = values[1] = {};
        items[0] = items[1] = -1;
        startedFrom[0] = startedFrom[1] = std::nullopt;
        aligned[0] = aligned[1] = std::nullopt;
        crossfader = 50;
    }
    // Plays the playing decks on by ms; a deck stops at its end.
    void Advance(int64_t ms)
    {
        // An end overrun is cut back to the length, so a finished deck reads as stopped with its
        // position equal to its length.
        for (MainAutoplayDeckValues& v : values)
            if (v.state == 3) {
                v.positionFrames += Frames(ms);
                if (v.positionFrames >= v.lengthFrames)
                    v.positionFrames = v.lengthFrames, v.state = 1;
            }
    }

    MainAutoplayDeckValues values[2];
    // Minus one stands for an empty deck.
    long items[2] = { -1, -1 };
    std::map<int, Track> tracks;
    std::vector<std::pair<int, int>> loads;
    std::optional<int64_t> startedFrom[2];
    int loadAttempts = 0;
    int crossfader = 50;
    int crossfaderSets = 0;
};

// The library, the options, the clock and the timer as plain fields. ArmTick just notes the delay
// and runs nothing; a tick happens when a test calls for it.
class FakeHost : public MainAutoplayHost {
public:
    int ItemCount() const override { return int(feedTo.size()); }
    const char* FeedToAttribute(int id) const override
    {
        // An empty optional becomes a null pointer, the case of a missing attribute. The index
        // isn't checked, so the caller must keep ids within ItemCount. The pointer refers to the
        // stored string and lasts until that entry changes.
        return feedTo[size_t(id)] ? feedTo[size_t(id)]->c_str() : nullptr;
    }
    void SetFeedToAttribute(int id, const char* text) override { feedTo[size_t(id)] = text; }
    bool FeedToOn() const override { return feedToOn; }
    bool ShuffleOn() const override { return shuffle; }
    void ShowNotEnoughMemory() override { ++memoryAlerts; }
    void ArmTick(unsigned ms) override { tick = int(ms); }
    void CancelTick() override { tick = -1; }
    int64_t NowMs() const override { return now; }

    // n items with "feedto" by parity, as the library writes it.
    void Items(int n)
    {
        feedTo.clear();
        for (int id = 0; id < n; ++id)
            feedTo.push_back(std::string(id % 2 == 0 ? "Deck A" : "Deck B"));
    }

    std::vector<std::optional<std::string>> feedTo;
    bool feedToOn = false;
    bool shuffle = false;
    int memoryAlerts = 0;
    // The delay last asked for, with 0 meaning at once and -1 meaning cancelled.
    int tick = -1;
    int64_t now = 1000000;
};

class AutoplayTest : public ::testing::Test {
protected:
    // A fixed seed gives the same shuffles on every run, so the statistical checks can't fail now
    // and then.
    AutoplayTest() { autoplay.SeedShuffle(1234); }

    // Sets a deck up behind autoplay's back. The load comes first because it zeroes the position,
    // and Play last so that startedFrom records the requested position. A failed ASSERT leaves
    // this helper but not the calling test.
    void Hold(int deck, int id, int64_t positionMs = 0, bool playing = false)
    {
        ASSERT_TRUE(decks.LoadItem(deck, id));
        decks.values[deck].positionFrames = Frames(positionMs);
        if (playing)
            decks.Play(deck);
    }
    // Lets the decks play and the clock run by ms, then ticks.
    void Step(int64_t ms = 10)
    {
        // Decks and clock move before the tick so that it sees both at the same moment. Step(0)
        // ticks without letting time pass, for use after a test has moved a position by hand.
        decks.Advance(ms);
        host.now += ms;
        autoplay.TmBeatAutoPlay();
    }
    int64_t PrimaryMs() const
    {
        return MainAutoplay::FramesToMs(decks.values[autoplay.Primary()].positionFrames, int(kRate));
    }
    // Ticks every 10 ms up to the tick before the primary reaches ms (the
    // next Step lands on ms).
    void RunPrimaryTo(int64_t ms)
    {
        // The loop also ends if the roles change, since PrimaryMs would then follow the other
        // deck. From 178000 towards 178500 it stops at 178490.
        const int primary = autoplay.Primary();
        while (autoplay.Primary() == primary && PrimaryMs() + 10 < ms)
            Step();
    }
    std::vector<MainAutoplay::MixEvent> EventsOf(MainAutoplay::MixEvent::Kind kind) const
    {
        std::vector<MainAutoplay::MixEvent> out;
        for (const auto& e : autoplay.Events())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    FakeDecks decks;
    FakeHost host;
    // Declared after both fakes because members are constructed in this order: the decks and the
    // host must exist before autoplay receives them, and they outlive it at destruction.
    MainAutoplay autoplay { decks, host };
};

// ---- the next track

TEST_F(AutoplayTest, LibraryOrderSkipsTheDecksTracksAndWraps)
{
    // In library order both decks share position 0, which is why the deck B case reads it as well.
    // In the first case the search goes from 0 to 1, held by A, then 2, held by B, and settles on
    // 3.
    struct Case {
        const char* name;
        int items;
        long inA, inB;
        int position, deck, expected;
    };
    const Case cases[] = {
        { "skips both decks' tracks", 5, 1, 2, 0, A, 3 },
        { "next plain item", 5, 1, 2, 2, A, 3 },
        { "after the last wraps to 0", 5, 1, 2, 4, A, 0 },
        { "wraps to 1 when deck B holds 0", 5, 1, 0, 4, A, 1 },
        { "for deck B: wraps to 1 when deck A holds 0", 5, 0, 3, 4, B, 1 },
        { "two items: no skipping", 2, 1, -1, 0, A, 1 },
        { "two items wrap past B's item 0", 2, 1, 0, 1, A, 1 },
        { "one item", 1, 0, -1, 0, B, 0 },
        { "start before the first", 5, -1, -1, -1, A, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Items(c.items);
        // Item numbers are set without a load because the choice of the next track depends here on
        // which items the decks hold, not on their contents.
        decks.items[A] = c.inA;
        decks.items[B] = c.inB;
        autoplay.SetPosition(0, c.position);
        autoplay.IncreaseAutoPlayIndex(c.deck);
        EXPECT_EQ(autoplay.Position(0), c.expected);
    }
}

TEST_F(AutoplayTest, FeedToChoosesOnlyTheDecksOwnTracksAndDefaultsByParity)
{
    host.Items(6);
    host.feedToOn = true;
    host.feedTo[2] = "None";
    host.feedTo[3] = std::nullopt; // missing: odd id feeds deck B
    host.feedTo[4] = "Deck B";
    host.feedTo[5] = "Deck A ";    // not exactly "Deck A"
    // Item 0 alone feeds deck A. Deck B gets 1 by its text, 3 by its odd id and 4 by its text; 2
    // and 5 feed neither deck, as a present but unmatched text doesn't fall back to parity.
    EXPECT_EQ(autoplay.GetAutoplayTrackCountWithFeedTo(A), 1);
    EXPECT_EQ(autoplay.GetAutoplayTrackCountWithFeedTo(B), 3);
    EXPECT_EQ(autoplay.GetTrackFeedToPosition(3), B);
    EXPECT_EQ(autoplay.GetTrackFeedToPosition(2), MainAutoplay::kNoDeck);
    EXPECT_EQ(autoplay.GetTrackFeedToPosition(-1), MainAutoplay::kNoDeck);
    // Id 99 lies beyond the six items, so the answer must come without reading the attribute,
    // which the fake would index out of range.
    EXPECT_FALSE(autoplay.IsFeedToDeckEqual(99, A));

    std::vector<int> chosen;
    // With Feed To on, each deck has its own position: 0 for deck A and 1 for deck B. Minus one
    // starts the search before the first item.
    autoplay.SetPosition(1, -1);
    for (int i = 0; i < 4; ++i) {
        autoplay.IncreaseAutoPlayIndex(B);
        chosen.push_back(autoplay.Position(1));
    }
    EXPECT_EQ(chosen, (std::vector<int> { 1, 3, 4, 1 }));
    host.feedTo[0] = "None";
    autoplay.IncreaseAutoPlayIndex(A);
    EXPECT_EQ(autoplay.Position(0), -1) << "no track feeds deck A";
}

TEST_F(AutoplayTest, FeedToWithNothingForDeckBPlaysThroughDeckAAndASkipReloadsA)
{
    host.Items(4);
    host.feedToOn = true;
    // Overrides the parity default so that deck B has no candidate at all. An empty deck B must
    // then neither stop the start nor end the mix.
    for (auto& f : host.feedTo)
        f = "Deck A";
    autoplay.SetAutoPlay(true);
    ASSERT_EQ(autoplay.Mode(), MainAutoplay::kModeOn);
    EXPECT_EQ(decks.items[A], 0);
    EXPECT_EQ(decks.items[B], -1);
    EXPECT_EQ(decks.values[A].state, 3);

    autoplay.CmAutoplaySkipPlayingDeck(true);
    EXPECT_EQ(decks.items[A], 1) << "the skip reloads deck A";
    EXPECT_EQ(decks.values[A].state, 3);
    EXPECT_EQ(decks.items[B], -1);

    // The track ends: deck A again, with the next one.
    decks.tracks[1].lengthMs = 1000;
    // Track 1 is already on the deck, so its loaded length has to be shortened as well; the entry
    // in the map affects later loads alone. The 120 ticks cover 1200 ms, enough to pass the 1000
    // ms end.
    decks.values[A].lengthFrames = Frames(1000);
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_EQ(decks.items[A], 2);
    EXPECT_EQ(decks.values[A].state, 3);
    EXPECT_EQ(decks.items[B], -1);
    EXPECT_EQ(autoplay.Primary(), A);
}

TEST_F(AutoplayTest, FailedLoadsAreTriedOncePerCandidateAndAgainAtLaterTicks)
{
    host.Items(3);
    autoplay.SetAutoPlay(true);
    ASSERT_TRUE(autoplay.IsOn());
    // Emptying deck B makes the next tick look for a track again. Item 0 could still load but is
    // playing on deck A, so it is no way out for deck B. The counter is cleared because the start
    // of the mix loaded tracks too.
    decks.Clear(B);
    decks.tracks[1].loads = decks.tracks[2].loads = false;
    decks.loadAttempts = 0;
    Step();
    // Three attempts for a library of three items: the search is bounded, so a tick ends even if
    // nothing will load, and the failure doesn't turn autoplay off.
    EXPECT_EQ(decks.loadAttempts, 3) << "one attempt per candidate";
    EXPECT_EQ(decks.items[B], -1);
    EXPECT_TRUE(autoplay.IsOn());
    decks.loadAttempts = 0;
    EXPECT_FALSE(autoplay.CmAutoplayLoadAudioTrack(B));
    EXPECT_EQ(decks.loadAttempts, 3);

    decks.tracks[2].loads = true;
    Step();
    EXPECT_EQ(decks.items[B], 2) << "a later tick loads the deck";
}

// ---- the start of a mix

TEST_F(AutoplayTest, StartWithDeckBPlayingAndAEmptyKeepsBAsPrimary)
{
    host.Items(5);
    // Deck B is already 20 seconds into its track, which must go on playing rather than give way
    // to deck A.
    Hold(B, 3, 20000, true);
    autoplay.SetAutoPlay(true);
    EXPECT_EQ(autoplay.Mode(), MainAutoplay::kModeOn);
    EXPECT_EQ(autoplay.Primary(), B);
    EXPECT_EQ(autoplay.Secondary(), A);
    EXPECT_EQ(decks.crossfader, 100);
    EXPECT_EQ(decks.values[B].state, 3);
    EXPECT_EQ(decks.items[A], 0) << "deck A is filled before deck B's track is counted";
    EXPECT_NE(decks.values[A].state, 3);
    EXPECT_EQ(host.tick, 0) << "the tick runs at once";
}

TEST_F(AutoplayTest, StartWithBothPlayingPausesAndRewindsB)
{
    host.Items(5);
    // With both decks playing, deck A wins the primary role. Deck B becomes the waiting deck and
    // so goes back to frame 0, ready to be started later.
    Hold(A, 1, 30000, true);
    Hold(B, 2, 40000, true);
    autoplay.SetAutoPlay(true);
    EXPECT_EQ(autoplay.Primary(), A);
    EXPECT_EQ(decks.values[A].state, 3);
    EXPECT_EQ(decks.values[B].state, 1);
    EXPECT_EQ(decks.values[B].positionFrames, 0);
    EXPECT_EQ(decks.crossfader, 0);
    EXPECT_EQ(decks.items[B], 2) << "deck B keeps its track";
}

TEST_F(AutoplayTest, StartTurnsItselfOffWhenAnEmptyDeckCannotBeLoaded)
{
    host.Items(3);
    // Every item refuses to load, so no deck can be filled and the start has to undo itself,
    // leaving no primary behind.
    for (int id = 0; id < 3; ++id)
        decks.tracks[id].loads = false;
    autoplay.SetAutoPlay(true);
    EXPECT_EQ(autoplay.Mode(), MainAutoplay::kModeOff);
    EXPECT_EQ(autoplay.Primary(), MainAutoplay::kNoDeck);
}

TEST_F(AutoplayTest, TurningOffCentresTheCrossfaderAndForgetsTheRoles)
{
    host.Items(3);
    // The same command switches both ways: the first call starts the mix, the second ends it and
    // also puts the library position back to -1.
    autoplay.CmAutoPlay();
    ASSERT_TRUE(autoplay.IsOn());
    EXPECT_EQ(decks.crossfader, 0);
    autoplay.CmAutoPlay();
    EXPECT_FALSE(autoplay.IsOn());
    EXPECT_EQ(decks.crossfader, 50);
    EXPECT_EQ(autoplay.Primary(), MainAutoplay::kNoDeck);
    EXPECT_EQ(autoplay.Position(0), -1);
    host.feedTo.clear();
    autoplay.CmAutoPlay();
    EXPECT_FALSE(autoplay.IsOn()) << "an empty library does not start";
}

// ---- shuffle

TEST_F(AutoplayTest, ShuffleChoosesEveryCandidateOncePerCycle)
{
    for (bool feedTo : { false, true }) {
        SCOPED_TRACE(feedTo ? "feed to" : "library");
        host.Items(9);
        host.feedToOn = feedTo;
        // The orders must be rebuilt after the library or the Feed To option changes, before
        // tracks are drawn from them.
        autoplay.UpdateShuffleArrays();
        // With Feed To on, deck B's candidates are the odd ids 1, 3, 5 and 7, so a cycle is four
        // draws.
        const int n = autoplay.GetAutoplayTrackCountWithFeedTo(B);
        std::vector<std::vector<int>> cycles;
        for (int cycle = 0; cycle < 3; ++cycle) {
            std::vector<int> seen;
            for (int i = 0; i < n; ++i)
                seen.push_back(autoplay.GetRandomTrackIndex(B));
            // Stored before sorting: the comparison of cycles needs the order drawn, while the
            // search for duplicates needs equal ids side by side.
            cycles.push_back(seen);
            std::sort(seen.begin(), seen.end());
            EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << "a track twice in a cycle";
            for (int id : seen)
                EXPECT_TRUE(!feedTo || host.feedTo[size_t(id)] == std::string("Deck B"));
            EXPECT_EQ(int(seen.size()), n);
        }
        // Two neighbouring cycles may match by chance, as four tracks have just 24 orders. The
        // check fails when all three are the same.
        EXPECT_TRUE(cycles[0] != cycles[1] || cycles[1] != cycles[2]) << "the order is shuffled again";
    }
}

TEST_F(AutoplayTest, ShuffleMakesEveryOrderEquallyLikely)
{
    // Swapping each entry with any entry favours some of the 24 orders of
    // four items by a quarter and more; Fisher-Yates makes all alike.
    host.Items(4);
    // 24000 shuffles over 24 orders average 1000 each. The standard deviation is about 31, so a
    // margin of 150 is wide for an even shuffle yet narrower than a bias of a quarter, which would
    // be 250.
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 24000; ++i) {
        autoplay.UpdateShuffleArray(A);
        ++seen[autoplay.ShuffleOrder(A)];
    }
    EXPECT_EQ(seen.size(), 24u);
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, 1000, 150);
}

TEST_F(AutoplayTest, RebuiltOrdersPutTheDecksTracksFirst)
{
    // Without Feed To both decks' tracks lead the order, here 3 and 5, and both cursors stand at
    // 2. With Feed To each deck has its own order, led by its own track, and its cursor stands at
    // 1. An empty front list checks nothing beyond the cursor.
    struct Case {
        bool feedTo;
        long inA, inB;
        std::vector<int> frontA, frontB;
        int cursorA, cursorB;
    };
    const Case cases[] = {
        { false, 3, 5, { 3, 5 }, {}, 2, 2 },
        { false, -1, 5, { 5 }, {}, 1, 1 },
        { true, 4, 7, { 4 }, { 7 }, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feedTo);
        host.Items(8);
        host.feedToOn = c.feedTo;
        decks.items[A] = c.inA;
        decks.items[B] = c.inB;
        autoplay.UpdateShuffleArrays();
        const std::vector<int> a = autoplay.ShuffleOrder(A), b = autoplay.ShuffleOrder(B);
        EXPECT_TRUE(std::equal(c.frontA.begin(), c.frontA.end(), a.begin()));
        EXPECT_TRUE(std::equal(c.frontB.begin(), c.frontB.end(), b.begin()));
        EXPECT_EQ(autoplay.ShuffleCursor(A), c.cursorA);
        EXPECT_EQ(autoplay.ShuffleCursor(B), c.cursorB);
    }
}

TEST_F(AutoplayTest, UserLoadOnTheIdleDeckSwapsTheOrderEntries)
{
    host.Items(6);
    host.shuffle = true;
    autoplay.SetAutoPlay(true);
    ASSERT_TRUE(autoplay.IsOn());
    const int idle = autoplay.Secondary();
    const long replaced = decks.items[idle];
    std::vector<int> before = autoplay.ShuffleOrder(idle);
    // Finds the lowest id that is on neither deck. Six items and two decks guarantee that there is
    // one.
    int chosen = 0;
    while (chosen == replaced || chosen == decks.items[autoplay.Primary()])
        ++chosen;
    ASSERT_TRUE(autoplay.UserLoad(idle, chosen));
    EXPECT_EQ(decks.items[idle], chosen);
    std::vector<int> after = autoplay.ShuffleOrder(idle);
    const auto at = [](const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) - v.begin(); };
    // The two entries trade places, so the order still holds each item once and the replaced track
    // keeps a turn in it.
    EXPECT_EQ(at(after, int(replaced)), at(before, chosen));
    EXPECT_EQ(at(after, chosen), at(before, int(replaced)));
}

TEST_F(AutoplayTest, UserLoadOnThePlayingDeckHandsThePlayingRoleOver)
{
    host.Items(6);
    autoplay.SetAutoPlay(true);
    ASSERT_EQ(autoplay.Primary(), A);
    const long waiting = decks.items[B];
    // Loading over the playing track can't leave silence: the waiting deck takes over as primary
    // with the track it already holds, and the chosen one waits on deck A.
    ASSERT_TRUE(autoplay.UserLoad(A, 5));
    EXPECT_EQ(autoplay.Primary(), B);
    EXPECT_EQ(decks.values[B].state, 3);
    EXPECT_EQ(decks.items[B], waiting) << "the waiting track plays";
    EXPECT_EQ(decks.items[A], 5);
    EXPECT_NE(decks.values[A].state, 3);
    EXPECT_EQ(decks.crossfader, 100);
    // Library order continues after the chosen track.
    autoplay.IncreaseAutoPlayIndex(A);
    // The search moves on from 5, past the end of the six items, to 0, which is free because the
    // decks now hold 5 and 1.
    EXPECT_EQ(autoplay.Position(0), 0) << "5 is the last: wraps";
}

TEST_F(AutoplayTest, UserLoadIsRefusedWhereAutoplayCannotTakeIt)
{
    host.Items(6);
    EXPECT_FALSE(autoplay.CmAutoplayLoadTo(B, 3)) << "autoplay off";
    autoplay.SetAutoPlay(true);
    // Unlike UserLoad, which hands the playing role over, this command turns down the deck that is
    // playing.
    EXPECT_FALSE(autoplay.CmAutoplayLoadTo(A, 3)) << "deck A plays";
    EXPECT_FALSE(autoplay.CmAutoplayLoadTo(B, -1));
    // Loading the item the deck already holds is refused as well.
    EXPECT_FALSE(autoplay.CmAutoplayLoadTo(B, int(decks.items[B])));
    host.feedToOn = true;
    EXPECT_FALSE(autoplay.CmAutoplayLoadTo(B, 2)) << "item 2 feeds deck A";
    EXPECT_TRUE(autoplay.CmAutoplayLoadTo(B, 3));
}

TEST_F(AutoplayTest, ShuffleStorageThatCannotBeHadRefusesTheStartWithOneAlert)
{
    host.Items(300000);
    host.shuffle = true;
    // Stands in for an allocation failure: any order above the plain size gets null. With
    // four-byte ints 300000 entries need 1200000 bytes, while the ten of the later start need 40.
    autoplay.SetOrderAllocator([](size_t entries) -> int* {
        return entries * sizeof(int) > MainAutoplay::kPlainOrderBytes ? nullptr : new int[entries];
    });
    autoplay.CmAutoPlay();
    EXPECT_FALSE(autoplay.IsOn());
    EXPECT_EQ(host.memoryAlerts, 1);
    EXPECT_FALSE(autoplay.ShuffleStorageOk());
    EXPECT_EQ(autoplay.GetRandomTrackIndex(A), -1);
    // The storage is settled before any deck is touched, so a refused start leaves the decks as
    // they were.
    EXPECT_EQ(decks.loadAttempts, 0) << "nothing loaded";

    // A smaller library gets its order.
    host.Items(10);
    autoplay.CmAutoPlay();
    EXPECT_TRUE(autoplay.IsOn());
    EXPECT_TRUE(autoplay.ShuffleStorageOk());
}

// ---- feed-to editing

TEST_F(AutoplayTest, ChangingTheFeedToOfADecksTrackReloadsThatDeck)
{
    host.Items(6);
    host.feedToOn = true;
    autoplay.SetAutoPlay(true);
    ASSERT_EQ(decks.items[A], 0);
    ASSERT_EQ(decks.items[B], 1);
    // Item 1 moves over to deck A while deck B holds it, so deck B must drop it and take 3, its
    // next candidate. Moving 3 and 5 away then leaves no odd item for it.
    autoplay.CmUpdateTracksFeedTo(1, A);
    EXPECT_EQ(*host.feedTo[1], "Deck A");
    EXPECT_EQ(decks.items[B], 3) << "deck B's track no longer feeds it";
    autoplay.CmSetFeedToForSelectedRows({ 3, 5 }, MainAutoplay::kNoDeck);
    EXPECT_EQ(*host.feedTo[3], "None");
    EXPECT_EQ(*host.feedTo[5], "None");
    EXPECT_EQ(decks.items[B], -1) << "nothing left for deck B: cleared";
}

// ---- the beat-matched tick

class BeatAutoplayTest : public AutoplayTest {
protected:
    // Deck A plays item 0, deck B holds item 1; the tick starts at primaryMs.
    void Start(const Track& primary, const Track& secondary, int64_t primaryMs)
    {
        // Both decks are filled before the start so that autoplay keeps these tracks instead of
        // choosing its own. Items 2 and 3 carry the same two descriptions for the loads that
        // follow a change of roles.
        host.Items(4);
        decks.tracks[0] = primary;
        decks.tracks[1] = secondary;
        decks.tracks[2] = secondary;
        decks.tracks[3] = primary;
        Hold(A, 0, primaryMs, true);
        Hold(B, 1);
        autoplay.SetAutoPlay(true);
        ASSERT_EQ(autoplay.Primary(), A);
        ASSERT_EQ(decks.crossfader, 0);
    }
};

TEST_F(BeatAutoplayTest, BothBPMsStartTheSecondaryBeforeTheEndAndFadeInTwoPhases)
{
    // At 120 BPM a beat is 500 ms. The meeting is the primary's beat at 180000 - 1000 = 179000,
    // and deck B's second beat lies 500 ms into its track, so deck B has to sound from 178500.
    Start({ 180000, 120, 0 }, { 180000, 120, 0 }, 178000);
    RunPrimaryTo(178500 - MainAutoplay::kStartAheadMs);
    EXPECT_NE(decks.values[B].state, 3) << "not before the engine is to be given the start";
    Step();
    ASSERT_EQ(decks.values[B].state, 3);
    auto started = EventsOf(MainAutoplay::MixEvent::kSecondaryStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].primaryMs, 178500 - MainAutoplay::kStartAheadMs);
    ASSERT_TRUE(decks.aligned[B].has_value());
    EXPECT_EQ(decks.aligned[B]->reference, A);
    EXPECT_EQ(decks.aligned[B]->referenceFrame, Frames(179000)) << "B's second beat on A's beat at 179000 ms";
    EXPECT_EQ(decks.aligned[B]->deckFrame, Frames(500));
    EXPECT_EQ(decks.startedFrom[B], 0) << "started ahead: from the track's start";
    EXPECT_EQ(autoplay.MixInMs(), 0) << "the mix-in waits for the start itself";
    RunPrimaryTo(178500);
    Step();
    auto mixIn = EventsOf(MainAutoplay::MixEvent::kMixInBegan);
    ASSERT_EQ(mixIn.size(), 1u);
    EXPECT_EQ(mixIn[0].primaryMs, 178500);
    EXPECT_EQ(autoplay.MixInMs(), 500);

    // Stops at 178740, 240 ms into a fade of 500 ms: 50 * 240 / 500 = 24, which is why the check
    // allows one either way.
    RunPrimaryTo(178750);
    EXPECT_NEAR(decks.crossfader, 25, 1);
    RunPrimaryTo(179000);
    Step();
    EXPECT_EQ(decks.crossfader, 50);
    EXPECT_EQ(autoplay.MixInMs(), 0);
    RunPrimaryTo(179500);
    EXPECT_EQ(decks.crossfader, 50) << "the middle until the mix-out";
    Step();
    auto mixOut = EventsOf(MainAutoplay::MixEvent::kMixOutBegan);
    ASSERT_EQ(mixOut.size(), 1u);
    EXPECT_EQ(mixOut[0].primaryMs, 179500);
    EXPECT_EQ(autoplay.MixOutMs(), 500);
    // The second half runs from 50 to 100 over the last beat: at 179740 it has reached 50 + 24 =
    // 74.
    RunPrimaryTo(179750);
    EXPECT_NEAR(decks.crossfader, 75, 1);
    RunPrimaryTo(180000);
    EXPECT_EQ(autoplay.Primary(), A);
    Step();
    EXPECT_EQ(autoplay.Primary(), B) << "the roles change when the primary ends";
    EXPECT_EQ(decks.crossfader, 100);
    EXPECT_EQ(decks.items[A], 2) << "the finished deck holds the next track";
    EXPECT_EQ(decks.values[B].state, 3);
}

// The meeting lies on the primary's beat grid whatever its length and
// first-beat offset: the last primary beat at or before its length less its
// offset and two beats takes the secondary's second beat.
TEST_F(BeatAutoplayTest, TheSecondarysSecondBeatIsPlacedOnABeatOfThePrimary)
{
    struct Case {
        Track primary, secondary;
        int64_t primaryBeatMs; // where the secondary's second beat sounds
    };
    const Case cases[] = {
        { { 180000, 120, 0 }, { 180000, 120, 0 }, 179000 },
        // 61.3 s: not a whole number of beats.
        { { 61300, 120, 0 }, { 45700, 120, 0 }, 60000 },
        // Offsets on both sides: 61.3 - 0.137 - 1.0 = 60.163 -> 60.137.
        { { 61300, 120, 137 }, { 45700, 120, 311 }, 60137 },
        // 126 BPM (beat 476 ms at 21,000 frames).
        { { 45700, 126, 20 }, { 52900, 126, 0 }, 44306 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary.lengthMs);
        // Each case needs empty decks and autoplay off, or Start would act on the mix left by the
        // case before.
        decks.Reset();
        autoplay.SetAutoPlay(false);
        Start(c.primary, c.secondary, 1000);
        // Jumps from well before the mix to a point no earlier than the secondary's start but
        // ahead of the meeting. In the second case 61300 - 1500 = 59800 lies between 59500 and
        // 60000.
        decks.values[A].positionFrames = Frames(c.primary.lengthMs - 1500);
        Step(0);
        ASSERT_TRUE(decks.aligned[B].has_value());
        const double beat = 2646000.0 / c.primary.bpm;
        const int64_t expected = c.primaryBeatMs * 441 / 10;
        // The table gives whole milliseconds, so this merely picks out the right beat; the grid
        // check that follows pins the frame.
        EXPECT_NEAR(double(decks.aligned[B]->referenceFrame), double(expected), beat / 2 + 1);
        // On the grid, to the frame.
        const double beats = (double(decks.aligned[B]->referenceFrame) - Frames(c.primary.offsetMs)) / int64_t(beat);
        // One frame expressed in beats is 1 / beat, so the distance from the nearest whole beat
        // may be a single frame at most.
        EXPECT_NEAR(beats, std::round(beats), 1.0 / beat);
        // The second beat is the first-beat offset plus one beat: for 311 ms at 120 BPM that is
        // 13715 + 22050 = 35765 frames.
        EXPECT_EQ(decks.aligned[B]->deckFrame, Frames(c.secondary.offsetMs) + int64_t(2646000.0 / c.secondary.bpm));
    }
}

TEST_F(BeatAutoplayTest, ALateTickStartsTheSecondaryThatFarIntoItsTrack)
{
    Start({ 180000, 120, 0 }, { 180000, 120, 0 }, 178495);
    Step(); // 178505: 5 ms late
    ASSERT_EQ(decks.values[B].state, 3);
    // Taken from the deck's real position because Frames truncates: the tick is 220 frames late
    // here. Deck B must skip the same number of frames to stay on the beat, and the fade shrinks
    // to about 495 ms.
    const int64_t late = decks.values[A].positionFrames - Frames(178500);
    ASSERT_NEAR(double(late), double(Frames(5)), 1.0);
    EXPECT_EQ(decks.startedFrom[B], late);
    EXPECT_EQ(autoplay.MixInMs(), 179000 - PrimaryMs()) << "the fade still ends on the second beat";
}

TEST_F(BeatAutoplayTest, ASeekPastTheLeadStartsTheSecondaryAtOnceWithoutTheMixIn)
{
    Start({ 180000, 120, 0 }, { 180000, 120, 0 }, 178000);
    RunPrimaryTo(178200);
    // 179200 is beyond the meeting at 179000, so the time for the mix-in is gone. Deck B still
    // joins in step, 700 ms into its track.
    decks.values[A].positionFrames = Frames(179200);
    Step(0);
    ASSERT_EQ(decks.values[B].state, 3);
    EXPECT_TRUE(EventsOf(MainAutoplay::MixEvent::kMixInBegan).empty());
    EXPECT_EQ(autoplay.MixInMs(), 0);
    EXPECT_EQ(decks.startedFrom[B], Frames(179200) - Frames(178500)) << "still on the beat";
    EXPECT_EQ(decks.crossfader, 0) << "no fade to the middle";
}

TEST_F(BeatAutoplayTest, OnlyThePrimaryBPMFadesItOutBeforeTheSecondaryStarts)
{
    // Without a tempo on deck B there is nothing to match. The primary fades over its own last
    // beat, from 179500 to 180000, and deck B starts when the primary is done.
    Start({ 180000, 120, 0 }, { 180000, 0, 0 }, 179000);
    RunPrimaryTo(179500);
    EXPECT_EQ(decks.crossfader, 0);
    Step();
    EXPECT_EQ(autoplay.MixOutMs(), 500);
    int last = 0;
    while (autoplay.Primary() == A) {
        EXPECT_NE(decks.values[B].state, 3) << "the secondary is silent during the fade, at " << PrimaryMs();
        EXPECT_GE(decks.crossfader, last);
        last = decks.crossfader;
        Step();
        ASSERT_LE(PrimaryMs(), 180000);
    }
    EXPECT_EQ(decks.values[B].state, 3);
    EXPECT_EQ(decks.crossfader, 100);
}

TEST_F(BeatAutoplayTest, OnlyTheSecondaryBPMStartsItALeadBeforeTheEndWithAFullSweep)
{
    // The lead is deck B's offset plus one beat, 250 + 500 = 750 ms, so it starts at 179250. The
    // crossfader makes a single sweep from 0 to 100 in that time; at 179620 it stands near 49.
    Start({ 180000, 0, 0 }, { 180000, 120, 250 }, 179000);
    RunPrimaryTo(179250);
    EXPECT_NE(decks.values[B].state, 3);
    Step();
    ASSERT_EQ(decks.values[B].state, 3);
    EXPECT_EQ(EventsOf(MainAutoplay::MixEvent::kSecondaryStarted)[0].primaryMs, 179250);
    EXPECT_EQ(autoplay.MixInMs(), 750);
    RunPrimaryTo(179625);
    EXPECT_NEAR(decks.crossfader, 50, 2);
    RunPrimaryTo(180000);
    Step();
    EXPECT_EQ(autoplay.Primary(), B);
    EXPECT_EQ(decks.crossfader, 100);
}

TEST_F(BeatAutoplayTest, WithoutBPMsTheNextTrackStartsAtTheEndWithAHardSwitch)
{
    // The second primary has a tempo, but its offset and one beat need 200 + 500 = 700 ms and it
    // lasts just 600, so it is handled like a track without one.
    struct Case {
        const char* name;
        Track primary;
    };
    const Case cases[] = {
        { "no BPM", { 180000, 0, 0 } },
        { "shorter than its offset and one beat", { 600, 120, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decks.Reset();
        autoplay.SetAutoPlay(false);
        Start(c.primary, { 180000, 0, 0 }, std::max<int64_t>(0, c.primary.lengthMs - 300));
        while (autoplay.Primary() == A) {
            EXPECT_NE(decks.values[B].state, 3);
            EXPECT_EQ(decks.crossfader, 0);
            Step();
        }
        EXPECT_EQ(decks.values[B].state, 3);
        EXPECT_EQ(decks.crossfader, 100);
        EXPECT_EQ(decks.startedFrom[B], 0);
    }
}

TEST_F(BeatAutoplayTest, APausedPrimaryIsReplacedAtTheNextTick)
{
    Start({ 180000, 120, 0 }, { 180000, 120, 0 }, 60000);
    Step();
    // A stop in the middle of the track, here at about a minute, counts the same as its end: the
    // next tick changes the roles without a fade.
    decks.Pause(A);
    Step();
    EXPECT_EQ(autoplay.Primary(), B);
    EXPECT_EQ(decks.values[B].state, 3) << "the waiting track plays";
    EXPECT_EQ(decks.items[A], 2) << "the paused deck holds the next track";
    EXPECT_EQ(decks.crossfader, 100);
}

TEST_F(BeatAutoplayTest, FadesFollowTheClockNotTheTickCount)
{
    // Starts exactly on the secondary's start, so Step(0) opens a mix-in of the full 500 ms. A
    // single step of 250 ms must then give 25; a fade counted in ticks would barely have moved.
    Start({ 180000, 120, 0 }, { 180000, 120, 0 }, 178500);
    Step(0);
    ASSERT_EQ(autoplay.MixInMs(), 500);
    // One late tick, 250 ms after the start: half way to the middle.
    Step(250);
    EXPECT_EQ(decks.crossfader, 25);
}

TEST_F(BeatAutoplayTest, TheTickStopsWhenAutoplayIsOff)
{
    Start({ 180000, 0, 0 }, { 180000, 0, 0 }, 1000);
    Step();
    EXPECT_EQ(host.tick, int(MainAutoplay::kTickMs));
    autoplay.SetAutoPlay(false);
    EXPECT_EQ(host.tick, -1);
    // A value that neither arming nor cancelling produces, so a tick that touches the timer in
    // either way is noticed.
    host.tick = -2;
    autoplay.TmBeatAutoPlay();
    EXPECT_EQ(host.tick, -2) << "not re-armed";
}

} // namespace
