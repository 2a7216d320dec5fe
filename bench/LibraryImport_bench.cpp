// Two library jobs at full size. Importing a playlist of 20,000 tracks from a
// 50 MB iTunes library file (reading the file and gathering the playlist's
// files) beside `xmllint --noout --nonet` on the same file; and the
// duplicate checks of adding 5,000 files to a library of 50,000 tracks, a
// fifth of them played from cached copies, beside bare hash-set lookups of
// the same paths (the least any check must do).
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "FileConversion.h"
#include "LAtomicFileWriter.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"
#include "MainDuplicateCheck.h"
#include "VITunesLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kITunesTracks = 20000;
constexpr std::size_t kITunesBytes = 50u << 20;
constexpr int kLibraryTracks = 50000;
constexpr int kAddedFiles = 5000;
constexpr const char* kPlaylistId = "0123456789ABCDEF";

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::string path = benchtemp::Folder("vorn-libimport");
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        return path;
    }();
    return folder;
}

std::string MusicPath(int i, const char* extension)
{
    char path[256];
    std::snprintf(path, sizeof path, "/home/dj/Music/Artist %d/Album %d/%02d - Track %d.%s", i % 900, i % 120,
                  i % 20, i, extension);
    return path;
}

// An iTunes library as iTunes writes one: a key and value per line, many keys
// per track, one playlist holding every track.
std::string ITunesText()
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n<dict>\n\t<key>Major Version</key><integer>1</integer>\n"
                    "\t<key>Tracks</key>\n\t<dict>\n";
    x.reserve(kITunesBytes + (1u << 20));
    const std::size_t playlistBytes = std::size_t(kITunesTracks) * 64;
    const std::size_t perTrack = (kITunesBytes - playlistBytes) / kITunesTracks;
    char line[1024];
    for (int i = 0; i < kITunesTracks; ++i) {
        const std::size_t start = x.size();
        const int id = 1000 + i;
        std::snprintf(line, sizeof line,
                      "\t\t<key>%d</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>%d</integer>\n"
                      "\t\t\t<key>Name</key><string>Track %d &#38; Friends</string>\n"
                      "\t\t\t<key>Artist</key><string>Artist %d</string>\n"
                      "\t\t\t<key>Album</key><string>Album %d</string>\n"
                      "\t\t\t<key>Kind</key><string>MPEG audio file</string>\n"
                      "\t\t\t<key>Size</key><integer>%d</integer>\n"
                      "\t\t\t<key>Total Time</key><integer>%d</integer>\n"
                      "\t\t\t<key>Date Added</key><date>2019-03-04T05:06:07Z</date>\n"
                      "\t\t\t<key>Bit Rate</key><integer>320</integer>\n"
                      "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
                      "\t\t\t<key>Persistent ID</key><string>%016X</string>\n"
                      "\t\t\t<key>Location</key><string>file://",
                      id, id, i, i % 900, i % 120, 5000000 + i, 180000 + i, 0x40000000u + unsigned(i));
        x += line;
        for (char c : MusicPath(i, "mp3"))
            x += c == ' ' ? std::string("%20") : std::string(1, c);
        x += "</string>\n";
        // Comments pad each track to the size real libraries reach.
        const std::size_t used = x.size() - start + 40;
        x += "\t\t\t<key>Comments</key><string>";
        for (std::size_t n = used; n < perTrack; ++n)
            x += char('a' + n % 26);
        x += "</string>\n\t\t</dict>\n";
    }
    x += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n\t\t<dict>\n"
         "\t\t\t<key>Name</key><string>Everything</string>\n"
         "\t\t\t<key>Playlist Persistent ID</key><string>";
    x += kPlaylistId;
    x += "</string>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
    for (int i = 0; i < kITunesTracks; ++i) {
        std::snprintf(line, sizeof line, "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>%d</integer>\n\t\t\t\t</dict>\n",
                      1000 + i);
        x += line;
    }
    x += "\t\t\t</array>\n\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";
    return x;
}

