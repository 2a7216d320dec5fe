// Decoding a 4000 x 3000 BMP, TGA and PCX file with our codecs in-process,
// side by side with ImageMagick's convert run as a whole process (start-up
// included) on the same files. Items processed are pixels. Each side runs
// once before timing so that no run pays for the first touch of its pages.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LImage.h"
#include "LImageIterator.h"

#include <benchmark/benchmark.h>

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

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// A photo-like image: smooth gradients with a little noise, so that
// run-length coders find short runs only.
const LImageBuffer& Picture()
{
    static const LImageBuffer picture = [] {
        LImageBuffer image;
        image.Create(kPixelFormatB8G8R8, kWidth, kHeight);
        uint32_t state = 7;
        int32_t i = 0;
        for (LImageIterator it(image, kScanRowsTopDown); it.IsOnPixel(); ++it, ++i) {
            const int32_t x = i % kWidth, y = i / kWidth;
            state = state * 1103515245u + 12345u;
            const uint8_t noise = uint8_t((state >> 16) & 3);
            it.Write(LPixelColour::FromRGB(uint8_t(x * 255 / kWidth + noise), uint8_t(y * 255 / kHeight),
                                           uint8_t((x + y) / 28 + noise)));
        }
        return image;
    }();
    return picture;
}

struct EncodedFile {
    std::string bytes;
    std::string path; // the same bytes on disk, for the peer
};

const EncodedFile& File(int32_t encoding, const char* extension)
{
    static EncodedFile files[16];
    EncodedFile& file = files[encoding];
    if (!file.bytes.empty())
        return file;
    LSizedArray<unsigned char> array;
    LImage::Save(Picture(), array, encoding);
    file.bytes.assign(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
    file.path = benchtemp::Folder("vorn-imagedecode-bench") + "/picture" + extension;
    if (std::FILE* out = std::fopen(file.path.c_str(), "wb")) {
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), out);
        std::fclose(out);
    }
    return file;
}

// Runs a program with an argument vector (no shell); true when it exits 0.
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

void OursDecode(benchmark::State& state, int32_t encoding, const char* extension)
{
    const EncodedFile& file = File(encoding, extension);
    LImageBuffer buffer;
    if (LImage::Load(buffer, file.bytes.data(), file.bytes.size(), encoding) == 0) { // warm-up
        state.SkipWithError("decode failed");
        return;
    }
    for (auto _ : state) {
        if (LImage::Load(buffer, file.bytes.data(), file.bytes.size(), encoding) == 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.GetPlaneData(0));
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// ImageMagick reads the file and discards the pixels ("null:").
void ConvertDecode(benchmark::State& state, int32_t encoding, const char* extension, const char* format)
{
    const EncodedFile& file = File(encoding, extension);
    if (!Spawn({"convert", std::string(format) + ":" + file.path, "null:"})) { // warm-up
        state.SkipWithError("convert is missing or refused the file");
        return;
    }
    for (auto _ : state) {
        if (!Spawn({"convert", std::string(format) + ":" + file.path, "null:"})) {
            state.SkipWithError("convert is missing or refused the file");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void OursBMP(benchmark::State& state) { OursDecode(state, LImage::kEncodingBMP, ".bmp"); }
void OursTGA(benchmark::State& state) { OursDecode(state, LImage::kEncodingTGA, ".tga"); }
void OursPCX(benchmark::State& state) { OursDecode(state, LImage::kEncodingPCX, ".pcx"); }
void ConvertBMP(benchmark::State& state) { ConvertDecode(state, LImage::kEncodingBMP, ".bmp", "BMP"); }
void ConvertTGA(benchmark::State& state) { ConvertDecode(state, LImage::kEncodingTGA, ".tga", "TGA"); }
void ConvertPCX(benchmark::State& state) { ConvertDecode(state, LImage::kEncodingPCX, ".pcx", "PCX"); }

BENCHMARK(OursBMP)->Name("DecodeBMP/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertBMP)->Name("DecodeBMP/convert")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursTGA)->Name("DecodeTGA/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertTGA)->Name("DecodeTGA/convert")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursPCX)->Name("DecodePCX/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertPCX)->Name("DecodePCX/convert")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCH_PAIRS_MAIN()
