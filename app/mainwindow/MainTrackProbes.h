#pragma once
// What adding a list's files needs of each file (that it is there, needs no
// conversion and opens; its length, rate and tags), found ahead of the add
// by a few worker threads, so the main thread, which adds the tracks in the
// list's order, does no file work for them and keeps serving the window.
// A file the workers could not take as it is (missing, to be converted, not
// opened) is left to the add's own path, with its dialogs and reports.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct MainTrackProbe {
    bool usable = false; // there, no conversion needed, opened: the rest holds
    long long endSample = 0;
    int sampleRate = 0;
    std::string title, album, artist; // as tagged; empty when not
};

class MainTrackProbes {
public:
    using Probe = MainTrackProbe;
    // What a probe does; the real one by default (a test counts or slows it).
    using ProbeFunction = std::function<Probe(const std::string& path)>;

    static unsigned ThreadsForMachine();
    explicit MainTrackProbes(std::vector<std::string> paths, unsigned threads = ThreadsForMachine(),
                             ProbeFunction probe = Real);
    ~MainTrackProbes(); // stops the workers (each ends after its file)
    MainTrackProbes(const MainTrackProbes&) = delete;
    MainTrackProbes& operator=(const MainTrackProbes&) = delete;

    // The probe of path, once a worker made it: wait(ms) is called while it
    // is not (the caller's wait, which serves its event loop; false: stop).
    // False for a path not given, a probe taken already, or a stop.
    bool Take(const char* path, Probe& out, const std::function<bool(unsigned ms)>& wait);

    // The probe of the index-th path if a worker made it already (never
    // waits); false when not made yet, taken already, or out of range.
    bool TakeIfMade(std::size_t index, Probe& out);
    std::size_t Count() const { return m_paths.size(); }
    const std::string& PathAt(std::size_t index) const { return m_paths[index]; }

    static Probe Real(const std::string& path);

private:
    void Work();
    // Whether the first worker has made the probes' room and the index.
    bool Ready() const { return m_ready.load(std::memory_order_acquire); }

    const std::vector<std::string> m_paths;
    const ProbeFunction m_probe;
    std::unordered_map<std::string_view, std::size_t> m_index; // first entry of each path
    std::vector<Probe> m_probes;
    std::unique_ptr<std::atomic<unsigned char>[]> m_state; // 0 waiting, 1 made, 2 taken
    // The room and the index of a list of many thousands take the main
    // thread a tenth of a second: a worker makes them, the rest wait.
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_preparing { false };
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_workers;
};
