// Applying a new main output through the real PortAudio path: after the
// preferences switch the main output from the null output to JACK's dummy
// "system" device, the next play runs on it. A program of its own, so that
// the JACK server is up before PortAudio first lists the devices.
#include "AudioDevice.h"
#include "DJConsole.h"
#include "JackTestServer.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "PreferencesApplier.h"
#include "TempPath.h"
#include "support/PrefsWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using platform::NullAudioDevice;

TEST(ApplyPrefsJack, AfterSwitchingFromTheNullOutputToJacksSystemDeviceTheNextPlayRunsOnIt)
{
    REQUIRE_GUI();
    JackTestServer jack;
    ASSERT_TRUE(jack.Ready()) << jack.Failure();
    platform::AudioDevices::SetHardwareEnabled(true);
    NullAudioDevice::Reset();
    NullAudioDevice::SetRecording(true);
    LUserSettingDeleteSection("Settings");
    LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName);
    std::string folder = testsupport::TempPattern("vorn-apply-jack");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string tone = folder + "/tone.wav";
    WriteTone(tone);
    const int systemIndex = LSoundPlayDevice::GetListDeviceIndex("system");
    ASSERT_GT(systemIndex, 0) << "JACK's system device is not listed";
    // Worker reports reach the main loop as in the program.
    LThreadRunOnMainThread::Init();
    {
        PrefsWindow main;
        ASSERT_TRUE(main.Open());
        main.sheet = [](bool&) {
            LUserSettingSetString("Settings", "SoundOutDevice", "system");
            return true;
        };
        EXPECT_TRUE(main.GetPreferences().Open(0));
        EXPECT_EQ(main.deviceQuestions, 0) << "nothing played: applied without asking";

        NullAudioDevice::TakeRecorded();
        DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
        ASSERT_TRUE(deck.Load(tone.c_str(), 22050, 0));
        deck.Play();
        ASSERT_TRUE(main.GetConsole().IsOutputRunning());
        const LSoundPlayDevice* device = main.GetConsole().GetMainPlayer().GetPlayer().GetDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->listIndex, systemIndex);
        // The JACK server pulls the mix: the deck moves on while the null
        // output renders nothing.
        EXPECT_TRUE(RunLoopUntil([&] { return deck.GetRealPosition(0) > 44100; }));
        EXPECT_TRUE(NullAudioDevice::TakeRecorded().empty());
        deck.Stop();
        EXPECT_TRUE(RunLoopUntil([&] { return !main.GetConsole().IsOutputRunning(); }));
        main.GetConsole().Shutdown();
        main.Quit();
        // The players' last reports are handed over before the window goes.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // Reports the players queued while the window went are freed unrun.
    LThreadRunOnMainThread::Destroy();
    std::filesystem::remove_all(folder);
}

} // namespace
