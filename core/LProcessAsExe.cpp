#include "LProcessAsExe.h"

#include "LDebugThreadHooks.h"
#include "LProcessAsExeBase.h"
#include "LProcessAsExeElevatedInterface.h"
#include "LUnixAppInit.h"

#include <csignal>
#include <cstdio>
#include <cstring>

static constexpr int kCrashSignals[] = { SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGBUS };

// Records go straight to the descriptor; stdout is unbuffered as well so
// nothing a job prints can sit in a buffer and land inside a later record.
// A parent that has gone away makes writes fail instead of killing us.
static void PrepareOutput()
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    signal(SIGPIPE, SIG_IGN);
}

void LProcessAsExeRun(const char* name)
{
    // Diagnostics call the thread after its job.
    LDebugThreadHookSetName(name);
    // A crash ends the child at once; the parent sees it as a lost child.
    for (int crashSignal : kCrashSignals)
        signal(crashSignal, SIG_DFL);
    // The interface on standard output and input.
    PrepareOutput();
    LProcessAsExeInterface job;
    // Only a registered kind runs.
    if (LProcessAsExeBase* entry = LProcessAsExeBase::Find(name))
        entry->Run(job);
}

int LProcessAsExeRunElevated(const char* name, const char*)
{
    LDebugThreadHookSetName(name);
    PrepareOutput();
    LProcessAsExeElevatedInterface job;
    LProcessAsExeBase* entry = LProcessAsExeBase::Find(name);
    if (!entry)
        return kProcessFailed;
    return entry->Run(job);
}

bool LProcessAsExeRunFromCommandLine(int* exitStatus)
{
    if (gargc < 3)
        return false;
    if (strcmp(gargv[1], "-exe") == 0) {
        LProcessAsExeRun(gargv[2]);
        *exitStatus = 0;
        return true;
    }
    if (strcmp(gargv[1], "-elevated") == 0) {
        *exitStatus = LProcessAsExeRunElevated(gargv[2], gargc > 3 ? gargv[3] : nullptr) == kProcessDone ? 0 : 1;
        return true;
    }
    return false;
}
