#include "MainFileSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <utility>

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LThread.h"

#include "EventLoop.h"

MainFileSaver::MainFileSaver(Owner owner) : m_owner(std::move(owner)) { }

MainFileSaver::~MainFileSaver()
{
    Stop();
}

void MainFileSaver::Start()
{
    Start(m_owner.changes ? m_owner.changes() : 0);
}

void MainFileSaver::Start(std::uint64_t fileHolds)
{
    Stop();
    m_onDisk.clear();
    if (m_owner.changes)
        m_takenChanges = m_onDiskChanges = fileHolds;
    else if (!m_owner.state || !m_owner.state(m_onDisk))
        m_onDisk.clear();
    m_started = true;
    Arm(kCheckMs);
}

void MainFileSaver::FinishSoon()
{
    // A take under way is left: its state may be older than now.
    Stop(false);
    if (m_owner.changes && !m_failed) {
        // The state the file holds, or will once the running write ends.
        const std::uint64_t written = m_writing ? m_inFlightChanges : m_onDiskChanges;
        if (written == m_owner.changes())
            return;
    }
    if (m_owner.changes)
        m_takenChanges = m_owner.changes();
    // A running write holds an older state: the last one follows it.
    const StateStep step = TakeWholeState();
    std::string state = std::move(m_taking);
    m_taking.clear();
    if (step == StateStep::kWhole && (m_owner.changes || state != m_onDisk || m_failed))
        StartWrite(m_owner.path ? m_owner.path() : std::string(), std::move(state));
}

bool MainFileSaver::WaitFinished(std::string& error)
{
    Stop();
    error = m_failed ? m_lastError : std::string();
    return !m_failed;
}

MainFileSaver::StateStep MainFileSaver::TakeWholeState()
{
    StateStep step = TakeStep(true);
    while (step == StateStep::kMore)
        step = TakeStep(false);
    return step;
}

void MainFileSaver::Stop()
{
    Stop(true);
}

void MainFileSaver::Stop(bool waitForWorker)
{
    m_started = false;
    m_takeRuns = false;
    m_taking.clear();
    if (m_timer != 0) {
        platform::EventLoop::Main().RemoveSource(m_timer);
        m_timer = 0;
    }
    if (!waitForWorker)
        return;
    if (m_writing) {
        WaitForWrite();
        CollectWrite();
    }
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_worker.join();
        m_quit = false;
    }
}

void MainFileSaver::WaitForWrite()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done.load(std::memory_order_acquire); });
}

void MainFileSaver::CheckSoon()
{
    m_nextTake = {};
    if (m_started)
        Arm(0);
}

void MainFileSaver::Written(const std::string& state)
{
    if (m_owner.changes)
        m_takenChanges = m_onDiskChanges = m_owner.changes();
    else
        m_onDisk = state;
}

void MainFileSaver::Arm(unsigned ms)
{
    if (m_timer != 0)
        platform::EventLoop::Main().RemoveSource(m_timer);
    m_timer = platform::EventLoop::Main().AddTimer(ms, [this] {
        m_timer = 0;
        Tick();
    });
}

