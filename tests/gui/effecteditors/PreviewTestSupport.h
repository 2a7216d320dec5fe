#pragma once
// The preview dialogs' tests: the console's main player on the null device
// stepped by the test, tracks held in memory, a private folder for the curve
// file, and the modal dialogs driven from the loop once they are on screen.

#include "AudioDevice.h"
#include "DJConsole.h"
#include "LEfAdvancedPanDlg.h"
#include "LMemorySource.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "TempPath.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

class PreviewTest : public ::testing::Test {
protected:
    static constexpr int kRate = 44100;
    static constexpr int kPeriodFrames = 512;

    void SetUp() override
    {
        REQUIRE_GUI();
        std::string pattern = testsupport::TempPattern("vorn-preview");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        platform::AudioDevices::SetHardwareEnabled(false);
        platform::NullAudioDevice::Reset();
        platform::NullAudioDevice::SetRecording(true);
        platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
        platform::NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        LThreadRunOnMainThread::Init();
        console = std::make_unique<DJConsole>();
    }
    void TearDown() override
    {
        console.reset();
        LThreadRunOnMainThread::Destroy();
        platform::NullAudioDevice::Reset();
        platform::AudioDevices::SetHardwareEnabled(true);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A stereo sine of frames at hz, half of full scale, on both channels.
    static LSoundSource Tone(int frames, double hz = 1000.0)
    {
        std::vector<int> samples(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] =
                int(0x40000 * std::sin(2 * M_PI * hz * i / kRate));
        return LSoundSource(new LMemorySource(std::move(samples), kRate, 2));
    }
    LEfAdvancedPreviewDialog::Player& Player() { return console->GetMainPlayer(); }

    // Runs dialog modally; action runs once it is on screen and must close it.
    template <class Dialog>
    bool Run(Dialog& dialog, std::function<void()> action)
    {
        WhenReady([&dialog] { return dialog.GetGtkWindow() != nullptr && IsOnScreen(dialog.GetGtkWindow()); },
                  std::move(action));
        return dialog.Open(nullptr);
    }
    // Steps the null device while the player has a period queued, until
    // frames were heard; the channels land in left and right.
    void Hear(int frames)
    {
        int heard = 0;
        const int64_t deadline = MonotonicMs() + 60000;
        while (heard < frames && MonotonicMs() < deadline) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (Player().GetPlayer().GetRing().QueuedFrames() < uint32_t(kPeriodFrames) ||
                !platform::NullAudioDevice::Step(1)) {
                g_usleep(500);
                continue;
            }
            const std::vector<int32_t> out = platform::NullAudioDevice::TakeRecorded();
            const size_t width = size_t(platform::NullAudioDevice::OutputChannels());
            for (size_t i = 0; i + width - 1 < out.size(); i += width) {
                left.push_back(out[i]);
                right.push_back(out[i + width - 1]);
            }
            heard += int(out.size() / width);
        }
    }
    // Root mean square of a channel's frames [from, from + n), in dB of full scale.
    static double LevelDb(const std::vector<int32_t>& channel, size_t from, size_t n)
    {
        double sum = 0;
        for (size_t i = from; i < from + n && i < channel.size(); ++i)
            sum += std::pow(double(channel[i]) / 2147483648.0, 2);
        return 10 * std::log10(sum / double(n) + 1e-30);
    }

    std::filesystem::path folder;
    std::unique_ptr<DJConsole> console;
    std::vector<int32_t> left, right;
};
