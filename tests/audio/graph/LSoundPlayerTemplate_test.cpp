// The self-running player: feeder, done-handler and main-thread reports, on
// the null device stepped by the test. The test steps the device only while
// a period is queued, so virtual time never runs ahead of the feeder.
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "PlayerTestSupport.h"

#include "EventLoop.h"
#include "LAudioMixer.h"
#include "LSoundSource.h"
#include "LThreadRunOnMainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using platform::NullAudioDevice;

namespace {

using Player = LSoundPlayerTemplate<LSoundPlayerDevice>;
constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;

struct Report {
    std::string what;
    int value = 0;
};

class Recorder : public LSoundPlayerNotify {
public:
    void spntfPlay(long value) override { Add("play", static_cast<int>(value)); }
    void spntfStop(long value) override { Add("stop", static_cast<int>(value)); }
    void spntfTime(LSoundTime time, long) override { Add("time", time.GetMilliseconds()); }
    void spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long) override
    {
        Add("level", levels[0].Get());
        lastLevelCount = levels.GetCount();
    }
    std::vector<Report> reports;
    int lastLevelCount = 0;

    // The reports other than time and level, in order.
    std::vector<std::string> Transport() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports)
            if (r.what == "play" || r.what == "stop")
                out.push_back(r.what);
        return out;
    }
    bool Has(const std::string& what) const
    {
        for (const Report& r : reports)
            if (r.what == what)
                return true;
        return false;
    }

private:
    void Add(const char* what, int value) { reports.push_back({what, value}); }
};

class PlayerTemplateTest : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        NullDeviceFixture::SetUp();
        LThreadRunOnMainThread::Init();
        player = std::make_unique<Player>();
        player->notify = &recorder;
        player->notifyValue = 6;
    }
    void TearDown() override
    {
        player.reset();
        LSoundPlayerSetLimiter(nullptr);
        LThreadRunOnMainThread::Destroy();
        NullDeviceFixture::TearDown();
    }

    // Delivers reports and steps the device one period whenever a period is
    // queued (or the source is used up), until done() or 20 s of real time.
    bool RunUntil(const std::function<bool()>& done)
    {
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (done())
                return true;
            // The player's chain (a rate converter for the device reads ahead
            // of the source), read under the owner lock while the feeder is out of it.
            player->LockOwner();
            LSoundSource& source = *player->GetPlayer().GetSoundSource();
            const bool usedUp = source.GetPositionSample() >= source.GetEndSample();
            player->UnlockOwner();
            if (player->GetPlayer().GetRing().QueuedFrames() >= static_cast<uint32_t>(kPeriodFrames) || usedUp) {
                if (NullAudioDevice::Step(1))
                    AppendRendered();
            } else {
                loop.TakeNext(event, 2) ? (void)loop.Dispatch(event) : (void)0;
            }
        }
        return true;
    }
    void AppendRendered()
    {
        const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
        rendered.insert(rendered.end(), out.begin(), out.end());
    }
    bool Stopped() const { return recorder.Has("stop"); }
    // Lets the feeder fill the ring without stepping the device, so that a
    // resync has more than a block of queued audio to drop.
    bool WaitUntilQueued(uint32_t frames)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (player->GetPlayer().GetRing().QueuedFrames() < frames) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    Recorder recorder;
    std::unique_ptr<Player> player;
    std::vector<int32_t> rendered;
};

} // namespace

TEST_F(PlayerTemplateTest, OneSecondSourcePlaysInThirtiethsThenReportsItsEnd)
{
    auto* ramp = new LRampSource(44100, 2);
    LSoundSource source(ramp);
    ASSERT_TRUE(player->Start(source, 0));
    ASSERT_TRUE(RunUntil([&] { return Stopped(); }));

    EXPECT_EQ(recorder.Transport(), (std::vector<std::string> {"play", "stop"}));
    ASSERT_GE(recorder.reports.size(), 3u);
    const Report& last = recorder.reports[recorder.reports.size() - 2];
    EXPECT_EQ(last.what, "time");
    EXPECT_EQ(last.value, 1000);
    EXPECT_TRUE(recorder.Has("level"));
    EXPECT_EQ(recorder.lastLevelCount, 2);

    // Every read of the source was one block of 1470 frames.
    ASSERT_EQ(ramp->reads.size(), 30u);
    for (int frames : ramp->reads)
        EXPECT_EQ(frames, 1470);
    // The device heard the whole ramp, in order, then silence.
    ASSERT_GE(rendered.size(), 44100u * 2);
    for (int f = 0; f < 44100; ++f)
        ASSERT_EQ(rendered[f * 2], LRampSource::ValueAt(f, 0) << kOutShift) << f;
    EXPECT_EQ(player->GetPlayer().GetState(), LSoundPlayerDevice::kStateStopped);
    EXPECT_TRUE(player->GetSource().Error());
}

