// The saver that keeps a user file in step with the program: a burst of
// changes is one write holding the last state, nothing is written while
// nothing changed, a failure is told once and retried until a write
// succeeds (told once again), and a full file system (a small tmpfs of a
// private mount namespace) fails the write and leaves the old file whole.
#include "EventLoop.h"
#include "MainFileSaver.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Serves the main loop until done() holds or ms passed.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!platform::EventLoop::Main().IterateOnce(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SavedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("file-saver");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/sub/library.xml";
        MainFileSaver::Owner owner;
        owner.path = [this] { return path; };
        owner.state = [this](std::string& state) {
            state = current;
            return true;
        };
        // The file holds the state in brackets: made on the worker, whose
        // thread is noted.
        owner.render = [this](const std::string& state, std::string& bytes) {
            renderedOn.push_back(pid_t(syscall(SYS_gettid)));
            bytes = "[" + state + "]";
            return true;
        };
        owner.report = [this](bool ok, const std::string& error) { reports.push_back({ ok, error }); };
        saver = std::make_unique<MainFileSaver>(std::move(owner));
    }
    void TearDown() override
    {
        saver.reset();
        chmod((folder + "/sub").c_str(), 0755);
        fs::remove_all(folder);
    }
    struct Report {
        bool ok;
        std::string error;
    };

    std::string folder, path;
    std::string current = "<library/>";
    std::vector<Report> reports;
    std::vector<pid_t> renderedOn; // read once a write was collected
    std::unique_ptr<MainFileSaver> saver;
};

TEST_F(SavedFile, ABurstOfChangesIsOneWriteOfTheLastStateAndNoChangeWritesNothing)
{
    saver->Start();
    EXPECT_FALSE(fs::exists(path)) << "what was read is not written back";
    for (int i = 0; i < 5; ++i)
        current = "<library n=\"" + std::to_string(i) + "\"/>";
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(path) == "[" + current + "]" && saver->WriteCount() > 0; }, 5000));
    EXPECT_EQ(saver->WriteCount(), 1u);
    PumpUntil([] { return false; }, 2 * int(MainFileSaver::kCheckMs));
    EXPECT_EQ(saver->WriteCount(), 1u) << "nothing changed, nothing written";
    current = "<library n=\"again\"/>";
    saver->CheckSoon();
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(path) == "[" + current + "]" && saver->WriteCount() > 1; }, 1000))
        << "a check asked for runs at once";
    EXPECT_EQ(saver->WriteCount(), 2u);
    EXPECT_TRUE(reports.empty());
}

// Every write runs on one kept worker, not on the main thread nor on a
// thread of its own, and Stop ends that worker.
TEST_F(SavedFile, OneKeptWorkerWritesEveryChangeAndStopEndsIt)
{
    saver->Start();
    for (unsigned write = 1; write <= 4; ++write) {
        current = "<library n=\"" + std::to_string(write) + "\"/>";
        saver->CheckSoon();
        ASSERT_TRUE(PumpUntil([&] { return saver->WriteCount() == write; }, 5000)) << write;
    }
    ASSERT_EQ(renderedOn.size(), 4u);
    const pid_t worker = renderedOn[0];
    EXPECT_NE(worker, pid_t(syscall(SYS_gettid)));
    for (pid_t on : renderedOn)
        EXPECT_EQ(on, worker);
    const std::string task = "/proc/self/task/" + std::to_string(worker);
    EXPECT_TRUE(fs::exists(task)) << "kept between writes";
    saver->Stop();
    EXPECT_FALSE(fs::exists(task)) << "ended by Stop";
    EXPECT_FALSE(saver->IsRunning());
}

