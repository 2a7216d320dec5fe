// The chain a deck plays, judged by what comes out of it: which tempo stage a
// rate, pitch lock and scratching give, the loop, the level ring fed by the
// metering node, and the loop saved from a fresh copy of the track.
#include "CreateSoundProcessByType.h"
#include "DJDeckSourceBase.h"
#include "DJOpenTrack.h"
#include "LLoopSaveSource.h"
#include "LSRCPhaseVoc.h"
#include "VSoundProcessChain.h"
#include "support/DeckTestKit.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECK_CHAIN_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DECK_CHAIN_TEST_ASAN 1
#endif
#ifdef DECK_CHAIN_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// Heap bytes in use by the whole process.
size_t AllocatedBytes()
{
#ifdef DECK_CHAIN_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr int kToneHz = 1000;

class DeckChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        tone = files.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                         {"synth", "10", "sine", std::to_string(kToneHz), "vol", "0.5"});
        ASSERT_FALSE(tone.empty());
        ASSERT_TRUE(deck.Load(tone.c_str(), 22050, 0));
        deck.SetBPM(120, 0);
    }

    DeckFixtureFolder files;
    std::string tone;
    FakeConsole console;
    DJDeck deck{kDeckA, console};
};

TEST_F(DeckChain, RatePitchLockScratchAndLoopGiveTheRightStages)
{
    struct Case {
        double rate;
        bool pitchLock;
        bool scratch;      // with one move at normal speed over the block read
        double loopBeats;  // 0: no loop
        double expectedHz;
    };
    const Case cases[] = {
        {1.0, false, false, 0, 1000},
        {1.0, true, false, 0, 1000},    // no tempo stage at rate 1
        {1.25, false, false, 0, 1250},  // resampler: pitch follows speed
        {1.25, true, false, 0, 1000},   // vocoder: the key stays
        {1.25, true, true, 0, 1250},    // scratching always resamples
        {1.25, false, true, 0, 1250},
        {1.0, false, true, 0, 1000},
        {1.25, true, false, 1, 1000},
        {1.25, false, false, 1, 1250},
        {1.0, false, true, 1, 1000},
    };
    constexpr int kStart = 100000;
    constexpr int kBlock = 4410;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " lock " << c.pitchLock << " scratch " << c.scratch
                                        << " loop " << c.loopBeats);
        deck.SetPitch(c.rate);
        deck.pitchLock = c.pitchLock;
        deck.Seek(kStart);
        if (c.loopBeats > 0)
            deck.CmApplyBeatLoop(kStart, c.loopBeats);
        else
            deck.CmRemoveBeatLoop();
        if (c.scratch)
            deck.ScratchStartAt(kStart, 1000);
        const LSoundSource chain = deck.OpenSource();
        ASSERT_FALSE(chain.Error());
        EXPECT_TRUE(chain.IsSameNode(deck.GetOutputSource()));
        if (c.scratch) {
            EXPECT_EQ(std::vector<int>(2 * 1000, 0), ReadFrames(chain, 1000));  // the hand stands still
            deck.ScratchToPositionAt(kStart + kBlock, 1100);                     // 100 ms for 4,410 frames
        } else {
            ReadFrames(chain, 2048);  // let the tempo stage settle
        }
        const std::vector<int> out = ReadFrames(chain, kBlock);
        EXPECT_NEAR(c.expectedHz, MeasureHz(out), 25);
        if (c.loopBeats > 0 && !c.scratch) {
            // Past the loop's end the chain plays the loop's start again. The
            // vocoder's position runs a few frames off its seek target, so the
            // repeat is looked for near the loop's length; its fade-in at the
            // start is left out of the comparison.
            const int length = deck.GetLoopLength();
            const LSoundSource again = deck.OpenSource();
            constexpr int kCompared = 512;
            constexpr int kSlack = 1024;
            constexpr int kFadeIn = 512;
            const std::vector<int> played = ReadFrames(again, length + kSlack + kCompared + kFadeIn);
            double worst = 1e18;
            for (int offset = length - kSlack; offset <= length + kSlack; ++offset) {
                double error = 0;
                for (int i = 0; i < kCompared * 2; ++i)
                    error = std::max(error, std::fabs(double(played[size_t(kFadeIn) * 2 + size_t(i)]) -
                                                      played[size_t(offset + kFadeIn) * 2 + size_t(i)]));
                worst = std::min(worst, error);
            }
            EXPECT_LT(worst, 0.05 * (1 << 18)) << "loop length " << length;
        }
        if (c.scratch)
            deck.ScratchEnd();
    }
}