TEST_F(PlayerTemplateTest, TimeReportsFollowTheAudiblePosition)
{
    LSoundSource source(new LRampSource(44100 * 5, 2));
    ASSERT_TRUE(player->Start(source, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 44100u * 2; }));
    // Reports arrive through the main loop and may trail the device on a busy
    // machine: wait for one from the second half of what was rendered.
    const auto latestTime = [&] {
        int latest = -1;
        for (const Report& r : recorder.reports)
            if (r.what == "time")
                latest = r.value;
        return latest;
    };
    ASSERT_TRUE(RunUntil([&] { return latestTime() >= 900; }));
    int lastTime = -1;
    for (const Report& r : recorder.reports)
        if (r.what == "time") {
            EXPECT_GE(r.value, lastTime);
            lastTime = r.value;
        }
    EXPECT_GE(lastTime, 900);
    EXPECT_LE(lastTime, static_cast<int>(rendered.size() / 2 * 1000 / 44100));
}

TEST_F(PlayerTemplateTest, StartingAgainStopsThenPlaysAndASourceInErrorOnlyStops)
{
    LSoundSource first(new LRampSource(44100 * 5, 2));
    ASSERT_TRUE(player->Start(first, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 4096u; }));
    LSoundSource second(new LRampSource(44100 * 5, 2));
    ASSERT_TRUE(player->Start(second, 0));
    EXPECT_EQ(recorder.Transport(), (std::vector<std::string> {"play", "stop", "play"}));

    LSoundSource broken(kSoundStatusCannotOpen);
    EXPECT_FALSE(player->Start(broken, 0));
    EXPECT_EQ(recorder.Transport(), (std::vector<std::string> {"play", "stop", "play", "stop"}));
    EXPECT_FALSE(player->IsRunning());
    EXPECT_TRUE(player->GetSource().Error());
    for (const Report& r : recorder.reports)
        if (r.what == "play" || r.what == "stop") {
            EXPECT_EQ(r.value, 6);
        }
}

TEST_F(PlayerTemplateTest, DeviceRefusingEveryRateFailsTheStartWithoutPlay)
{
    NullAudioDevice::SetRefusedRates({32000, 48000, 44100, 96000, 88200, 22050});
    LSoundSource source(new LRampSource(44100, 2, 32000));
    EXPECT_FALSE(player->Start(source, 0));
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_FALSE(player->IsRunning());
    EXPECT_EQ(player->GetStartResult(), LSoundPlayerStartResult::kDeviceRefused);
}