void MainFileSaver::Tick()
{
    if (!CollectWrite()) {
        Arm(kWritingPollMs);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const bool first = !m_takeRuns;
    const Clock::time_point begun = Clock::now();
    if (first) {
        if (!HasChanged()) {
            Arm(kCheckMs);
            return;
        }
        // A write just collected while the state kept changing: the next
        // take waits for its turn rather than following at once.
        if (begun < m_nextTake) {
            Arm(unsigned(std::chrono::ceil<std::chrono::milliseconds>(m_nextTake - begun).count()));
            return;
        }
        if (m_owner.changes)
            m_takenChanges = m_owner.changes();
        m_takeRuns = true;
        m_takeCost = {};
        m_nextTake = begun + std::chrono::milliseconds(kCheckMs);
    }
    const StateStep step = TakeStep(first);
    m_takeCost += Clock::now() - begun;
    if (step == StateStep::kMore) {
        Arm(kStepGapMs);
        return;
    }
    m_takeRuns = false;
    // A big state costs the main thread in proportion: its takes are spaced
    // so that they keep to a small share of its time.
    m_nextTake = std::max(m_nextTake, Clock::now() + m_takeCost * (kTakeShareInverse - 1));
    std::string state = std::move(m_taking);
    m_taking.clear();
    if (step == StateStep::kWhole && (m_owner.changes || state != m_onDisk || m_failed))
        StartWrite(m_owner.path ? m_owner.path() : std::string(), std::move(state));
    Arm(m_writing ? kWritingPollMs : kCheckMs);
}

bool MainFileSaver::HasChanged() const
{
    // A failed write is tried again whatever the count says.
    return !m_owner.changes || m_failed || m_owner.changes() != m_takenChanges;
}

MainFileSaver::StateStep MainFileSaver::TakeStep(bool first)
{
    if (m_owner.stateStep)
        return m_owner.stateStep(m_taking, first);
    m_taking.clear();
    return m_owner.state && m_owner.state(m_taking) ? StateStep::kWhole : StateStep::kNone;
}

bool MainFileSaver::CollectWrite()
{
    if (!m_writing)
        return true;
    if (!m_done.load(std::memory_order_acquire))
        return false;
    m_writing = false;
    bool ok = false;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ok = m_resultOk;
        error = m_resultError;
        // The next take fills the written state's memory again: a state of
        // many megabytes is neither grown by copies nor faulted in page by
        // page anew.
        if (m_taking.empty() && m_taking.capacity() < m_resultState.capacity())
            m_taking.swap(m_resultState);
        m_resultState = std::string();
    }
    if (ok) {
        // With a change count the state written need not be kept.
        if (!m_owner.changes)
            m_onDisk = std::move(m_inFlight);
        m_onDiskChanges = m_inFlightChanges;
        ++m_writes;
    } else {
        m_lastError = error;
    }
    m_inFlight.clear();
    if (ok == m_failed) {
        // Only the changes between working and failing are told.
        m_failed = !ok;
        if (m_owner.report)
            m_owner.report(ok, error);
    }
    return true;
}

void MainFileSaver::StartWrite(std::string path, std::string state)
{
    // A write handed over while one runs follows it; the result collected is
    // the last one's.
    m_inFlightChanges = m_takenChanges;
    if (!m_owner.changes)
        m_inFlight = state;
    // One thread for the saver's life rather than one a write: a big import
    // writes every few seconds.
    if (!m_worker.joinable())
        m_worker = std::thread([this] { Serve(); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobPath = std::move(path);
        m_jobState = std::move(state);
        m_jobRender = m_owner.render;
        m_pending = true;
        m_done.store(false, std::memory_order_release);
    }
    m_writing = true;
    m_wake.notify_one();
}

void MainFileSaver::Serve()
{
    // Behind the window and the audio: a big library's text takes a while,
    // and nobody waits for it but a quit.
    LSetCurrentThreadPriority(LThread::kPriorityBackground);
    pthread_setname_np(pthread_self(), "file saver");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A write handed over before the end is still done.
        m_wake.wait(lock, [this] { return m_pending || m_quit; });
        if (!m_pending)
            return;
        m_pending = false;
        const std::string path = std::move(m_jobPath);
        std::string state = std::move(m_jobState);
        const auto render = std::move(m_jobRender);
        lock.unlock();
        std::string error = "its contents could not be made";
        std::string rendered;
        bool ok = false;
        if (!render)
            ok = WriteFileNow(path, state, error);
        else if (render(state, rendered))
            ok = WriteFileNow(path, rendered, error);
        lock.lock();
        m_resultOk = ok;
        m_resultError = std::move(error);
        m_resultState = std::move(state);
        // Done once no other write waits.
        if (!m_pending) {
            m_done.store(true, std::memory_order_release);
            m_finished.notify_all();
        }
    }
}

bool MainFileSaver::WriteFileNow(const std::string& path, const std::string& bytes, std::string& error)
{
    if (path.empty()) {
        error = "no file to write";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        LFile::CreateFolderTree(path.substr(0, slash).c_str());
    // The program's own files only: a link or a pipe planted in their place
    // is neither written through nor replaced.
    LAtomicFileWriter writer;
    errno = 0;
    if (writer.Begin(path.c_str(), kFileMode, LAtomicFileWriter::ModeForNewFile, LAtomicFileWriter::RegularFileOnly) &&
        writer.Write(bytes.data(), bytes.size()) && writer.Commit())
        return true;
    const int why = errno;
    if (!writer.Refusal().empty())
        error = "cannot write: " + writer.Refusal();
    else
        error = "cannot write \"" + path + "\"" + (why != 0 ? std::string(": ") + std::strerror(why) : std::string());
    return false;
}
