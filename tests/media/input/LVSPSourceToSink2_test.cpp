/*
 * Runs the copy loop, Process, on scripted sources and recording sinks, and checks what was
 * written, in which order and how the copy ended. The Copy struct builds the record, and gives
 * both sinks one shared log from which the lead of the sound over the video is worked out. The job
 * and the record share a stepped clock, so waits and throttling are measured on it. A test changes
 * the record, job or source first, then calls Run, and reads the results through the handles kept
 * in Copy, because Process releases the nodes in the record.
 */
#include "LSoundSinkBase.h"
#include "LSoundSourceBase.h"
#include "LVSPSourceToSink2.h"
#include "ScriptedVideoSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using videotest::RecordingJob;
using videotest::RecordingSink;
using videotest::ScriptedSource;
using videotest::StepClock;

namespace {

constexpr int kRate = 44100;
using WriteLog = std::vector<std::pair<char, int64_t>>; // 'v': frame time; 's': sound frames so far

// `frames` frames of sound, every sample 1 (so padding shows as zeros).
class ToneSource : public LSoundSourceBase {
public:
    explicit ToneSource(int frames) : LSoundSourceBase(kRate, 2, kDefaultPeakCeiling), m_end(frames) { }
    // Past the end the buffer is filled with zeros and the position still moves on. The sink can
    // therefore tell real sound from padding by value alone.
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames; ++i)
            buffer[2 * i] = buffer[2 * i + 1] = m_position + i < m_end ? 1 : 0;
        m_position += frames;
    }
    int GetPositionSample() const override { return m_position; }
    int GetEndSample() const override { return m_end; }

private:
    int m_position = 0;
    int m_end;
};

// Accepts every block in full and sorts its frames by their left sample into tone and silence. The
// log receives the running total, not the block size, so an entry converts directly into a
// position in time.
class RecordingSoundSink : public LSoundSinkBase {
public:
    explicit RecordingSoundSink(WriteLog* log) : LSoundSinkBase(kRate, 2), m_log(log) { }
    int Write(const int* buffer, int frames) override
    {
        for (int i = 0; i < frames; ++i)
            (buffer[2 * i] != 0 ? toneFrames : silentFrames) += 1;
        framesWritten += frames;
        m_log->push_back({'s', framesWritten});
        return frames;
    }
    int toneFrames = 0;
    int silentFrames = 0;

private:
    WriteLog* m_log;
};

// The sinks, the job and the record hold the addresses of this object's log and clock, so it must
// stay where it was built. The raw pointers remain usable after the copy because the keep handles
// hold the same nodes.
struct Copy {
    ScriptedSource* video;
    RecordingSink* videoSink;
    RecordingSoundSink* soundSink = nullptr;
    LVSPSourceToSink2 record;
    // The copy releases the record's nodes; these keep them for the checks.
    LVideoSource keepVideo;
    LVideoSink keepVideoSink;
    LSoundSink keepSoundSink;
    WriteLog log;
    StepClock clock;
    RecordingJob job {&clock};
    LProcessResult result = kProcessFailed;

    // Video frames at `times` (length `lengthMs`); `soundMs` of sound, or
    // none when negative.
    Copy(std::vector<int32_t> times, int32_t lengthMs, int soundMs)
    {
        video = new ScriptedSource(std::move(times), 25, lengthMs);
        videoSink = new RecordingSink;
        videoSink->log = &log;
        record.videoSource = keepVideo = LVideoSource(video);
        record.videoSink = keepVideoSink = LVideoSink(videoSink);
        if (soundMs >= 0) {
            // Turns milliseconds into frames: 6000 ms gives 264600. The product is formed in 64
            // bits because an int would overflow from about 48.7 seconds on.
            record.soundSource = LSoundSource(new ToneSource(int(int64_t(soundMs) * kRate / 1000)));
            soundSink = new RecordingSoundSink(&log);
            record.soundSink = keepSoundSink = LSoundSink(soundSink);
        }
        record.clock = &clock;
    }
    LProcessResult Run(const char* status = nullptr) { return result = Process(job, record, status); }

