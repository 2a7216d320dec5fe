// Reading a 5-minute 24-bit stereo 44.1 kHz file from start to end, WAV and AIFF,
// through our readers and through libsndfile. Both deliver 32-bit integers in
// blocks of 8192 frames; the files sit in the page cache after the first pass, so
// the time is parsing, reading and converting.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LAifFile.h"
#include "LWaveFile.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both sides read the same generated file, which MakeFile writes before the timed loop of
// whichever benchmark needs it first. Each iteration then opens the file, checks its length, reads
// it to the end into one reused block and closes it. The thin functions at the bottom fix the
// format, so that Ours and Sndfile each serve WAV and AIFF.
constexpr int kRateHz = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 300;
// 44100 * 300 = 13,230,000 frames, which is 1614 full blocks of 8192 and a last one of 8112.
constexpr int kFrames = kRateHz * kSeconds;
constexpr int kBlockFrames = 8192;

const std::string& FilePath(bool aiff)
{
    static const std::string wav = benchtemp::Folder("vorn-pcmread-bench") + "/tone.wav";
    static const std::string aif = benchtemp::Folder("vorn-pcmread-bench") + "/tone.aiff";
    return aiff ? aif : wav;
}

// Writes the file once per run with our writers (a noisy tone, every bit used).
void MakeFile(bool aiff)
{
    // These flags start out false in every process, so a file left by an earlier run is written
    // again. The sink is gone when the function returns, before a reader opens the file.
    static bool made[2] = {false, false};
    if (made[aiff])
        return;
    made[aiff] = true;
    LSoundSink sink = aiff ? OpenAIFFSink(FilePath(true).c_str(), kRateHz, kChannels, 24, kAIFFPCM)
                           : LWaveFile::OpenSinkPCM(FilePath(false).c_str(), kRateHz, kChannels, 24, 0);
    std::vector<int> block(size_t(kBlockFrames) * kChannels);
    unsigned noise = 1;
    for (int done = 0; done < kFrames; done += kBlockFrames) {
        const int n = std::min(kBlockFrames, kFrames - done);
        for (int i = 0; i < n * kChannels; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // i / 2 gives both channels of a frame the same point of the sine, and adding done
            // carries the phase across blocks. The noise adds 0 to 255, so the first sample is 0 +
            // 60 = 60. Values stay within about 300,255, well inside the 24-bit limit of
            // 8,388,607.
            block[size_t(i)] = int(300000 * std::sin((done + i / 2) * 0.01)) + int(noise >> 24);
        }
        sink.Write(block.data(), n);
    }
}

void Ours(benchmark::State& state, bool aiff)
{
    MakeFile(aiff);
    std::vector<int> block(size_t(kBlockFrames) * kChannels);
    for (auto _ : state) {
        LSoundSource source =
            aiff ? LAifFile::OpenSource(FilePath(true).c_str()) : LWaveFile::OpenSource(FilePath(false).c_str());
        // The length check also catches a failed open, as a source without the expected number of
        // frames is rejected before any read.
        if (source.GetEndSample() != kFrames) {
            state.SkipWithError("file did not open");
            return;
        }
        // The last request is cut to 8112 frames, so the loop never asks for more than the file
        // holds.
        for (int done = 0; done < kFrames; done += kBlockFrames)
            source.Read(block.data(), std::min(kBlockFrames, kFrames - done));
        benchmark::DoNotOptimize(block.data());
    }
    // Counts 3 bytes for each sample as stored, not the 4 of the delivered integers: 13,230,000 *
    // 2 * 3 = 79,380,000 bytes per pass.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFrames * kChannels * 3);
}

void Sndfile(benchmark::State& state, bool aiff)
{
    MakeFile(aiff);
    std::vector<int> block(size_t(kBlockFrames) * kChannels);
    for (auto _ : state) {
        // libsndfile expects the format field to be zero when a file is opened for reading, hence
        // the cleared struct.
        SF_INFO info{};
        SNDFILE* file = sf_open(FilePath(aiff).c_str(), SFM_READ, &info);
        if (!file || info.frames != kFrames) {
            state.SkipWithError("libsndfile could not open the file");
            return;
        }
        // The call returns the number of frames read, so the short last block still counts and 0
        // ends the loop.
        while (sf_readf_int(file, block.data(), kBlockFrames) > 0) {
        }
        benchmark::DoNotOptimize(block.data());
        sf_close(file);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFrames * kChannels * 3);
}

void Wav_Ours(benchmark::State& state) { Ours(state, false); }
void Wav_Sndfile(benchmark::State& state) { Sndfile(state, false); }
void Aiff_Ours(benchmark::State& state) { Ours(state, true); }
void Aiff_Sndfile(benchmark::State& state) { Sndfile(state, true); }

// Either benchmark of a pair can be run alone through a filter, because both call MakeFile
// themselves.
BENCHMARK(Wav_Ours)->Name("ReadWav24/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Wav_Sndfile)->Name("ReadWav24/libsndfile")->Unit(benchmark::kMillisecond);
BENCHMARK(Aiff_Ours)->Name("ReadAiff24/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Aiff_Sndfile)->Name("ReadAiff24/libsndfile")->Unit(benchmark::kMillisecond);

}

BENCH_PAIRS_MAIN()
