/*
 * Starts a program with posix_spawn, optionally piping its standard input and output, and collects
 * its end. Start sets up each stream through PrepareStream, keeps the parent's pipe ends in the
 * object and stores the process id. A positive m_pid means a child that is still to be collected;
 * Wait, HasEnded, Release and Detach each give it up once, so no process id is waited for twice.
 */
#include "LChildProcess.h"

#include "LCommandLineArgumentStringExpander.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kNullDevice = "/dev/null";

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        close(fd);
    // The reset makes a second close harmless, as when the destructor follows CloseInput.
    fd = -1;
}

// Sets up one standard stream of the child: a pipe end stays with the parent
// (close-on-exec), the other becomes the child's stream.
bool PrepareStream(posix_spawn_file_actions_t& actions, LChildProcess::Stream stream, int target,
                   bool childReads, int& parentEnd, int& childEnd)
{
    switch (stream) {
    case LChildProcess::kInherit:
        return true;
    case LChildProcess::kNull:
        return posix_spawn_file_actions_addopen(&actions, target, kNullDevice, childReads ? O_RDONLY : O_WRONLY,
                                                0) == 0;
    case LChildProcess::kPipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        // ends[0] is the read end: a child that reads gets it and the parent keeps ends[1]. Both
        // are stored before the next call can fail, so Start can close them.
        childEnd = childReads ? ends[0] : ends[1];
        parentEnd = childReads ? ends[1] : ends[0];
        // dup2 onto the standard stream clears close-on-exec for the child only.
        return posix_spawn_file_actions_adddup2(&actions, childEnd, target) == 0;
    }
    }
    return false;
}

} // namespace

LChildArguments::LChildArguments(const char* const* argv)
{
    for (; argv && *argv; ++argv)
        items.emplace_back(*argv);
}

LChildArguments LChildArguments::FromCommandLine(const char* commandLine)
{
    LChildArguments arguments;
    LCommandLineArgumentStringExpander expander(commandLine);
    while (expander.NextArgument())
        arguments.items.emplace_back(expander.GetArgument().c_str());
    return arguments;
}

std::vector<char*> LChildArguments::Pointers() const
{
    std::vector<char*> pointers;
    for (const std::string& item : items)
        pointers.push_back(const_cast<char*>(item.c_str()));
    // The terminator is there even without items; Start then sees a null argv[0] and refuses.
    pointers.push_back(nullptr);
    return pointers;
}

LChildProcess::~LChildProcess()
{
    CloseInput();
    CloseOutput();
}

bool LChildProcess::Start(const LChildArguments& arguments, Stream input, Stream output, Stream error)
{
    std::vector<char*> argv = arguments.Pointers();
    return Start(argv.data(), input, output, error);
}

bool LChildProcess::Start(const char* const* argv, Stream input, Stream output, Stream error)
{
    // Drops a status that HasEnded kept for an earlier child, so Wait cannot report it for this
    // one.
    m_collected = false;
    if (m_pid > 0 || !argv || !argv[0] || !argv[0][0] || error == kPipe) {
        errno = EINVAL;
        return false;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    int childInput = -1, childOutput = -1;
    bool prepared = PrepareStream(actions, input, STDIN_FILENO, true, m_input, childInput) &&
                    PrepareStream(actions, output, STDOUT_FILENO, false, m_output, childOutput);
    int unusedEnd = -1, unusedChildEnd = -1;
    prepared = prepared && PrepareStream(actions, error, STDERR_FILENO, false, unusedEnd, unusedChildEnd);
    // Stays EINVAL when a stream could not be prepared, which leads into the failure branch below.
    int spawnError = EINVAL;
    if (prepared) {
        char* const* args = const_cast<char* const*>(argv);
        spawnError = strchr(argv[0], '/') ? posix_spawn(&m_pid, argv[0], &actions, nullptr, args, environ)
                                     : posix_spawnp(&m_pid, argv[0], &actions, nullptr, args, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies must go even on success: while it holds the write end of the output
    // pipe, reading that pipe never reaches the end.
    CloseDescriptor(childInput);
    CloseDescriptor(childOutput);
    if (spawnError != 0) {
        m_pid = -1;
        CloseInput();
        CloseOutput();
        // posix_spawn returns its error instead of setting errno; it is stored last because the
        // closes above may change errno.
        errno = spawnError;
        return false;
    }
    return true;
}

int LChildProcess::ReleaseInput()
{
    int fd = m_input;
    m_input = -1;
    return fd;
}

int LChildProcess::ReleaseOutput()
{
    int fd = m_output;
    m_output = -1;
    return fd;
}

void LChildProcess::CloseInput() { CloseDescriptor(m_input); }

void LChildProcess::CloseOutput() { CloseDescriptor(m_output); }

bool LChildProcess::Wait(int& status)
{
    status = -1;
    // HasEnded has already reaped this child, so another waitpid would fail. The kept status is
    // handed out once.
    if (m_collected) {
        m_collected = false;
        status = m_status;
        return true;
    }
    if (m_pid <= 0)
        return false;
    pid_t result;
    do
        result = waitpid(m_pid, &status, 0);
    while (result < 0 && errno == EINTR);
    m_pid = -1;
    return result > 0;
}

bool LChildProcess::HasEnded(int& status)
{
    status = -1;
    if (m_pid <= 0)
        return false;
    // 0 means still running. A failed wait also forgets the child and returns false, so false
    // alone does not prove that it runs.
    pid_t result = waitpid(m_pid, &status, WNOHANG);
    if (result == 0)
        return false;
    m_pid = -1;
    m_collected = result > 0;
    m_status = status;
    return m_collected;
}

// The check matters because kill with -1 would signal every process the caller may signal.
bool LChildProcess::Kill(int signal) { return m_pid > 0 && kill(m_pid, signal) == 0; }

pid_t LChildProcess::Release()
{
    pid_t pid = m_pid;
    m_pid = -1;
    return pid;
}

int LChildProcess::ExitCode(int status)
{
    // A child that called exit(3) gives 3; one ended by a signal gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void LChildProcess::Detach()
{
    CloseInput();
    CloseOutput();
    // Release clears m_pid, so a later Wait cannot compete with the thread for the same child.
    CollectInBackground(Release());
}

void LChildProcess::CollectInBackground(pid_t pid)
{
    if (pid <= 0)
        return;
    // The thread holds its own copy of pid, so the LChildProcess may be destroyed meanwhile.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
