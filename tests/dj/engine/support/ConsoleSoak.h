#pragma once
// The real-time soak shared by the console's soak test and its benchmark: two
// decks play MP3 tracks (made by sox and lame) through pitch lock, the
// equaliser, distortion and a high-pass on the null output paced by its real
// clock, while the crossfader moves every 10 ms and pitch, equaliser, effects,
// cue points, loops, seeks and sound clips (synced and not) change, and BPM workers
// and a waveform-like reader load the machine. Afterwards it finds the holes
// (runs of silence inside the music) and jumps in what the device played and
// names the change that came last before each.

#include <cstdint>
#include <string>
#include <vector>

namespace consolesoak {

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 512;
// A run of silent frames this long is a hole: the tones never stay at zero
// for more than a frame, and the steps into and out of a short underrun are
// the underrun's, not a missing fade.
constexpr int kHoleFrames = 16;
// The tones, the clips and distortion move at most ~0.075 of full scale
// between frames; a cut without a fade jumps by up to their amplitude.
constexpr double kLargestFadedJump = 0.12;

// A change the soak made, at the device frame it was made at.
struct Change {
    uint64_t frame = 0;
    const char* what = "";
    double tookMs = 0;
    double lockMs = 0; // the longest it held the player lock
    double cpuMs = 0;  // the main thread's own CPU time for it (tookMs less waiting)
};

// A hole (frames > 0) or a jump (frames == 0) in what the device played.
struct Fault {
    uint64_t frame = 0;
    int frames = 0;
    double jump = 0;
    std::string around; // a jump's frames either side, left channel, for the report
};

struct Figures {
    std::string error; // set when the soak could not run at all
    int seconds = 0;
    uint64_t startFrame = 0;
    std::vector<Fault> holes;
    std::vector<Fault> jumps; // beyond kLargestFadedJump
    int longestHole = 0;
    double largestJump = 0;
    uint64_t deviceLate = 0;  // periods the null output's own thread missed
    uint64_t emptyCalls = 0;  // callbacks that found the ring short
    uint64_t lateResyncs = 0; // resyncs longer than the audio they kept
    double feederCpuShare = 0;     // the feeder's CPU time / the device time played
    double feederCpuPerMade = 0;   // the feeder's CPU time / the length of the audio it made
    double feederWorstBlockShare = 0; // the slowest block's CPU time / the audio it made
    double lockHeldMs = 0;   // the longest the main thread held the player lock
    double feederWaitMs = 0; // the longest the feeder waited for it
    std::vector<Change> changes;

    // The feeder alone needs more CPU time than the audio it makes lasts:
    // this host cannot keep the device clock, whatever the engine does. (Per
    // second of device time it may need more: a null output whose own thread
    // is starved plays less than the wall clock, and dropped audio is made again.)
    bool HostTooSlow() const { return feederCpuPerMade > 1.0; }
    // One line of figures.
    std::string Summary() const;
    // Every hole and jump with its time and the changes just before it.
    std::string Explain() const;
};

// Runs the soak for `seconds` of device time with its fixtures in `folder`
// (which must exist and stay until it returns). The caller has set up the
// null output and the run-on-main queue (see the test).
Figures Run(const std::string& folder, int seconds);

// Seconds from VORN_SOAK_SECONDS, else `otherwise`, within 1..3600.
int SecondsFromEnvironment(int otherwise);

} // namespace consolesoak
