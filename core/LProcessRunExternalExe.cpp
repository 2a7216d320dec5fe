#include "LProcessRunExternalExe.h"

#include "LChildProcess.h"
#include "LFile.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr uint32_t kLongestWaitMs = 7200000; // two hours
constexpr uint32_t kPollSliceMs = 50;
constexpr const char* kProductName = "Vorn";
constexpr const char* kBundleExtension = ".app";
constexpr char kQuote = '"';
constexpr char kBlank = ' ';

enum Result { kDone = 0, kStopped = 1, kFailed = 2 };

void CopyCut(char* out, const char* text, size_t length)
{
    size_t n = length < kMaxPathChars ? length : kMaxPathChars;
    memcpy(out, text, n);
    out[n] = '\0';
}

// An ended child not yet collected.
bool IsZombie(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = fopen(path, "re");
    if (!file)
        return true;
    char state = 0;
    int matched = fscanf(file, "%*d (%*[^)]) %c", &state);
    fclose(file);
    return matched == 1 && state == 'Z';
}

int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits through the job for the child to end: 0 ended, 1 stopped, 2 out of
// time.
int AwaitEnd(LExternalProgramJob& job, LChildProcess& child)
{
    int exited = OpenProcessDescriptor(child.Pid());
    if (exited >= 0) {
        int waited = job.WaitForDescriptor(exited, kLongestWaitMs);
        close(exited);
        return waited;
    }
    // Without process descriptors: look again every slice.
    int never[2];
    if (pipe2(never, O_CLOEXEC) != 0)
        return 2;
    int waited = 2;
    for (uint32_t elapsed = 0; elapsed < kLongestWaitMs; elapsed += kPollSliceMs) {
        if (kill(child.Pid(), 0) != 0 || IsZombie(child.Pid())) {
            waited = 0;
            break;
        }
        if (job.WaitForDescriptor(never[0], kPollSliceMs) == 1) {
            waited = 1;
            break;
        }
    }
    close(never[0]);
    close(never[1]);
    return waited;
}

// Waits for the child through the job; its exit decides the result.
int WaitForChild(LExternalProgramJob& job, LChildProcess& child, const char* exe)
{
    int waited = AwaitEnd(job, child);
    if (waited != 0) {
        // Stopped or out of time: the program runs on by itself.
        child.Detach();
        return waited == 1 ? kStopped : kFailed;
    }
    int status = -1;
    if (!child.Wait(status))
        return kFailed;
    int code = LChildProcess::ExitCode(status);
    if (code == 0)
        return kDone;
    LStringLongTemplate<char> message;
    if (code > 0)
        message.sprintf("%s exited with status %d.", exe, code);
    else
        message.sprintf("%s ended abnormally.", exe);
    job.SetError(message);
    return kFailed;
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

bool LIsDotAppFile(const char* path)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcmp(extension, kBundleExtension) == 0;
}

int Process(LExternalProgramJob& job, const LProcessRunExternalExeData& data)
{
    // 1.-2. The executable and the rest.
    char exe[kMaxPathBytes];
    LStringLongTemplate<char> rest;
    if (!LSplitExecutableAndArguments(exe, rest, data.commandLine))
        return kFailed;

    // 3. It must exist; nothing is started otherwise.
    if (!exe[0] || !LFile::Exists(exe)) {
        LStringLongTemplate<char> message;
        message.sprintf("%s doesn't exist", exe);
        job.SetError(message);
        return kFailed;
    }

    // 4.-6. The argument vector: the executable as one argument, the rest
    // split by the command-line rules.
    LChildArguments arguments = LChildArguments::FromCommandLine(rest);
    arguments.items.insert(arguments.items.begin(), exe);

    // 7.-8. Start it; when waiting, tell the user what we wait for.
    LChildProcess child;
    if (!child.Start(arguments, LChildProcess::kNull, LChildProcess::kInherit))
        return kFailed;
    if (!data.wait) {
        child.Detach();
        return kDone;
    }
    char name[kMaxPathBytes];
    LFile::_GetFileNameFromPath(name, exe);
    LStringLongTemplate<char> status;
    status.sprintf("Waiting for %s", name);
    job.SetStatus(status, 0);
    status.sprintf("%s will resume when %s has exited.", kProductName, name);
    job.SetStatus(status, 1);
    return WaitForChild(job, child, exe);
}

int ProcessRunExternalApplication(LExternalProgramJob& job, const char* commandLine)
{
    LProcessRunExternalExeData data;
    data.commandLine = commandLine;
    data.wait = false;
    return Process(job, data);
}

int ProcessRunExternalApplicationWaitToFinish(LExternalProgramJob& job, const char* commandLine)
{
    LProcessRunExternalExeData data;
    data.commandLine = commandLine;
    data.wait = true;
    return Process(job, data);
}
