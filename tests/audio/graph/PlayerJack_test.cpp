// The whole playback path through PortAudio into JACK's dummy driver: feeder,
// ring, device callback and reports. Skipped when jackd cannot start here.
#include "LSoundPlayDevice.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "PlayerTestSupport.h"

#include "AudioDevice.h"
#include "EventLoop.h"
#include "LThreadRunOnMainThread.h"

#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>


namespace {


// Keeps what the player reports so the test can check it after playback. The starting values -1
// and -128 show that no time or level came in.
class Reports : public LSoundPlayerNotify {
public:
    void spntfPlay(long) override { played = true; }
    void spntfStop(long) override { stopped = true; }
    void spntfTime(LSoundTime time, long) override { lastTime = time.GetMilliseconds(); }
    void spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long) override
    {
        // Holds the highest level of the first channel only; later, quieter reports do not lower
        // it.
        if (levels[0].Get() > loudest)
            loudest = levels[0].Get();
    }
    bool played = false;
    bool stopped = false;
    int lastTime = -1;
    int loudest = -128;
};

} // namespace

TEST(PlayerJack, PlaysASineToTheEndThroughTheDummyDriver)
{
    JackTestServer jack;
    ASSERT_TRUE(jack.Ready()) << jack.Failure();
    platform::AudioDevices::SetHardwareEnabled(true);
    const int index = LSoundPlayDevice::GetListDeviceIndex("system");
    ASSERT_GT(index, 0) << "JACK's system device is not listed";

    Reports reports;
    LThreadRunOnMainThread::Init();
    {
        // The inner scope destroys the player before LThreadRunOnMainThread::Destroy and while
        // reports, which it points to, still exists.
        LSoundPlayerTemplate<LSoundPlayerDevice> player;
        player.notify = &reports;
        LSoundPlayDevice device;
        device.listIndex = index;
        device.secondChannel = 1;
        player.GetPlayer().SetDevice(device);
        // 22050 frames at 44100 Hz last half a second, which is where the expected final time of
        // 500 ms comes from.
        LSoundSource sine(new LSineSource(44100 / 2, 2, 0x3FFF8, 100));
        ASSERT_TRUE(player.Start(sine, 0));
        EXPECT_EQ(player.GetPlayer().GetState(), LSoundPlayerDevice::kStatePlaying);
        EXPECT_GT(player.GetPlayer().GetLatencyFrames(), 0);

        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Events are dispatched here, on the test's own thread, until the stop report arrives. The
        // 15 second deadline keeps a lost report from hanging the test; the check of stopped then
        // fails.
        while (!reports.stopped && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 20))
                loop.Dispatch(event);
        }
    }
    LThreadRunOnMainThread::Destroy();
    EXPECT_TRUE(reports.played);
    EXPECT_TRUE(reports.stopped);
    EXPECT_EQ(reports.lastTime, 500);
    // A level of -6 dB is about half of full scale, as 20 * log10(0.5) is -6.02.
    EXPECT_EQ(reports.loudest, -6);
}
