#include "LVideoSinkBase.h"
#include "MainThreadDelivery.h"
#include "ScriptedVideoSource.h"
#include "VVideoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::DeliverWaiting;
using videotest::ScriptedSource;

namespace {

constexpr unsigned kGenerousMs = 60000;

class AtomicClock : public LVideoClock {
public:
    int64_t NowMs() const override { return now.load(); }
    std::atomic<int64_t> now {5000000};
};

// The player's short waits move the test clock instead of real time.
class SteppedPlayer : public VVideoPlayer {
public:
    explicit SteppedPlayer(AtomicClock& clock) : m_clock(clock) { SetClock(&clock); }
    ~SteppedPlayer() override { StopThreadAndWait(); }

protected:
    void WaitBriefly(unsigned ms) override
    {
        m_clock.now += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }

private:
    AtomicClock& m_clock;
};

struct Written {
    int timeMs;
    int64_t clockMs;
};

// Records each frame with the clock at the moment it was written.
class ClockedSink : public LVideoSinkBase {
public:
    explicit ClockedSink(AtomicClock& clock) : m_clock(clock) { }
    bool WriteFrame(const LVideoFrame& frame) override
    {
        if (refuse)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_written.push_back({ frame.timeMs, m_clock.now.load() });
        }
        if (onWrite)
            onWrite(frame.timeMs);
        return true;
    }
    std::vector<Written> Frames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_written;
    }
    size_t Count() { return Frames().size(); }
    std::function<void(int)> onWrite;
    std::atomic<bool> refuse {false};

private:
    AtomicClock& m_clock;
    std::mutex m_lock;
    std::vector<Written> m_written;
};

class Events : public VVideoNotify {
public:
    void vpntfEndOfStream(int) override { events.push_back("end"); }
    void vpntfSinkError(int) override { events.push_back("sink error"); }
    void vpntfSourceUnplugged(int) override { events.push_back("unplugged"); }
    void vpntfSeekFinished() override { events.push_back("seek finished"); }
    int Count(const std::string& what) const { return int(std::count(events.begin(), events.end(), what)); }
    std::vector<std::string> events;
};

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        DeliverWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DeliverWaiting();
    return true;
}

class VideoPlayerTest : public testsupport::MainThreadDeliveryTest {
protected:
    // A source of `fps` frames up to (not including) endMs.
    void Load(double fps, int lastMs, int endPosition)
    {
        const int step = int(1000.0 / fps + 0.5);
        source = new ScriptedSource(ScriptedSource::Times(step, lastMs), fps, lastMs);
        sink = new ClockedSink(clock);
        player.SetSource(LVideoSource(source), endPosition);
        held = LVideoSink(sink); // read after the player let it go
        player.UseSink(held);
        player.SetNotify(&events, 0);
    }
    bool Finished() { return player.GetFinishedSignal().WaitSignal(kGenerousMs); }

    AtomicClock clock;
    SteppedPlayer player { clock };
    ClockedSink* sink = nullptr;
    LVideoSink held;
    ScriptedSource* source = nullptr;
    Events events;
};

TEST_F(VideoPlayerTest, FramesArePacedByTheClockAndLengthZeroPlaysToTheEnd)
{
    for (double fps : { 25.0, 50.0 }) {
        SCOPED_TRACE(fps);
        const int step = int(1000.0 / fps + 0.5);
        Load(fps, 2000, 0);
        player.Resume();
        ASSERT_TRUE(Finished());
        DeliverWaiting();
        const std::vector<Written> frames = sink->Frames();
        ASSERT_EQ(frames.size(), size_t(2000 / step));
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_NEAR(double(frames[i].clockMs - frames[0].clockMs), double(frames[i].timeMs), 1.0) << i;
        EXPECT_EQ(events.Count("end"), 1);
        EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
        player.Stop();
        events.events.clear();
    }
}

