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
#include "TempPath.h"
#include "support/PrefsWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using platform::NullAudioDevice;

void WriteTone(const std::string& path)
{
    constexpr int kRate = 44100, kFrames = kRate * 20;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + kFrames * 4);
    out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    out.write("data", 4);
    u32(kFrames * 4);
    for (int f = 0; f < kFrames; ++f) {
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * f / kRate));
        u16(uint16_t(v)), u16(uint16_t(v));
    }
}

TEST(ApplyPrefsJack, AfterSwitchingFromTheNullOutputToJacksSystemDeviceTheNextPlayRunsOnIt)
{
    REQUIRE_GUI();
    JackTestServer jack;
    if (!jack.Ready())
        GTEST_SKIP() << "jackd with the dummy driver could not start here";
    platform::AudioDevices::SetHardwareEnabled(true);
    NullAudioDevice::Reset();
    LUserSettingDeleteSection("Settings");
    LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName);
    std::string folder = testsupport::TempPattern("vorn-apply-jack");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string tone = folder + "/tone.wav";
    WriteTone(tone);
    const int systemIndex = LSoundPlayDevice::GetListDeviceIndex("system");
    ASSERT_GT(systemIndex, 0) << "JACK's system device is not listed";
    {
        PrefsWindow main;
        ASSERT_TRUE(main.Open());
        main.sheet = [](bool&) {
            LUserSettingSetString("Settings", "SoundOutDevice", "system");
            return true;
        };
        EXPECT_TRUE(main.CmSettings(0));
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
