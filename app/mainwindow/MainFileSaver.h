#pragma once
// Keeps one of the user's files in step with what the program holds, so a
// crash loses at most the last few seconds. Every check (a one-shot timer of
// the main loop, re-armed) asks the owner for its state, a quick copy; when
// it differs from what was last written, the saver's worker thread (made at
// its first write, kept and woken for each one, ended by Stop) turns it into
// the file's bytes and writes them through a temporary file and a rename. A
// burst of changes between two checks is one write, and the main loop never
// formats the file or waits on the disk. A failed write keeps the state, is
// told to the owner once, and is tried again at every check until one
// succeeds (told once as well).
//
// An owner with a big state (the library) gives a change count, so a check
// while nothing changed takes nothing, and takes its state in steps, each a
// bounded slice of the main loop's time.
//
// Main thread only, except the worker inside.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class MainFileSaver {
public:
    static constexpr unsigned kCheckMs = 1500;
    // While a write runs, how soon its end is looked for.
    static constexpr unsigned kWritingPollMs = 50;

    // Gaps between the steps of a state taken in steps: the main loop serves
    // the window in between.
    static constexpr unsigned kStepGapMs = 1;
    // While the state keeps changing (a big import), takes begin at most
    // every kCheckMs, and further apart when a take costs more than this
    // share of the main thread's time.
    static constexpr unsigned kTakeShareInverse = 20;

    enum class StateStep {
        kMore,  // more to take
        kWhole, // the state is whole
        kNone,  // nothing to write (see Owner::state)
    };

    struct Owner {
        // The file's path now (its folder is made when missing).
        std::function<std::string()> path;
        // The state now (main thread); false when there is nothing to write
        // (the file was never read whole, for instance).
        std::function<bool(std::string& state)> state;
        // Optional: a count that grows with every change of the state. A
        // check while it stands still takes no state; when it moved, the
        // state is written without comparing it with the last one (so none
        // is kept between writes).
        std::function<std::uint64_t()> changes;
        // Optional, instead of state: the state taken in steps. first starts
        // a new take into state; each call appends a bounded part.
        std::function<StateStep(std::string& state, bool first)> stateStep;
        // The file's bytes of a state, on the worker thread; none: the state
        // is the bytes.
        std::function<bool(const std::string& state, std::string& bytes)> render;
        // A write failed after the last one succeeded (ok false, why), or
        // succeeded after failures (ok true).
        std::function<void(bool ok, const std::string& error)> report;
    };

    explicit MainFileSaver(Owner owner);
    ~MainFileSaver(); // stops the checks and waits for a running write
    MainFileSaver(const MainFileSaver&) = delete;
    MainFileSaver& operator=(const MainFileSaver&) = delete;

    // Takes the owner's state now as what the file holds (just read, or
    // written by the owner itself) and checks every kCheckMs from now on.
    void Start();
    // The same for an owner with a change count, whose file holds the state
    // as it was at the count fileHolds (read at start-up, changed since).
    void Start(std::uint64_t fileHolds);
    // No more checks; waits for a running write and takes its result.
    void Stop();
    // A check now instead of at the next tick (a change the user expects to
    // see kept at once); the write itself still runs on the worker.
    void CheckSoon();
    // The owner wrote the file itself from this state.
    void Written(const std::string& state);

    // The last write, at the quit: no more checks, and the worker writes the
    // state now. With a change count, the main thread takes the state only
    // when it changed since the last take: a file that holds it already, or
    // a running write that writes it, is simply let finish. The main thread
    // never formats or writes, and need not wait here.
    void FinishSoon();
    // Waits for the last write and ends the worker: true when the file holds
    // the state FinishSoon found, else false with the reason in error.
    bool WaitFinished(std::string& error);

    bool IsRunning() const { return m_timer != 0 || m_writing; }
    bool HasFailed() const { return m_failed; }
    unsigned WriteCount() const { return m_writes; }

    // Writes bytes to path through a temporary file and a rename, making the
    // folder when missing; false with the reason in error. Any thread.
    static bool WriteFileNow(const std::string& path, const std::string& bytes, std::string& error);

private:
    void Stop(bool waitForWorker);
    void Arm(unsigned ms);
    void Tick();
    bool CollectWrite(); // true when no write runs any more
    bool HasChanged() const;
    StateStep TakeStep(bool first);
    void StartWrite(std::string path, std::string state);
    StateStep TakeWholeState(); // into m_taking, at once
    void Serve(); // the worker's loop
    void WaitForWrite();

    Owner m_owner;
    unsigned m_timer = 0;
    bool m_started = false;
    std::string m_onDisk;   // the state the file holds, as far as is known
    std::string m_inFlight; // the state the running write writes (without a change count)
    std::string m_taking;   // a state being taken in steps
    bool m_takeRuns = false;
    // When the next take may begin, and the main thread's time the running
    // take has cost so far.
    std::chrono::steady_clock::time_point m_nextTake {};
    std::chrono::steady_clock::duration m_takeCost {};
    std::uint64_t m_takenChanges = 0; // the change count when the last take began
    std::uint64_t m_inFlightChanges = 0; // ... of the state the running write writes
    std::uint64_t m_onDiskChanges = 0;   // ... of the state the file holds
    bool m_failed = false;
    std::string m_lastError; // why the last write failed
    unsigned m_writes = 0;

    bool m_writing = false; // a write was handed over and not yet collected
    std::thread m_worker;
    std::atomic<bool> m_done { false };
    // The hand-over to the worker and its result, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;     // a write or the end for the worker
    std::condition_variable m_finished; // a write done, for Stop
    bool m_pending = false;
    bool m_quit = false;
    std::string m_jobPath;
    std::string m_jobState;
    std::string m_resultState; // the state written last, its memory for the next take
    std::function<bool(const std::string& state, std::string& bytes)> m_jobRender;
    bool m_resultOk = false;
    std::string m_resultError;
};
