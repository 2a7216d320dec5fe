// Loading a deck: a 6-minute MP3 (made by sox and lame) from the load to
// its first 8,192 frames out of the deck's chain, the way a double click
// on a library row reaches the deck (goal: under 100 ms); and making the
// cached 44.1 kHz 16-bit stereo copy of a 6-minute FLAC beside
// `ffmpeg -i in.flac -ar 44100 -ac 2 out.wav` (goal: within 1.5x of ffmpeg).
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "DJConsole.h"
#include "FileConversion.h"
#include "FileConverter.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 360;
constexpr int kFirstFrames = 8192;

using benchprogram::RunProgram;

// The private folder, which also holds the settings and the user data the
// conversions read (never the user's own).
const std::string& Folder()
{
    static const std::string& folder = [] () -> const std::string& {
        const std::string& path = benchtemp::Folder("vorn-deck-load-bench");
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        return path;
    }();
    return folder;
}

// Music-like input: pink noise under a tone, so the encoders work as on music.
std::string MakeTrack(const char* extension)
{
    const std::string wav = Folder() + "/six-minutes.wav";
    if (!std::filesystem::exists(wav))
        RunProgram({ "sox", "-q", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", wav, "synth",
                     std::to_string(kSeconds), "pinknoise", "synth", "sine", "mix", "220", "vol", "0.5" });
    const std::string out = Folder() + "/six-minutes" + extension;
    if (!std::filesystem::exists(out)) {
        if (std::string(extension) == ".mp3")
            RunProgram({ "lame", "--quiet", "-b", "192", wav, out });
        else
            RunProgram({ "flac", "--silent", "-5", "-o", out, wav });
    }
    return out;
}

void BM_LoadMp3ToFirstSound(benchmark::State& state)
{
    const std::string mp3 = MakeTrack(".mp3");
    DJConsole console;
    DJDeck& deck = *console.AddDeck(kDeckA);
    std::vector<int> buffer(size_t(kFirstFrames) * 2);
    for (auto _ : state) {
        if (!deck.Load(mp3.c_str(), 0, 0)) {
            state.SkipWithError("the MP3 could not be made or opened");
            return;
        }
        LSoundSource chain = deck.OpenSource();
        chain.Read(buffer.data(), kFirstFrames);
        benchmark::DoNotOptimize(buffer.data());
        state.PauseTiming();
        deck.Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMp3ToFirstSound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertFlacOurs(benchmark::State& state)
{
    const std::string flac = MakeTrack(".flac");
    const std::string cache = Folder() + "/cache";
    std::filesystem::create_directories(cache);
    LUserSettingSetString(kConversionSettingsSection, kSettingCachePath, cache.c_str());
    LUserSettingSetString(kConversionSettingsSection, kSettingCacheYesNo, "1");
    char copy[kMaxPathBytes] = {};
    FileConversion::MakeCachedPath(copy, flac.c_str());
    LProcessInterfaceVoid job;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(copy);
        state.ResumeTiming();
        if (FileConverter::ConvertWithProgressDialog(nullptr, flac.c_str(), &job) != kProcessDone) {
            state.SkipWithError("the FLAC could not be converted");
            return;
        }
    }
}
BENCHMARK(BM_ConvertFlacOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertFlacFfmpeg(benchmark::State& state)
{
    const std::string flac = MakeTrack(".flac");
    const std::string out = Folder() + "/ffmpeg-copy.wav";
    for (auto _ : state)
        if (!RunProgram({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", flac, "-ar", "44100", "-ac", "2", out })) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
}
BENCHMARK(BM_ConvertFlacFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
