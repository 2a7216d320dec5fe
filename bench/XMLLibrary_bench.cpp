// Loading and saving an audio library file of 50,000 tracks with our XML
// loader and writer and with libxml2. Bytes processed are the file's size.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LAtomicFileWriter.h"
#include "LXMLDocument.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTracks = 50000;

// A library file as the program writes one: a declaration, then one element
// per track with its path and attributes.
std::string LibraryText()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library version=\"1\">\n";
    char line[512];
    for (int i = 0; i < kTracks; ++i) {
        std::snprintf(line, sizeof line,
                      "\t<item path=\"/home/dj/Music/Artist %d/Album %d/%02d - Track &amp; Title %d.mp3\" "
                      "artist=\"Artist %d\" title=\"Track &amp; Title %d\" album=\"Album %d\" bpm=\"%d.%02d\" "
                      "duration=\"%d\" playcount=\"%d\" genre=\"House\"/>\n",
                      i % 700, i % 90, i % 20, i, i % 700, i, i % 90, 90 + i % 60, i % 100, 120000 + i, i % 13);
        text += line;
    }
    text += "</library>\n";
    return text;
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
        char error[LXMLLoader::kErrorBytes];
        LXMLDocument document(File().Path(), error);
        if (error[0])
            state.SkipWithError(error);
        benchmark::DoNotOptimize(document.Children().GetFirst());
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
    char error[LXMLLoader::kErrorBytes];
    LXMLDocument document(File().Path(), error);
    for (auto _ : state) {
        if (!document.SaveToFile(File().OutPath()))
            state.SkipWithError("could not save");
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

}  // namespace

BENCH_PAIRS_MAIN()
