// Autoplay's main-thread costs: one 10 ms tick during a beat-matched fade
// (both decks' values read, the fades stepped, the crossfader set) and
// building a shuffle order for a large library. Ours beside the same work
// done the simplest way: a biased swap-with-rand() loop over a vector.
#include "MainAutoplay.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

class BenchDecks : public MainAutoplayDecks {
public:
    BenchDecks()
    {
        for (MainAutoplayDeckValues& v : values) {
            v.loaded = true;
            v.state = 3;
            v.lengthFrames = 180 * 44100;
            v.bpm = 120;
            v.samplesPerBeat = 22050;
        }
        values[0].positionFrames = int64_t(179.2 * 44100);
    }
    MainAutoplayDeckValues Values(int deck) const override { return values[deck]; }
    long LoadedItem(int deck) const override { return deck; }
    bool LoadItem(int, int) override { return true; }
    void Play(int) override { }
    void PlayFrom(int, int64_t) override { }
    void Pause(int) override { }
    void Seek(int, int64_t) override { }
    void Clear(int) override { }
    int Crossfader() const override { return crossfader; }
    void SetCrossfader(int position) override { crossfader = position; }
    MainAutoplayDeckValues values[2];
    int crossfader = 0;
};

class BenchHost : public MainAutoplayHost {
public:
    explicit BenchHost(int n) : items(n) { }
    int ItemCount() const override { return items; }
    const char* FeedToAttribute(int id) const override { return id % 2 == 0 ? "Deck A" : "Deck B"; }
    void SetFeedToAttribute(int, const char*) override { }
    bool FeedToOn() const override { return false; }
    bool ShuffleOn() const override { return false; }
    void ShowNotEnoughMemory() override { }
    void ArmTick(unsigned) override { }
    void CancelTick() override { }
    int64_t NowMs() const override { return now; }
    int items;
    int64_t now = 0;
};

void BM_OursBeatAutoplayTick(benchmark::State& state)
{
    BenchDecks decks;
    BenchHost host(1000);
    MainAutoplay autoplay(decks, host);
    autoplay.SetAutoPlay(true);
    for (auto _ : state) {
        // Always inside the mix-out: the primary stays before its end.
        host.now += 10;
        autoplay.TmBeatAutoPlay();
        if (autoplay.Primary() != 0) {
            state.PauseTiming();
            autoplay.SetAutoPlay(false);
            decks = BenchDecks();
            autoplay.SetAutoPlay(true);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decks.crossfader);
    }
}
BENCHMARK(BM_OursBeatAutoplayTick);

void BM_OursShuffleOrder250k(benchmark::State& state)
{
    BenchDecks decks;
    BenchHost host(250000);
    MainAutoplay autoplay(decks, host);
    autoplay.SeedShuffle(7);
    for (auto _ : state) {
        autoplay.UpdateShuffleArray(0);
        benchmark::DoNotOptimize(autoplay.ShuffleCursor(0));
    }
    state.SetLabel(autoplay.ShuffleStorageOk() ? "ok" : "no storage");
}
BENCHMARK(BM_OursShuffleOrder250k)->Unit(benchmark::kMillisecond);

void BM_PeerNaiveShuffle250k(benchmark::State& state)
{
    std::vector<int> order(250000);
    std::srand(7);
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        for (size_t k = 0; k < order.size(); ++k)
            std::swap(order[k], order[size_t(std::rand()) % order.size()]);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_PeerNaiveShuffle250k)->Unit(benchmark::kMillisecond);

} // namespace