TEST_F(DeckChain, AtRateOneWithFlatEqualiserTheTrackPassesUnchanged)
{
    deck.Seek(12345);
    const LSoundSource chain = deck.OpenSource();
    LSoundSource copy;
    ASSERT_TRUE(VSourceOpenWithConvert(copy, tone.c_str()));
    copy.Seek(12345);
    const std::vector<int> expected = ReadFrames(copy, 8192);
    const std::vector<int> out = ReadFrames(chain, 8192);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(expected[i], out[i], 2 << 4) << i;
}

TEST_F(DeckChain, SetPitchKeepsTheAudiblePlaceInTheTrack)
{
    // Half a second of 500 Hz from 4.5 s on is followed by 1 kHz from 5 s: at
    // twice the speed the chain must go from 1 kHz to 2 kHz (resampler) or from
    // 500 Hz to 1 kHz (vocoder) a quarter of a second after the rebuild.
    const std::string low = files.Sox("low.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "5", "sine", "500"});
    const std::string high = files.Sox("high.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "5", "sine", "1000"});
    const std::string joined = (files.folder / "joined.wav").string();
    ASSERT_EQ(0, RunChildProgram({"sox", "-q", low, high, joined}));
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "pitch lock" : "varispeed");
        ASSERT_TRUE(deck.Load(joined.c_str(), 0, 0));
        deck.pitchLock = lock;
        deck.Seek(198450);  // 4.5 s
        deck.SetPitch(2.0);
        EXPECT_EQ(99225, deck.GetStartPosition());
        const LSoundSource chain = deck.OpenSource();
        const std::vector<int> before = ReadFrames(chain, 9000);
        ReadFrames(chain, 3000);
        const std::vector<int> after = ReadFrames(chain, 9000);
        EXPECT_NEAR(lock ? 500 : 1000, MeasureHz(before), 30);
        EXPECT_NEAR(lock ? 1000 : 2000, MeasureHz(after), 30);
    }
}

TEST_F(DeckChain, AFailedTrackGivesTheErrorSourceAsItsChain)
{
    DJDeck empty(kDeckB, console);
    const LSoundSource chain = empty.OpenSource();
    EXPECT_TRUE(chain.Error());
    EXPECT_TRUE(empty.OpenSaveLoopSource().Error());
    EXPECT_TRUE(empty.OpenStereoPanSource().Error());
}

TEST(DeckChainMeter, AFullScaleSineMeasuresZeroDecibelsAndTheFaderAdds)
{
    FakeConsole console;
    DJDeck deck(kDeckA, console);
    LSoundSource input = MakeMemorySource(MakeSine(44100, 1000, 1 << 19));
    const LSoundSource chain = deck.OpenSource(input);
    ReadFrames(chain, 4410);  // 0..100 ms
    DJDeckSourceBaseInfo& ring = deck.GetLevelRing();
    DJLevels levels = ring.GetLevelsFromSoundTime(LSoundTime(50));
    EXPECT_EQ(0, levels[0].Get());
    EXPECT_EQ(0, levels[1].Get());

    deck.SetVolume(LdB<signed char>(-10));
    LSoundSource quieter = MakeMemorySource(MakeSine(44100, 1000, (1 << 19) * 0.70795));  // -3 dB
    const LSoundSource chain2 = deck.OpenSource(quieter);
    ReadFrames(chain2, 4410);
    levels = ring.GetLevelsFromSoundTime(LSoundTime(50));
    EXPECT_EQ(-13, levels[0].Get());
    EXPECT_EQ(-13, levels[1].Get());

    LSoundSource silence = MakeMemorySource(std::vector<int>(44100 * 2, 0));
    deck.SetVolume(LdB<signed char>(0));
    const LSoundSource chain3 = deck.OpenSource(silence);
    chain3.Seek(0);
    ReadFrames(chain3, 4410);
    EXPECT_EQ(-48, ring.GetLevelsFromSoundTime(LSoundTime(50))[0].Get());  // -127 shows as the floor
    EXPECT_EQ(-127, ring.GetScratchLevel()[0].Get());
}

