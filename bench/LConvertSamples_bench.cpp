// The sample converters beside libsndfile's conversions of the same data (raw files
// in memory read and written as int) and beside a plain copy of the same bytes.
#include "BenchPairs.h"
#include "LConvertSamples.h"

#include <sndfile.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// One call converts 8192 * 2 = 16384 samples. libsndfile's readf and writef calls count frames
// while our converters here are given samples, so kFrames and kSamples name the same amount of
// work.
constexpr int kFrames = 8192;  // one feeder read
constexpr int kChannels = 2;
constexpr int kSamples = kFrames * kChannels;

// A file in memory for libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // One offset serves both reading and writing. Seek may leave it past the end, in which case
    // Write fills the gap with zero bytes when it grows the vector.
    sf_count_t position = 0;

    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(Self(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self)
    {
        MemoryFile& f = Self(self);
        const sf_count_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? f.position : Length(self));
        f.position = base + offset;
        return f.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self)
    {
        MemoryFile& f = Self(self);
        // Clamped at 0, so a read at or past the end copies nothing and returns 0, which ends the
        // data for libsndfile.
        const sf_count_t available = std::max<sf_count_t>(0, Length(self) - f.position);
        const sf_count_t n = std::min(count, available);
        std::memcpy(out, f.bytes.data() + f.position, static_cast<size_t>(n));
        f.position += n;
        return n;
    }
    static sf_count_t Write(const void* in, sf_count_t count, void* self)
    {
        MemoryFile& f = Self(self);
        // The vector grows but never shrinks. When Out_Sndfile rewinds and writes the same frames
        // again, the old bytes are overwritten in place, without growing the vector again.
        if (f.position + count > Length(self))
            f.bytes.resize(static_cast<size_t>(f.position + count));
        std::memcpy(f.bytes.data() + f.position, in, static_cast<size_t>(count));
        f.position += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return Self(self).position; }
    static MemoryFile& Self(void* self) { return *static_cast<MemoryFile*>(self); }
};

// The entries are positional: length, seek, read, write, tell. libsndfile passes each of them the
// pointer given to sf_open_virtual, which Self casts back, so that pointer must be a MemoryFile
// that outlives the SNDFILE.
SF_VIRTUAL_IO gMemoryIo = {MemoryFile::Length, MemoryFile::Seek, MemoryFile::Read, MemoryFile::Write,
                           MemoryFile::Tell};

// The fixed seed gives every benchmark in a run the same samples, so the peers convert equal data.
std::vector<int> GraphSamples()
{
    std::mt19937 random(7);
    // The bounds leave room for the scaling in Out_Sndfile: 0x7FFF0 is 524272, and 524272 * 4096 =
    // 2147418112 still fits a 32-bit int.
    std::uniform_int_distribution<int> value(-0x7FFF0, 0x7FFF0);
    std::vector<int> samples(kSamples);
    for (int& s : samples)
        s = value(random);
    return samples;
}

// Encodes the graph samples with our own ConvertSamplesOut, so the reading benchmarks get valid
// data in the format of T, and both readers get identical bytes.
template <class T>
std::vector<T> StoredSamples()
{
    const std::vector<int> graph = GraphSamples();
    std::vector<T> stored(kSamples);
    ConvertSamplesOut(stored.data(), graph.data(), kSamples);
    return stored;
}

// Counts the bytes read plus the bytes written. For a T of 2 bytes that is 16384 * (2 + 4) = 98304
// an iteration.
template <class T>
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * kSamples * static_cast<int64_t>(sizeof(T) + sizeof(int)));
}