TEST_F(PlayerTemplateTest, AFailedStartNamesWhetherTheChainOrTheDeviceFailed)
{
    struct Case {
        const char* name;
        std::function<LSoundSource()> make;
        LSoundPlayerStartResult result;
    };
    const Case cases[] = {
        {"in error", [] { return LSoundSource(kSoundStatusBadFormat); }, LSoundPlayerStartResult::kSourceError},
        {"no frames", [] { return LSoundSource(new LRampSource(0, 2)); }, LSoundPlayerStartResult::kNothingToPlay},
        {"plays", [] { return LSoundSource(new LRampSource(44100, 2)); }, LSoundPlayerStartResult::kStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LSoundSource source = c.make();
        EXPECT_EQ(player->Start(source, 0), c.result == LSoundPlayerStartResult::kStarted);
        EXPECT_EQ(player->GetStartResult(), c.result);
        EXPECT_EQ(player->IsRunning(), c.result == LSoundPlayerStartResult::kStarted);
        player->Stop();
    }
}

namespace {

// A track still being written: its first frames are there, then no more
// arrive. Counts the feeder's looks at it so the test can wait for them.
class LGrowingSource : public LSoundSourceBase {
public:
    explicit LGrowingSource(int available) : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), end(available) {}
    void Read(int* buffer, int frames) override
    {
        std::fill(buffer, buffer + frames * 2, 1 << 12);
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override { position = frame; }
    bool IsStreaming() const override
    {
        std::lock_guard<std::mutex> hold(lock);
        ++looks;
        looked.notify_all();
        return true;
    }
    // As a real one does: waits a while for data that does not come.
    void WaitForStreamingData(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool WaitForLooks(int count) const
    {
        std::unique_lock<std::mutex> hold(lock);
        return looked.wait_for(hold, std::chrono::seconds(20), [&] { return looks >= count; });
    }
    int Looks() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return looks;
    }

private:
    int end;
    int position = 0;
    mutable std::mutex lock;
    mutable std::condition_variable looked;
    mutable int looks = 0;
};

} // namespace

TEST_F(PlayerTemplateTest, AMixerInputRemovedWhileTheFeederWaitsForStreamingDataIsNotReadAgain)
{
    // The feeder waits for more of a growing track outside its lock; the owner
    // then takes the input off the mixer under the lock and deletes it. The
    // feeder must not walk the deleted input (a use after free under ASan).
    LAudioMixer mixer(false);
    auto* growing = new LGrowingSource(1000);
    LSoundSource track(growing);
    mixer.AddSource(track, 1);
    mixer.AddChannelDesignation(1, 0, 0);
    mixer.AddChannelDesignation(1, 1, 1);
    LSoundSource mix = mixer.OpenSource();
    ASSERT_TRUE(player->Start(mix, 0)) << "what there is plays, though no feeder block follows";
    ASSERT_TRUE(growing->WaitForLooks(3)) << "the feeder waits for data";

    player->LockOwner();
    mixer.DeleteSource(1);
    const int looksAtDelete = growing->Looks();
    player->UnlockOwner();

    // The feeder goes on with an empty mixer (nothing streams any more) and
    // never asks the removed input again.
    ASSERT_TRUE(RunUntil([&] { return Stopped(); }));
    EXPECT_EQ(growing->Looks(), looksAtDelete);
}

namespace {
int gLimiterCalls = 0;
int gLimiterCeiling = 0;
LSoundSource CountingLimiter(LSoundSource& source, int ceiling)
{
    ++gLimiterCalls;
    gLimiterCeiling = ceiling;
    return source;
}
} // namespace

TEST_F(PlayerTemplateTest, OnlySourcesAbove16BitFullScaleGetTheLimiter)
{
    LSoundPlayerSetLimiter(&CountingLimiter);
    struct Case {
        int ceiling;
        int calls;
    } cases[] = {{kPeakCeiling16Bit, 0}, {kPeakCeiling16Bit + 1, 1}, {kPeakCeilingFloatFile, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ceiling);
        gLimiterCalls = 0;
        LSoundSource source(new LRampSource(44100, 2, 44100, c.ceiling));
        ASSERT_TRUE(player->Start(source, 0));
        EXPECT_EQ(gLimiterCalls, c.calls);
        if (c.calls) {
            EXPECT_EQ(gLimiterCeiling, kPeakCeiling16Bit);
        }
    }
}

TEST_F(PlayerTemplateTest, ResyncUnderTheOwnerLockKeepsTheOutputContinuous)
{
    LSoundSource source(new LRampSource(44100 * 10, 2));
    ASSERT_TRUE(player->Start(source, 0));
    for (int round = 1; round <= 5; ++round) {
        ASSERT_TRUE(RunUntil([&] { return rendered.size() >= static_cast<size_t>(round) * 8192; }));
        player->LockOwner();
        LSoundPlayerDevice& p = player->GetPlayer();
        p.ResyncStart();
        const int lag = p.GetLagToWriteCursor();
        LSoundSource* s = p.GetSoundSource();
        s->Seek(s->GetPositionSample() - lag);
        p.ResyncBuffer(true);
        p.ResyncFinish();
        EXPECT_LE(p.GetRing().QueuedFrames(), static_cast<uint32_t>(p.GetLatencyFrames() + 1470));
        player->UnlockOwner();
    }
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 44100u * 2; }));
    for (int f = 0; f < 44100; ++f)
        ASSERT_EQ(rendered[f * 2 + 1], LRampSource::ValueAt(f, 1) << kOutShift) << f;
}

TEST_F(PlayerTemplateTest, PausedOrStalledPlayerStopsPromptly)
{
    for (bool stall : {false, true}) {
        SCOPED_TRACE(stall);
        LSoundSource source(new LRampSource(44100 * 5, 2));
        ASSERT_TRUE(player->Start(source, 0));
        ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 4096u; }));
        if (stall)
            NullAudioDevice::SetStalled(true);
        else
            player->GetPlayer().Pause();
        const auto before = std::chrono::steady_clock::now();
        player.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
        NullAudioDevice::SetStalled(false);
        player = std::make_unique<Player>();
        player->notify = &recorder;
        rendered.clear();
    }
}

