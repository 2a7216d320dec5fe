// MIDI files rendered by our source beside the fluidsynth program's fast
// render of the same file with the same SoundFont (reverb and chorus off in
// both), and what a seek back costs our source. Prints seconds of audio per
// second of work. The program comes from Debian's fluidsynth package.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LChildProcess.h"
#include "LMIDIFileSourceBase.h"
#include "LTestMIDIFile.h"
#include "MidiFileSynth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;

using LTestMIDIFile::kTicksPerBeat;
using LTestMIDIFile::Track;

// `beats` beats on which `notes` notes of `program` on `channel` sound for
// `length` ticks each.
Track Pattern(int beats, uint8_t channel, uint8_t program, std::vector<uint8_t> notes, uint32_t length)
{
    Track t;
    t.Event(0, {static_cast<uint8_t>(0xC0 | channel), program});
    uint32_t gap = 0;
    for (int beat = 0; beat < beats; ++beat) {
        for (size_t i = 0; i < notes.size(); ++i)
            t.Event(i == 0 ? gap : 0, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(notes[i] + beat % 5), 90});
        for (size_t i = 0; i < notes.size(); ++i)
            t.Event(i == 0 ? length : 0, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(notes[i] + beat % 5), 0});
        gap = kTicksPerBeat - length;
    }
    t.End(gap);
    return t;
}

// A minute of piano chords, bass, strings and drums at 120 beats per minute.
const std::string& BenchFile()
{
    static const std::string path = [] {
        constexpr int kBeats = 120;
        const std::vector<uint8_t> file = LTestMIDIFile::MakeFile({
            Pattern(kBeats, 0, 0, {60, 64, 67}, 400),
            Pattern(kBeats, 1, 33, {36}, 240),
            Pattern(kBeats, 2, 48, {72, 76}, 470),
            Pattern(kBeats, 9, 0, {36, 42}, 60),
        });
        const std::string p = benchtemp::Folder("vorn-midirender-bench") + "/chords.mid";
        if (std::FILE* out = std::fopen(p.c_str(), "wb")) {
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        return p;
    }();
    return path;
}

std::string OutputFile()
{
    return BenchFile() + ".wav";
}

// Runs a program with an argument vector (no shell), output discarded; true
// when it exits 0.
using benchprogram::RunProgram;

void SetAudioRate(benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSecondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Opens the file (SoundFont load included, as the program does) and renders
// all of it.
void RenderOurs(benchmark::State& state)
{
    std::vector<int> buffer(static_cast<size_t>(kMaxReadFrames) * 2);
    int frames = 0;
    for (auto _ : state) {
        LMIDIFileSourceBase source(BenchFile().c_str());
        if (source.Error()) {
            state.SkipWithError(source.GetErrorText());
            break;
        }
        frames = source.GetEndSample();
        for (int done = 0; done < frames; done += kMaxReadFrames)
            source.Read(buffer.data(), std::min(kMaxReadFrames, frames - done));
        benchmark::DoNotOptimize(buffer.data());
    }
    SetAudioRate(state, static_cast<double>(frames) / kRate);
}

// fluidsynth's fast render to a WAV file, no MIDI input, no shell.
void RenderProgram(benchmark::State& state)
{
    const std::string soundFont = platform::MidiFileSynth::FindSoundFont();
    int frames = 0;
    {
        LMIDIFileSourceBase probe(BenchFile().c_str());
        frames = probe.GetEndSample();
    }
    for (auto _ : state) {
        if (soundFont.empty() ||
            !RunProgram({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-T", "wav", "-F",
                    OutputFile(), soundFont, BenchFile()})) {
            state.SkipWithError("the fluidsynth program is missing or failed");
            break;
        }
    }
    // The program stops at the last event; ours adds 8 beats of tail.
    SetAudioRate(state, static_cast<double>(frames) / kRate - 4.0);
}

// A seek back by 30 s from the end: the sequence restarts just before the target.
void SeekBackOurs(benchmark::State& state)
{
    LMIDIFileSourceBase source(BenchFile().c_str());
    if (source.Error()) {
        state.SkipWithError(source.GetErrorText());
        return;
    }
    const int end = source.GetEndSample();
    for (auto _ : state) {
        state.PauseTiming();
        source.Seek(end);
        state.ResumeTiming();
        source.Seek(end - 30 * kRate);
    }
}

// Seeks between far places, one after another, as a DJ jumps through a track:
// each must cost the same, wherever it lands.
void SeekAnywhereOurs(benchmark::State& state)
{
    LMIDIFileSourceBase source(BenchFile().c_str());
    if (source.Error()) {
        state.SkipWithError(source.GetErrorText());
        return;
    }
    const int end = source.GetEndSample();
    const int places[] = {end - kRate, 5 * kRate, end / 2, 20 * kRate, end - 10 * kRate, kRate};
    size_t next = 0;
    for (auto _ : state) {
        source.Seek(places[next]);
        next = (next + 1) % std::size(places);
    }
}

BENCHMARK(RenderOurs)->Name("MIDIRender64s/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderProgram)->Name("MIDIRender64s/FluidsynthProgram")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SeekBackOurs)->Name("MIDISeekBack30s/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SeekAnywhereOurs)->Name("MIDISeekAnywhere/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCH_PAIRS_MAIN()
