// Tempo detection of a 300 s generated track by our detector and by
// `aubio tempo` (one process per run), both reading the same WAV file, each
// with its real-time factor ("x_realtime"), and the ratio ours / aubio of the
// CPU time each spends (ours: this process's; aubio: its process's, from the
// usage of waited-for children), which other programs loading the machine
// skew far less than wall time; then
// both tempo errors over the generated set the detector's tests use (70-180
// BPM, fractional tempos, swing, intros). The WAV files are written on first
// run.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LBeatDetection.h"
#include "LCommandLineProcess.h"
#include "LProcessInterfaceVoid.h"
#include "LSoundSink.h"
#include "LWaveFile.h"
#include "support/BeatTracks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kLongSeconds = 300;
const beattracks::Track kLongTrack = {128.5, kLongSeconds, 0.5, 0.1};

const std::string& Folder() { return benchtemp::Folder("vorn-bpm-bench"); }

// The track as a 16-bit WAV file (written once).
std::string TrackFile(const beattracks::Track& t)
{
    char name[128];
    std::snprintf(name, sizeof name, "/track-%.2f-%.0f-%.2f-%.2f.wav", t.bpm, t.seconds, t.intro, t.swing);
    const std::string path = Folder() + name;
    if (std::filesystem::exists(path))
        return path;
    LSoundSource source = beattracks::MakeTrack(t);
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), t.rate, 2, 16, 0);
    std::vector<int> block(8192 * 2);
    while (source.GetPositionSample() < source.GetEndSample()) {
        const int frames = std::min(8192, source.GetEndSample() - source.GetPositionSample());
        source.Read(block.data(), frames);
        sink.Write(block.data(), frames);
    }
    sink.Close();
    return path;
}

double DetectOurs(const LSoundSource& source, int* offset = nullptr)
{
    LProcessSoundSourceBPMDetectionData record;
    record.source = source;
    source.Seek(0);
    LProcessInterfaceVoid job;
    Process(job, record);
    if (offset)
        *offset = record.offset;
    return record.bpm;
}

// The tempo `aubio tempo` prints ("126.55 bpm"), 0 when it gave none.
double DetectAubio(const std::string& path)
{
    const char* argv[] = {"aubio", "tempo", "-i", path.c_str(), nullptr};
    LStringLongTemplate<char> out;
    LRunCommandAndGetOutputAsString(out, argv);
    return std::atof(out.c_str());
}

// The whole job as the BPM queue runs it: open the file, detect.
double DetectOursFile(const std::string& path)
{
    LProcessBPMDetectionData record;
    record.SetFile(path.c_str());
    LProcessInterfaceVoid job;
    Process(job, record);
    return record.bpm;
}

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double ChildrenCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BPMOurs(benchmark::State& state)
{
    const std::string path = TrackFile(kLongTrack);
    for (auto _ : state) {
        const double start = ProcessCPUSeconds();
        benchmark::DoNotOptimize(DetectOursFile(path));
        state.SetIterationTime(ProcessCPUSeconds() - start);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kLongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BPMAubio(benchmark::State& state)
{
    const std::string path = TrackFile(kLongTrack);
    for (auto _ : state) {
        const double start = ChildrenCPUSeconds();
        const double tempo = DetectAubio(path);
        state.SetIterationTime(ChildrenCPUSeconds() - start);
        if (tempo <= 0) {
            state.SkipWithError("aubio tempo gave no tempo (is aubio-tools installed?)");
            break;
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kLongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The distance to the track's tempo; tracks whose hats make the double tempo
// a fair answer count as right at either.
double TempoError(double found, const beattracks::Track& t)
{
    double error = std::fabs(found - t.bpm);
    if (t.octave)
        error = std::min(error, std::fabs(found - 2 * t.bpm));
    return error;
}

void PrintAccuracy()
{
    std::vector<beattracks::Track> set = beattracks::GeneratedSet();
    set.push_back(kLongTrack);
    std::printf("\n%-30s %10s %9s %10s %9s\n", "track (bpm/s/intro/swing)", "ours", "error", "aubio", "error");
    double oursSum = 0, aubioSum = 0, oursMax = 0, aubioMax = 0;
    int oursWithin = 0, aubioWithin = 0;
    constexpr double kTolerance = 0.05;
    for (const beattracks::Track& t : set) {
        const double ours = DetectOurs(beattracks::MakeTrack(t));
        const double aubio = DetectAubio(TrackFile(t));
        const double e1 = TempoError(ours, t), e2 = TempoError(aubio, t);
        oursSum += e1;
        aubioSum += e2;
        oursMax = std::max(oursMax, e1);
        aubioMax = std::max(aubioMax, e2);
        oursWithin += e1 <= kTolerance;
        aubioWithin += e2 <= kTolerance;
        char name[64];
        std::snprintf(name, sizeof name, "%.2f/%.0f/%.2f/%.1f", t.bpm, t.seconds, t.intro, t.swing);
        std::printf("%-30s %10.3f %9.3f %10.3f %9.3f\n", name, ours, e1, aubio, e2);
    }
    const double n = static_cast<double>(set.size());
    std::printf("%-30s %10s %9.3f %10s %9.3f\n", "mean error", "", oursSum / n, "", aubioSum / n);
    std::printf("%-30s %10s %9.3f %10s %9.3f\n", "largest error", "", oursMax, "", aubioMax);
    std::printf("%-30s %10s %6d/%-2zu %10s %6d/%-2zu\n", "within 0.05 BPM", "", oursWithin, set.size(), "",
                aubioWithin, set.size());
}

} // namespace

BENCHMARK(BPMOurs)->Name("BPMDetect/Ours/300s")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BPMAubio)->Name("BPMDetect/Aubio/300s")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    const int result = bench_pairs::Main(argc, argv);
    PrintAccuracy();
    return result;
}