namespace {

// The context switches of this process's threads whose name starts with
// `name`, summed; -1 when none runs.
long ThreadSwitches(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    long total = -1;
    while (const dirent* entry = readdir(tasks)) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName.rfind(name, 0) != 0)
            continue;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos && line.find("ctxt_switches") != std::string::npos)
                total = std::max(total, 0L) + std::atol(line.c_str() + colon + 1);
        }
    }
    closedir(tasks);
    return total;
}

} // namespace

// The done-handler sleeps until the device publishes a level interval: while
// the device is paused it does not wake at all (it used to look every 4 ms).
TEST_F(PlayerTemplateTest, DoneHandlerSleepsWhileTheDeviceIsPaused)
{
    LSoundSource source(new LRampSource(44100 * 5, 2));
    ASSERT_TRUE(player->Start(source, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 4096u; }));
    player->GetPlayer().Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long before = ThreadSwitches("LSoundPlayerDon");
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(ThreadSwitches("LSoundPlayerDon") - before, 5);
}

TEST_F(PlayerTemplateTest, RefusedRatePlaysConvertedToTheEndAndReportsSourceTime)
{
    NullAudioDevice::SetRefusedRates({22050});
    LSoundSource source(new LSineSource(22050, 2, 0x40000, 100, 22050));
    ASSERT_TRUE(player->Start(source, 0));
    EXPECT_EQ(player->GetPlayer().GetRate(), 48000);
    ASSERT_TRUE(RunUntil([&] { return Stopped(); }));
    EXPECT_EQ(recorder.Transport(), (std::vector<std::string> {"play", "stop"}));
    const Report& last = recorder.reports[recorder.reports.size() - 2];
    EXPECT_EQ(last.what, "time");
    EXPECT_EQ(last.value, 1000);
    // Time reports during playback count milliseconds of the source and only grow.
    int previous = -1;
    for (const Report& r : recorder.reports)
        if (r.what == "time") {
            EXPECT_GE(r.value, previous);
            EXPECT_LE(r.value, 1000);
            previous = r.value;
        }
    // The device got the whole second at 48 kHz, the converter's tail included.
    int last_loud = -1;
    for (int f = 0; f < static_cast<int>(rendered.size() / 2); ++f)
        if (std::abs(rendered[f * 2]) > (0x4000 << kOutShift))
            last_loud = f;
    EXPECT_NEAR(last_loud, 48000, 128);
    for (int f = 0, run = 0; f < static_cast<int>(rendered.size() / 2); ++f) {
        run = rendered[f * 2] == 0 ? run + 1 : 0;
        ASSERT_TRUE(run < 4 || f > last_loud) << f; // no dropped stretch
    }
}

namespace {
// Every frame holds the current level on every channel; the level may change
// while the feeder reads.
class LLevelSource : public LSoundSourceBase {
public:
    explicit LLevelSource(int frames) : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), end(frames) {}
    void Read(int* buffer, int frames) override
    {
        const int v = level.load();
        for (int i = 0; i < frames * channels; ++i)
            buffer[i] = v;
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override { position = frame; }
    std::atomic<int> level {0x10000};

private:
    int end;
    int position = 0;
};
} // namespace

TEST_F(PlayerTemplateTest, ResyncFadesFromTheDroppedAudioIntoTheNewAudio)
{
    constexpr int kOld = 0x10000;
    constexpr int kNew = 0x30000;
    auto* levelSource = new LLevelSource(44100 * 10);
    LSoundSource source(levelSource);
    ASSERT_TRUE(player->Start(source, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 8192u * 2; }));
    ASSERT_TRUE(WaitUntilQueued(8192));

    player->LockOwner();
    levelSource->level = kNew;
    const size_t heard = rendered.size() / 2 + player->GetPlayer().GetLatencyFrames();
    player->Resync();
    player->UnlockOwner();
    ASSERT_TRUE(RunUntil([&] { return rendered.size() / 2 >= heard + 3 * 1470; }));

    // The kept frames still hold the old audio, the next block fades linearly
    // into the new one, and after it only the new audio is heard.
    for (size_t f = 0; f < heard; ++f)
        ASSERT_EQ(rendered[f * 2], kOld << kOutShift) << f;
    int previous = kOld - 2; // the fade's fixed point may round down a little
    for (size_t f = heard; f < heard + 1470; ++f) {
        const int v = rendered[f * 2] >> kOutShift;
        ASSERT_GE(v, previous) << f;
        ASSERT_LE(v - previous, 2 * (kNew - kOld) / 1470 + 2) << f;
        previous = v;
    }
    EXPECT_LT(rendered[heard * 2] >> kOutShift, kOld + 64);
    EXPECT_GT(previous, kNew - 2 * (kNew - kOld) / 1470 - 2);
    for (size_t f = heard + 1470; f < heard + 3 * 1470; ++f)
        ASSERT_EQ(rendered[f * 2], kNew << kOutShift) << f;
}

