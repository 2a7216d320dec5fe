/*
 * Finds processes by walking the numbered folders of /proc and comparing the program file's link
 * or the short name. LProcessObserver checks in Init that its process runs and opens a descriptor
 * for it; the wait uses that descriptor or, when there is none, polls. The observer owns the
 * descriptor and closes it when it watches anew or goes away.
 */
#include "LProcessList.h"

#include "LChildProcess.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kProcFolder = "/proc";
constexpr size_t kShortNameChars = 15; // the kernel's command name
constexpr uint32_t kPollSliceMs = 50;

bool IsPidName(const char* name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (!isdigit(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

// Calls visit(pid) for every process until it returns true.
template <class Visit>
bool ForEachProcess(Visit visit)
{
    DIR* dir = opendir(kProcFolder);
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (IsPidName(entry->d_name) && visit(pid_t(atoi(entry->d_name)))) {
            found = true;
            // Leaving by break rather than return lets closedir run after a match too.
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ReadShortName(pid_t pid, std::string& name)
{
    std::string path = std::string(kProcFolder) + "/" + std::to_string(pid) + "/comm";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[64];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The kernel ends the name with a newline, which must go before names are compared.
    name.assign(buffer, strcspn(buffer, "\n"));
    return true;
}

// Returns -1 when the kernel or the build has no such call, which sends the observer to polling.
int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

bool LGetProcessId(pid_t& pid, const char* path)
{
    pid = 0;
    if (!path || !*path)
        return false;
    return ForEachProcess([&](pid_t candidate) {
        std::string exe = std::string(kProcFolder) + "/" + std::to_string(candidate) + "/exe";
        char target[PATH_MAX];
        // readlink writes no NUL, so one byte is kept free for it. Where the link cannot be read,
        // the process is passed over.
        ssize_t n = readlink(exe.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return false;
        target[n] = '\0';
        if (strncmp(target, path, kMaxPathChars) != 0)
            return false;
        pid = candidate;
        return true;
    });
}

bool LRunApplicationToGetProcessId(const char* path, pid_t& pid)
{
    pid = 0;
    const char* argv[] = {path, nullptr};
    LChildProcess child;
    if (!path || path[0] != '/' || !child.Start(argv, LChildProcess::kNull, LChildProcess::kInherit))
        return false;
    pid = child.Pid();
    child.Detach();
    return true;
}

bool LIsApplicationRunning(const char* name)
{
    // A longer name could never match, as the kernel cuts names to 15 characters.
    if (!name || !*name || strlen(name) > kShortNameChars)
        return false;
    return ForEachProcess([&](pid_t pid) {
        std::string shortName;
        return ReadShortName(pid, shortName) && shortName == name;
    });
}

LProcessObserver::LProcessObserver(LProcessInterface& job, const char* path) : m_job(job)
{
    // The name comes first because Init puts it into its error text.
    LFile::_GetFileNameFromPath(m_name, path);
    pid_t pid = 0;
    // When nothing matches, pid stays 0 and Init reports the process as not running.
    LGetProcessId(pid, path);
    Init(pid);
}

LProcessObserver::LProcessObserver(LProcessInterface& job, const char* path, pid_t pid) : m_job(job)
{
    LFile::_GetFileNameFromPath(m_name, path);
    Init(pid);
}

LProcessObserver::~LProcessObserver() { StopWatching(); }

void LProcessObserver::StopWatching()
{
    if (m_exited >= 0)
        close(m_exited);
    // Resetting keeps a second call from closing a number that may by then belong to another file.
    m_exited = -1;
    m_notRunning = false;
}

void LProcessObserver::Init(pid_t pid)
{
    std::string shortName;
    if (pid <= 0 || !ReadShortName(pid, shortName)) {
        m_job.SetErrorF("%s is not running.", m_name);
        m_notRunning = true;
        return;
    }
    // Closes the descriptor of an earlier watch and clears an earlier failure.
    StopWatching();
    m_pid = pid;
    m_exited = OpenProcessDescriptor(pid);
}

int LProcessObserver::WaitForeverForApplicationToExit()
{
    if (m_notRunning)
        return kProcessFailed;
    if (m_exited >= 0) {
        LSignalObjectRef exited(m_exited, -1);
        return m_job.ProcessWaitSignal(exited, kWaitForeverMs) == kWaitStopped ? kProcessStopped : kProcessDone;
    }
    // Without process descriptors: look again every slice.
    for (;;) {
        // Signal 0 only tests for existence; another error, such as EPERM, means the process is
        // still there.
        if (kill(m_pid, 0) != 0 && errno == ESRCH)
            return kProcessDone;
        if (m_job.ProcessWait(kPollSliceMs) == kWaitStopped)
            return kProcessStopped;
    }
}