TEST(DeckLevelRing, RecordsAndLookups)
{
    DJDeckSourceBaseInfo ring;
    auto stereo = [](signed char l, signed char r) {
        DJLevels levels;
        levels.SetCount(2);
        levels[0] = l;
        levels[1] = r;
        return levels;
    };
    EXPECT_EQ(-127, ring.GetLevelsFromSoundTime(LSoundTime(0))[0].Get());  // empty
    ring.SetVolume(LdB<signed char>(-10));
    ring.AddLevels(LSoundTime(100), LSoundTime(200), stereo(-3, -50));
    ring.AddLevels(LSoundTime(300), LSoundTime(400), stereo(5, 126));
    struct Case {
        int ms;
        signed char left, right;
    };
    for (const Case& c : {Case{150, -13, -48}, Case{250, 0, 0}, Case{50, 0, 0}, Case{350, -5, 0}, Case{100, -13, -48}}) {
        const DJLevels levels = ring.GetLevelsFromSoundTime(LSoundTime(c.ms));
        EXPECT_EQ(c.left, levels[0].Get()) << c.ms;
        EXPECT_EQ(c.right, levels[1].Get()) << c.ms;
    }
    const DJLevels newest = ring.GetScratchLevel();  // unclamped, and the ring emptied
    EXPECT_EQ(-5, newest[0].Get());
    EXPECT_EQ(116, newest[1].Get());
    EXPECT_TRUE(ring.IsEmpty());

    ring.scratching = true;
    ring.AddLevels(LSoundTime(500), LSoundTime(600), stereo(-1, -1));
    ring.AddLevels(LSoundTime(500), LSoundTime(600), stereo(-2, -2));  // same start while scratching: dropped
    EXPECT_EQ(-11, ring.GetScratchLevel()[0].Get());

    for (int i = 0; i < 300; ++i)  // the oldest records give way
        ring.AddLevels(LSoundTime(i * 10), LSoundTime(i * 10 + 9), stereo(-20, -20));
    EXPECT_EQ(0, ring.GetLevelsFromSoundTime(LSoundTime(5))[0].Get());
    EXPECT_EQ(-30, ring.GetLevelsFromSoundTime(LSoundTime(2995))[0].Get());
}

TEST(DeckLevelRing, SeekingTheMeterEmptiesTheRingExceptWhileScratching)
{
    DJDeckSourceBaseInfo ring;
    LSoundSource meter(new DJDeckSourceBase(MakeMemorySource(MakeSine(44100, 440, 100000)), &ring));
    ReadFrames(meter, 1000);
    ring.scratching = true;
    meter.Seek(0);
    EXPECT_FALSE(ring.IsEmpty());
    ring.scratching = false;
    meter.Seek(0);
    EXPECT_TRUE(ring.IsEmpty());
    // Without a ring the node only passes the sound on.
    LSoundSource bare(new DJDeckSourceBase(MakeIndexSource(100), nullptr));
    EXPECT_EQ(7, ReadFrames(bare, 8)[14]);
}

