// Ripping a 10-minute two-track cue/bin image through our whole path (the
// paranoia track source, the cut tank, the WAV writer) beside a bare
// libcdio-paranoia loop that reads the same sectors with the same checks and
// keeps nothing. The image sits in the page cache after the first pass, so
// the time is paranoia's verification plus what our path adds. A third line
// adds to the bare loop the writes any rip through the cut tank must make
// (the WAV and the tank's 32-bit copy): the floor our path stands on. The
// cd-paranoia tool rips the same tracks in a child process. Each side
// runs one untimed pass first: the first large frees of a process move
// malloc's thresholds, and whichever side ran first would pay for it.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LAudioCutTank.h"
#include "LCDRip.h"
#include "LProcessInterfaceVoid.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSectorBytes = 2352;
constexpr int kTrackSectors[2] = { 75 * 240, 75 * 360 };  // 4 and 6 minutes

const std::string& Folder()
{
    return benchtemp::Folder("vorn-cdrip-bench");
}

void IgnoreProgress(long, paranoia_cb_mode_t) { }

// The image, written once per run: a noisy tone, every bit used.
const std::string& Cue()
{
    static const std::string cue = [] {
        const std::string base = Folder() + "/disc";
        std::ofstream bin(base + ".bin", std::ios::binary);
        std::vector<int16_t> sector(kSectorBytes / 2);
        unsigned noise = 1;
        long frame = 0;
        for (int sectors : kTrackSectors) {
            for (int s = 0; s < sectors; ++s) {
                for (size_t i = 0; i < sector.size(); i += 2, ++frame) {
                    noise = noise * 1664525u + 1013904223u;
                    const int v = int(12000 * std::sin(frame * 0.031)) + int(noise >> 22) - 512;
                    sector[i] = int16_t(v);
                    sector[i + 1] = int16_t(-v / 2);
                }
                bin.write(reinterpret_cast<const char*>(sector.data()), kSectorBytes);
            }
        }
        std::ofstream(base + ".cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 01 04:00:00\n";
        return base + ".cue";
    }();
    return cue;
}

// Each rip writes into an empty folder, as a user's rip does: replacing the
// files of the previous pass (the kernel dropping their pages) is not part
// of ripping.
void RemoveTracks(const std::string& out)
{
    for (const char* name : { "/Track01.wav", "/Track02.wav" })
        unlink((out + name).c_str());
}

void Ours(benchmark::State& state)
{
    CDDriveEntry image;
    image.device = Cue();
    image.image = true;
    const std::string out = Folder() + "/out";
    mkdir(out.c_str(), 0755);
    gLAudioCutTank.SetWorkingFolder((Folder() + "/tank").c_str());
    LProcessInterfaceVoid warmUp;
    (void)LCDRipAllTracks(warmUp, image, out.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTracks(out);
        state.ResumeTiming();
        LProcessInterfaceVoid job;
        if (LCDRipAllTracks(job, image, out.c_str()) != kProcessDone) {
            state.SkipWithError("the rip failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (kTrackSectors[0] + kTrackSectors[1]) * kSectorBytes);
}

// What any rip that keeps the cut tank's copy must write besides reading:
// each track's 16-bit WAV data and the tank's 32-bit samples, in 1 MB writes,
// both files removed at the end (as the tool's tank is). Data only, no
// headers or peak records: a floor, not a second implementation.
class MandatoryWrites {
public:
    explicit MandatoryWrites(const std::string& folder) : wavPath(folder + "/floor.pcm"), tankPath(folder + "/floor.aud")
    {
        wav = std::fopen(wavPath.c_str(), "wb");
        tank = std::fopen(tankPath.c_str(), "wb");
        if (wav)
            std::setvbuf(wav, nullptr, _IONBF, 0);
        if (tank)
            std::setvbuf(tank, nullptr, _IONBF, 0);
        wavBlock.reserve(kBlockBytes);
        tankBlock.reserve(kBlockBytes / 2);  // twice the bytes of the WAV's block
    }
    ~MandatoryWrites()
    {
        Flush();
        if (wav)
            std::fclose(wav);
        if (tank)
            std::fclose(tank);
        std::remove(wavPath.c_str());
        std::remove(tankPath.c_str());
    }
    bool Ok() const { return wav && tank; }
    void Sector(const int16_t* samples)
    {
        const auto* bytes = reinterpret_cast<const char*>(samples);
        wavBlock.insert(wavBlock.end(), bytes, bytes + kSectorBytes);
        for (int i = 0; i < kSectorBytes / 2; ++i)
            tankBlock.push_back(int32_t(samples[i]) * 65536);
        if (wavBlock.size() + kSectorBytes > kBlockBytes)
            Flush();
    }

private:
    static constexpr size_t kBlockBytes = 1 << 20;
    void Flush()
    {
        if (wav && !wavBlock.empty())
            benchmark::DoNotOptimize(std::fwrite(wavBlock.data(), 1, wavBlock.size(), wav));
        if (tank && !tankBlock.empty())
            benchmark::DoNotOptimize(std::fwrite(tankBlock.data(), sizeof(int32_t), tankBlock.size(), tank));
        wavBlock.clear();
        tankBlock.clear();
    }
    std::string wavPath, tankPath;
    std::FILE* wav = nullptr;
    std::FILE* tank = nullptr;
    std::vector<char> wavBlock;
    std::vector<int32_t> tankBlock;
};

// One pass of the bare loop over both tracks, handing each sector to
// `writes` when given; false when the image cannot be opened.
bool ParanoiaPass(const std::string& cue, MandatoryWrites* writes = nullptr)
{
    CdIo_t* cdio = cdio_open(cue.c_str(), DRIVER_BINCUE);
    cdrom_drive_t* drive = cdio ? cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr) : nullptr;
    if (!drive || cdio_cddap_open(drive) != 0) {
        if (drive)
            cdio_cddap_close_no_free_cdio(drive);
        if (cdio)
            cdio_destroy(cdio);
        return false;
    }
    cdrom_paranoia_t* p = cdio_paranoia_init(drive);
    cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    long sector = 0;
    for (int sectors : kTrackSectors) {
        cdio_paranoia_seek(p, sector, SEEK_SET);
        for (int s = 0; s < sectors; ++s) {
            int16_t* samples = cdio_paranoia_read(p, IgnoreProgress);
            benchmark::DoNotOptimize(samples);
            if (writes && samples)
                writes->Sector(samples);
        }
        sector += sectors;
    }
    cdio_paranoia_free(p);
    cdio_cddap_close_no_free_cdio(drive);
    cdio_destroy(cdio);
    return true;
}

void ParanoiaLoop(benchmark::State& state)
{
    const std::string cue = Cue();
    (void)ParanoiaPass(cue);
    for (auto _ : state) {
        if (!ParanoiaPass(cue)) {
            state.SkipWithError("libcdio could not open the image");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (kTrackSectors[0] + kTrackSectors[1]) * kSectorBytes);
}

// The bare loop plus the writes every rip through the tank must make: the
// least our path can cost.
void ParanoiaLoopWithWrites(benchmark::State& state)
{
    const std::string cue = Cue();
    (void)ParanoiaPass(cue);
    for (auto _ : state) {
        MandatoryWrites writes(Folder());
        if (!writes.Ok() || !ParanoiaPass(cue, &writes)) {
            state.SkipWithError("the image or the output files could not be opened");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (kTrackSectors[0] + kTrackSectors[1]) * kSectorBytes);
}

// The cd-paranoia tool ripping each track to a WAV, as its own process: its
// CPU time (user and system, from the kernel's account of the child) is the
// time shown. Printed on its own: the pairs table compares this process only.
void CdParanoiaTool(benchmark::State& state)
{
    const std::string cue = Cue();
    const std::string out = Folder() + "/cd-paranoia";
    mkdir(out.c_str(), 0755);
    for (auto _ : state) {
        double cpu = 0;
        for (int track : {1, 2}) {
            const std::string wav = out + "/track" + std::to_string(track) + ".wav";
            const std::string number = std::to_string(track);
            const char* argv[] = {"cd-paranoia", "-q", "-d", cue.c_str(), "-w", number.c_str(), wav.c_str(), nullptr};
            // It tells each run that the image "drive" lacks a speed setting.
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, const_cast<char* const*>(argv), environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (spawned != 0) {
                state.SkipWithError("cd-paranoia could not be started");
                return;
            }
            int status = 0;
            rusage usage {};
            if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("cd-paranoia failed");
                return;
            }
            cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec * 1e-6;
            std::remove(wav.c_str());
        }
        state.SetIterationTime(cpu);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (kTrackSectors[0] + kTrackSectors[1]) * kSectorBytes);
}

BENCHMARK(Ours)->Name("CDRip/Ours/600s")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(ParanoiaLoop)->Name("CDRip/paranoia-loop/600s")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(CdParanoiaTool)->Name("CDRipTool/cd-paranoia/600s")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ParanoiaLoopWithWrites)
    ->Name("CDRip/paranoia-loop+tank+wav-writes/600s")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace

BENCH_PAIRS_MAIN_CPU()
