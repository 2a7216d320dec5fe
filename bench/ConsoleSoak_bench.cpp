// The console's real-time soak (tests/dj/engine/support/ConsoleSoak.h) for
// longer than CI runs it: two pitch-locked MP3 decks with effects on the null
// output paced by its real clock, the crossfader moving every 10 ms, pitch,
// equaliser, effects, cues, loops and sound clips changing, BPM workers and a
// waveform-like reader loading the machine. Prints the holes, the largest
// jump, the device's missed periods and the feeder's share of real time.
//   ConsoleSoak_bench [SECONDS]   (default 10, or VORN_SOAK_SECONDS)
// VORN_CPU_HOG=1 keeps every core busy meanwhile (BenchCpuHog.h).
// There is no peer for a whole console; exits 1 when the soak found a hole
// or a jump beyond what the fades allow, 2 when it could not run.
#include "BenchCpuHog.h"
#include "BenchTempFolder.h"
#include "support/ConsoleSoak.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : consolesoak::SecondsFromEnvironment(10);
    if (seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "usage: ConsoleSoak_bench [SECONDS (1..3600)]\n");
        return 2;
    }
    const benchtemp::TempFolder folder("vorn-console-soak-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no private folder under TMPDIR\n");
        return 2;
    }
    // The console's settings live in the private folder, not the user's.
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
    const consolesoak::Figures r = [&] {
        const benchhog::CpuHog hog;
        return consolesoak::Run(folder.Path(), seconds);
    }();
    if (!r.error.empty()) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 2;
    }
    benchhog::PrintRealtime();
    std::printf("%s\n%s", r.Summary().c_str(), r.Explain().c_str());
    return r.holes.empty() && r.largestJump <= consolesoak::kLargestFadedJump ? 0 : 1;
}
