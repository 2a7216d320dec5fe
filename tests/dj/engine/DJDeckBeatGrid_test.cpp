// The deck's beat grid, cue points and loop on a 10 s track at 120 BPM (22,050
// track samples per beat) with its first beat at 1,000.
#include "support/DeckTestKit.h"

namespace {

// 10 s at 44,100 samples per second.
constexpr int kTrackFrames = 441000;
constexpr int kSamplesPerBeat = 22050;
// Not zero, so that some positions lie before the first beat and a query that ignored the grid's
// offset would give different numbers.
constexpr int kFirstBeat = 1000;

// The deck is declared last and so destroyed first: the console it was built with, the listener it
// was given by pointer and the folder with its track all outlive it.
class DeckGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path =
            files.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "10", "sine", "440"});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // deck that has no track.
        ASSERT_FALSE(path.empty());
        deck.AddNotify(&listener);
        ASSERT_TRUE(deck.Load(path.c_str(), kSamplesPerBeat, kFirstBeat));
        deck.SetBPM(120.0, kFirstBeat);
        // Drops whatever loading and setting the BPM reported, so each test compares only the
        // notifications it caused itself.
        listener.log.clear();
    }

    DeckFixtureFolder files;
    FakeConsole console;
    RecordingListener listener;
    DJDeck deck{kDeckA, console};
};

TEST_F(DeckGrid, PreviousAndNearestBeatsFollowTheGridAndTheRate)
{
    // Positions count samples at the deck's rate, not track samples: at rate 2 the first beat
    // moves from 1,000 to 500 and the spacing halves to 11,025.
    struct Case {
        double rate;
        int p;
        int previous;
        int closest;
    };
    const Case cases[] = {
        {1.0, 50000, 45100, 45100},
        {1.0, 60000, 45100, 67150},
        {1.0, 56125, 45100, 67150},   // exactly between two beats: the later one
        {1.0, 500, 1000, 1000},       // before the first beat
        {1.0, 1000, 1000, 1000},
        {1.0, 440000, 419950, 419950},  // the next beat lies past the end
        {2.0, 50000, 44600, 44600},   // beats every 11,025 from 500
        {2.0, 500, 500, 500},
        {2.0, 11525, 11525, 11525},
    };
    for (const Case& c : cases) {
        deck.SetPitch(c.rate);
        EXPECT_EQ(c.previous, deck.GetPreviousBeatPos(c.p)) << "rate " << c.rate << " p " << c.p;
        EXPECT_EQ(c.closest, deck.GetClosestBeatPos(c.p)) << "rate " << c.rate << " p " << c.p;
    }
}

TEST_F(DeckGrid, BarAndRelativePositions)
{
    // Five samples past the twelfth beat after the first; at four beats a bar that is bar 3,
    // counted from 0.
    EXPECT_EQ(3u, deck.GetBarPosition(kFirstBeat + 3 * 4 * kSamplesPerBeat + 5));
    EXPECT_EQ(0u, deck.GetBarPosition(500));
    EXPECT_DOUBLE_EQ(500.0 / kSamplesPerBeat, deck.GetRelativeBeatPosition(500.0));
    // Two and a half beats after the first beat: only the part within the beat, 0.5, is returned.
    EXPECT_DOUBLE_EQ(0.5, deck.GetRelativeBeatPosition(kFirstBeat + kSamplesPerBeat * 2.5));
    EXPECT_DOUBLE_EQ(0.0, deck.GetRelativeBeatPosition(-10.0));
    EXPECT_DOUBLE_EQ(0.5, deck.GetRelativeBarPosition(kFirstBeat + 2 * kSamplesPerBeat));
}

TEST_F(DeckGrid, WithoutABPMTheQueriesGiveZero)
{
    // A BPM of 1 counts as no BPM: the samples per beat become 0 and the first beat passed along,
    // 5, is not taken over.
    deck.SetBPM(1.0, 5);
    EXPECT_EQ(0, deck.GetSamplesPerBeat());
    EXPECT_EQ(kFirstBeat, deck.GetFirstBeat());  // left as it was
    EXPECT_EQ(0, deck.GetPreviousBeatPos(50000));
    EXPECT_EQ(0, deck.GetClosestBeatPos(50000));
    EXPECT_EQ(0u, deck.GetBarPosition(50000));
    EXPECT_EQ(0.0, deck.GetRelativeBarPosition(50000));
}