const std::string& ITunesFile()
{
    static const std::string path = [] {
        const std::string file = Folder() + "/iTunes Music Library.xml";
        const std::string text = ITunesText();
        if (!LAtomicFileWriter::WriteWholeFile(file.c_str(), text.data(), text.size()))
            std::abort();
        return file;
    }();
    return path;
}

void BM_OursImport(benchmark::State& state)
{
    ITunesFile();
    for (auto _ : state) {
        VITunesLibrary library;
        LProcessInterfaceVoid job;
        std::string error;
        std::vector<std::string> paths;
        std::size_t skipped = 0;
        if (!library.Load(job, ITunesFile().c_str(), error) ||
            !library.GatherPaths(job, kPlaylistId, paths, skipped) || paths.size() != std::size_t(kITunesTracks))
            state.SkipWithError(error.empty() ? "the playlist was not gathered whole" : error.c_str());
        benchmark::DoNotOptimize(paths.data());
    }
}
BENCHMARK(BM_OursImport)->Name("ImportITunesPlaylist/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Xmllint(benchmark::State& state)
{
    ITunesFile();
    for (auto _ : state)
        if (!benchprogram::RunProgram({ "xmllint", "--noout", "--nonet", ITunesFile() }))
            state.SkipWithError("xmllint failed");
}
BENCHMARK(BM_Xmllint)->Name("ImportITunesPlaylist/xmllint")->Unit(benchmark::kMillisecond)->UseRealTime();

struct Library {
    LPlayList list;
    std::vector<std::string> added;
    std::unordered_set<std::string> plainIndex;
};

const Library& DuplicateLibrary()
{
    static const Library* library = [] {
        auto* made = new Library;
        LUserSettingSetString("Settings", "CachePath", (Folder() + "/cache").c_str());
        LUserSettingSetString("Settings", "CacheYesNo", "1");
        char cached[kMaxPathBytes];
        for (int i = 0; i < kLibraryTracks; ++i) {
            // Every fifth track is a FLAC played from its cached copy.
            if (i % 5 == 0) {
                FileConversion::MakeCachedPath(cached, MusicPath(i, "flac").c_str());
                made->list.AddSingleTrack(cached);
            } else {
                made->list.AddSingleTrack(MusicPath(i, "mp3").c_str());
            }
            made->plainIndex.insert(made->list.GetLast()->Path());
        }
        // A tenth of the added files are in the library already, half of
        // those by their cached copy.
        for (int i = 0; i < kAddedFiles; ++i) {
            if (i % 20 == 0)
                made->added.push_back(MusicPath(i * 5, "flac"));
            else if (i % 10 == 0)
                made->added.push_back(MusicPath(i * 5 + 1, "mp3"));
            else
                made->added.push_back(MusicPath(kLibraryTracks + i, "mp3"));
        }
        return made;
    }();
    return *library;
}

void BM_OursDuplicates(benchmark::State& state)
{
    const Library& library = DuplicateLibrary();
    std::size_t found = 0;
    for (auto _ : state) {
        const MainDuplicateCheck::Batch batch;
        found = 0;
        for (const std::string& path : library.added)
            found += MainDuplicateCheck::Contains(library.list, path.c_str()) ? 1 : 0;
    }
    if (found != std::size_t(kAddedFiles / 10))
        state.SkipWithError("the duplicates were not all found");
}
BENCHMARK(BM_OursDuplicates)->Name("DuplicateChecks5000Into50000/Ours")->Unit(benchmark::kMillisecond);

void BM_HashSetDuplicates(benchmark::State& state)
{
    const Library& library = DuplicateLibrary();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& path : library.added)
            found += library.plainIndex.count(path);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashSetDuplicates)->Name("DuplicateChecks5000Into50000/unordered_set")->Unit(benchmark::kMillisecond);

} // namespace

BENCH_PAIRS_MAIN()
