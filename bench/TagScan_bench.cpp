// A library scan: the tags (title, artist, album, length, artwork) of 1,000
// tagged files of ten kinds (MP3 with ID3v2.3/2.4/ID3v1 and artwork, Ogg
// Vorbis, Opus, FLAC with a picture, MP4 with a cover, WAV with INFO), read by
// our tag readers and by ffprobe, one run per file, as a scan would use it.
// The files sit in the page cache after they are made.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LAudioTagData.h"
#include "LChildProcess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 1000;

bool Run(const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    LChildProcess child;
    int status = 0;
    return child.Start(argv.data(), LChildProcess::kNull, LChildProcess::kNull) && child.Wait(status) &&
           LChildProcess::ExitCode(status) == 0;
}

// About 560 MB under $TMPDIR, removed when the program ends.
const std::string& Folder()
{
    return benchtemp::Folder("vorn-tagscan-bench");
}

// The ten kinds once, then copies up to kFileCount.
const std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const std::string f = Folder();
    Run({"mkdir", "-p", f});
    const std::vector<std::string> ff = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    auto ffmpeg = [&ff](std::vector<std::string> args) {
        std::vector<std::string> all = ff;
        all.insert(all.end(), args.begin(), args.end());
        return Run(all);
    };
    const std::string src = f + "/src.wav", png = f + "/cover.png", jpg = f + "/cover.jpg";
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=20:sample_rate=44100", "-ac", "2", src});
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=300x300", "-frames:v", "1", png});
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=300x300", "-frames:v", "1", jpg});
    const std::vector<std::string> meta = {"-metadata", "title=Scan Title", "-metadata", "artist=Scan Artist",
                                           "-metadata", "album=Scan Album", "-metadata", "track=4/10",
                                           "-metadata", "genre=House"};
    struct Kind {
        std::string name;
        std::vector<std::string> args;
    };
    const std::vector<Kind> kinds = {
        {"v23.mp3", {"-i", src, "-i", jpg, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy",
                     "-id3v2_version", "3"}},
        {"v24.mp3", {"-i", src, "-c:a", "libmp3lame", "-write_id3v1", "1"}},
        {"plain.mp3", {"-i", src, "-c:a", "libmp3lame", "-b:a", "96k"}},
        {"a.ogg", {"-i", src, "-c:a", "libvorbis"}},
        {"b.ogg", {"-i", src, "-c:a", "libvorbis", "-q:a", "1"}},
        {"a.opus", {"-i", src, "-c:a", "libopus"}},
        {"a.flac", {"-i", src, "-i", png, "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v", "attached_pic"}},
        {"a.m4a", {"-i", src, "-i", png, "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "copy", "-disposition:v",
                   "attached_pic"}},
        {"b.m4a", {"-i", src, "-c:a", "aac"}},
        {"a.wav", {"-i", src}},
    };
    for (const Kind& k : kinds) {
        std::vector<std::string> args = k.args;
        args.insert(args.end(), meta.begin(), meta.end());
        args.push_back(f + "/" + k.name);
        ffmpeg(args);
    }
    for (int i = 0; i < kFileCount; ++i) {
        const Kind& k = kinds[size_t(i) % kinds.size()];
        const std::string copy = f + "/" + std::to_string(i) + "-" + k.name;
        Run({"cp", f + "/" + k.name, copy});
        files.push_back(copy);
    }
    return files;
}

void TagScan_Ours(benchmark::State& state)
{
    const std::vector<std::string>& files = Files();
    for (auto _ : state) {
        int titles = 0;
        for (const std::string& path : files) {
            LAudioTagData tags;
            tags.ReadTags(path.c_str(), LAudioTagData::kWavKindAll);
            titles += *tags.GetParm("TITLE", "") != 0;
        }
        if (titles != kFileCount)
            state.SkipWithError("a file's title was not read");
        benchmark::DoNotOptimize(titles);
    }
    state.counters["files/s"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void TagScan_Ffprobe(benchmark::State& state)
{
    const std::vector<std::string>& files = Files();
    for (auto _ : state)
        for (const std::string& path : files)
            if (!Run({"ffprobe", "-v", "error", "-show_entries", "format=duration:format_tags:stream_tags", "-of",
                      "default=nw=1", path}))
                state.SkipWithError("ffprobe failed");
    state.counters["files/s"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(TagScan_Ours)->Name("TagScan/Ours/1000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TagScan_Ffprobe)->Name("TagScan/ffprobe/1000")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}

BENCH_PAIRS_MAIN()