TEST_F(DeckGrid, CuePointsSnapInStrictModeAndNeverSitAtTheEnd)
{
    deck.strictBeatMode = false;
    deck.Seek(50000);
    // A position of -1 stands for the deck's current one, here the 50,000 just sought; with strict
    // mode off it is stored unsnapped.
    deck.SetCuePointAtIndex(0, -1);
    EXPECT_EQ(50000, deck.GetCuePoint(0)->position);
    EXPECT_DOUBLE_EQ(50000.0 / kTrackFrames, deck.GetCuePoint(0)->fraction);

    deck.strictBeatMode = true;
    deck.SetCuePointAtIndex(1, -1);
    EXPECT_EQ(45100, deck.GetCuePoint(1)->position);
    deck.SetCuePointAtIndex(2, 440000);  // nearest beat past the end: the previous one
    EXPECT_EQ(419950, deck.GetCuePoint(2)->position);

    deck.SetCuePointAtIndex(3, kTrackFrames);  // at the end: refused
    EXPECT_EQ(VCuePoint::kNotSet, deck.GetCuePoint(3)->position);

    // Indexes past the eighth cue point are refused, not written past the array.
    deck.SetCuePointAtIndex(8, 1000);
    // The largest 32-bit value, which a check made on a signed int would see as -1 and let
    // through.
    deck.SetCuePointAtIndex(0xFFFFFFFFul, 1000);
    deck.SetCuePointFractionAtIndex(8, 0.5);
    deck.CuePointClear(9);
    deck.SetCueLoopLength(8, 3);
    EXPECT_EQ(nullptr, deck.GetCuePoint(8));
    EXPECT_EQ(DJDeck::kNoCueLoop, deck.GetCueLoopLength(8));

    deck.CuePointClear(0);
    EXPECT_EQ(VCuePoint::kNotSet, deck.GetCuePoint(0)->position);
    EXPECT_EQ(0.0, deck.GetCuePoint(0)->fraction);
}

TEST_F(DeckGrid, ClosestCuePoint)
{
    // The result 0 is also a valid index, so a caller cannot tell from it alone whether any cue
    // point is set.
    EXPECT_EQ(0, deck.GetCuePointClosest(1234));  // none set
    deck.strictBeatMode = false;
    deck.SetCuePointAtIndex(5, 400000);
    deck.SetCuePointAtIndex(3, 100000);
    EXPECT_EQ(3, deck.GetCuePointClosest(100000));
    // 400,000 is 100,000 away and 100,000 is 200,000 away, so index 5 wins.
    EXPECT_EQ(5, deck.GetCuePointClosest(300000));
    deck.SetCuePointAtIndex(1, 100000);  // equal distance: the lower index
    EXPECT_EQ(1, deck.GetCuePointClosest(100000));
}

TEST_F(DeckGrid, NoCuePointWithoutATrack)
{
    DJDeck empty(kDeckB, console);
    empty.SetCuePointAtIndex(0, 100);
    EXPECT_EQ(VCuePoint::kNotSet, empty.GetCuePoint(0)->position);
}

TEST_F(DeckGrid, BeatLoopAtTheAudiblePosition)
{
    console.lag = 1000;
    deck.Seek(50000);
    deck.SetBeatLoop(0.1);  // below an eighth of a beat: an eighth
    EXPECT_TRUE(deck.IsLoopActive());
    EXPECT_EQ(0.125, deck.GetLoopBeats());
    // 22,050 / 8 = 2,756.25, with the fraction dropped.
    EXPECT_EQ(2756, deck.GetLoopLength());
    EXPECT_EQ(45100, deck.GetLoopStart());  // the beat before 49,000 heard now
    EXPECT_EQ("loop ", listener.log);

    deck.Seek(100000);
    deck.SetBeatLoop(4);  // already active: only the length changes
    EXPECT_EQ(45100, deck.GetLoopStart());
    EXPECT_EQ(4 * kSamplesPerBeat, deck.GetLoopLength());
    EXPECT_DOUBLE_EQ(45100.0 / kTrackFrames, deck.GetLoopStartFraction());
    EXPECT_DOUBLE_EQ(4.0 * kSamplesPerBeat / kTrackFrames, deck.GetLoopLengthFraction());

    // Zero beats switches the loop off, and this too is reported: three calls, three entries in
    // the log.
    deck.SetBeatLoop(0);
    EXPECT_FALSE(deck.IsLoopActive());
    EXPECT_EQ("loop loop loop ", listener.log);
}