// The mix seeks every input back by the same distance at a resync: a chain
// that came round a loop from the track's start lands in the loop's end (where
// the loop was heard), never in silence before the start; a chain placed before
// the start, or come out of that lead-in without a wrap, keeps its lead-in.
TEST_F(DeckChain, AChainSoughtBackOverItsLoopsWrapPlaysTheLoopsEndAndALeadInStaysSilent)
{
    deck.CmApplyBeatLoop(0, 1.0);
    const int end = deck.GetLoopLength();
    ASSERT_EQ(22050, end);
    struct Case {
        const char* what;
        int startAt;  // where the chain is placed when built
        int played;   // frames read before the seek back
        int target;
        int silent;   // lead-in frames heard after the seek
        int place;    // where the track is heard from after them
    };
    const Case cases[] = {
        {"round the loop, sought back over its wrap", 0, end + 1000, -2000, 0, end - 2000},
        {"sought back over the wrap twice over", 0, 2 * end + 300, -end - 700, 0, end - 700},
        {"placed before the start, not played yet", 0, 0, -500, 500, 0},
        {"come out of its lead-in, sought back over the start", -500, 1500, -300, 300, 0},
    };
    constexpr int kHeard = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundSource chain = deck.BuildSource();
        chain.Seek(c.startAt);
        if (c.played > 0)
            ReadFrames(chain, c.played);
        const auto* meter = dynamic_cast<const DJDeckSourceBase*>(chain.Get());
        ASSERT_NE(nullptr, meter);
        EXPECT_EQ(c.silent > 0 ? c.target : c.place, meter->Place(c.target)) << "the place a seek there gives";
        chain.Seek(c.target);
        const std::vector<int> heard = ReadFrames(chain, kHeard);
        LSoundSource reference = deck.BuildSource();
        reference.Seek(c.place);
        const std::vector<int> expected = ReadFrames(reference, kHeard - c.silent);
        int loudestSilent = 0;
        for (int i = 0; i < 2 * c.silent; ++i)
            loudestSilent = std::max(loudestSilent, std::abs(heard[size_t(i)]));
        EXPECT_EQ(0, loudestSilent) << "the lead-in is silent";
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(heard[2 * size_t(c.silent) + i] - expected[i]));
        EXPECT_LE(worst, 2) << "the track from the expected place";
    }
}

