// MIDI files rendered by our source beside the fluidsynth program's fast
// render of the same file with the same SoundFont (reverb and chorus off in
// both), and what a seek back costs our source. Prints seconds of audio per
// second of work. The program comes from Debian's fluidsynth package.
#include "BenchPairs.h"
#include "LMIDIFileSourceBase.h"
#include "MidiFileSynth.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kTicksPerBeat = 480;

void PutVarLen(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// One track of `beats` beats: on every beat `notes` notes of `program` on
// `channel` sound for `length` ticks.
std::vector<uint8_t> Track(int beats, uint8_t channel, uint8_t program, std::vector<uint8_t> notes, uint32_t length)
{
    std::vector<uint8_t> t;
    PutVarLen(t, 0);
    t.insert(t.end(), {static_cast<uint8_t>(0xC0 | channel), program});
    uint32_t gap = 0;
    for (int beat = 0; beat < beats; ++beat) {
        for (size_t i = 0; i < notes.size(); ++i) {
            PutVarLen(t, i == 0 ? gap : 0);
            t.insert(t.end(), {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(notes[i] + beat % 5), 90});
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            PutVarLen(t, i == 0 ? length : 0);
            t.insert(t.end(), {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(notes[i] + beat % 5), 0});
        }
        gap = kTicksPerBeat - length;
    }
    PutVarLen(t, gap);
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    return t;
}

// A minute of piano chords, bass, strings and drums at 120 beats per minute.
const std::string& BenchFile()
{
    static const std::string path = [] {
        constexpr int kBeats = 120;
        const std::vector<std::vector<uint8_t>> tracks = {
            Track(kBeats, 0, 0, {60, 64, 67}, 400),
            Track(kBeats, 1, 33, {36}, 240),
            Track(kBeats, 2, 48, {72, 76}, 470),
            Track(kBeats, 9, 0, {36, 42}, 60),
        };
        std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks.size()),
                                     kTicksPerBeat >> 8, kTicksPerBeat & 0xFF};
        for (const auto& t : tracks) {
            file.insert(file.end(), {'M', 'T', 'r', 'k'});
            for (int shift = 24; shift >= 0; shift -= 8)
                file.push_back(static_cast<uint8_t>(t.size() >> shift));
            file.insert(file.end(), t.begin(), t.end());
        }
        const char* folder = std::getenv("TMPDIR");
        const std::string p =
            std::string(folder && *folder ? folder : "/tmp") + "/vorn-bench-" + std::to_string(::getpid()) + ".mid";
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

bool Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
            !Spawn({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-T", "wav", "-F",
                    OutputFile(), soundFont, BenchFile()})) {
            state.SkipWithError("the fluidsynth program is missing or failed");
            break;
        }
    }
    // The program stops at the last event; ours adds 8 beats of tail.
    SetAudioRate(state, static_cast<double>(frames) / kRate - 4.0);
}

// A seek back by 30 s from the end: the source renders again from the start.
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

BENCHMARK(RenderOurs)->Name("MIDIRender64s/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderProgram)->Name("MIDIRender64s/FluidsynthProgram")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SeekBackOurs)->Name("MIDISeekBack30s/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();

struct RemoveFiles {
    ~RemoveFiles()
    {
        std::remove(OutputFile().c_str());
        std::remove(BenchFile().c_str());
    }
} gRemoveFiles;

} // namespace

BENCH_PAIRS_MAIN()
