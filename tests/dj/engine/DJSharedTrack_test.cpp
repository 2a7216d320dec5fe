// Taps of one track: each keeps its own place, however their reads interleave,
// and a chain built over one tap leaves the chain playing over another as it
// was, sample for sample, while the two run on different threads.
#include "DJSharedTrack.h"
#include "support/DeckTestKit.h"

#include <atomic>
#include <thread>

namespace {

constexpr int kTrackFrames = 50000;

// The index source's frame f holds f on the left and -f on the right.
std::vector<int> Expected(int from, int frames, int end)
{
    std::vector<int> out(size_t(frames) * 2, 0);
    for (int i = 0; i < frames; ++i) {
        const long long f = (long long)from + i;
        if (f >= 0 && f < end) {
            out[2 * size_t(i)] = int(f);
            out[2 * size_t(i) + 1] = -int(f);
        }
    }
    return out;
}

TEST(SharedTrack, EachTapReadsFromItsOwnPlaceHoweverReadsInterleave)
{
    const auto shared = DJSharedTrack::Share(MakeIndexSource(kTrackFrames));
    LSoundSource a = shared->OpenTap();
    LSoundSource b = shared->OpenTap();
    EXPECT_EQ(kTrackFrames, a.GetEndSample());
    EXPECT_EQ(2, a.GetChannels());
    a.Seek(1000);
    b.Seek(30000);
    struct Step {
        bool tapA;
        int frames;
    };
    // Block sizes around the turn length, so reads are split in turns too.
    const Step steps[] = {{true, 100},   {false, 5000}, {true, 2048}, {true, 2049},
                          {false, 1},    {true, 7000},  {false, 4096}, {true, 1}};
    int atA = 1000, atB = 30000;
    for (const Step& step : steps) {
        LSoundSource& tap = step.tapA ? a : b;
        int& at = step.tapA ? atA : atB;
        std::vector<int> got(size_t(step.frames) * 2, -1);
        tap.Read(got.data(), step.frames);
        EXPECT_EQ(Expected(at, step.frames, kTrackFrames), got) << "tap " << (step.tapA ? "A" : "B") << " at " << at;
        at += step.frames;
        EXPECT_EQ(at, tap.GetPositionSample());
    }
}

TEST(SharedTrack, ReadsOutsideTheTrackAreSilentAndTheTapOutlivesTheDeck)
{
    LSoundSource tap;
    {
        const auto shared = DJSharedTrack::Share(MakeIndexSource(kTrackFrames));
        tap = shared->OpenTap();
    }
    const int places[] = {-300, kTrackFrames - 100, kEndlessFrame - 10};
    for (int at : places) {
        SCOPED_TRACE(at);
        tap.Seek(at);
        std::vector<int> got(2 * 400, -1);
        tap.Read(got.data(), 400);
        const long long end = std::min<long long>((long long)at + 400, kEndlessFrame);
        EXPECT_EQ(int(end), tap.GetPositionSample());
        EXPECT_EQ(Expected(at, 400, kTrackFrames), got);
    }
}

TEST(SharedTrack, ATapOfATrackInErrorIsInError)
{
    const auto shared = DJSharedTrack::Share(LSoundSource(kSoundStatusCannotOpen));
    EXPECT_EQ(kSoundStatusCannotOpen, shared->OpenTap().GetStatus());
}

class DeckChainWhilePlaying : public ::testing::Test {
protected:
    void SetUp() override
    {
        tone = files.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                         {"synth", "20", "sine", "300-3000", "vol", "0.5"});
        ASSERT_FALSE(tone.empty());
        ASSERT_TRUE(deck.Load(tone.c_str(), 22050, 0));
        deck.SetBPM(120, 0);
    }

    DeckFixtureFolder files;
    std::string tone;
    FakeConsole console;
    DJDeck deck{kDeckA, console};
};

TEST_F(DeckChainWhilePlaying, BuildingNewChainsLeavesThePlayingChainSampleForSample)
{
    constexpr int kBlock = 512;
    constexpr int kBlocks = 600;
    // What the playing chain must give: the same chain built and read alone.
    LSoundSource alone = deck.BuildSource();
    std::vector<int> expected(size_t(kBlock) * kBlocks * 2);
    for (int i = 0; i < kBlocks; ++i)
        alone.Read(expected.data() + size_t(i) * kBlock * 2, kBlock);
    alone.Close();

    const LSoundSource playing = deck.OpenSource();
    std::vector<int> heard(expected.size(), 0);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < kBlocks; ++i)
            playing.Read(heard.data() + size_t(i) * kBlock * 2, kBlock);
        done = true;
    });
    // Meanwhile the main thread builds what commands would swap in: primed
    // equalisers, a vocoder at another rate, scratch windows loaded at
    // places all over the track.
    int built = 0;
    for (int round = 0; !done || built < 3; ++round) {
        deck.pitchLock = round % 2 == 0;
        deck.equalizer.gains[round % VEqualizer::kBandCount] = LdB<signed char>(static_cast<signed char>(-3 - round % 5));
        if (round % 3 == 2)
            deck.ScratchStart((round * 37000) % 800000);
        deck.SetScratchStartPosition((round * 91000) % 800000);
        const LSoundSource next = deck.BuildSource();
        EXPECT_FALSE(next.Error());
        if (deck.IsScratching())
            deck.ScratchEnd();
        ++built;
    }
    feeder.join();
    EXPECT_GE(built, 3);
    EXPECT_TRUE(heard == expected) << "the playing chain's audio changed while others were built";
}

}  // namespace
