// The output player's device callback: ring read, levels, gain and the move
// to 32-bit samples, in frames per second, beside a plain float copy with
// gain and a sum of squares; then the worst callback duration over a stretch
// of paced play on the null device at 128-frame periods
// (VORN_BENCH_PLAY_SECONDS, default 60).
#include "AudioDevice.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kPlayPeriodFrames = 128;
constexpr int kDefaultPlaySeconds = 60;

// An endless full-scale 16-bit sine, stereo.
class SineSource : public LSoundSourceBase {
public:
    SineSource() : LSoundSourceBase(44100, 2, kPeakCeiling16Bit) {}
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position) {
            const int v = static_cast<int>(0x7FFF0 * std::sin(position * 0.0627));
            buffer[2 * f] = v;
            buffer[2 * f + 1] = v;
        }
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    int position = 0;
};

void UseNullDevice(platform::NullAudioDevice::Clock clock)
{
    platform::NullAudioDevice::Reset();
    platform::AudioDevices::SetHardwareEnabled(false);
    platform::NullAudioDevice::SetClock(clock);
    platform::NullAudioDevice::SetPeriodFrames(kPlayPeriodFrames);
}

void BM_PlayerCallback(benchmark::State& state)
{
    UseNullDevice(platform::NullAudioDevice::Clock::Stepped);
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    LSignalObject start;
    LSignalObject stop;
    LSoundPlayerDevice player(start, stop);
    LSoundSource source(new SineSource);
    if (!player.Init(source, 0, nullptr)) {
        state.SkipWithError("the null output did not open");
        return;
    }
    player.SetGain(300);
    std::vector<int32_t> out(frames * 2);
    for (auto _ : state) {
        if (player.GetRing().QueuedFrames() < frames) {
            state.PauseTiming();
            for (int i = 0; i < 20; ++i)
                player.WriteBuffer(8192);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(LSoundPlayerDevice::RenderData_(&player, out.data(), frames));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PlayerCallback)->Arg(128)->Arg(512)->Arg(4096);

// Baseline: what the same frames cost as floats with a gain and a sum of squares.
void BM_PlainFloatCopyGainBaseline(benchmark::State& state)
{
    const size_t frames = static_cast<size_t>(state.range(0));
    std::vector<float> ring(frames * 2 * 16);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = std::sin(static_cast<float>(i) * 0.0627f) * 0.5f;
    std::vector<float> out(frames * 2);
    size_t at = 0;
    for (auto _ : state) {
        float sum[2] = {0, 0};
        for (size_t i = 0; i < frames * 2; ++i) {
            const float v = ring[at + i];
            sum[i & 1] += v * v;
            out[i] = v * 0.586f;
        }
        at = (at + frames * 2) % (ring.size() - frames * 2 + 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}
BENCHMARK(BM_PlainFloatCopyGainBaseline)->Arg(128)->Arg(512)->Arg(4096);

// Real play: feeder and done-handler threads against a paced null device.
void BM_WorstCallbackDuringPlay(benchmark::State& state)
{
    const char* env = std::getenv("VORN_BENCH_PLAY_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : kDefaultPlaySeconds;
    LThreadRunOnMainThread::Init(); // reports are queued, and dropped at the end
    for (auto _ : state) {
        UseNullDevice(platform::NullAudioDevice::Clock::Paced);
        LSoundPlayerTemplate<LSoundPlayerDevice> player;
        LSoundSource source(new SineSource);
        if (!player.Start(source, 0)) {
            state.SkipWithError("the player did not start");
            return;
        }
        // Skip the start-up, where the ring fills for the first time.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        player.GetPlayer().ResetCallbackStatistics();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        state.counters["worst_callback_us"] = static_cast<double>(player.GetPlayer().GetWorstCallbackNs()) / 1000.0;
        state.counters["underruns"] = static_cast<double>(player.GetPlayer().GetUnderrunCount());
        state.counters["played_s"] = seconds;
    }
    LThreadRunOnMainThread::Destroy();
    platform::NullAudioDevice::Reset();
}
BENCHMARK(BM_WorstCallbackDuringPlay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