    int64_t SoundMs() const { return soundSink ? int64_t(soundSink->GetFramesWritten()) * 1000 / kRate : 0; }
    std::vector<int32_t> FrameTimes() const
    {
        std::vector<int32_t> times;
        for (const auto& written : videoSink->written)
            times.push_back(written.first);
        return times;
    }
    // The most the sound was ahead of the last frame written, over the
    // order of writes (before the first frame the video stands at 0).
    int64_t MostSoundAheadMs() const
    {
        int64_t video = 0;
        int64_t most = 0;
        // Only sound entries are measured, since writing a later frame can only reduce the lead.
        // With the last frame at 0 ms, a total of 22050 frames means 500 ms ahead.
        for (const auto& [kind, value] : log) {
            if (kind == 'v')
                video = value;
            else
                most = std::max(most, value * 1000 / kRate - video);
        }
        return most;
    }
};

} // namespace

// Ten seconds of frames 40 ms apart are 250 frames, against six seconds of sound. The missing four
// seconds must be filled with silence, and the sound may never lead the last written frame by more
// than half a second.
TEST(CopyLoop, SoundShorterThanTheVideoIsPaddedAndNeverRunsAhead)
{
    Copy copy(ScriptedSource::Times(40, 10000), 10000, 6000);
    ASSERT_EQ(copy.Run(), kProcessDone);
    EXPECT_EQ(copy.videoSink->written.size(), 250u);
    EXPECT_GE(copy.SoundMs(), 10000) << "the file's sound lasts as long as its video";
    EXPECT_LE(copy.SoundMs(), 10500);
    EXPECT_EQ(copy.soundSink->toneFrames, 6 * kRate) << "all the sound, then silence";
    EXPECT_LE(copy.MostSoundAheadMs(), 500);
}

// With the stop set, the sound ends near the last frame, which is at 149 * 40 = 5960 ms. Without
// it, all ten seconds are written. No silence may be added in either case, as the sound outlasts
// the video.
TEST(CopyLoop, SoundLongerThanTheVideoIsDrainedUpToTheVideoWhenAsked)
{
    for (bool stopSound : {true, false}) {
        Copy copy(ScriptedSource::Times(40, 6000), 6000, 10000);
        copy.record.stopSoundAtVideoEnd = stopSound;
        ASSERT_EQ(copy.Run(), kProcessDone);
        EXPECT_EQ(copy.videoSink->written.size(), 150u);
        if (stopSound) {
            EXPECT_GE(copy.SoundMs(), 5960);
            EXPECT_LE(copy.SoundMs(), 6500);
            EXPECT_LE(copy.MostSoundAheadMs(), 500);
        } else {
            EXPECT_EQ(copy.SoundMs(), 10000) << "all the sound after the last frame";
        }
        EXPECT_EQ(copy.soundSink->silentFrames, 0);
    }
}

// The second 40 repeats a time and the 30 goes backwards, so both frames are dropped. The 80 that
// follows is later than the last written time and is kept; it also becomes the result time.
TEST(CopyLoop, FramesWhoseTimeDoesNotAdvanceAreDroppedAndFlagged)
{
    Copy copy({0, 40, 40, 30, 80}, 120, -1);
    ASSERT_EQ(copy.Run(), kProcessDone);
    EXPECT_EQ(copy.FrameTimes(), std::vector<int32_t>({0, 40, 80}));
    EXPECT_TRUE(copy.record.frameDropped);
    EXPECT_EQ(copy.record.resultTimeMs, 80);
}