// Root passes every permission check: the test's thread drops that power
// while the folder is read-only. The saver's worker is made at its first
// write, from the test's thread, and keeps the reduced power: the test's
// thread takes its own back at once, and only the folder's mode decides.
TEST_F(SavedFile, AFailureIsToldOnceRetriedAndToldAgainWhenAWriteSucceeds)
{
    fs::create_directories(folder + "/sub");
    saver->Start();
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    ASSERT_EQ(syscall(SYS_capget, &header, saved), 0);
    __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    ASSERT_EQ(syscall(SYS_capset, &header, reduced), 0);
    ASSERT_EQ(chmod((folder + "/sub").c_str(), 0555), 0);
    current = "<library kept=\"1\"/>";
    ASSERT_TRUE(PumpUntil([&] { return !reports.empty(); }, 5000));
    ASSERT_EQ(syscall(SYS_capset, &header, saved), 0);
    PumpUntil([] { return false; }, 3 * int(MainFileSaver::kCheckMs));
    ASSERT_EQ(reports.size(), 1u) << "told once, however often it is tried";
    EXPECT_FALSE(reports[0].ok);
    EXPECT_NE(reports[0].error.find("Permission denied"), std::string::npos) << reports[0].error;
    EXPECT_TRUE(saver->HasFailed());
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(chmod((folder + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(path) == "[" + current + "]" && reports.size() > 1; }, 5000))
        << "written once it can be";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].ok);
    EXPECT_FALSE(saver->HasFailed());
}

// In a child with a mount namespace of its own: a 64 KiB tmpfs filled up
// refuses the write with ENOSPC and keeps the old file; with room again the
// write goes through. Exit codes say which step failed.
int WriteOnAFullTmpfs(const std::string& mountPoint)
{
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to, a user namespace of our own gives it.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 10;
        auto writeText = [](const char* file, const std::string& text) {
            const int fd = open(file, O_WRONLY);
            const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                close(fd);
            return ok;
        };
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return 11;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 12;
    if (mount("vorn-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        return 13;
    const std::string target = mountPoint + "/library.xml";
    std::string error;
    if (!MainFileSaver::WriteFileNow(target, "old", error))
        return 14;
    // Fill the rest of it.
    const std::string filler = mountPoint + "/filler";
    {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'x');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0)
            close(fd);
    }
    const std::string bytes(32 * 1024, 'n');
    if (MainFileSaver::WriteFileNow(target, bytes, error))
        return 15;
    if (error.find("No space left on device") == std::string::npos)
        return 16;
    if (ReadFile(target) != "old")
        return 17;
    unlink(filler.c_str());
    if (!MainFileSaver::WriteFileNow(target, bytes, error) || ReadFile(target) != bytes)
        return 18;
    umount(mountPoint.c_str());
    return 0;
}

TEST_F(SavedFile, AFullFileSystemFailsTheWriteAndKeepsTheOldFile)
{
    const std::string mountPoint = folder + "/small";
    fs::create_directories(mountPoint);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(WriteOnAFullTmpfs(mountPoint));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    if (code == 10 || code == 11 || code == 12 || code == 13)
        GTEST_SKIP() << "no tmpfs can be mounted here (step " << code << ")";
    EXPECT_EQ(code, 0) << "failed at step " << code;
}

// An owner with a change count and a state taken in steps: while the count
// stands still no step is taken at all; a change is written whole after a
// take in several steps, with the main loop serving other sources between
// them; a change made during the take is written by the next one.
TEST(CountedSaver, NothingIsTakenWhileNothingChangedAndAChangeIsTakenInStepsBetweenOtherEvents)
{
    std::string pattern = testsupport::TempPattern("counted-saver");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/library.xml";
    std::vector<std::string> parts = { "a", "b", "c", "d", "e" };
    std::uint64_t count = 1;
    int steps = 0;
    std::size_t next = 0;
    int otherEvents = 0;
    int otherEventsInTake = 0;
    bool inTake = false;
    MainFileSaver::Owner owner;
    owner.path = [&] { return path; };
    owner.changes = [&] { return count; };
    owner.stateStep = [&](std::string& state, bool first) {
        ++steps;
        if (first) {
            state.clear();
            next = 0;
            inTake = true;
        }
        state += parts[next++];
        if (next < parts.size())
            return MainFileSaver::StateStep::kMore;
        inTake = false;
        return MainFileSaver::StateStep::kWhole;
    };
    auto saver = std::make_unique<MainFileSaver>(std::move(owner));
    saver->Start();
    PumpUntil([] { return false; }, 2 * int(MainFileSaver::kCheckMs));
    EXPECT_EQ(steps, 0) << "no change, no state taken";
    EXPECT_FALSE(fs::exists(path));

    // Another source of the main loop, as the window's events are.
    std::function<void()> rearm;
    unsigned other = 0;
    rearm = [&] {
        other = platform::EventLoop::Main().AddTimer(0, [&] {
            other = 0;
            ++otherEvents;
            if (inTake)
                ++otherEventsInTake;
            rearm();
        });
    };
    rearm();
    ++count;
    saver->CheckSoon();
    ASSERT_TRUE(PumpUntil([&] { return saver->WriteCount() == 1; }, 5000));
    EXPECT_EQ(ReadFile(path), "abcde");
    EXPECT_EQ(steps, 5);
    EXPECT_GT(otherEventsInTake, 0) << "the loop served other sources between the steps";

    parts = { "x", "y" };
    ++count;
    saver->CheckSoon();
    ASSERT_TRUE(PumpUntil([&] { return saver->WriteCount() == 2; }, 5000));
    EXPECT_EQ(ReadFile(path), "xy");
    const int stepsAfter = steps;
    PumpUntil([] { return false; }, 2 * int(MainFileSaver::kCheckMs));
    EXPECT_EQ(steps, stepsAfter) << "written, and no change since";
    EXPECT_EQ(saver->WriteCount(), 2u);
    platform::EventLoop::Main().RemoveSource(other);
    saver.reset();
    fs::remove_all(folder);
}

