// What a slider edit in the Deck Effects tab costs the main thread: both decks
// play (WAV tones made by sox, on the null device) through an eight-effect
// deck chain; each iteration changes the edited effect's value, copies it to
// the other deck's copy, marks the chain changed and runs the console tick
// that rebuilds the playing decks' chains. Prints "ms_per_edit"; the goal is
// under 5 ms. There is no peer for the console's rebuild.
#include "AudioDevice.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "DJConsole.h"
#include "EffectPrototypes.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "VDeckEffectChainEdit.h"
#include "VEffectChainNotify.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr int kEffects = 8;

const std::string& ToneFile()
{
    static const std::string path = [] {
        const std::string& dir = benchtemp::Folder("vorn-effect-rebuild-bench");
        const std::string wav = dir + "/tone.wav";
        benchprogram::RunProgram({"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "60",
                                  "sine", "440", "gain", "-12"});
        return wav;
    }();
    return path;
}

void BM_DeckChainRebuildAfterSliderEdit(benchmark::State& state)
{
    platform::AudioDevices::SetHardwareEnabled(false);
    platform::NullAudioDevice::Reset();
    platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
    LThreadRunOnMainThread::Init();
    {
        DJConsole console;
        VConsoleEffectsNotify notify(console);
        VSoundProcessChain chain;
        // Eight of the tab's effects, each on both decks.
        EffectPrototypeList prototypes = MakeDeckEffectPrototypes();
        for (int i = 0; i < kEffects; ++i) {
            const auto& prototype = prototypes[size_t(i) % prototypes.size()];
            DeckChainAdd(chain, prototype->GetNewCopy(), prototype->GetNewCopy());
            chain.SetAppliedDeckPosition(unsigned(i), VSoundProcessChain::kBothDecks, true);
        }
        for (DJDeckPosition p : { kDeckA, kDeckB }) {
            DJDeck& deck = *console.AddDeck(p);
            deck.effectChain = &chain;
            if (!deck.Load(ToneFile().c_str(), 22050, 0)) {
                state.SkipWithError("the tone could not be made or opened");
                return;
            }
            deck.Play();
        }
        if (!console.IsOutputRunning()) {
            state.SkipWithError("the null output did not start");
            return;
        }
        // The edited effect: deck A's Low Pass copy.
        LSoundProcess* edited = DeckChainEntry(chain, kDeckA, 7)->effect;
        int cutoff = 200;
        double seconds = 0;
        for (auto _ : state) {
            cutoff = cutoff == 200 ? 300 : 200;
            const auto start = std::chrono::steady_clock::now();
            edited->SetParameterByIndex(0, &cutoff);
            DeckChainSyncCopies(chain, edited, false);
            notify.djntfProcessChainUpdate();
            console.tmntfTimer();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["ms_per_edit"] = state.iterations() > 0 ? 1000.0 * seconds / double(state.iterations()) : 0;
        console.Shutdown();
    }
    LThreadRunOnMainThread::Destroy();
    platform::NullAudioDevice::Reset();
}
BENCHMARK(BM_DeckChainRebuildAfterSliderEdit)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
