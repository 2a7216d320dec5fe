#include "LCrossFadeSource.h"
#include "LSRCCrossFade.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::vector<int> ReadFrames(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels());
    source.Read(out.data(), frames);
    return out;
}

TEST(CrossFade, PassesAudioAndRecordsIt)
{
    LCrossFadeSource owner;
    LSoundSource tone(new LToneSource(44100, 2, 441, 0x40000));
    LSoundSource faded = owner.OpenSource(tone);
    const std::vector<int> out = ReadFrames(faded, 1000);
    auto* raw = dynamic_cast<LToneSource*>(tone.Get());
    for (int f = 0; f < 1000; ++f)
        ASSERT_EQ(out[f * 2], raw->Value(f));
    EXPECT_EQ(owner.writeIndex, 2000);
    EXPECT_EQ(owner.history[2 * 999], raw->Value(999));
}

// Every output player owns a history of 8 MiB: a player that never plays
// (the headphones' without a second device, the microphone's) costs none of
// it, and one that played and stopped fades in from silence when it starts
// again, as a fresh one does.
// The feeder records into the history from the first block: its pages are
// present before it plays, not faulted in one by one over its first 24 s.
TEST(CrossFade, TheHistoryIsPresentInMemoryOnceAChainIsMade)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool supported = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    if (!supported)
        GTEST_SKIP() << "this kernel cannot populate pages in advance";
    LCrossFadeSource owner;
    LSoundSource tone(new LToneSource(44100, 2, 441, 0x40000));
    LSoundSource faded = owner.OpenSource(tone);
    ASSERT_TRUE(owner.history);
    // The whole pages of the history: every one is resident.
    const auto start = reinterpret_cast<uintptr_t>(owner.history.get());
    const uintptr_t from = (start + page - 1) / page * page;
    const uintptr_t to = (start + LCrossFadeSource::kHistoryValues * sizeof(int)) / page * page;
    std::vector<unsigned char> resident((to - from) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from), to - from, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }), 0)
        << "of " << resident.size() << " pages";
}

TEST(CrossFade, TheHistoryIsMadeByTheFirstChainAndClearedToSilence)
{
    LCrossFadeSource owner;
    EXPECT_FALSE(owner.history) << "nothing allocated before a chain plays";
    owner.ClearHistory();
    EXPECT_FALSE(owner.history) << "a player stopped before it played allocates nothing";
    LSoundSource tone(new LToneSource(44100, 2, 441, 0x40000));
    LSoundSource faded = owner.OpenSource(tone);
    ASSERT_TRUE(owner.history);
    EXPECT_TRUE(std::all_of(owner.history.get(), owner.history.get() + LCrossFadeSource::kHistoryValues,
                            [](int v) { return v == 0; }));
    ReadFrames(faded, 1000);
    owner.ClearHistory();
    EXPECT_TRUE(owner.fresh);
    EXPECT_EQ(owner.writeIndex, 0);
    EXPECT_TRUE(std::all_of(owner.history.get(), owner.history.get() + LCrossFadeSource::kHistoryValues,
                            [](int v) { return v == 0; }))
        << "cleared to silence";
}

TEST(CrossFade, FadeFromSilentHistoryIsALinearRamp)
{
    LCrossFadeSource owner;
    LSoundSource dc(new LToneSource(44100, 1, 0, 0x100000));
    LSoundSource faded = owner.OpenSource(dc);
    owner.RequestFade();
    const std::vector<int> out = ReadFrames(faded, 256);
    const int step = 0x1000000 / 256;
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(out[f], int((std::int64_t(0x100000) * (step * f)) >> 24)) << f;
    EXPECT_FALSE(owner.fadeRequest.load());
    const std::vector<int> next = ReadFrames(faded, 4);
    EXPECT_EQ(next[0], 0x100000);  // one block only
}

