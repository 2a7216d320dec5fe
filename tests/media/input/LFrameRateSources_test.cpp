/*
 * Runs three frame rate wrappers over scripted input and compares the times and pictures they
 * deliver. Wrap puts one wrapper around a ScriptedSource, ReadAll drains it into (time, input
 * index) pairs, and the RateCases table holds the expected pairs. FrameTag recovers the input
 * index from a delivered frame, so a repeated or dropped picture can be told from one that only
 * got a new time. The remaining tests cover reported rates, seeks, errors and heap use. Several
 * keep a raw pointer to the script to inspect its recorded seeks and reads, which is valid only
 * while the wrapper holds it.
 */
#include "LFixedFramerateSource.h"
#include "LVideoLimitFpsSource.h"
#include "LVideoMinimumFpsSource.h"
#include "ScriptedVideoSource.h"

#include <gtest/gtest.h>

#include "HeapCallCounter.h"

namespace {

using videotest::FrameTag;
using videotest::RecordingJob;
using videotest::ScriptedSource;
using Output = std::pair<int32_t, int>; // (time, input index shown)

enum class Kind { Limit, Minimum, Fixed };

// `rate` has no effect for Kind::Minimum, whose rows pass 0. Kind::Fixed leaves the switch for the
// final return, so a value is returned on every path.
LVideoSource Wrap(Kind kind, const LVideoSource& inner, double rate)
{
    switch (kind) {
    case Kind::Limit:
        return LVideoSource(new LVideoLimitFpsSource(inner, rate));
    case Kind::Minimum:
        return LVideoSource(new LVideoMinimumFpsSource(inner));
    case Kind::Fixed:
        break;
    }
    return LVideoSource(new LFixedFramerateSource(inner, rate));
}

// Reads the way the copy loop does: until the source says it ended, a failed
// read retried a few times.
std::vector<Output> ReadAll(LVideoSourceBase& source, int limit = 2000)
{
    RecordingJob job;
    LVideoFrame frame;
    std::vector<Output> out;
    int misses = 0;
    // Three exits: the source reports its end, `limit` outputs were collected, or five reads in a
    // row failed. A success resets the count, so scattered timeouts don't add up. A stuck or
    // endless source therefore yields a wrong list instead of hanging the test.
    while (!source.IsEnd() && int(out.size()) < limit && misses < 5) {
        if (source.ReadFrame(job, frame, 100)) {
            out.emplace_back(frame.timeMs, FrameTag(frame));
            misses = 0;
        } else {
            ++misses;
        }
    }
    return out;
}

// `count` outputs `stepMs` apart from `startMs`, all showing `index`.
std::vector<Output> Repeated(int32_t startMs, int32_t stepMs, int count, int index)
{
    // The start time is included: Repeated(100, 100, 9, 0) gives 100, 200 and so on to 900,
    // leaving 1000 for the next input.
    std::vector<Output> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(startMs + i * stepMs, index);
    return out;
}

std::vector<Output> Join(std::initializer_list<std::vector<Output>> parts)
{
    std::vector<Output> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct RateCase {
    const char* name;
    Kind kind;
    double rate;
    std::vector<int32_t> inputTimes;
    double inputRate;
    int32_t lengthMs;
    std::vector<Output> expected;
    // The default lets rows without a scripted read failure leave this out.
    std::map<size_t, int> failBefore {};
};

std::vector<RateCase> RateCases()
{
    const std::vector<int32_t> slideshow = {0, 1000, 2000};
    // Limit and fixed treat slots differently. At limit 30 over 25 fps, the input of 40 ms goes
    // out early, stamped 33. Fixed shows the latest input that is not later than the slot: with
    // inputs at 100, 140 and 180, slot 133 still shows input 0, slot 167 shows input 1 and slot
    // 200 input 2. Only the slots before the first input borrow a later picture. The minimum rate
    // keeps input times and adds repeats between them, so a gap from 0 to 1000 gets nine, at 100
    // to 900.
    return {
        {"limit 30 over 25 fps re-stamps held frames to their slots", Kind::Limit, 30, {0, 40, 80, 120}, 25, 160,
         {{0, 0}, {33, 1}, {67, 2}, {120, 3}}},
        {"limit 30 over 60 fps passes every second frame with its own time", Kind::Limit, 30,
         {0, 17, 33, 50, 67, 83, 100, 117, 133}, 60, 150, {{0, 0}, {33, 2}, {67, 4}, {100, 6}, {133, 8}}},
        {"minimum rate fills a slideshow every 100 ms and repeats the end", Kind::Minimum, 0, slideshow, 1, 3000,
         Join({{{0, 0}}, Repeated(100, 100, 9, 0), {{1000, 1}}, Repeated(1100, 100, 9, 1), {{2000, 2}},
               Repeated(2100, 100, 9, 2)})},
        {"minimum rate over 25 fps repeats nothing", Kind::Minimum, 0, ScriptedSource::Times(40, 200), 25, 200,
         {{0, 0}, {40, 1}, {80, 2}, {120, 3}, {160, 4}}},
        {"minimum rate without a length still plays the end repeats", Kind::Minimum, 0, {0, 300}, 1, 0,
         Join({{{0, 0}, {100, 0}, {200, 0}, {300, 1}}, Repeated(400, 100, 2, 1)})},
        {"fixed 25 over 50 fps shows every second frame on the grid", Kind::Fixed, 25,
         ScriptedSource::Times(20, 200), 50, 200, {{0, 0}, {40, 2}, {80, 4}, {120, 6}, {160, 8}, {200, 9}}},
        {"fixed 30 shows a first frame at 100 ms from 0 on", Kind::Fixed, 30, {100, 140, 180}, 25, 220,
         {{0, 0}, {33, 0}, {67, 0}, {100, 0}, {133, 0}, {167, 1}, {200, 2}}},
        {"fixed rate repeats a lone frame up to a known length", Kind::Fixed, 25, {0}, 25, 120,
         Repeated(0, 40, 5, 0)},
        {"fixed rate repeats a lone frame of unknown length only for the cap", Kind::Fixed, 25, {0}, 25, 0,
         Repeated(0, 40, LFixedFramerateSource::kRepeatCapMs / 40, 0)},
        {"fixed rate fills the same slot after a read that timed out", Kind::Fixed, 25, {0, 40, 80, 120}, 25, 160,
         {{0, 0}, {40, 1}, {80, 2}, {120, 3}}, {{2, 1}}},
        {"fixed rate does not freeze on a timeout before its first output", Kind::Fixed, 25, {0, 40, 80}, 25, 120,
         {{0, 0}, {40, 1}, {80, 2}}, {{1, 1}}},
    };
}

} // namespace

TEST(FrameRateSources, OutputTimesAndPicturesFollowTheRateRules)
{
    for (const RateCase& row : RateCases()) {
        auto* script = new ScriptedSource(row.inputTimes, row.inputRate, row.lengthMs);
        script->failBefore = row.failBefore;
        LVideoSource source = Wrap(row.kind, LVideoSource(script), row.rate);
        EXPECT_EQ(ReadAll(*source), row.expected) << row.name;
        // ReadAll also stops on its limit or on five misses, so matching output alone does not
        // prove that the source reported its end.
        EXPECT_TRUE(source->IsEnd()) << row.name;
        LVideoFrame frame;
        RecordingJob job;
        EXPECT_FALSE(source->ReadFrame(job, frame, 100)) << row.name << ": nothing after the end";
    }
}

TEST(FrameRateSources, OutputFrameRates)
{
    const struct {
        Kind kind;
        double rate;
        double inputRate;
        double expected;
    } rows[] = {
        {Kind::Limit, 24, 60, 24}, {Kind::Minimum, 0, 1, 10}, {Kind::Minimum, 0, 25, 25}, {Kind::Fixed, 25, 50, 25},
    };
    for (const auto& row : rows) {
        LVideoSource source = Wrap(row.kind, LVideoSource(new ScriptedSource({0}, row.inputRate, 40)), row.rate);
        EXPECT_DOUBLE_EQ(source->GetFormat().frameRate, row.expected);
        EXPECT_EQ(source->GetLength(), 40);
    }
}

TEST(FrameRateSources, FixedRateSeekBacksOffAndStampsTheTarget)
{
    auto* script = new ScriptedSource(ScriptedSource::Times(40, 12000), 25, 12000);
    LFixedFramerateSource fixed(LVideoSource(script), 25);
    fixed.AddRef(); // owned by this test, never released through a handle
    ASSERT_TRUE(fixed.Seek(10000));
    // The inner seek goes two 40 ms periods ahead of the target, 10000 - 80 = 9920. The frames in
    // between must not come out: the first read is stamped 10000 and shows input 10000 / 40 = 250.
    EXPECT_EQ(script->seeks, std::vector<int>({9920}));
    RecordingJob job;
    LVideoFrame frame;
    ASSERT_TRUE(fixed.ReadFrame(job, frame, 100));
    EXPECT_EQ(frame.timeMs, 10000);
    EXPECT_EQ(FrameTag(frame), 250);
    ASSERT_TRUE(fixed.ReadFrame(job, frame, 100));
    EXPECT_EQ(frame.timeMs, 10040);
    EXPECT_EQ(FrameTag(frame), 251);
}

TEST(FrameRateSources, SeeksRestartTheTimingAndPassToTheInnerSource)
{
    for (Kind kind : {Kind::Limit, Kind::Minimum}) {
        auto* script = new ScriptedSource(ScriptedSource::Times(40, 2000), 25, 2000);
        LVideoSource source = Wrap(kind, LVideoSource(script), 25);
        // Three reads first, so that the wrapper holds timing from 0 to 80 ms when the seek
        // arrives. If that survived, the next output would not be input 25 at 1000. Unlike the
        // fixed rate, the target reaches the inner source unchanged.
        ASSERT_EQ(ReadAll(*source, 3).size(), 3u);
        ASSERT_TRUE(source->Seek(1000));
        EXPECT_EQ(script->seeks, std::vector<int>({1000}));
        RecordingJob job;
        LVideoFrame frame;
        ASSERT_TRUE(source->ReadFrame(job, frame, 100));
        EXPECT_EQ(frame.timeMs, 1000);
        EXPECT_EQ(FrameTag(frame), 25);
    }
}

TEST(FrameRateSources, AnInnerSourceInErrorEndsReadsAndSeeks)
{
    for (Kind kind : {Kind::Limit, Kind::Minimum, Kind::Fixed}) {
        auto* script = new ScriptedSource({0, 40}, 25, 80);
        script->SetErrorCode(kVideoErrorNoSource);
        LVideoSource source = Wrap(kind, LVideoSource(script), 25);
        RecordingJob job;
        LVideoFrame frame;
        EXPECT_FALSE(source->ReadFrame(job, frame, 100));
        EXPECT_FALSE(source->Seek(0));
        EXPECT_TRUE(source->Error());
        // A reading loop such as ReadAll stops on IsEnd, so an error has to count as the end as
        // well.
        EXPECT_TRUE(source->IsEnd());
        EXPECT_EQ(script->reads, 0) << "a source in error is not read";
    }
}

TEST(FrameRateSources, SteadyStateReadsTouchNoHeap)
{
    const struct {
        Kind kind;
        double rate;
        std::vector<int32_t> times;
        double inputRate;
    } rows[] = {
        {Kind::Limit, 30, ScriptedSource::Times(17, 3000), 60},
        {Kind::Limit, 30, ScriptedSource::Times(40, 3000), 25},
        {Kind::Minimum, 0, ScriptedSource::Times(250, 12000), 4},
        {Kind::Minimum, 0, ScriptedSource::Times(40, 3000), 25},
        {Kind::Fixed, 25, ScriptedSource::Times(20, 3000), 50},
        {Kind::Fixed, 25, ScriptedSource::Times(100, 3000), 10},
    };
    for (const auto& row : rows) {
        LVideoSource source = Wrap(row.kind, LVideoSource(new ScriptedSource(row.times, row.inputRate, row.times.back() + 40, 320, 240)),
                                   row.rate);
        RecordingJob job;
        LVideoFrame frame;
        // Two reads before the count starts leave room for first-time buffer allocations. Only the
        // reads after them must stay off the heap.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(source->ReadFrame(job, frame, 100));
        const long before = testsupport::gHeapCalls.load();
        int reads = 0;
        while (reads < 40 && source->ReadFrame(job, frame, 100))
            ++reads;
        EXPECT_EQ(testsupport::gHeapCalls.load() - before, 0) << "rate " << row.rate << " over " << row.inputRate;
        // A source that stopped early would also show no heap calls, so the full 40 reads are
        // required. The rows are long enough: 3000 ms at 25 fps gives about 75 outputs.
        EXPECT_EQ(reads, 40);
    }
}