template <class T>
void In_Ours(benchmark::State& state)
{
    const std::vector<T> stored = StoredSamples<T>();
    std::vector<int> out(kSamples);
    for (auto _ : state) {
        ConvertSamplesIn(out.data(), stored.data(), kSamples);
        // The pointer escapes and memory counts as touched, so the compiler cannot drop a
        // conversion whose result nobody reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes<T>(state);
}

template <class T>
void Out_Ours(benchmark::State& state)
{
    const std::vector<int> graph = GraphSamples();
    std::vector<T> out(kSamples);
    for (auto _ : state) {
        ConvertSamplesOut(out.data(), graph.data(), kSamples);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes<T>(state);
}

template <class T>
void Copy(benchmark::State& state)
{
    // A copy reads and writes equal amounts, so it moves half of what SetBytes counts: 49152 bytes
    // for a T of 2 bytes. Multiplying before halving keeps an odd sum such as 3 + 4 exact.
    const std::vector<unsigned char> from(kSamples * (sizeof(T) + sizeof(int)) / 2);
    std::vector<unsigned char> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetBytes<T>(state);
}

// A raw file has no header, so channels, rate and sample format must be supplied even for reading.
SNDFILE* OpenMemory(MemoryFile& file, int mode, int subformat)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = kChannels;
    info.format = SF_FORMAT_RAW | subformat;
    return sf_open_virtual(&gMemoryIo, mode, &info, &file);
}

template <class T, int kSubformat>
void In_Sndfile(benchmark::State& state)
{
    const std::vector<T> stored = StoredSamples<T>();
    MemoryFile file;
    file.bytes.assign(reinterpret_cast<const unsigned char*>(stored.data()),
                      reinterpret_cast<const unsigned char*>(stored.data() + kSamples));
    SNDFILE* sf = OpenMemory(file, SFM_READ, kSubformat);
    if (!sf) {
        // Without a handle, libsndfile reports a failed open through the null one.
        state.SkipWithError(sf_strerror(nullptr));
        return;
    }
    std::vector<int> out(kSamples);
    for (auto _ : state) {
        // Each pass must rewind, or every read after the first would start at the end of the data
        // and convert nothing.
        sf_seek(sf, 0, SEEK_SET);
        sf_readf_int(sf, out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    sf_close(sf);
    SetBytes<T>(state);
}

template <class T, int kSubformat>
void Out_Sndfile(benchmark::State& state)
{
    std::vector<int> graph = GraphSamples();
    // Scaled once before the timed loop, so the multiplication is not charged to libsndfile.
    for (int& s : graph)
        s *= 4096;  // libsndfile's int is full 32-bit scale
    MemoryFile file;
    SNDFILE* sf = OpenMemory(file, SFM_WRITE, kSubformat);
    if (!sf) {
        state.SkipWithError(sf_strerror(nullptr));
        return;
    }
    for (auto _ : state) {
        sf_seek(sf, 0, SEEK_SET);
        sf_writef_int(sf, graph.data(), kFrames);
        benchmark::DoNotOptimize(file.bytes.data());
    }
    sf_close(sf);
    SetBytes<T>(state);
}

// Adjacent literals join into names such as "In16/Ours". Copy is registered twice so that each
// direction has its baseline listed beside it.
#define CONVERTER_PAIR(name, T, subformat)                                                                            \
    BENCHMARK(In_Ours<T>)->Name("In" name "/Ours");                                                                 \
    BENCHMARK(In_Sndfile<T, subformat>)->Name("In" name "/libsndfile");                                              \
    BENCHMARK(Copy<T>)->Name("In" name "/memcpy");                                                                   \
    BENCHMARK(Out_Ours<T>)->Name("Out" name "/Ours");                                                               \
    BENCHMARK(Out_Sndfile<T, subformat>)->Name("Out" name "/libsndfile");                                            \
    BENCHMARK(Copy<T>)->Name("Out" name "/memcpy")

CONVERTER_PAIR("16", LSF16, SF_FORMAT_PCM_16);
CONVERTER_PAIR("24", LSFLE24, SF_FORMAT_PCM_24);
CONVERTER_PAIR("32", LSF32, SF_FORMAT_PCM_32);
CONVERTER_PAIR("Float", LSFF32, SF_FORMAT_FLOAT);
CONVERTER_PAIR("MuLaw", LSFULAW, SF_FORMAT_ULAW);
CONVERTER_PAIR("ALaw", LSFALAW, SF_FORMAT_ALAW);

} // namespace

BENCH_PAIRS_MAIN()
