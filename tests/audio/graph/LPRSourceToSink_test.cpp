/*
 * Runs whole copy jobs, plain and streaming, and checks the result code, the frames that reach the
 * sink and the status and progress reported. Each job test fills a data object with a source and a
 * sink, hands it to Process together with a recording job, and then looks at what was recorded.
 * Stages set through LSetCopyJobStages stay in force from one Process call to the next, so the
 * tests that replace them put default ones back at the end.
 */
#include "LCopyJobStages.h"
#include "LPRSourceToSink.h"
#include "LPRSourceToSinkStreaming.h"
#include "LProcessInterfaceVoid.h"
#include "LSinkToSourceBase.h"
#include "LSinkToSourceSink.h"
#include "LSinkToSourceSource.h"
#include "TestSources.h"
#include "support/LTestWavSink.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records what the job reports; asks to stop from the stopAfter-th question on.
class LRecordingJob : public LProcessInterfaceVoid {
public:
    // A negative stopAfter never stops and leaves questions uncounted. With 0 the first question
    // is already answered yes; with 22 the first 22 are answered no and the 23rd yes.
    bool IsToStop() override { return stopAfter >= 0 && ++questions > stopAfter; }
    void SetStatus(const char* text, int line) override { status.push_back(std::to_string(line) + ":" + text); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    int stopAfter = -1;
    int questions = 0;
    std::vector<std::string> status;
    std::vector<double> progress;
};

std::string TempPath(const char* name)
{
    // The process id keeps test programs that run at the same time from writing to the same file.
    return std::string(VORN_BINARY_DIR) + "/" + name + "-" + std::to_string(getpid()) + ".wav";
}

TEST(CopyJob, WritesAConvertedSourceAsAWavFile)
{
    const std::string path = TempPath("copy-job");
    auto* tone = new LToneSource(22050, 1, 441, 0x40000, 22050 / 2);  // 0.5 s mono at 22.05 kHz
    LRecordingJob job;
    LPRSourceToSink data;
    data.statusText = "Converting";
    data.source = LSoundSource(tone);
    data.sink = LSoundSink(new LTestWavSink(path, 44100, 2));
    EXPECT_EQ(Process(job, data), kProcessDone);
    data.sink.Close();  // the last handle completes the file
    data.source.Close();
    EXPECT_EQ(job.status.at(0), "0:Converting");
    EXPECT_EQ(job.status.at(1), "1:Please wait...");
    ASSERT_GE(job.progress.size(), 2u);

    int rate = 0, channels = 0;
    std::vector<short> samples;
    ASSERT_TRUE(LTestWavSink::ReadBack(path, rate, channels, samples));
    // Removed before the values are compared, so that a failing comparison leaves no file behind.
    std::remove(path.c_str());
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    // Half a second at the sink's 44100 Hz is 22050 frames of two channels, although the source
    // gave only 11025 mono frames.
    ASSERT_EQ(samples.size(), 22050u * 2);
    // The same tone made directly at the sink's rate, so frame f here lines up with frame f of the
    // file. Its amplitude 0x40000 shifted right by 4 is 0x4000 in the file's 16 bits.
    LToneSource reference(44100, 1, 441, 0x40000);
    // The first 64 and last 50 frames are left out. The tone repeats every 100 frames, and a step
    // of 97 lands on a different phase each time instead of testing one point of the wave again
    // and again.
    for (int f = 64; f < 22000; f += 97) {
        ASSERT_NEAR(samples[f * 2], reference.Value(f) >> 4, 3) << f;
        ASSERT_EQ(samples[f * 2], samples[f * 2 + 1]);
    }
}

struct ResultCase {
    const char* what;
    LSoundSource source;
    bool sinkInError;
    int stopAfter;
    LProcessResult expected;
    size_t framesWritten;
};

TEST(CopyJob, ResultTable)
{
    std::vector<ResultCase> cases;
    cases.push_back({"empty source", LSoundSource(new LTableSource({}, 2)), false, -1, kProcessDone, 0});
    cases.push_back({"source in error", LSoundSource(kSoundStatusCannotOpen), false, -1, kProcessFailed, 0});
    cases.push_back({"sink in error", LSoundSource(new LToneSource(44100, 2, 0, 1, 100)), true, -1, kProcessFailed, 0});
    cases.push_back({"stopped at once", LSoundSource(new LToneSource(44100, 2, 0, 1, 100)), false, 0,
                     kProcessStopped, 0});
    // The source has 200000 frames, far more than are copied: the 23rd question stops the job, and
    // the 81920 frames written by then stay in the sink. The number 22 depends on how often
    // Process asks, so a change to that moves this case.
    cases.push_back({"stopped after the first pass", LSoundSource(new LToneSource(44100, 2, 0, 1, 200000)), false,
                     22, kProcessStopped, 81920});
    for (ResultCase& c : cases) {
        // Once wrapped, collect belongs to the sink handle in data, which lives to the end of the
        // loop body, so its values can still be read after Process. In the sink error case no
        // handle takes it, hence the delete by hand.
        auto* collect = new LCollectSink(44100, 2);
        LRecordingJob job;
        job.stopAfter = c.stopAfter;
        LPRSourceToSink data;
        data.source = c.source;
        data.sink = c.sinkInError ? LSoundSink() : LSoundSink(collect);
        if (c.sinkInError)
            delete collect;
        EXPECT_EQ(Process(job, data), c.expected) << c.what;
        if (!c.sinkInError) {
            EXPECT_EQ(collect->values.size() / 2, c.framesWritten) << c.what;
        }
    }
}

struct FadeCase {
    int frames;
    int fade;
};

TEST(CopyJob, CrossMixFadeIsATenthOfASecondAtMost)
{
    // Static, because the lambda captures nothing and could not reach an ordinary local.
    static int seenFade = 0;
    LCopyJobStages stages;
    stages.crossMix = [](LSoundSource& source, LSoundSource&, int fadeFrames) {
        seenFade = fadeFrames;
        return source;
    };
    LSetCopyJobStages(stages);
    // A tenth of the source's length, capped at a tenth of a second: 22050 frames give 2205, while
    // 100000 would give 10000 and are held to 4410.
    const FadeCase cases[] = {{44100, 4410}, {22050, 2205}, {100000, 4410}};
    for (const FadeCase& c : cases) {
        LRecordingJob job;
        LPRSourceToSink data;
        data.source = LSoundSource(new LToneSource(44100, 2, 0, 1, c.frames));
        data.sink = LSoundSink(new LCollectSink(44100, 2));
        data.crossMix = true;
        // Cleared for each case, so that a job that skips the stage fails instead of passing on
        // the value of the case before.
        seenFade = 0;
        EXPECT_EQ(Process(job, data), kProcessDone);
        EXPECT_EQ(seenFade, c.fade) << c.frames;
    }
    // The checks in the loop are EXPECTs, so a failed one still gets here and the lambda does not
    // stay set for later tests.
    LSetCopyJobStages(LCopyJobStages());
    EXPECT_EQ(LCopyCrossMixFadeFrames(10, 1000), 1);
}

TEST(CopyJob, LimiterIsUsedOnlyAbove16BitFullScale)
{
    static int limited;
    limited = 0; // the count is this run's, also when cases are repeated
    LCopyJobStages stages;
    stages.peakLimit = [](LSoundSource& source, int level) {
        EXPECT_EQ(level, 0x7FFF0);
        ++limited;
        return source;
    };
    LSetCopyJobStages(stages);
    // The first ceiling equals the limit exactly and must not count as above it; only the second
    // calls the stage.
    for (int ceiling : {0x7FFF0, 0x200000}) {
        LRecordingJob job;
        LPRSourceToSink data;
        data.source = LSoundSource(new LToneSource(44100, 2, 0, 1, 10, ceiling));
        data.sink = LSoundSink(new LCollectSink(44100, 2));
        Process(job, data);
    }
    LSetCopyJobStages(LCopyJobStages());
    EXPECT_EQ(limited, 1);
}

// A source that grows while it is copied: the sink-to-source ring fed by a thread.
TEST(StreamingCopyJob, CopiesUntilTheSourceStopsGrowing)
{
    auto* ring = new LSinkToSourceBase(44100, 2, 0x200000, 8 * 4096 + 1);
    LPRSourceToSinkStreaming data;
    data.statusText = "track.mp3";
    data.source = LSoundSource(new LSinkToSourceSource(*ring));
    auto* collect = new LCollectSink(44100, 2);
    data.sink = LSoundSink(collect);
    LSoundSink writer(new LSinkToSourceSink(*ring));
    constexpr int kFrames = 30000;
    // The thread uses locals by reference and has to be joined before they go. Until then only an
    // EXPECT is used: an ASSERT that returned early would destroy a joinable thread, which ends
    // the program.
    std::thread feeder([&] {
        // Both channels of frame f hold f, so a lost or repeated block shows as a wrong value at
        // the frame where it happened.
        std::vector<int> block(2 * 1000);
        for (int f = 0; f < kFrames; f += 1000) {
            for (int i = 0; i < 1000; ++i)
                block[i * 2] = block[i * 2 + 1] = f + i;
            writer.Write(block.data(), 1000);
        }
        writer.Close();  // the source stops growing
    });
    LRecordingJob job;
    EXPECT_EQ(Process(job, data), kProcessDone);
    feeder.join();
    // Comes after the join, when the feeder can no longer write into the ring.
    ring->Release();
    ASSERT_EQ(collect->values.size(), 2u * kFrames);
    for (int f = 0; f < kFrames; ++f)
        ASSERT_EQ(collect->values[f * 2], f);
    EXPECT_EQ(job.status.at(0), "0:track.mp3");
    EXPECT_EQ(job.status.at(2), "0:Read 0:00:00 of track.mp3");
}

TEST(StreamingCopyJob, ReportsProgressAgainstTheExpectedLength)
{
    LRecordingJob job;
    LPRSourceToSinkStreaming data;
    data.source = LSoundSource(new LToneSource(44100, 2, 0, 1, 44100));
    data.sink = LSoundSink(new LCollectSink(44100, 2));
    data.expectedMilliseconds = 2000;
    EXPECT_EQ(Process(job, data), kProcessDone);
    ASSERT_FALSE(job.progress.empty());
    // 44100 frames at 44100 Hz are 1000 ms, half of the 2000 expected, so the last report stays at
    // 0.5 although the copy is done.
    EXPECT_DOUBLE_EQ(job.progress.back(), 0.5);
    LPRSourceToSinkStreaming broken;
    broken.source = LSoundSource(kSoundStatusCannotOpen);
    broken.sink = LSoundSink(new LCollectSink(44100, 2));
    EXPECT_EQ(Process(job, broken), kProcessFailed);
}

} // namespace
