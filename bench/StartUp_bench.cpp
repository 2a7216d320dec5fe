// The time from starting vorndj to its main window's first drawn frame,
// beside a bare GTK 3 window program as the floor. Both say on standard
// output when they have drawn; each run gets a fresh settings folder (the
// first run of a new user, with the font cache warm) and is ended with SIGTERM. Needs a display
// (run under xvfb-run). The same start with a 50,000-track library is timed
// beside the empty library's, to its first frame and until every row is in.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LChildProcess.h"
#include "LUserSetting.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBigLibraryTracks = 50000;

// A library as the program writes it, with tracks whose tempo is known (so
// none waits for a detection).
void WriteLibrary(const std::string& path, int tracks)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "<playlist>\n\n";
    char item[1024];
    for (int i = 0; i < tracks; ++i) {
        std::snprintf(item, sizeof item,
                      "\t<playitem>\n\t\t<path>/home/dj/Music/Artist %03d/Album %02d/%05d Title.mp3</path>\n"
                      "\t\t<originalfilepath>/home/dj/Music/Artist %03d/Album %02d/%05d Title.mp3</originalfilepath>\n"
                      "\t\t<title>%05d Title</title>\n\t\t<album>Album %02d</album>\n\t\t<artist>Artist %03d</artist>\n"
                      "\t\t<bpm>%d.%d</bpm>\n\t\t<comment></comment>\n\t\t<playtimes>%d</playtimes>\n"
                      "\t\t<version>1</version>\n\t\t<beatoffset>%d</beatoffset>\n\t\t<feedto>Deck %c</feedto>\n"
                      "\t\t<duration>%d</duration>\n\t</playitem>\n\n",
                      i % 500, i % 20, i, i % 500, i % 20, i, i, i % 20, i % 500, 90 + i % 60, i % 10, i % 7,
                      i * 37 % 44100, i % 2 == 0 ? 'A' : 'B', 120000 + i % 180000);
        out << item;
    }
    out << "</playlist>\n";
}

// CPU seconds the process has used so far (all its threads), from /proc.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct StartTimes {
    double firstFrame = -1;  // seconds until the first frame; < 0 when none within 30 s
    double firstFrameCpu = -1; // CPU seconds the program used until then
    double libraryRead = -1; // seconds until every row of the library is in the window
};

// Starts the program in a fresh home (with libraryTracks tracks in its
// library when > 0) and times its reports until untilLibrary asks for the
// library's too.
StartTimes TimeStart(const std::string& program, int libraryTracks, bool untilLibrary)
{
    benchtemp::TempFolder home("startup");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
    // The question about the maker's site, which a new user finds in the
    // main window's info bar, was answered.
    LUserSettingSetString("MakerServices", "ContactAllowed", "0");
    if (libraryTracks > 0) {
        const std::string folder = home.Path() + "/library";
        LUserSettingSetString("Settings", "LibraryPath", folder.c_str());
        WriteLibrary(folder + "/library.xml", libraryTracks);
    } else {
        LUserSettingDeleteItem("Settings", "LibraryPath");
    }
    // The font cache stays between runs, as on a user's machine.
    setenv("XDG_CACHE_HOME", (benchtemp::Folder("startup-cache") + "/cache").c_str(), 1);
    setenv("VORN_REPORT_FIRST_FRAME", "1", 1);
    // No accessibility bus under Xvfb: without this GTK waits for it.
    setenv("NO_AT_BRIDGE", "1", 1);
    LChildArguments argv;
    argv.items = { program };
    LChildProcess child;
    StartTimes times;
    const auto start = std::chrono::steady_clock::now();
    if (!child.Start(argv, LChildProcess::kNull, LChildProcess::kPipe, LChildProcess::kNull))
        return times;
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::string out;
    for (;;) {
        pollfd p { child.OutputDescriptor(), POLLIN, 0 };
        if (poll(&p, 1, 30000) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(child.OutputDescriptor(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
        if (times.firstFrame < 0 && out.find("first frame drawn\n") != std::string::npos) {
            times.firstFrame = since();
            times.firstFrameCpu = ProcessCpuSeconds(child.Pid());
        }
        if (times.libraryRead < 0 && out.find("library read\n") != std::string::npos)
            times.libraryRead = since();
        if (times.firstFrame >= 0 && (!untilLibrary || times.libraryRead >= 0))
            break;
    }
    child.Kill(SIGTERM);
    int status = 0;
    child.Wait(status);
    return times;
}

// Wall time to the first frame; the CPU time spent until then (steadier on a
// busy machine); wall time until every row of the library is in.
enum class Measure { kFirstFrame, kFirstFrameCpu, kLibraryRead };

void Run(benchmark::State& state, const char* program, int libraryTracks = 0, Measure measure = Measure::kFirstFrame)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::string path = benchprogram::ProgramBeside(program);
    const bool untilLibrary = measure == Measure::kLibraryRead;
    TimeStart(path, 0, false); // fills the font cache
    for (auto _ : state) {
        const StartTimes times = TimeStart(path, libraryTracks, untilLibrary);
        const double seconds = untilLibrary                      ? times.libraryRead
                               : measure == Measure::kFirstFrameCpu ? times.firstFrameCpu
                                                                    : times.firstFrame;
        if (seconds < 0) {
            state.SkipWithError(untilLibrary ? "the library was not read within 30 s"
                                             : "the program drew nothing within 30 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_VornDJ(benchmark::State& state) { Run(state, "vorndj"); }
void BM_MinimalGtk(benchmark::State& state) { Run(state, "minimal_gtk_window"); }
void BM_VornDJBigLibrary(benchmark::State& state) { Run(state, "vorndj", kBigLibraryTracks); }
void BM_VornDJCpu(benchmark::State& state) { Run(state, "vorndj", 0, Measure::kFirstFrameCpu); }
void BM_MinimalGtkCpu(benchmark::State& state) { Run(state, "minimal_gtk_window", 0, Measure::kFirstFrameCpu); }
void BM_VornDJBigLibraryCpu(benchmark::State& state)
{
    Run(state, "vorndj", kBigLibraryTracks, Measure::kFirstFrameCpu);
}
void BM_VornDJBigLibraryRows(benchmark::State& state)
{
    Run(state, "vorndj", kBigLibraryTracks, Measure::kLibraryRead);
}

} // namespace

BENCHMARK(BM_VornDJ)->Name("FirstFrame/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MinimalGtk)->Name("FirstFrame/gtk3")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The 50,000-track library beside the empty one (the same program).
BENCHMARK(BM_VornDJBigLibrary)->Name("FirstFrameLibrary50k/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VornDJ)->Name("FirstFrameLibrary50k/EmptyLibrary")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The CPU time of the same starts.
BENCHMARK(BM_VornDJCpu)->Name("FirstFrameCpu/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MinimalGtkCpu)->Name("FirstFrameCpu/gtk3")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VornDJBigLibraryCpu)->Name("FirstFrameCpuLibrary50k/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VornDJCpu)->Name("FirstFrameCpuLibrary50k/EmptyLibrary")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Until every row of the 50,000 is in the window.
BENCHMARK(BM_VornDJBigLibraryRows)->Name("LibraryRows50k/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCH_PAIRS_MAIN()