// Frames come every 30 ms, so 4980 is still below the limit and 5010 is the first to reach it.
// That frame is written before the copy stops. Progress is measured against the limit, so it ends
// at 1 although the video is twice as long.
TEST(CopyLoop, ATimeLimitStopsAfterTheFirstFrameReachingIt)
{
    Copy copy(ScriptedSource::Times(30, 10000), 10000, 10000);
    copy.record.timeLimitMs = 5000;
    copy.record.stopSoundAtVideoEnd = true;
    ASSERT_EQ(copy.Run(), kProcessDone);
    EXPECT_EQ(copy.FrameTimes().back(), 5010);
    EXPECT_EQ(copy.record.resultTimeMs, 5010);
    ASSERT_FALSE(copy.job.progress.empty());
    EXPECT_DOUBLE_EQ(copy.job.progress.back(), 1.0);
    EXPECT_EQ(copy.job.indeterminate, std::vector<bool>({false}));
    EXPECT_LE(copy.SoundMs(), 5510);
}

TEST(CopyLoop, StatusAndProgressAreThrottledAndCleared)
{
    // A length of 0 stands for an unknown one: the progress display then becomes indeterminate for
    // the duration of the copy, and no fractions are reported.
    for (int32_t length : {2000, 0}) {
        Copy copy(ScriptedSource::Times(40, 2000), length, -1);
        copy.videoSink->clock = &copy.clock;
        copy.videoSink->msPerWrite = 30; // each frame takes the writer 30 ms
        ASSERT_EQ(copy.Run("Repairing"), kProcessDone);
        const auto& status = copy.job.status;
        ASSERT_GE(status.size(), 3u);
        EXPECT_EQ(status[0], std::make_pair(0, std::string("Repairing")));
        EXPECT_EQ(status[1], std::make_pair(1, std::string("Video position:  00:00:00.000")));
        EXPECT_EQ(status.back(), std::make_pair(1, std::string()));
        // Leaves out the opening text, the first position and the final clearing; the size check
        // above keeps this subtraction from wrapping. At 30 ms a frame, a report is due at every
        // fourth frame, 120 ms apart, which makes about 12 in the 1500 ms of the copy.
        const size_t positions = status.size() - 3;
        EXPECT_GE(positions, 10u);
        EXPECT_LE(positions, 13u) << "about one report per 100 ms of 50 frames of 30 ms";
        EXPECT_EQ(status[status.size() - 2].second.rfind("Video position:  00:00:01.", 0), 0u);
        if (length == 0) {
            EXPECT_EQ(copy.job.indeterminate, std::vector<bool>({true, false})) << "switched on and back";
            EXPECT_TRUE(copy.job.progress.empty());
        } else {
            EXPECT_EQ(copy.job.indeterminate, std::vector<bool>({false}));
            EXPECT_DOUBLE_EQ(copy.job.progress.back(), 1.0);
            EXPECT_TRUE(std::is_sorted(copy.job.progress.begin(), copy.job.progress.end()));
        }
    }
}

// In the first row the misses just reach the limit, so the read recovers and all ten frames
// arrive. In the second they never stop: one miss beyond the limit ends the video after the five
// frames before the gap. The copy counts as done in both rows, and the clock must show one retry
// delay for each miss.
TEST(CopyLoop, FailedReadsAreRetriedOnTheJobsClockThenEndTheVideo)
{
    const struct {
        int failures;
        size_t frames;
        int64_t waitedMs;
    } rows[] = {
        {kCopyLoopMaxMisses, 10, int64_t(kCopyLoopMaxMisses) * kCopyLoopReadRetryMs},
        {100000, 5, int64_t(kCopyLoopMaxMisses + 1) * kCopyLoopReadRetryMs},
    };
    for (const auto& row : rows) {
        Copy copy(ScriptedSource::Times(40, 400), 400, -1);
        copy.video->failBefore[5] = row.failures;
        const int64_t start = copy.clock.now;
        ASSERT_EQ(copy.Run(), kProcessDone);
        EXPECT_EQ(copy.videoSink->written.size(), row.frames) << row.failures;
        EXPECT_EQ(copy.clock.now - start, row.waitedMs) << "each retry waited through the job";
    }
}