TEST_F(VideoPlayerTest, ResumeAfterAPauseGoesOnFromThePausePoint)
{
    Load(25, 20000, 0);
    std::atomic<bool> paused {false};
    // Paused as the frame at 10 s is shown.
    sink->onWrite = [&](int timeMs) {
        if (timeMs == 10000) {
            player.Pause();
            paused = true;
        }
    };
    player.Resume();
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }));
    EXPECT_EQ(player.GetState(), VVideoPlayer::kPaused);
    const size_t shown = sink->Count();
    clock.now += 5000;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink->Count(), shown) << "nothing is drawn while paused";
    const int64_t resumedAt = clock.now.load();
    sink->onWrite = nullptr;
    player.Resume();
    ASSERT_TRUE(WaitUntil([&] { return sink->Count() >= shown + 3; }));
    player.Stop();
    const std::vector<Written> frames = sink->Frames();
    ASSERT_EQ(frames[shown - 1].timeMs, 10000);
    EXPECT_EQ(frames[shown].timeMs, 10040) << "the pause skipped nothing";
    EXPECT_NEAR(double(frames[shown].clockMs - resumedAt), 40.0, 2.0);
    EXPECT_NEAR(double(frames[shown + 1].clockMs - frames[shown].clockMs), 40.0, 1.0);
}

TEST_F(VideoPlayerTest, SeekFromStoppedShowsTheFrameAndStaysPaused)
{
    Load(25, 60000, 60000);
    player.CmSeek(30000);
    EXPECT_EQ(player.GetState(), VVideoPlayer::kSeeking);
    ASSERT_TRUE(WaitUntil([&] { return events.Count("seek finished") == 1; }));
    EXPECT_EQ(player.GetState(), VVideoPlayer::kPaused);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<Written> frames = sink->Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].timeMs, 30000);
    // Resuming goes on after the sought frame.
    player.Resume();
    ASSERT_TRUE(WaitUntil([&] { return sink->Count() >= 3; }));
    EXPECT_EQ(sink->Frames()[1].timeMs, 30040);
    player.Stop();
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
    EXPECT_FALSE(player.HasSource());
}

TEST_F(VideoPlayerTest, SeekWhilePlayingGoesOnPlaying)
{
    Load(25, 60000, 0);
    player.Resume();
    ASSERT_TRUE(WaitUntil([&] { return sink->Count() >= 2; }));
    player.CmSeek(40000);
    ASSERT_TRUE(WaitUntil([&] { return events.Count("seek finished") == 1; }));
    EXPECT_EQ(player.GetState(), VVideoPlayer::kPlaying);
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Written> frames = sink->Frames();
        return frames.back().timeMs >= 40080;
    }));
    player.Stop();
}

TEST_F(VideoPlayerTest, EndPositionEndsAfterTheFirstFrameAtOrPastIt)
{
    Load(25, 70000, 60000);
    player.CmSeek(59000);
    ASSERT_TRUE(WaitUntil([&] { return events.Count("seek finished") == 1; }));
    player.Resume();
    ASSERT_TRUE(Finished());
    DeliverWaiting();
    EXPECT_EQ(sink->Frames().back().timeMs, 60000);
    EXPECT_EQ(events.Count("end"), 1);
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
}

TEST_F(VideoPlayerTest, AFailedReadOrRefusedFrameEndsPlaybackReported)
{
    // A read that gives up before the end: the owner hears of it.
    Load(25, 4000, 0);
    source->failBefore[10] = 1000000;
    player.Resume();
    ASSERT_TRUE(Finished());
    DeliverWaiting();
    EXPECT_EQ(sink->Count(), 10u);
    EXPECT_EQ(events.Count("end"), 1);
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
    player.Stop();

    events.events.clear();
    Load(25, 4000, 0);
    sink->refuse = true;
    player.Resume();
    ASSERT_TRUE(Finished());
    DeliverWaiting();
    EXPECT_EQ(events.Count("sink error"), 1);
    EXPECT_EQ(events.Count("end"), 0);
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
}

TEST_F(VideoPlayerTest, StopWhilePausedEndsTheThread)
{
    Load(25, 20000, 0);
    player.Resume();
    ASSERT_TRUE(WaitUntil([&] { return sink->Count() >= 1; }));
    player.Pause();
    player.Stop();
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
    // Stopped twice is harmless, and a pause while stopped does nothing.
    player.Stop();
    player.Pause();
    EXPECT_EQ(player.GetState(), VVideoPlayer::kStopped);
}

} // namespace