TEST_F(DeckChain, SavedLoopIsTheRegionHeardAtTheDecksRate)
{
    const std::string ramp = files.Sox("ramp.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "10", "sine", "20-8000"});
    ASSERT_FALSE(ramp.empty());
    ASSERT_TRUE(deck.Load(ramp.c_str(), 22050, 0));
    deck.SetBPM(120, 0);
    deck.SetPitch(2.0);
    deck.CmApplyBeatLoop(50000, 2.0);  // output samples 50,000 .. 72,050
    const LSoundSource saved = deck.OpenSaveLoopSource();
    ASSERT_FALSE(saved.Error());
    EXPECT_EQ(100000, saved.GetPositionSample());
    EXPECT_EQ(144100, saved.GetEndSample());
    LSoundSource copy;
    ASSERT_TRUE(VSourceOpenWithConvert(copy, ramp.c_str()));
    copy.Seek(100000);
    EXPECT_EQ(ReadFrames(copy, 44100), ReadFrames(saved, 44100));
    // Past its end the saved loop is silent.
    EXPECT_EQ(std::vector<int>(2 * 100, 0), ReadFrames(saved, 100));
}

TEST(LoopSave, BadRangesAreRefusedOrClamped)
{
    LSoundSource source = MakeIndexSource(1000);
    EXPECT_EQ(kSoundStatusInvalidLoop, LLoopSaveSource::OpenSource(source, 0, -1).GetStatus());
    EXPECT_EQ(kSoundStatusInvalidLoop, LLoopSaveSource::OpenSource(source, 1000, 1200).GetStatus());
    LSoundSource clamped = LLoopSaveSource::OpenSource(source, -50, 5000);
    ASSERT_FALSE(clamped.Error());
    EXPECT_EQ(1000, clamped.GetEndSample());
    EXPECT_EQ(0, clamped.GetPositionSample());
    clamped.Seek(990);
    const std::vector<int> tail = ReadFrames(clamped, 20);
    EXPECT_EQ(999, tail[18]);
    EXPECT_EQ(0, tail[20]);  // zero-filled after the end
    clamped.Seek(-100);
    EXPECT_EQ(0, clamped.GetPositionSample());
}

// A chain built on the main thread leaves the chain another thread plays as it
// was, sample for sample: each reads the track through its own tap.
TEST_F(DeckChain, BuildingNewChainsWhileOnePlaysLeavesItSampleForSample)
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
            deck.ScratchStart((round * 37000) % 400000);
        deck.SetScratchStartPosition((round * 91000) % 400000);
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

// A chain built on the main thread to be handed over later leaves its
// pitch-keeping tempo stage (seconds of input buffer) to be made where it is
// first sought, on the chain preparer; from there it plays exactly as a chain
// built and sought at once.
TEST_F(DeckChain, ASwapChainMakesItsVocoderWhereItIsFirstSoughtAndPlaysAsOneMadeAtOnce)
{
    constexpr int kStart = 100000;
    constexpr int kBlock = 4410;
    constexpr int kBlocks = 20;
    // The vocoder's input alone holds five seconds of stereo frames.
    constexpr size_t kVocoderInputBytes = size_t(LSRCPhaseVoc::kInputSeconds) * 44100 * 2 * sizeof(int);
    deck.pitchLock = true;
    deck.SetPitch(1.25);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "unlooped");
        if (loop)
            deck.CmApplyBeatLoop(kStart, 1);
        LSoundSource atOnce = deck.BuildSource();
        atOnce.Seek(kStart);
        std::vector<int> expected(size_t(kBlock) * kBlocks * 2);
        for (int i = 0; i < kBlocks; ++i)
            atOnce.Read(expected.data() + size_t(i) * kBlock * 2, kBlock);

        const size_t before = AllocatedBytes();
        LSoundSource swap = deck.BuildSourceForSwap();
        const size_t built = AllocatedBytes();
        EXPECT_LT(built - std::min(built, before), kVocoderInputBytes / 2) << "the vocoder was made on the main thread";
        std::vector<int> heard(expected.size(), 1);
        int end = 0;
        std::thread preparer([&] {
            // Sought as the chain made at once was (a tempo stage's output
            // depends on where it was sought before).
            swap.Seek(deck.GetStartPosition());
            swap.Seek(kStart);
            end = swap.GetEndSample();
            for (int i = 0; i < kBlocks; ++i)
                swap.Read(heard.data() + size_t(i) * kBlock * 2, kBlock);
        });
        preparer.join();
        EXPECT_EQ(end, atOnce.GetEndSample());
        EXPECT_TRUE(heard == expected) << "the swap chain plays other audio than one made at once";
        deck.CmRemoveBeatLoop();
    }
}

