// The time from starting vorndj to its main window's first drawn frame,
// beside a bare GTK 3 window program as the floor. Both say on standard
// output when they have drawn; each run gets a fresh settings folder (the
// first run of a new user, with the font cache warm) and is ended with SIGTERM. Needs a display
// (run under xvfb-run).
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LChildProcess.h"
#include "LUserSetting.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Seconds from the start until the program reports its first frame; < 0 when
// it did not within 30 s.
double TimeToFirstFrame(const std::string& program)
{
    benchtemp::TempFolder home("startup");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
    // The question about the maker's site, which a new user answers before
    // the main window shows, was answered.
    LUserSettingSetString("MakerServices", "ContactAllowed", "0");
    // The font cache stays between runs, as on a user's machine.
    setenv("XDG_CACHE_HOME", (benchtemp::Folder("startup-cache") + "/cache").c_str(), 1);
    setenv("VORN_REPORT_FIRST_FRAME", "1", 1);
    // No accessibility bus under Xvfb: without this GTK waits for it.
    setenv("NO_AT_BRIDGE", "1", 1);
    LChildArguments argv;
    argv.items = { program };
    LChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    if (!child.Start(argv, LChildProcess::kNull, LChildProcess::kPipe, LChildProcess::kNull))
        return -1;
    std::string out;
    double seconds = -1;
    for (;;) {
        pollfd p { child.OutputDescriptor(), POLLIN, 0 };
        if (poll(&p, 1, 30000) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(child.OutputDescriptor(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
        if (out.find("first frame drawn\n") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    child.Kill(SIGTERM);
    int status = 0;
    child.Wait(status);
    return seconds;
}

void Run(benchmark::State& state, const char* program)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::string path = benchprogram::ProgramBeside(program);
    TimeToFirstFrame(path); // fills the font cache
    for (auto _ : state) {
        const double seconds = TimeToFirstFrame(path);
        if (seconds < 0) {
            state.SkipWithError("the program drew nothing within 30 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_VornDJ(benchmark::State& state) { Run(state, "vorndj"); }
void BM_MinimalGtk(benchmark::State& state) { Run(state, "minimal_gtk_window"); }

} // namespace

BENCHMARK(BM_VornDJ)->Name("FirstFrame/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MinimalGtk)->Name("FirstFrame/gtk3")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCH_PAIRS_MAIN()