TEST(CopyLoop, ARefusedFrameFailsTheCopyAndKeepsWhatWasWritten)
{
    Copy copy(ScriptedSource::Times(40, 400), 400, 1000);
    // Replaces the handle in the record, the kept handle and the raw pointer together, so that the
    // checks look at the new sink. It takes three frames, at 0, 40 and 80 ms, and refuses the
    // fourth.
    copy.record.videoSink = copy.keepVideoSink = LVideoSink(copy.videoSink = new RecordingSink(3));
    ASSERT_EQ(copy.Run(), kProcessFailed);
    EXPECT_TRUE(copy.record.writeFailed);
    EXPECT_EQ(copy.record.resultTimeMs, 80);
    EXPECT_EQ(copy.videoSink->written.size(), 3u);
}

TEST(CopyLoop, StopRequestsAndSourceErrors)
{
    const struct {
        const char* name;
        // Zero requests the stop before the first wait, and -1 means no stop is requested.
        int stopAfterWaits;
        bool videoError;
        bool waitWithoutLimit;
        LProcessResult expected;
    } rows[] = {
        {"a stop before anything", 0, false, false, kProcessStopped},
        {"a video source in error", -1, true, false, kProcessFailed},
        {"a failed read that is not the end, without retries", -1, false, true, kProcessFailed},
    };
    for (const auto& row : rows) {
        Copy copy(ScriptedSource::Times(40, 400), 400, 1000);
        copy.job.stopAfterWaits = row.stopAfterWaits;
        copy.record.waitWithoutLimit = row.waitWithoutLimit;
        if (row.videoError)
            copy.video->SetErrorCode(kVideoErrorNoSource);
        // A single failed read would be retried and overcome in the normal mode. With
        // waitWithoutLimit set it must fail the copy at once.
        if (row.waitWithoutLimit)
            copy.video->failBefore[2] = 1;
        EXPECT_EQ(copy.Run(), row.expected) << row.name;
    }
}

// All ten frames are written before the drain begins, and the sound then never reports an end.
// Only the stop, after five waits, gets the loop out, and the result must say stopped, not done.
TEST(CopyLoop, AStopWhileDrainingIsAStopNotACompleteCopy)
{
    // A streaming sound source whose data has not come yet keeps the drain
    // waiting until the stop.
    class LateSound : public LSoundSourceBase {
    public:
        LateSound() : LSoundSourceBase(kRate, 2, kDefaultPeakCeiling) { }
        void Read(int* buffer, int frames) override { std::fill(buffer, buffer + 2 * frames, 0); }
        int GetPositionSample() const override { return 0; }
        int GetEndSample() const override { return 0; }
        bool IsStreaming() const override { return true; }
    };
    Copy copy(ScriptedSource::Times(40, 400), 400, -1);
    copy.record.soundSource = LSoundSource(new LateSound);
    copy.job.stopAfterWaits = 5;
    EXPECT_EQ(copy.Run(), kProcessStopped) << "the sound is cut short: nothing may keep the file as finished";
    EXPECT_EQ(copy.videoSink->written.size(), 10u);
    EXPECT_EQ(copy.job.waits, 5);
}

TEST(CopyLoop, TheRecordEndsWithErrorNodesAndTheSinksReleased)
{
    Copy copy(ScriptedSource::Times(40, 200), 200, 200);
    ASSERT_EQ(copy.Run(), kProcessDone);
    EXPECT_EQ(copy.record.videoSource.GetErrorCode(), kVideoErrorNoSource);
    EXPECT_EQ(copy.record.videoSink.GetErrorCode(), kVideoErrorNoSink);
    EXPECT_TRUE(copy.record.soundSource.Error());
    EXPECT_FALSE(copy.record.soundSink.IsSameNode(copy.keepSoundSink));
    // A count of 1 means that the kept handle is the last one, so neither the record nor the loop
    // still holds the node.
    EXPECT_EQ(copy.keepVideoSink->GetRefCount(), 1);
    EXPECT_EQ(copy.keepVideo->GetRefCount(), 1);
}