// A chain built on another thread from a recipe (copies of the deck's
// settings and effects) plays what the chain built from the deck itself
// plays, for every effect the editors can add; an effect that cannot be
// copied leaves no recipe (the chain is then built at once).
TEST_F(DeckChain, AChainBuiltFromARecipeElsewherePlaysAsOneBuiltFromTheDeck)
{
    constexpr int kStart = 100000;
    constexpr int kBlock = 4410;
    constexpr int kBlocks = 10;
    deck.pitchLock = true;
    deck.SetPitch(1.25);
    deck.equalizer.gains[1] = LdB<signed char>(-6);
    deck.CmApplyBeatLoop(kStart, 2);
    for (LSoundProcessType type = 0; type <= kSoundProcessTypeWahwah; ++type) {
        LSoundProcess* made = CreateSoundProcessByType(type);
        if (!made)
            continue;
        SCOPED_TRACE(type);
        VSoundProcessChain effects;
        effects.AddProcess(kDeckA, new VSoundProcess(made, true));
        deck.effectChain = &effects;
        std::unique_ptr<LSoundProcess> copy(made->GetNewCopy());
        const std::shared_ptr<DJDeck::ChainRecipe> recipe = deck.PlanSourceForSwap();
        EXPECT_EQ(recipe != nullptr, copy != nullptr) << "a recipe exactly when the effect can be copied";
        if (!recipe) {
            deck.effectChain = nullptr;
            continue;
        }
        LSoundSource fromDeck = deck.BuildSourceForSwap();
        // The deck's settings change after the recipe was taken: the chain
        // built from it keeps what the deck had.
        deck.equalizer.gains[1] = LdB<signed char>(3);
        made->SetBypass(true);
        LSoundSource fromRecipe;
        std::thread preparer([&] { fromRecipe = DJDeck::BuildFromRecipe(*recipe); });
        preparer.join();
        deck.equalizer.gains[1] = LdB<signed char>(-6);
        made->SetBypass(false);
        std::vector<int> expected(size_t(kBlock) * kBlocks * 2), heard(expected.size(), 1);
        for (auto [chain, out] : {std::pair {&fromDeck, &expected}, std::pair {&fromRecipe, &heard}}) {
            chain->Seek(kStart);
            for (int i = 0; i < kBlocks; ++i)
                chain->Read(out->data() + size_t(i) * kBlock * 2, kBlock);
        }
        EXPECT_TRUE(heard == expected) << "the chain built from the recipe plays other audio";
        deck.effectChain = nullptr;
    }
}

}  // namespace

TEST_F(DeckChain, APitchLockedTrackPlayedToItsEndEndsWithItsLastSoundNotMidWave)
{
    // Whole cycles of 1 kHz: the track itself ends at a zero crossing.
    constexpr int kTrackFrames = 22050;
    constexpr int kBlock = 512;
    const std::string shortTone = files.Sox("short.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                            {"synth", "0.5", "sine", std::to_string(kToneHz), "vol", "0.5"});
    ASSERT_FALSE(shortTone.empty());
    for (const double rate : {0.9, 1.1}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(deck.Load(shortTone.c_str(), 0, 0));
        deck.pitchLock = true;
        deck.SetPitch(rate);
        const LSoundSource chain = deck.OpenSource();
        std::vector<int> left;
        while (chain.GetPositionSample() < chain.GetEndSample() && left.size() < size_t(kTrackFrames) * 4) {
            const int n = std::min(kBlock, chain.GetEndSample() - chain.GetPositionSample());
            const std::vector<int> out = ReadFrames(chain, n);
            for (size_t i = 0; i < out.size(); i += 2)
                left.push_back(out[i]);
        }
        const int toneEnd = int(kTrackFrames / rate);
        ASSERT_GT(left.size(), size_t(toneEnd)) << "the chain plays the whole track";
        auto peak = [&](size_t from, size_t to) {
            int top = 0;
            for (size_t f = from; f < to && f < left.size(); ++f)
                top = std::max(top, std::abs(left[f]));
            return top;
        };
        const int level = peak(size_t(toneEnd) / 2, size_t(toneEnd) / 2 + kBlock);
        EXPECT_GT(peak(size_t(toneEnd - kBlock - 64), size_t(toneEnd - 64)), level * 4 / 5) << "the last block is heard";
        EXPECT_LT(peak(left.size() - 64, left.size()), level / 100) << "the sound has died away at the end";
        // No step beyond the steepest slope of the tone itself.
        const double steepest = level * 2 * M_PI * kToneHz / 44100;
        for (size_t f = 1; f < left.size(); ++f)
            ASSERT_LT(std::abs(left[f] - left[f - 1]), steepest * 1.3) << "at frame " << f << " of " << left.size();
    }
}
