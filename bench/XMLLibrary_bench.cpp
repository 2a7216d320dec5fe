// Loading and saving an audio library file ("library.xml") of 50,000 tracks
// through the playlist model (parse, items with their attributes, and the
// writer) and with libxml2 (its tree only). Bytes processed are the file's size.
// Also what the library's saver costs the main thread at each check of a
// library of 500,000 tracks: nothing changed (a change count compared), the
// whole copy and comparison every check once made, and one step of a copy
// taken in steps (512 items; a step takes blocks until 4 ms have passed).
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LAtomicFileWriter.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTracks = 50000;

// A library file as the program writes one: one playitem per track with its
// path and attributes as child elements.
void FillLibrary(LPlayList& list, int tracks)
{
    char text[256];
    for (int i = 0; i < tracks; ++i) {
        std::snprintf(text, sizeof text, "/home/dj/Music/Artist %d/Album %d/%02d - Track & Title %d.mp3", i % 700,
                      i % 90, i % 20, i);
        LPlayItem& item = list.AddSingleTrack(text);
        LItemAttributes& a = item.Attributes();
        a.SetString("originalfilepath", text);
        std::snprintf(text, sizeof text, "Track & Title %d", i);
        a.SetString("title", text);
        std::snprintf(text, sizeof text, "Artist %d", i % 700);
        a.SetString("artist", text);
        std::snprintf(text, sizeof text, "Album %d", i % 90);
        a.SetString("album", text);
        std::snprintf(text, sizeof text, "%d.%02d", 90 + i % 60, i % 100);
        a.SetString("bpm", text);
        a.SetString("comment", i % 3 ? "" : "warm-up");
        a.SetInt("playtimes", i % 13);
        a.SetString("version", "1");
        a.SetInt("length", 120000 * 441 + i);
        a.SetString("samplerate", "44100");
        a.SetString("beatoffset", "0");
        a.SetString("filepathvalid", "1");
        a.SetString("feedto", i % 2 ? "Deck B" : "Deck A");
    }
}

std::string LibraryText()
{
    LPlayList list;
    FillLibrary(list, kTracks);
    LProcessInterfaceVoid job;
    std::string out;
    list.MakeXmlText(job, out);
    return out;
}

class LibraryFile {
public:
    LibraryFile()
    {
        m_folder = benchtemp::Folder("vorn-xmlbench");
        m_path = m_folder + "/library.xml";
        m_out = m_folder + "/saved.xml";
        const std::string text = LibraryText();
        m_size = text.size();
        if (!LAtomicFileWriter::WriteWholeFile(m_path.c_str(), text.data(), text.size()))
            std::abort();
    }
    const char* Path() const { return m_path.c_str(); }
    const char* OutPath() const { return m_out.c_str(); }
    size_t Size() const { return m_size; }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_out;
    size_t m_size = 0;
};

const LibraryFile& File()
{
    static const LibraryFile file;
    return file;
}

void BM_VornLoad(benchmark::State& state)
{
    File();  // made before the clock runs
    for (auto _ : state) {
        LPlayList list;
        LProcessInterfaceVoid job;
        std::string error;
        if (!list.LoadXml(job, File().Path(), error) || list.GetCount() != size_t(kTracks))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(list.GetFirst());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Size()));
}
BENCHMARK(BM_VornLoad)->Name("LoadLibrary/Ours")->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Libxml2Load(benchmark::State& state)
{
    File();
    for (auto _ : state) {
        xmlDocPtr document = xmlReadFile(File().Path(), nullptr, XML_PARSE_NONET);
        if (!document)
            state.SkipWithError("libxml2 could not read the file");
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Size()));
}
BENCHMARK(BM_Libxml2Load)->Name("LoadLibrary/libxml2")->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_VornSave(benchmark::State& state)
{
    LPlayList list;
    LProcessInterfaceVoid job;
    std::string error;
    list.LoadXml(job, File().Path(), error);
    for (auto _ : state) {
        if (!list.SaveToXml(job, File().OutPath(), error))
            state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Size()));
}
BENCHMARK(BM_VornSave)->Name("SaveLibrary/Ours")->Unit(benchmark::kMillisecond);

void BM_Libxml2Save(benchmark::State& state)
{
    xmlDocPtr document = xmlReadFile(File().Path(), nullptr, XML_PARSE_NONET);
    for (auto _ : state) {
        // Saved the same way: whole text in memory, then a temporary file and a rename.
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(document, &text, &size);
        if (!LAtomicFileWriter::WriteWholeFile(File().OutPath(), text, size_t(size)))
            state.SkipWithError("could not save");
        xmlFree(text);
    }
    xmlFreeDoc(document);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().Size()));
}
BENCHMARK(BM_Libxml2Save)->Name("SaveLibrary/libxml2")->Unit(benchmark::kMillisecond);

constexpr int kSaverTracks = 500000;
constexpr std::size_t kSaverBlockItems = 512;

LPlayList& BigLibrary()
{
    static LPlayList* list = [] {
        auto* made = new LPlayList;
        FillLibrary(*made, kSaverTracks);
        return made;
    }();
    return *list;
}

void BM_SaverCheckUnchanged(benchmark::State& state)
{
    const LPlayList& list = BigLibrary();
    const std::uint64_t taken = list.GetChangeCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetChangeCount() != taken);
}
BENCHMARK(BM_SaverCheckUnchanged)->Name("SaverCheck/Unchanged/500000");

void BM_SaverCheckWholeCopy(benchmark::State& state)
{
    const LPlayList& list = BigLibrary();
    const std::string onDisk = list.MakeSnapshot();
    for (auto _ : state) {
        const std::string now = list.MakeSnapshot();
        benchmark::DoNotOptimize(now == onDisk);
    }
}
BENCHMARK(BM_SaverCheckWholeCopy)->Name("SaverCheck/WholeCopy/500000")->Unit(benchmark::kMillisecond);

void BM_SaverStep(benchmark::State& state)
{
    const LPlayList& list = BigLibrary();
    LPlayListSnapshotTaker taker(list);
    std::string taken;
    taker.Begin(taken);
    for (auto _ : state)
        if (taker.Step(taken, kSaverBlockItems)) {
            state.PauseTiming();
            taker.Begin(taken);
            state.ResumeTiming();
        }
}
BENCHMARK(BM_SaverStep)->Name("SaverCheck/Block512/500000")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_PAIRS_MAIN()
