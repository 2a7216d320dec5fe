#pragma once
// The console the "heard" tests listen to: two decks on the null device in
// virtual time, stepped one period at a time, the left channel kept; tones
// and noise made by sox; the power of a frequency or a band of what was
// heard last.

#include "AudioDevice.h"
#include "DJConsole.h"
#include "EffectWindowSupport.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "VEffectChainNotify.h"
#include "VSoundProcessChain.h"
#include "support/DeckTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace heard {

using platform::NullAudioDevice;

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 512;
constexpr int kBeat = 22050;

class ConsoleHearing : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        platform::AudioDevices::SetHardwareEnabled(false);
        NullAudioDevice::Reset();
        NullAudioDevice::SetRecording(true);
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
        NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        LThreadRunOnMainThread::Init();
        console = std::make_unique<DJConsole>();
        console->AddDeck(kDeckA);
        console->AddDeck(kDeckB);
        notify = std::make_unique<VConsoleEffectsNotify>(*console);
        console->GetDeck(kDeckA)->effectChain = &chain;
        console->GetDeck(kDeckB)->effectChain = &chain;
        ASSERT_TRUE(owner.Open(1100, 520));
    }
    void TearDown() override
    {
        console.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }
    bool Play(DJDeckPosition deck, const char* hz)
    {
        return PlayFile(deck, folder.Sox(std::string("tone") + hz + ".wav", { "-r", "44100", "-c", "2", "-b", "16" },
                                         { "synth", "30", "sine", hz, "gain", "-14" }));
    }
    // White noise, the same every run.
    bool PlayNoise(DJDeckPosition deck)
    {
        return PlayFile(deck, folder.Sox("noise.wav", { "-r", "44100", "-c", "2", "-b", "16" },
                                         { "synth", "30", "whitenoise", "gain", "-14" }));
    }
    bool PlayFile(DJDeckPosition deck, const std::string& path)
    {
        if (path.empty() || !console->GetDeck(deck)->Load(path.c_str(), kBeat, 0))
            return false;
        console->GetDeck(deck)->Play();
        return console->IsOutputRunning();
    }
    // Steps the null device one period at a time while the player has one
    // queued, keeping the left channel, until frames were heard.
    void Hear(int frames)
    {
        // The stepped device's time stands while the main thread waits: a
        // chain change being primed is handed over before it plays on.
        console->FinishChainChanges();
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int heard = 0;
        while (heard < frames && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() >= uint32_t(kPeriodFrames)) {
                if (NullAudioDevice::Step(1)) {
                    const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
                    const size_t width = size_t(NullAudioDevice::OutputChannels());
                    for (size_t i = 0; i + width - 1 < out.size(); i += width)
                        left.push_back(double(out[i]) / 2147483648.0);
                    heard += int(out.size() / width);
                }
            } else if (loop.TakeNext(event, 2)) {
                loop.Dispatch(event);
            }
        }
    }
    // Power of hz over the last n frames heard.
    double Power(double hz, size_t n) const
    {
        const size_t from = left.size() - n;
        const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < left.size(); ++i) {
            const double s = left[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    }
    double Rms(size_t n) const
    {
        double sum = 0;
        for (size_t i = left.size() - n; i < left.size(); ++i)
            sum += left[i] * left[i];
        return std::sqrt(sum / double(n));
    }
    static double Db(double ratio) { return 20 * std::log10(ratio); }
    // Mean power over lo..hi Hz (step apart) of the last n frames, taken in
    // blocks of 2048 frames: steady enough on noise to compare bands.
    double BandPower(double lo, double hi, size_t n, double step = 100) const
    {
        constexpr size_t kBlock = 2048;
        double sum = 0;
        int count = 0;
        for (size_t end = left.size(); end >= kBlock && left.size() - end + kBlock <= n; end -= kBlock)
            for (double hz = lo; hz <= hi; hz += step) {
                const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
                double s1 = 0, s2 = 0;
                for (size_t i = end - kBlock; i < end; ++i) {
                    const double s = left[i] + c * s1 - s2;
                    s2 = s1;
                    s1 = s;
                }
                sum += s1 * s1 + s2 * s2 - c * s1 * s2;
                ++count;
            }
        return count > 0 ? sum / count : 0;
    }

    DeckFixtureFolder folder;
    std::unique_ptr<DJConsole> console;
    std::unique_ptr<VConsoleEffectsNotify> notify;
    VSoundProcessChain chain;
    EffectOwner owner;
    std::vector<double> left;
};

} // namespace heard