// A gate the worker's render waits at, opened by the test.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Waits until count renders arrived at the gate.
    void WaitArrived(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_arrived >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_arrived = 0;
};

// The quit's last write: the main thread takes the state only when it
// changed since the state the file holds or the running write writes, and
// hands it to the worker without waiting for it (nor for a write still
// running); whatever the timing, the file ends with the last state.
TEST(CountedSaver, TheQuitsLastWriteTakesOnlyAChangedStateAndLeavesTheWritingToTheWorker)
{
    struct Case {
        const char* what;
        bool changeBeforeQuit;  // a change since the last take
        bool writeRunsAtQuit;   // a write of the state before runs at the quit
        bool changeAfterIt;     // ... and the state changed again after its take
        int takesAtQuit;        // whole takes the quit makes
    };
    const Case cases[] = {
        { "nothing changed since the start", false, false, false, 0 },
        { "a change since the last write", true, false, false, 1 },
        { "the running write holds the last state", true, true, false, 0 },
        { "a change while a write runs", true, true, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pattern = testsupport::TempPattern("quit-saver");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string folder = pattern;
        const std::string path = folder + "/library.xml";
        std::ofstream(path) << "[as read]";
        std::uint64_t count = 7;
        std::string current = "as read";
        int takes = 0;
        Gate gate;
        std::atomic<pid_t> renderedOn { 0 };
        MainFileSaver::Owner owner;
        owner.path = [&] { return path; };
        owner.changes = [&] { return count; };
        owner.stateStep = [&](std::string& state, bool first) {
            if (first) {
                ++takes;
                state.clear();
            }
            state = current;
            return MainFileSaver::StateStep::kWhole;
        };
        owner.render = [&](const std::string& state, std::string& bytes) {
            gate.Pass();
            renderedOn = pid_t(syscall(SYS_gettid));
            bytes = "[" + state + "]";
            return true;
        };
        MainFileSaver saver(std::move(owner));
        saver.Start(count);
        if (c.writeRunsAtQuit) {
            gate.Close();
            current = "before the quit", ++count;
            saver.CheckSoon();
            ASSERT_TRUE(PumpUntil([&] { return takes == 1; }, 5000));
            gate.WaitArrived(1);
            if (c.changeAfterIt)
                current = "changed while it was written", ++count;
        } else if (c.changeBeforeQuit) {
            current = "changed", ++count;
        }
        gate.Close(); // the quit's own write, if any, waits here
        const int takesBefore = takes;
        saver.FinishSoon(); // returns while every write is held at the gate
        EXPECT_EQ(takes - takesBefore, c.takesAtQuit);
        gate.Open();
        std::string error;
        EXPECT_TRUE(saver.WaitFinished(error)) << error;
        EXPECT_EQ(ReadFile(path), "[" + current + "]");
        if (c.changeBeforeQuit) {
            EXPECT_NE(renderedOn.load(), pid_t(syscall(SYS_gettid))) << "rendered on the main thread";
        }
        EXPECT_FALSE(saver.IsRunning());
        fs::remove_all(folder);
    }
}

} // namespace
