// The microphone voice-over on the null devices: on and off, the settings it
// reads, and the latency control, which pauses without putting the main thread
// to sleep and resumes from the console's timer.
#include "AudioDevice.h"
#include "DJMicrophone.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "support/DeckTestKit.h"

#include <thread>

namespace {

// SetUp and TearDown mirror each other. The main-thread queue exists before the microphone is made
// and is destroyed only after the microphone is gone.
class Microphone : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NullAudioDevice::Reset();
        platform::AudioDevices::SetHardwareEnabled(false);
        LThreadRunOnMainThread::Init();
        microphone = std::make_unique<DJMicrophone>();
        LSoundPlayDevice device;
        // The null output is looked up by name, since its index depends on what the device list
        // holds.
        device.listIndex = LSoundPlayDevice::GetListDeviceIndex(platform::NullAudioDevice::kOutputName);
        microphone->SetDevice(device);
    }
    void TearDown() override
    {
        microphone.reset();
        LThreadRunOnMainThread::Destroy();
        platform::NullAudioDevice::Reset();
    }
    DeckFixtureFolder home;
    std::unique_ptr<DJMicrophone> microphone;
};

TEST_F(Microphone, StartsAndStopsOnTheNullDevices)
{
    // The recording volume is written before the start because StartSpeaking is what applies it.
    // The -6 must then be found on the recording device itself.
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordVolume", "-6"));
    ASSERT_TRUE(microphone->StartSpeaking());
    EXPECT_TRUE(microphone->IsSpeaking());
    // Only "not stopped" is required of the player, so a player that is paused passes as well as
    // one that is running.
    EXPECT_NE(LSoundPlayerDevice::kStateStopped, microphone->GetPlayer().GetPlayer().GetState());
    EXPECT_NE(0, microphone->GetInput().GetState()) << "the input waits for the voice";
    EXPECT_EQ(-6, LSoundRecordDevice::_GetVolume(microphone->GetInput().GetInput().device).Get());

    ASSERT_TRUE(microphone->StartSpeaking()) << "starting again restarts cleanly";
    microphone->StopSpeaking();
    EXPECT_FALSE(microphone->IsSpeaking());
    EXPECT_EQ(LSoundPlayerDevice::kStateStopped, microphone->GetPlayer().GetPlayer().GetState());
    EXPECT_EQ(0, microphone->GetInput().GetState());
    // A second stop must be harmless, so callers need not ask IsSpeaking first.
    microphone->StopSpeaking();
}

TEST_F(Microphone, LatencyControlDropsLongQueuesAndRefillsShortOnes)
{
    // The pairs sit on both sides of each limit: up to 1000 pauses, 1001 to 10000 is kept, and
    // 10001 or more is dropped.
    struct { int lag; DJMicrophone::LatencyAction action; } cases[] = {
        {0, DJMicrophone::kLatencyPaused},     {1000, DJMicrophone::kLatencyPaused},
        {1001, DJMicrophone::kLatencyKept},    {10000, DJMicrophone::kLatencyKept},
        {10001, DJMicrophone::kLatencyDropped}, {500000, DJMicrophone::kLatencyDropped},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action, DJMicrophone::ChooseLatencyAction(c.lag)) << c.lag;

    EXPECT_EQ(DJMicrophone::kLatencyKept, microphone->ControlLatency()) << "off: nothing to control";
    ASSERT_TRUE(microphone->StartSpeaking());
    // The null input is paced by the clock, so the queue stays short; a busy
    // machine may first queue more, which the control drops.
    auto before = std::chrono::steady_clock::now();
    DJMicrophone::LatencyAction action = DJMicrophone::kLatencyKept;
    // At most 200 tries with 10 ms between them, so about two seconds, before the assertion below
    // gives up.
    for (int i = 0; i < 200 && action != DJMicrophone::kLatencyPaused; ++i) {
        // Taken again before each call, so that the time measured below covers the pausing call
        // alone and not the sleeps between tries.
        before = std::chrono::steady_clock::now();
        action = microphone->ControlLatency();
        if (action != DJMicrophone::kLatencyPaused)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(DJMicrophone::kLatencyPaused, action);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50)) << "no sleep";
    EXPECT_NE(0, microphone->GetPlayer().GetPlayer().GetState() & LSoundPlayerDevice::kStatePausedBit);
    // While paused the control must report nothing to do. Pausing anew on each call would put off
    // the resume again and again.
    EXPECT_EQ(DJMicrophone::kLatencyKept, microphone->ControlLatency()) << "already waiting";
    // ResumeIfDue is given the time as an argument, so the test can ask about a later moment
    // without waiting for it. The pause began after "before" but, as checked above, within 50 ms
    // of it, which is why 50 ms are added to kRefillMs.
    EXPECT_FALSE(microphone->ResumeIfDue(before));
    EXPECT_TRUE(microphone->ResumeIfDue(before + std::chrono::milliseconds(DJMicrophone::kRefillMs + 50)));
    EXPECT_EQ(0, microphone->GetPlayer().GetPlayer().GetState() & LSoundPlayerDevice::kStatePausedBit);
    // Once the player has resumed, a later time must not count as another resume.
    EXPECT_FALSE(microphone->ResumeIfDue(before + std::chrono::seconds(5))) << "resumed once";
}

} // namespace
