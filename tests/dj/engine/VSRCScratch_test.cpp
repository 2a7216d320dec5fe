// Scratching: the moves the hand makes, as the frames the stage plays for them
// (read from a track whose every frame holds its own number), the timing of
// moves, and a stage that neither allocates nor frees while it plays.
#include "VScratch.h"
#include "VSRCScratch.h"
#include "support/DeckTestKit.h"
#include "HeapCallCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

using testsupport::gHeapCalls;

namespace {

constexpr int kTrackFrames = 10 * 44100;
constexpr int kStart = 200000;

struct Stage {
    LTransitionManager moves;
    LSoundSource upstream = MakeIndexSource(kTrackFrames);
    LSoundSource stage;
    VSRCScratch* node = nullptr;

    explicit Stage(int start = kStart)
    {
        VScratch settings(&moves, start);
        stage = settings.OpenSource(upstream);
        node = static_cast<VSRCScratch*>(stage.Get());
    }
    std::vector<int> Read(int frames)
    {
        std::vector<int> out(size_t(frames) * 2, 12345);
        stage.Read(out.data(), frames);
        return out;
    }
};

// The frame number each output frame was taken from (its left sample), -1 for silence.
std::vector<int> Positions(const std::vector<int>& stereo)
{
    std::vector<int> at;
    for (size_t f = 0; f < stereo.size() / 2; ++f) {
        const bool silent = stereo[f * 2] == 0 && stereo[f * 2 + 1] == 0;
        EXPECT_EQ(stereo[f * 2], -stereo[f * 2 + 1]);  // both channels of one frame
        at.push_back(silent ? -1 : stereo[f * 2]);
    }
    return at;
}

TEST(ScratchStage, WithoutMovesItIsSilentAndStandsStill)
{
    Stage s;
    EXPECT_EQ(std::vector<int>(2 * 8192, 0), s.Read(8192));
    EXPECT_EQ(kStart, s.node->GetCurrentPosition());
    EXPECT_EQ(kStart, s.stage.GetPositionSample());  // the upstream waits at the window's centre
    EXPECT_EQ(kStart - 88200, s.node->GetCacheStart());
    EXPECT_EQ(kStart + 88200, s.node->GetCacheEnd());
}

// The console seeks a deck's chain while it holds the player lock: the stage
// must not read or seek its track for that, and the hand's moves play on from
// where the record stands.
TEST(ScratchStage, ASeekNotesThePlaceAndNeitherReadsNorMovesTheRecord)
{
    Stage s;
    const int upstreamAt = s.upstream.GetPositionSample();
    s.stage.Seek(kStart - 30000);
    EXPECT_EQ(kStart - 30000, s.stage.GetPositionSample());
    EXPECT_EQ(upstreamAt, s.upstream.GetPositionSample()) << "the track was not sought";
    EXPECT_EQ(kStart, s.node->GetCurrentPosition());
    s.moves.AddTransition(kStart + 4410, 100);
    const std::vector<int> at = Positions(s.Read(8192));
    EXPECT_EQ(kStart, at[0]);
    EXPECT_EQ(kStart + 4410, s.node->GetCurrentPosition());
}

TEST(ScratchStage, TheOnlyMoveIsStretchedOverTheBlock)
{
    Stage s;
    s.moves.AddTransition(kStart + 4410, 100);
    const std::vector<int> at = Positions(s.Read(8192));
    for (int j : {0, 1, 2, 100, 4095, 8191})
        EXPECT_EQ(kStart + int((long long)j * 4410 / 8192), at[size_t(j)]) << j;
    EXPECT_EQ(kStart + 4410, s.node->GetCurrentPosition());
    EXPECT_EQ(0, s.moves.GetCount());
    EXPECT_EQ(kStart, s.stage.GetPositionSample());
}

TEST(ScratchStage, AMoveThatDoesNotFitIsSplitAndContinued)
{
    Stage s;
    s.moves.AddTransition(kStart + 4410, 100);
    s.moves.AddTransition(kStart, 100);
    std::vector<int> at = Positions(s.Read(8192));
    // Forward at normal speed, then 85 of the 100 ms backwards: -3,748 frames over 3,782.
    struct Row {
        int frame, from;
    };
    for (const Row& r : {Row{0, kStart}, Row{4409, kStart + 4409}, Row{4410, kStart + 4410},
                         Row{4410 + 1000, kStart + 4410 - 1000 * 3748 / 3782}, Row{8191, kStart + 4410 - 3781 * 3748 / 3782}})
        EXPECT_EQ(r.from, at[size_t(r.frame)]) << r.frame;
    EXPECT_EQ(kStart + 4410 - 3748, s.node->GetCurrentPosition());
    ASSERT_EQ(1, s.moves.GetCount());
    EXPECT_EQ(15u, s.moves.PeekNextTransition()->durationMs);

    // The next block finishes the remaining 662 frames backwards, stretched.
    at = Positions(s.Read(4096));
    EXPECT_EQ(kStart + 662, at[0]);
    EXPECT_EQ(kStart, s.node->GetCurrentPosition());
    EXPECT_EQ(0, s.moves.GetCount());
}

TEST(ScratchStage, AFarMoveReloadsTheCacheAndPlaysNothingForIt)
{
    Stage s;
    s.moves.AddTransition(kStart + 100000, 50);
    EXPECT_EQ(std::vector<int>(2 * 2048, 0), s.Read(2048));
    EXPECT_EQ(kStart + 100000, s.node->GetCurrentPosition());
    EXPECT_EQ(kStart + 100000 - 88200, s.node->GetCacheStart());
    EXPECT_EQ(kStart + 100000, s.stage.GetPositionSample());

    // Near the end of the track the window is clipped to it.
    s.moves.AddTransition(kTrackFrames - 100, 10);
    s.Read(512);
    EXPECT_EQ(kTrackFrames, s.node->GetCacheEnd());
    s.moves.AddTransition(kTrackFrames - 541, 10);  // 441 frames back, stretched over 512
    const std::vector<int> at = Positions(s.Read(512));
    EXPECT_EQ(kTrackFrames - 100, at[0]);
    EXPECT_EQ(kTrackFrames - 100 - 441 * 511 / 512, at[511]);
}

TEST(ScratchStage, AnUpstreamInErrorGivesASilentStage)
{
    LTransitionManager moves;
    LSoundSource broken;
    VScratch settings(&moves, 0);
    LSoundSource stage = settings.OpenSource(broken);
    EXPECT_EQ(kSoundStatusUpstreamError, stage.GetStatus());
    moves.AddTransition(5000, 20);
    std::vector<int> out(512, 7);
    stage.Read(out.data(), int(out.size()) / stage.GetChannels());
    EXPECT_EQ(std::vector<int>(512, 0), out);

    LSoundSource mono = MakeMemorySource(std::vector<int>(1000, 1), 1);
    EXPECT_EQ(kSoundStatusUnsupported, settings.OpenSource(mono).GetStatus());
}

TEST(ScratchStage, PlayingMovesNeitherAllocatesNorFrees)
{
    Stage s;
    std::vector<int> out(size_t(8192) * 2);
    for (int i = 1; i <= 60; ++i)
        s.moves.AddTransition(kStart + (i % 7) * 3000 + (i % 3 ? 0 : 150000), unsigned(5 + i % 40));
    const long before = gHeapCalls.load();
    for (int block = 0; block < 20; ++block)
        s.stage.Read(out.data(), 8192);
    EXPECT_EQ(before, gHeapCalls.load());
    EXPECT_EQ(0, s.moves.GetCount());
}

TEST(ScratchQueue, AFullQueueKeepsTheNewestTarget)
{
    LTransitionManager moves;
    for (int i = 0; i < LTransitionManager::kCapacity; ++i)
        moves.AddTransition(i, 1);
    moves.AddTransition(99999, 4);
    EXPECT_EQ(LTransitionManager::kCapacity, moves.GetCount());
    for (int i = 0; i < LTransitionManager::kCapacity - 1; ++i)
        moves.DeleteTransition();
    EXPECT_EQ(99999, moves.PeekNextTransition()->target);
    EXPECT_EQ(5u, moves.PeekNextTransition()->durationMs);
    moves.DeleteTransition();
    EXPECT_EQ(nullptr, moves.PeekNextTransition());
    moves.DeleteTransition();  // nothing left: nothing happens
    EXPECT_EQ(0, moves.GetCount());
}

TEST(ScratchMoves, DurationsFollowTheClock)
{
    FakeConsole console;
    DJDeck deck(kDeckA, console);
    DJDeck::ResetScratchStepMs();
    deck.ScratchStartAt(1000, 5000);
    EXPECT_TRUE(deck.IsScratching());
    EXPECT_TRUE(deck.GetLevelRing().scratching);
    struct Row {
        unsigned clockMs;
        int target;
        unsigned expectedMs;
        unsigned stepAfter;
    };
    const Row rows[] = {
        {5020, 1100, 20, 7},
        {5020, 1200, 7, 7},    // same millisecond: the step, stamped 7 ms on
        {5021, 1300, 6, 6},    // the clock lags the stamps: the step shrinks
        {5021, 1400, 5, 5},
        {5100, 1500, 74, 5},   // counted from the last stamp, 5,026
        {5350, 1600, 100, 5},
        {5351, 1700, 1, 5},
    };
    LTransitionManager& queue = deck.GetScratchMoves();
    for (const Row& r : rows) {
        deck.ScratchToPositionAt(r.target, r.clockMs);
        EXPECT_EQ(r.target, deck.GetCurrentPosition());
        EXPECT_EQ(DJDeck::GetScratchStepMs(), r.stepAfter) << r.clockMs;
    }
    for (const Row& r : rows) {
        ASSERT_NE(nullptr, queue.PeekNextTransition());
        EXPECT_EQ(r.expectedMs, queue.PeekNextTransition()->durationMs) << r.target;
        EXPECT_EQ(r.target, queue.PeekNextTransition()->target);
        queue.DeleteTransition();
    }
    for (int i = 0; i < 10; ++i)
        deck.ScratchToPositionAt(0, 5000);  // far behind: the step never drops below 1 ms
    EXPECT_EQ(1u, DJDeck::GetScratchStepMs());

    deck.ScratchRestart(4242);
    EXPECT_EQ(4242, deck.GetScratchStartPosition());
    EXPECT_EQ(0, queue.GetCount());
    deck.ScratchToPositionAt(1, 9000);
    deck.ScratchEnd();
    EXPECT_FALSE(deck.IsScratching());
    EXPECT_FALSE(deck.GetLevelRing().scratching);
    EXPECT_EQ(0, queue.GetCount());
    DJDeck::ResetScratchStepMs();
}

}  // namespace
