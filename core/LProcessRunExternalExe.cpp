#include "LProcessRunExternalExe.h"

#include "LChildProcess.h"
#include "LFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr uint32_t kLongestWaitMs = 7200000; // two hours
constexpr uint32_t kPollSliceMs = 50;
constexpr const char* kProductName = "Vorn DJ";
constexpr char kQuote = '"';
constexpr char kBlank = ' ';


void CopyCut(char* out, const char* text, size_t length)
{
    size_t n = length < kMaxPathChars ? length : kMaxPathChars;
    memcpy(out, text, n);
    out[n] = '\0';
}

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

// Waits through the job for the child to end: the child's process
// descriptor reads like a signal object that is set once it has ended.
int AwaitEnd(LProcessInterface& job, LChildProcess& child)
{
    int exited = OpenProcessDescriptor(child.Pid());
    if (exited >= 0) {
        int waited = job.ProcessWaitSignal(LSignalObjectRef(exited, -1), kLongestWaitMs);
        close(exited);
        return waited;
    }
    // Without process descriptors: look again every slice.
    int status;
    for (uint32_t elapsed = 0; elapsed < kLongestWaitMs; elapsed += kPollSliceMs) {
        if (child.HasEnded(status))
            return kWaitSignaled;
        if (job.ProcessWait(kPollSliceMs) == kWaitStopped)
            return kWaitStopped;
    }
    return kWaitTimedOut;
}

// Waits for the child through the job; its exit decides the result.
LProcessResult WaitForChild(LProcessInterface& job, LChildProcess& child, const char* exe)
{
    int waited = AwaitEnd(job, child);
    if (waited != kWaitSignaled) {
        // Stopped or out of time: the program runs on by itself.
        child.Detach();
        return waited == kWaitStopped ? kProcessStopped : kProcessFailed;
    }
    int status = -1;
    if (!child.Wait(status))
        return kProcessFailed;
    int code = LChildProcess::ExitCode(status);
    if (code == 0)
        return kProcessDone;
    if (code > 0)
        job.SetErrorF("%s exited with status %d.", exe, code);
    else
        job.SetErrorF("%s ended abnormally.", exe);
    return kProcessFailed;
}

} // namespace

bool LSplitExecutableAndArguments(char* exe, LStringLongTemplate<char>& args, const char* command)
{
    exe[0] = '\0';
    args.Empty();
    if (!command || !*command)
        return false;
    const char* rest;
    if (command[0] == kQuote) {
        if (!command[1])
            return false; // a lone double quote
        const char* close = strchr(command + 1, kQuote);
        size_t length = close ? size_t(close - command - 1) : strlen(command + 1);
        CopyCut(exe, command + 1, length);
        rest = close ? close + 1 : "";
    } else {
        const char* blank = strchr(command, kBlank);
        size_t length = blank ? size_t(blank - command) : strlen(command);
        CopyCut(exe, command, length);
        rest = blank ? blank + 1 : "";
    }
    args = rest;
    return true;
}

LProcessResult Process(LProcessInterface& job, const LProcessRunExternalExeData& data)
{
    // The executable and the rest.
    char exe[kMaxPathBytes];
    LStringLongTemplate<char> rest;
    if (!LSplitExecutableAndArguments(exe, rest, data.commandLine))
        return kProcessFailed;

    // It must exist; nothing is started otherwise.
    if (!exe[0] || !LFile::Exists(exe)) {
        job.SetErrorF("%s doesn't exist", exe);
        return kProcessFailed;
    }

    // The argument vector: the executable as one argument, the rest
    // split by the command-line rules.
    LChildArguments arguments = LChildArguments::FromCommandLine(rest);
    arguments.items.insert(arguments.items.begin(), exe);

    // Start it; when waiting, tell the user what we wait for.
    LChildProcess child;
    if (!child.Start(arguments, LChildProcess::kNull, LChildProcess::kInherit))
        return kProcessFailed;
    if (!data.wait) {
        child.Detach();
        return kProcessDone;
    }
    char name[kMaxPathBytes];
    LFile::_GetFileNameFromPath(name, exe);
    job.SetStatusF(0, "Waiting for %s", name);
    job.SetStatusF(1, "%s will resume when %s has exited.", kProductName, name);
    return WaitForChild(job, child, exe);
}

LProcessResult ProcessRunExternalApplication(LProcessInterface& job, const char* commandLine)
{
    LProcessRunExternalExeData data;
    data.commandLine = commandLine;
    data.wait = false;
    return Process(job, data);
}

LProcessResult ProcessRunExternalApplicationWaitToFinish(LProcessInterface& job, const char* commandLine)
{
    LProcessRunExternalExeData data;
    data.commandLine = commandLine;
    data.wait = true;
    return Process(job, data);
}