TEST_F(PlayerTemplateTest, ResyncOfAnUnchangedChainIsNotHeard)
{
    LSoundSource source(new LRampSource(44100 * 10, 2));
    ASSERT_TRUE(player->Start(source, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 8192u * 2; }));
    ASSERT_TRUE(WaitUntilQueued(8192));
    player->Resync();
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 8192u * 4; }));
    ASSERT_TRUE(WaitUntilQueued(8192));
    player->Resync(true);  // and once more, refilled at once
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 44100u * 2; }));
    // The fade from the dropped audio into the same audio read again changes
    // not one sample.
    for (int f = 0; f < 44100; ++f) {
        ASSERT_EQ(rendered[f * 2], LRampSource::ValueAt(f, 0) << kOutShift) << f;
        ASSERT_EQ(rendered[f * 2 + 1], LRampSource::ValueAt(f, 1) << kOutShift) << f;
    }
}

TEST_F(PlayerTemplateTest, NewStartDoesNotFadeFromThePreviousChain)
{
    LSoundSource first(new LLevelSource(44100 * 10));
    ASSERT_TRUE(player->Start(first, 0));
    ASSERT_TRUE(RunUntil([&] { return rendered.size() >= 8192u * 2; }));
    player->Resync(); // a fade is requested and taken by the running chain
    auto* second = new LRampSource(44100, 2);
    LSoundSource secondSource(second);
    player->GetCrossFade().RequestFade(); // a stale request must not survive a new start either
    ASSERT_TRUE(player->Start(secondSource, 0));
    rendered.clear();
    recorder.reports.clear();
    ASSERT_TRUE(RunUntil([&] { return Stopped(); }));
    ASSERT_GE(rendered.size(), 44100u * 2);
    for (int f = 0; f < 44100; ++f)
        ASSERT_EQ(rendered[f * 2], LRampSource::ValueAt(f, 0) << kOutShift) << f;
}

namespace {

// The times a thread of this process gave up the processor of its own accord
// (waits and sleeps): each one is a wake-up later.
long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atol(line.c_str() + line.find(':') + 1);
    return -1;
}

} // namespace

TEST_F(PlayerTemplateTest, AFullQueueWakesTheFeederOncePerIntervalAndTheDeviceNeverWaits)
{
    // The real clock: the device plays 512-frame periods, a level interval
    // (three periods) frees about one block.
    player.reset();
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
    NullAudioDevice::SetPeriodFrames(512);
    NullAudioDevice::SetRecording(false);
    player = std::make_unique<Player>();
    player->notify = &recorder;
    player->GetPlayer().SetQueueLimitFrames(20000);
    LSoundSource source(new LRampSource(44100 * 60, 2));
    ASSERT_TRUE(player->Start(source, 0));
    // Past the first fill, the queue stays topped up.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const pid_t feeder = player->GetThreadId();
    ASSERT_GT(feeder, 0);
    const long switchesBefore = VoluntarySwitches(feeder);
    const int64_t madeBefore = player->GetFeederMadeFrames();
    const uint64_t renderedBefore = NullAudioDevice::RenderedFrames();
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    const long wakes = VoluntarySwitches(feeder) - switchesBefore;
    const int64_t made = player->GetFeederMadeFrames() - madeBefore;
    const uint64_t rendered = NullAudioDevice::RenderedFrames() - renderedBefore;
    const uint64_t underruns = player->GetPlayer().GetUnderrunCount();
    player->Stop();

    // What the feeder wrote kept pace with what the device played (which,
    // on a loaded host, may miss periods of the clock): a block or two more
    // or less, and the device never found the queue short.
    EXPECT_NEAR(double(made), double(rendered), 3 * 1470) << seconds << " s";
    EXPECT_GT(double(rendered), 0.5 * 44100 * seconds);
    EXPECT_EQ(underruns, 0u);
    // Once per level interval (about 29 a second) when the queue has room
    // for a block; a feeder that paused after every block woke twice as often.
    const double intervals = 44100 * seconds / 1536;
    EXPECT_LT(double(wakes), 1.4 * intervals) << wakes << " wake-ups in " << seconds << " s";
    EXPECT_GT(double(wakes), 0.5 * intervals);
}