// A resync seeks the chain back by the frames it dropped: the next block fades from
// the dropped audio into the new chain's audio for the same frames.
TEST(CrossFade, ResyncFadesFromTheDroppedAudio)
{
    LCrossFadeSource owner;
    LSoundSource oldChain(new LToneSource(44100, 1, 0, 1000));
    LSoundSource faded = owner.OpenSource(oldChain);
    ReadFrames(faded, 3000);  // 3000 frames produced, say 1000 of them still queued

    LSoundSource newChain(new LToneSource(44100, 1, 0, 5000));
    newChain.Seek(3000);
    LSoundSource rebuilt = owner.OpenSource(newChain);
    rebuilt.Seek(2000);
    EXPECT_EQ(owner.writeIndex, 2000);
    owner.RequestFade();
    const std::vector<int> out = ReadFrames(rebuilt, 100);
    EXPECT_NEAR(out[0], 1000, 1);   // starts on the old audio
    EXPECT_NEAR(out[50], 3000, 2);  // half way
    EXPECT_NEAR(out[99], 4960, 2);
    EXPECT_EQ(owner.writeIndex, 2100);
}

// A block longer than the audio dropped reads the history over the dropped
// frames only: past them it holds no audio the device was about to play
// (audio long gone, or silence). Fewer frames dropped than the shortest fade:
// the step left where they end dies away over the rest of the shortest fade
// rather than being cut into the sound.
TEST(CrossFade, AFadeEndsWhereTheDroppedAudioEndsOrTheShortestFadeDoes)
{
    struct Case {
        int dropped;
        int fadeFrames;
    };
    for (const Case c : {Case {100, LSRCCrossFade::kShortestFadeFrames}, Case {400, 400}}) {
        SCOPED_TRACE(c.dropped);
        LCrossFadeSource owner;
        LSoundSource oldChain(new LToneSource(44100, 1, 0, 1000));
        LSoundSource faded = owner.OpenSource(oldChain);
        ReadFrames(faded, 3000);
        LSoundSource newChain(new LToneSource(44100, 1, 0, 5000));
        newChain.Seek(3000);
        LSoundSource rebuilt = owner.OpenSource(newChain);
        rebuilt.Seek(3000 - c.dropped);
        owner.RequestFade();
        const std::vector<int> out = ReadFrames(rebuilt, 1470);
        EXPECT_NEAR(out[0], 1000, 1);
        EXPECT_NEAR(out[c.fadeFrames / 2], 3000, 2);
        for (int f : {c.fadeFrames, c.fadeFrames + 1, 735, 1469})
            EXPECT_EQ(out[f], 5000) << "frame " << f;
        int largestStep = 0;
        for (size_t f = 1; f < out.size(); ++f)
            largestStep = std::max(largestStep, std::abs(out[f] - out[f - 1]));
        EXPECT_LE(largestStep, 4000 / c.fadeFrames + 1);
    }
}

// A fade reads only what the seeks since the last read dropped: past it the
// history holds audio an earlier change dropped, which no longer follows what
// was played. A change that dropped nothing (a feeder that fell behind) fades
// from the last frame played, carried on, so that it makes no click either.
TEST(CrossFade, AFadeReadsOnlyWhatTheSeeksSinceTheLastReadDropped)
{
    // A chain of one constant value, placed where the chain it replaces stood.
    auto chainAt = [](LCrossFadeSource& owner, int value, int position) {
        LSoundSource constant(new LToneSource(44100, 1, 0, value));
        constant.Seek(position);
        return owner.OpenSource(constant);
    };
    for (int dropped : {0, 100, 400}) {
        SCOPED_TRACE(dropped);
        LCrossFadeSource owner;
        ReadFrames(chainAt(owner, 1000, 0), 3000);
        // A change drops 1000 frames; its chain plays 500 of them again.
        LSoundSource second = chainAt(owner, 3000, 3000);
        second.Seek(2000);
        ReadFrames(second, 500);
        // Another change drops `dropped` of those 500.
        LSoundSource third = chainAt(owner, 5000, 2500);
        third.Seek(2500 - dropped);
        owner.RequestFade();
        const std::vector<int> out = ReadFrames(third, 1470);
        EXPECT_NEAR(out[0], 3000, 1) << "from the audio just played or dropped";
        for (int f = 1; f < 1470; ++f)
            ASSERT_TRUE(out[f] >= out[f - 1] && out[f] <= 5000) << "frame " << f << ": " << out[f];
        for (int f = std::max(dropped, int(LSRCCrossFade::kShortestFadeFrames)); f < 1470; ++f)
            ASSERT_EQ(out[f], 5000) << "frame " << f;
    }
}

