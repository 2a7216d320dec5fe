/*
 * Probes a list of files on worker threads while one consumer takes the results by path or by
 * index. The first worker to run makes the result slots and the path index, then m_ready lets the
 * others and the consumer in. Workers claim entries from a shared counter, and each entry goes
 * from waiting to made to taken. Taking is a load followed by a store, not one atomic step, so
 * only one thread may take.
 */
#include "MainTrackProbes.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <unistd.h>

#include "LAudioTagData.h"
#include "LThread.h"

#include "DJOpenTrack.h"
#include "FileConversion.h"
#include "LProcessInterfaceVoid.h"

namespace {

constexpr unsigned char kWaiting = 0;
constexpr unsigned char kMade = 1;
constexpr unsigned char kTaken = 2;
constexpr unsigned kWaitMs = 1;
// Below the main thread and the decks, in the batch class: on a busy machine
// the window answers first and the add waits (the tempo scan's workers yield
// to all three).
constexpr int kWorkerPriority = LThread::kPriorityBackground;

} // namespace

// hardware_concurrency may answer 0 when it cannot tell, which the clamp turns into 1; 6
// processors give 3 and 16 give 4.
unsigned MainTrackProbes::ThreadsForMachine()
{
    // Half the processors, at most four: the main thread, the tempo scan and
    // the decks keep theirs.
    return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

MainTrackProbes::MainTrackProbes(std::vector<std::string> paths, unsigned threads, ProbeFunction probe)
    : m_paths(std::move(paths)), m_probe(std::move(probe)), m_state(new std::atomic<unsigned char>[m_paths.size()])
{
    // Relaxed is enough: no worker exists yet, and starting a thread makes these writes visible to
    // it.
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        m_state[i].store(kWaiting, std::memory_order_relaxed);
    // No more workers than paths, and at least one: 3 paths with 4 threads asked give 3. An empty
    // list would still give 1, so the loop tests for it and starts none.
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::min<std::size_t>(m_paths.size(), 64))));
    for (unsigned i = 0; i < threads && !m_paths.empty(); ++i)
        m_workers.emplace_back([this] { Work(); });
}

MainTrackProbes::~MainTrackProbes()
{
    // Workers use the members until they return, so all are joined before any member goes; a probe
    // under way is finished first.
    m_stop.store(true);
    for (std::thread& worker : m_workers)
        worker.join();
}

void MainTrackProbes::Work()
{
    LSetCurrentThreadPriority(kWorkerPriority); // best effort, before the name tells what it is
    pthread_setname_np(pthread_self(), "track probe");
    // The exchange lets exactly one worker in; the others go on to the wait below.
    if (!m_preparing.exchange(true)) {
        m_probes.resize(m_paths.size());
        m_index.reserve(m_paths.size());
        for (std::size_t i = 0; i < m_paths.size(); ++i)
            m_index.emplace(m_paths[i], i);
        // Pairs with the acquire in Ready(): whoever sees true also sees the finished slots and
        // index. Neither is resized afterwards, so workers can fill different slots without a
        // lock.
        m_ready.store(true, std::memory_order_release);
    }
    while (!Ready()) {
        if (m_stop.load(std::memory_order_relaxed))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
    }
    // In the list's order, as the adds take them.
    for (std::size_t i = m_next++; i < m_paths.size() && !m_stop.load(std::memory_order_relaxed); i = m_next++) {
        m_probes[i] = m_probe(m_paths[i]);
        // Stored after the probe with release, so a reader that sees kMade sees the whole probe.
        m_state[i].store(kMade, std::memory_order_release);
    }
}

bool MainTrackProbes::Take(const char* path, Probe& out, const std::function<bool(unsigned ms)>& wait)
{
    // An empty list has no worker to make it ready, so it returns false instead of waiting on.
    while (!Ready())
        if (m_paths.empty() || !wait(kWaitMs))
            return false;
    const auto found = m_index.find(path != nullptr ? std::string_view(path) : std::string_view());
    if (found == m_index.end())
        return false;
    std::atomic<unsigned char>& state = m_state[found->second];
    while (state.load(std::memory_order_acquire) == kWaiting)
        if (!wait(kWaitMs))
            return false;
    // Already taken. A path listed twice ends here the second time, as the index leads to its
    // first entry only; TakeIfMade reaches the later one.
    if (state.load(std::memory_order_acquire) != kMade)
        return false;
    state.store(kTaken, std::memory_order_relaxed);
    out = std::move(m_probes[found->second]);
    return true;
}

bool MainTrackProbes::TakeIfMade(std::size_t index, Probe& out)
{
    if (index >= m_paths.size() || !Ready() || m_state[index].load(std::memory_order_acquire) != kMade)
        return false;
    m_state[index].store(kTaken, std::memory_order_relaxed);
    out = std::move(m_probes[index]);
    return true;
}

MainTrackProbes::Probe MainTrackProbes::Real(const std::string& path)
{
    Probe probe;
    // Each early return hands back a probe with usable still false, which leaves the file to the
    // add's own path.
    if (path.empty() || access(path.c_str(), F_OK) != 0 || FileConversion::NeedConvert(path.c_str()))
        return probe;
    LSoundSource source;
    LProcessInterfaceVoid quiet;
    if (DJOpenTrack(source, path.c_str(), quiet) != kProcessDone)
        return probe;
    probe.endSample = source.GetEndSample();
    probe.sampleRate = source.GetSampleRate();
    LAudioTagData tags;
    tags.ReadTags(path.c_str(), LAudioTagData::kWavKindAll);
    probe.title = tags.GetParm("TITLE", "");
    probe.album = tags.GetParm("ALBUM", "");
    probe.artist = tags.GetParm("ARTIST", "");
    probe.usable = true;
    return probe;
}