TEST_F(DeckGrid, BeatLoopWithAStartIsClampedToTheTrack)
{
    deck.SetBeatLoopWithStart(0.1, 30000);  // no eighth-beat minimum here
    EXPECT_EQ(0.1, deck.GetLoopBeats());
    EXPECT_EQ(2205, deck.GetLoopLength());
    EXPECT_EQ(30000, deck.GetLoopStart());

    // Four beats are 88,200 samples and would end at 518,200; the start stays and the length is
    // cut to 11,000.
    deck.SetBeatLoopWithStart(4, 430000);  // would pass the end: ends there
    EXPECT_EQ(430000, deck.GetLoopStart());
    EXPECT_EQ(kTrackFrames - 430000, deck.GetLoopLength());

    // The last beat is at 419,950; one beat from there would end at 442,000, so the length is cut
    // as well, to 21,050.
    deck.SetBeatLoopWithStart(1, 450000);  // starts past the end: the last beat before it
    EXPECT_EQ(419950, deck.GetLoopStart());
    EXPECT_EQ(kTrackFrames - 419950, deck.GetLoopLength());

    deck.SetBeatLoopStart(100000);
    EXPECT_EQ(100000, deck.GetLoopStart());
}

TEST_F(DeckGrid, SwitchingALoopOffResumesWhereItWasHeard)
{
    deck.CmApplyBeatLoop(88200, 2.0);
    deck.Seek(88500);
    console.lag = 1000;
    deck.SetBeatLoopWithStart(0, 0);
    EXPECT_FALSE(deck.IsLoopActive());
    // The loop runs from 88,200 to 132,300. 88,500 less the lag of 1,000 is 87,500, 700 before the
    // loop's start, so the place heard is 132,300 - 700 = 131,600.
    EXPECT_EQ(131600, deck.GetStartPosition());  // the lag taken back into the loop's end
}

TEST_F(DeckGrid, WholeTrackLoopAndLoopsWithoutAGrid)
{
    // A beat count of -1 loops the whole track, from 0 rather than from the first beat.
    deck.SetBeatLoop(-1);
    EXPECT_TRUE(deck.IsLoopActive());
    EXPECT_EQ(0, deck.GetLoopStart());
    EXPECT_EQ(kTrackFrames, deck.GetLoopLength());
    EXPECT_EQ(0.0, deck.GetLoopStartFraction());
    EXPECT_EQ(1.0, deck.GetLoopLengthFraction());
    EXPECT_EQ("loop ", listener.log);

    deck.CmRemoveBeatLoop();
    EXPECT_FALSE(deck.IsLoopActive());
    EXPECT_EQ(0, deck.GetLoopLength());

    deck.ClearBPM();
    listener.log.clear();
    // Without a grid the beats cannot be turned into samples: the loop counts as active and keeps
    // its 2 beats, but its length stays 0 and listeners hear nothing.
    deck.SetBeatLoop(2);
    EXPECT_TRUE(deck.IsLoopActive());
    EXPECT_EQ(2.0, deck.GetLoopBeats());
    EXPECT_EQ(0, deck.GetLoopLength());
    EXPECT_EQ("", listener.log);
}

TEST_F(DeckGrid, ConsoleLoopIsCutAtTheEnd)
{
    deck.CmApplyBeatLoop(430000, 4.0);
    EXPECT_TRUE(deck.IsLoopActive());
    EXPECT_EQ(kTrackFrames - 430000, deck.GetLoopLength());
    EXPECT_DOUBLE_EQ(430000.0 / kTrackFrames, deck.GetLoopStartFraction());
    // Unlike SetBeatLoop, the console's own call does not notify the listeners.
    EXPECT_EQ("", listener.log);
}

}  // namespace
