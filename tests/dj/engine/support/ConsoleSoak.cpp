/*
 * Plays two decks, their effects and two sound clips through a real DJConsole on the null output,
 * then scans the recorded output for silent runs and sudden steps. Run builds the tone files,
 * starts the decks and the background load, and hands the main thread to RunForDeviceFrames, which
 * turns rendered frames into ticks and logs slow loop events. The tick callback makes the changes
 * and logs most of them with their cost. The null output's count of rendered frames is the common
 * time axis: it paces the ticks, stamps the changes and indexes the recording. That lets
 * Figures::Explain set a fault found by FindFaults afterwards beside the changes made shortly
 * before it.
 */
#include "support/ConsoleSoak.h"

#include "AudioDevice.h"
#include "ChildProgram.h"
#include "CreateSoundProcessByType.h"
#include "DJConsole.h"
#include "DJOpenTrack.h"
#include "EventLoop.h"
#include "LBeatDetection.h"
#include "LProcessInterface.h"
#include "LSoundPlayerDevice.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "VSoundProcessChain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

using platform::NullAudioDevice;

namespace consolesoak {

namespace {

constexpr int kBeat = kRate / 2; // 120 BPM
constexpr int kTickFrames = kRate / 100; // the crossfader moves every 10 ms
constexpr int kBPMWorkers = 2;
// 2 to the power 31, so that a 32-bit sample divided by it lies between -1 and 1.
constexpr double kFullScale = 2147483648.0;

// A stereo tone of `hz` at -8 dB for `seconds`, as WAV (and as MP3 with mp3).
std::string MakeTone(const std::string& folder, const std::string& name, int hz, int seconds, bool mp3)
{
    const std::string wav = folder + "/" + name + ".wav";
    // The tone peaks at about 0.4 of full scale. For 220 Hz that is a step of at most about 0.0125
    // between frames, far below kLargestFadedJump. If sox fails the result is an empty path, which
    // Run checks for.
    if (RunChildProgram({"sox", "-q", "-R", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", std::to_string(hz), "gain", "-8"}) != 0)
        return "";
    if (!mp3)
        return wav;
    const std::string out = folder + "/" + name + ".mp3";
    return RunChildProgram({"lame", "--quiet", "-b", "192", wav, out}) == 0 ? out : "";
}

// Lets a BPM analysis be abandoned halfway: IsToStop passes on the load's shared flag, and the
// wait methods return at once without waiting. It keeps a reference to the flag, so the flag must
// outlive the job.
class StoppableJob : public LProcessInterface {
public:
    explicit StoppableJob(const std::atomic<bool>& stop) : stop(stop) {}
    bool IsToStop() override { return stop.load(); }
    int ProcessWait(unsigned) override { return 0; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return 0; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return 0; }

private:
    const std::atomic<bool>& stop;
};

// What keeps the machine busy while the decks play: BPM workers analysing the
// tracks over and over, and a reader decoding them as the waveform view does.
class BackgroundLoad {
public:
    BackgroundLoad(const std::string& a, const std::string& b)
    {
        for (int i = 0; i < kBPMWorkers; ++i) {
            const std::string path = i % 2 ? b : a;
            // The path is captured by value because the loop's variable is gone while the thread
            // still runs. Capturing this ties the threads to the object's address until the
            // destructor has joined them.
            threads.emplace_back([this, path] {
                while (!stop.load()) {
                    LProcessBPMDetectionData record;
                    record.SetFile(path.c_str());
                    StoppableJob job(stop);
                    Process(job, record);
                }
            });
        }
        // Even turns decode track a and odd turns track b, opening the file afresh each turn. The
        // buffer holds 8192 stereo frames, so the block length and the buffer size must change
        // together. If a track can't be opened this thread ends quietly and the soak goes on with
        // less load.
        threads.emplace_back([this, a, b] {
            std::vector<int> buffer(8192 * 2);
            for (int turn = 0; !stop.load(); ++turn) {
                LSoundSource track;
                if (!VSourceOpenWithConvert(track, (turn % 2 ? b : a).c_str()))
                    return;
                while (!stop.load() && track.GetPositionSample() < track.GetEndSample())
                    track.Read(buffer.data(), 8192);
            }
        });
    }
    // The flag has to be set before the joins, since the threads otherwise loop on for as long as
    // their tracks open.
    ~BackgroundLoad()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop {false};
    std::vector<std::thread> threads;
};

double MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The calling thread's CPU time in milliseconds.
double ThreadCpuMs()
{
    // This clock stands still while the thread is blocked. A change that took 12 ms with 2 ms on
    // this clock spent the other 10 ms waiting or off the processor.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Runs the main loop until the null output has rendered `frames` frames in
// all, calling `action` once each time another kTickFrames were rendered.
// Ticks the loop was too busy for are skipped, not run in a burst: like a
// user's hand, the soak changes things at most once per tick. Loop events
// that take a while (the console timer applying changes) are logged too.
void RunForDeviceFrames(uint64_t frames, std::vector<Change>& log, const std::function<void(uint64_t tick)>& action,
                        const std::function<double()>& takeLockMs)
{
    auto& loop = platform::EventLoop::Main();
    uint64_t tick = 0;
    for (;;) {
        // The limit is a total of the device's frames and not a duration, so the caller adds its
        // own start frame.
        const uint64_t rendered = NullAudioDevice::RenderedFrames();
        if (rendered >= frames)
            return;
        if (rendered >= (tick + 1) * kTickFrames) {
            // Ticks count from the device's first frame, not from the start of the soak. If the
            // last tick was 100 and 44982 frames are rendered, the tick becomes 102 and 101 is
            // dropped. A change due on a dropped tick is left out that time round.
            tick = rendered / kTickFrames;
            action(tick);
        }
        platform::LoopEvent event;
        // Timers (the console's) run inside the wait: its CPU time is theirs.
        const auto waitBegan = std::chrono::steady_clock::now();
        const double waitCpuBefore = ThreadCpuMs();
        const uint64_t waitAt = NullAudioDevice::RenderedFrames();
        // The result is thrown away on purpose: the call starts a fresh measurement, so that the
        // reading after the wait covers that wait alone.
        takeLockMs();
        const bool taken = loop.TakeNext(event, 1);
        const double waitCpu = ThreadCpuMs() - waitCpuBefore;
        const double waitLockMs = takeLockMs();
        // Elapsed time can't be the test here, because an idle wait takes time as well. The
        // dispatch below has no such idle part and is judged by the time it took.
        if (waitCpu >= 1.0 || waitLockMs >= 1.0)
            log.push_back({waitAt, "console timer (inside the loop's wait)", MsSince(waitBegan), waitLockMs, waitCpu});
        if (taken) {
            const auto began = std::chrono::steady_clock::now();
            const double cpuBefore = ThreadCpuMs();
            const uint64_t at = NullAudioDevice::RenderedFrames();
            takeLockMs();
            loop.Dispatch(event);
            const double took = MsSince(began);
            const double cpu = ThreadCpuMs() - cpuBefore;
            const double lockMs = takeLockMs();
            if (took >= 1.0 || lockMs >= 1.0)
                log.push_back({at, "console timer / main loop event", took, lockMs, cpu});
        }
    }
}

// Works in two passes over the frames from first up to, but not including, end. The first collects
// the holes in rising order, and the second looks for jumps while a cursor walks along those
// holes. The samples are interleaved left and right, so end must not exceed half the vector's
// size.
void FindFaults(const std::vector<int32_t>& stereo, size_t first, size_t end, Figures& r)
{
    auto silent = [&](size_t f) { return stereo[2 * f] == 0 && stereo[2 * f + 1] == 0; };
    int run = 0;
    for (size_t f = first; f < end; ++f) {
        run = silent(f) ? run + 1 : 0;
        // The entry is made once, when the run reaches 16 frames, and dated back to its start:
        // zeros from frame 100 on get there at f = 115, and 115 + 1 - 16 is 100. While the run
        // goes on, the lines below lengthen that same entry.
        if (run == kHoleFrames)
            r.holes.push_back({f + 1 - kHoleFrames, 0, 0, {}});
        if (run >= kHoleFrames)
            r.holes.back().frames = run;
        // Shorter runs count here too, so the figure can be above zero with no hole listed.
        r.longestHole = std::max(r.longestHole, run);
    }
    // The steps into and out of a hole are the hole's, already counted.
    size_t hole = 0;
    for (size_t f = first + 1; f < end; ++f) {
        // A hole at frame 100 of 20 frames covers 100 to 119. Frames 100 to 120 are passed over as
        // f, which takes in the step into the hole and the step from 119 to 120 out of it. The
        // cursor moves on from f = 121.
        while (hole < r.holes.size() && r.holes[hole].frame + size_t(r.holes[hole].frames) < f)
            ++hole;
        if (hole < r.holes.size() && f >= r.holes[hole].frame &&
            f <= r.holes[hole].frame + size_t(r.holes[hole].frames))
            continue;
        double jump = 0;
        for (size_t c = 0; c < 2; ++c)
            jump = std::max(jump, std::fabs(double(stereo[2 * f + c]) - stereo[2 * (f - 1) + c]) / kFullScale);
        // Noted before the threshold is applied, so the summary shows how near a run without
        // listed jumps came to the limit.
        r.largestJump = std::max(r.largestJump, jump);
        // Steep frames close together give one entry: after a jump at frame 1000 the next that can
        // be listed is at 1017.
        if (jump > kLargestFadedJump && (r.jumps.empty() || r.jumps.back().frame + kHoleFrames < f)) {
            // Six frames either side tell a cut (a step between two smooth
            // runs) from a waveform that is merely steep there.
            std::string around;
            // The subtraction f - 6 is unsigned and relies on first lying beyond frame 6, which
            // Run ensures by starting a quarter of a second in. The bar in the text stands just
            // before the frame that jumped.
            for (size_t g = std::max(first, f - 6); g < std::min(end, f + 6); ++g) {
                char value[24];
                std::snprintf(value, sizeof value, "%s%+.3f", g == f ? " | " : " ", double(stereo[2 * g]) / kFullScale);
                around += value;
            }
            r.jumps.push_back({f, 0, jump, around});
        }
    }
}

std::string Seconds(uint64_t frame, uint64_t start)
{
    char text[32];
    // Both values become doubles before the subtraction, so a frame before the start gives a
    // negative time instead of wrapping round.
    std::snprintf(text, sizeof text, "%.3f s", (double(frame) - double(start)) / kRate);
    return text;
}

} // namespace

int SecondsFromEnvironment(int otherwise)
{
    const char* asked = std::getenv("VORN_SOAK_SECONDS");
    // Text that isn't a number reads as 0 and so becomes 1 second. The fallback is held to the
    // same range.
    return std::clamp(asked && *asked ? std::atoi(asked) : otherwise, 1, 3600);
}

std::string Figures::Summary() const
{
    char text[640];
    std::snprintf(text, sizeof text,
                  "soak %d s: %zu holes, longest silent run %d frames, largest jump %.4f; callbacks that found the "
                  "ring short %llu, resyncs longer than their kept audio %llu, device periods missed by the null "
                  "output's thread %llu, feeder CPU %.1f %% of device time, %.1f %% of the audio made (slowest block %.0f %%), player lock held up to "
                  "%.1f ms, feeder waited up to %.1f ms for it",
                  seconds, holes.size(), longestHole, largestJump, static_cast<unsigned long long>(emptyCalls),
                  static_cast<unsigned long long>(lateResyncs), static_cast<unsigned long long>(deviceLate),
                  100 * feederCpuShare, 100 * feederCpuPerMade, 100 * feederWorstBlockShare, lockHeldMs, feederWaitMs);
    return text;
}

std::string Figures::Explain() const
{
    std::string out;
    // Writes one line per fault. A length above zero marks a hole, and otherwise the size of the
    // jump is printed.
    auto describe = [&](const Fault& fault, const char* kind) {
        char line[160];
        if (fault.frames > 0)
            std::snprintf(line, sizeof line, "%s at %s, %d frames", kind, Seconds(fault.frame, startFrame).c_str(),
                          fault.frames);
        else
            std::snprintf(line, sizeof line, "%s at %s, %.4f of full scale", kind,
                          Seconds(fault.frame, startFrame).c_str(), fault.jump);
        out += line;
        if (!fault.around.empty())
            out += " (left:" + fault.around + ")";
        // The changes of the last half second before the device played it.
        const char* sep = "; after: ";
        for (const Change& c : changes) {
            // For a fault at frame 100000 this keeps the changes made from frame 77950 to 100000.
            // Adding to the change's frame, rather than subtracting from the fault's, avoids an
            // unsigned wrap for early faults.
            if (c.frame > fault.frame || c.frame + kRate / 2 < fault.frame)
                continue;
            std::snprintf(line, sizeof line, "%s%s at %s (%.1f ms, lock %.1f ms)", sep, c.what,
                          Seconds(c.frame, startFrame).c_str(), c.tookMs, c.lockMs);
            out += line;
            sep = ", ";
        }
        out += "\n";
    };
    for (const Fault& f : holes)
        describe(f, "hole");
    for (const Fault& f : jumps)
        describe(f, "jump");
    return out;
}

Figures Run(const std::string& folder, int seconds)
{
    Figures r;
    r.seconds = seconds;
    // Long runs loop the whole track, so a short fixture will do.
    const int trackSeconds = std::min(seconds, 20) + 5;
    const std::string a = MakeTone(folder, "a", 220, trackSeconds, true);
    const std::string b = MakeTone(folder, "b", 330, trackSeconds, true);
    const std::string clip0 = MakeTone(folder, "clip0", 440, 1, false);
    const std::string clip1 = MakeTone(folder, "clip1", 550, 1, false);
    if (a.empty() || b.empty() || clip0.empty() || clip1.empty()) {
        r.error = "sox or lame could not make the tracks";
        return r;
    }

    platform::AudioDevices::SetHardwareEnabled(false);
    // Reset and recording come before the console exists, because a RenderedFrames value later
    // serves directly as an index into the recording. Both have to count from the same point.
    NullAudioDevice::Reset();
    NullAudioDevice::SetRecording(true);
    NullAudioDevice::SetPeriodFrames(kPeriodFrames);
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
    LThreadRunOnMainThread::Init();
    std::vector<int32_t> heard;
    uint64_t end = 0;
    {
        // Declared before the console so that it is destroyed after it: the decks keep a plain
        // pointer to this chain.
        VSoundProcessChain effects;
        DJConsole console;
        console.AddDeck(kDeckA);
        console.AddDeck(kDeckB);
        DJDeck& deckA = *console.GetDeck(kDeckA);
        DJDeck& deckB = *console.GetDeck(kDeckB);
        if (!deckA.Load(a.c_str(), kBeat, 0) || !deckB.Load(b.c_str(), kBeat, 0)) {
            r.error = "the decks could not load the tracks";
            LThreadRunOnMainThread::Destroy();
            return r;
        }
        deckA.SetBPM(120, 0);
        deckB.SetBPM(120, 0);
        for (DJDeckPosition p : {kDeckA, kDeckB}) {
            // The order gives the processes their index: distortion is 0 and the high-pass is 1,
            // the number the on/off change below passes.
            effects.AddProcess(p, new VSoundProcess(CreateSoundProcessByType(kSoundProcessTypeDistortion), true));
            effects.AddProcess(p, new VSoundProcess(CreateSoundProcessByType(kSoundProcessTypeHighPass), true));
        }
        deckA.effectChain = &effects;
        deckB.effectChain = &effects;
        console.CmDeckPitchLock(kDeckA, true);
        console.CmDeckPitchLock(kDeckB, true);
        // Up to 23 seconds the track is long enough to play straight through. From 24 on, where
        // the track is 25 seconds long, both decks loop it.
        if (seconds > trackSeconds - 2) {
            console.CmDeckLoopTrack(kDeckA);
            console.CmDeckLoopTrack(kDeckB);
        }
        // Clip 0 plays on its own, clip 1 on deck A's beats.
        SoundClipList& clips = console.GetSoundClips();
        clips.Add(clip0.c_str());
        clips.Add(clip1.c_str());
        if (clips.Count() != 2) {
            r.error = "the sound clips could not be added";
            LThreadRunOnMainThread::Destroy();
            return r;
        }
        clips.Get(1)->SetBPM(120, 0);
        clips.Get(1)->syncDeck = kDeckA;
        console.EvSoundClipSync(1);

        // Declared after the console, so its threads are joined before the console is destroyed,
        // on the early return as well.
        const BackgroundLoad load(a, b);
        deckA.Play();
        deckB.Play();
        if (!console.IsOutputRunning()) {
            r.error = "the output did not start";
            LThreadRunOnMainThread::Destroy();
            return r;
        }
        // The output starts with the first deck; the second joins the mix
        // where the feeder writes, which the device plays a queue later.
        // The soak begins once both are heard, so that a track's own first
        // sample is not counted as a change's.
        {
            auto& loop = platform::EventLoop::Main();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Waits for a tenth of a second of each deck, dispatching loop events meanwhile.
            // Running out of the 10 seconds is no error here, and the soak then starts anyway.
            while ((console.GetHeardPosition(kDeckA) < kRate / 10 || console.GetHeardPosition(kDeckB) < kRate / 10) &&
                   std::chrono::steady_clock::now() < giveUp) {
                platform::LoopEvent event;
                if (loop.TakeNext(event, 1))
                    loop.Dispatch(event);
            }
        }
        auto& player = console.GetMainPlayer();
        // The counters are cleared right before the start frame is taken, to keep start-up work
        // out of the soak's figures.
        player.GetPlayer().ResetCallbackStatistics();
        player.ResetFeederStatistics();
        r.startFrame = NullAudioDevice::RenderedFrames();
        const double rates[] = {1.0, 1.03, 0.97, 1.05, 0.99};
        const LdB<signed char> gains[] = {LdB<signed char>(0), LdB<signed char>(-6), LdB<signed char>(3)};
        auto takeLockMs = [&] { return double(player.TakeOwnerLongestHoldNs()) * 1e-6; };
        auto timed = [&](const char* what, const std::function<void()>& change) {
            const auto began = std::chrono::steady_clock::now();
            const double cpuBefore = ThreadCpuMs();
            // Stamped before the change runs, so that a fault it causes can't carry an earlier
            // frame than the change and drop out of Explain's list.
            const uint64_t at = NullAudioDevice::RenderedFrames();
            takeLockMs();
            change();
            const double took = MsSince(began);
            const double cpu = ThreadCpuMs() - cpuBefore;
            r.changes.push_back({at, what, took, takeLockMs(), cpu});
        };
        r.changes.reserve(size_t(seconds) * 200);
        RunForDeviceFrames(r.startFrame + uint64_t(seconds) * kRate, r.changes, [&](uint64_t tick) {
            // The crossfader sweeps 20..80 and back, a step every 10 ms.
            const int phase = int(tick % 60);
            // This move bypasses timed and so isn't among the changes Explain lists.
            console.SetCrossFadePosition(20 + (phase < 30 ? phase : 60 - phase) * 2);
            if (tick % 10 == 3)
                timed("pitch", [&] { console.CtlDeckPitch(tick % 20 == 3 ? deckA : deckB, rates[(tick / 10) % 5]); });
            if (tick % 15 == 7)
                timed("equaliser", [&] {
                    console.CmDeckUpdateEQ(tick % 30 == 7 ? kDeckA : kDeckB, gains[(tick / 15) % 3], {},
                                           gains[(tick / 5) % 3], {}, {});
                });
            if (tick % 25 == 11)
                timed("deck B high-pass on/off", [&] {
                    effects.SetAppliedDeckPosition(1, unsigned(kDeckB), (tick / 25) % 2 == 0);
                    console.djntfProcessChainUpdate();
                });
            if (tick % 40 == 17)
                timed("cue point", [&] {
                    console.CmDeckSetCuePoint(tick % 80 == 17 ? kDeckA : kDeckB, 0);
                    // 1, 2 or 3 beats: whole cycles of both tones, so the loop itself joins smoothly.
                    console.CmDeckSetCueBeatLoopIndex(kDeckB, 0, int(tick / 40) % 3 + 3);
                });
            if (tick % 70 == 29)
                timed("cue loop on", [&] { console.CmDeckApplyCueBeatLoop(kDeckB, 0); });
            if (tick % 70 == 64)
                timed("cue loop off", [&] { console.CmDeckRemoveCueBeatLoop(kDeckB); });
            if (tick % 70 == 50)
                timed("seek", [&] { console.CmSeek(int((tick / 70) % 7 + 1) * kBeat, &deckA); });
            if (tick % 45 == 21) {
                // The clips alternate, 0 at tick 21 and 1 at tick 66, so each comes round after 90
                // ticks or 0.9 seconds. A clip lasts 1 second and can still be playing then, in
                // which case it is stopped first.
                const unsigned long id = (tick / 45) % 2;
                if (clips.IsActive(id))
                    timed("clip stop", [&] { console.StopPlayingClip(id); });
                timed(id ? "synced clip start" : "clip start", [&] { console.StartPlayingClip(id); });
            }
        }, takeLockMs);
        // Taken before Shutdown, so that whatever is recorded while the console winds down stays
        // out of the scan.
        end = NullAudioDevice::RenderedFrames();
        const double played = double(end - r.startFrame) / kRate;
        r.deviceLate = console.GetXruns().mainUnderruns;
        r.emptyCalls = player.GetPlayer().GetUnderrunCount();
        r.lateResyncs = player.GetPlayer().GetResyncOverrunCount();
        r.feederCpuShare = played > 0 ? double(player.GetFeederCpuNs()) * 1e-9 / played : 0;
        r.feederWorstBlockShare = player.GetFeederWorstBlockShare();
        // Audio made and audio played are kept apart because the feeder can make more than the
        // device plays. Both divisions are guarded against a run in which nothing was made or
        // played.
        const double made = double(player.GetFeederMadeFrames()) / kRate;
        r.feederCpuPerMade = made > 0 ? double(player.GetFeederCpuNs()) * 1e-9 / made : 0;
        r.lockHeldMs = double(player.GetOwnerWorstHoldNs()) * 1e-6;
        r.feederWaitMs = double(player.GetFeederWorstLockWaitNs()) * 1e-6;
        console.Shutdown();
        heard = NullAudioDevice::TakeRecorded();
    }
    LThreadRunOnMainThread::Destroy();
    NullAudioDevice::Reset();

    const size_t frames = heard.size() / 2;
    // From a quarter second past both decks being heard to the last period.
    const size_t first = size_t(r.startFrame) + kRate / 4;
    // Too short a recording would otherwise pass as one without faults, as FindFaults reports
    // nothing for an empty range.
    if (frames < size_t(seconds) * kRate || first >= frames) {
        r.error = "the device played less than asked";
        return r;
    }
    FindFaults(heard, first, std::min(frames, size_t(end)), r);
    return r;
}

} // namespace consolesoak