// The click a change makes when the feeder fell behind: nothing queued to
// drop, and the new chain's tone in another phase than the old. The output
// moves no faster than the tones themselves plus the shortest fade allows.
TEST(CrossFade, AChangeThatDroppedNothingMakesNoClick)
{
    constexpr int kAmplitude = 0x40000000;
    constexpr int kAt = 1025;  // near a peak of the old tone
    LCrossFadeSource owner;
    LSoundSource oldTone(new LToneSource(44100, 2, 441, kAmplitude));
    LSoundSource faded = owner.OpenSource(oldTone);
    const std::vector<int> before = ReadFrames(faded, kAt);
    // The new chain's tone in the opposite phase: cut over, the step would be
    // twice the amplitude.
    auto* inverted = new LToneSource(44100, 2, 441, -kAmplitude);
    LSoundSource newTone(inverted);
    newTone.Seek(kAt);
    LSoundSource rebuilt = owner.OpenSource(newTone);
    rebuilt.Seek(kAt);
    owner.RequestFade();
    const std::vector<int> after = ReadFrames(rebuilt, 1000);
    // One cycle lasts 100 frames: a tone moves at most 2 pi A / 100 per frame.
    const double toneStep = 2 * M_PI * kAmplitude / 100;
    double largest = std::fabs(double(after[0]) - before[before.size() - 2]);
    for (size_t i = 2; i < after.size(); i += 2)
        largest = std::max(largest, std::fabs(double(after[i]) - after[i - 2]));
    EXPECT_LE(largest, 2 * toneStep + 2.0 * kAmplitude / LSRCCrossFade::kShortestFadeFrames);
    for (int f = LSRCCrossFade::kShortestFadeFrames; f < 1000; ++f)
        ASSERT_EQ(after[2 * f], inverted->Value(kAt + f)) << "the new chain alone from frame " << f;
}

// A resync that changed nothing seeks back and fades the dropped audio into the
// same audio read again: every sample must come back unchanged, at every gain
// of the fade, for small, large, negative and full-scale samples alike.
TEST(CrossFade, FadingASignalIntoItselfChangesNoSample)
{
    struct Case {
        int channels;
        int amplitude;
        int fadeFrames;
    };
    const Case cases[] = {{1, 1000, 100}, {2, 0x7FFF0, 1470}, {2, 0x40000, 8192}, {4, 0x7FFFFFFF, 1470},
                          {2, 0x7FFFFFFF, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, amplitude " << c.amplitude);
        LCrossFadeSource owner;
        LSoundSource tone(new LToneSource(44100, c.channels, 997, c.amplitude));
        LSoundSource faded = owner.OpenSource(tone);
        const std::vector<int> first = ReadFrames(faded, 3 * c.fadeFrames);
        faded.Seek(c.fadeFrames);  // the last two blocks were dropped
        owner.RequestFade();
        const std::vector<int> again = ReadFrames(faded, 2 * c.fadeFrames);
        const std::vector<int> expected(first.begin() + long(c.fadeFrames) * c.channels, first.end());
        ASSERT_EQ(again.size(), expected.size());
        size_t changed = 0;
        for (size_t i = 0; i < again.size(); ++i)
            changed += again[i] != expected[i];
        EXPECT_EQ(changed, 0u);
    }
}

TEST(CrossFade, WriteIndexWrapsBothWays)
{
    LCrossFadeSource owner;
    LSoundSource tone(new LToneSource(44100, 2, 0, 7));
    LSoundSource faded = owner.OpenSource(tone);
    faded.Seek(-10);  // from 0: ten frames back
    EXPECT_EQ(owner.writeIndex, LCrossFadeSource::kHistoryValues - 20);
    ReadFrames(faded, 15);
    EXPECT_EQ(owner.writeIndex, 10);
    EXPECT_EQ(owner.history[LCrossFadeSource::kHistoryValues - 1], 0);  // frames before 0 are silence
    EXPECT_EQ(owner.history[0], 7);
}

} // namespace
