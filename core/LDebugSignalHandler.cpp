#include "LDebugSignalHandler.h"

#include "EventLoop.h"
#include "LDebugCrashRecord.h"
#include "LDebugHangDetector.h"
#include "LDebugXIString.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int kQuitWithoutLoopExitStatus = 0;

std::atomic<bool> sCrashed { false };

void Install(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask); // every signal blocked while a handler runs
    sigaction(signalNumber, &action, nullptr);
}

bool IsFaultSignal(int signalNumber)
{
    return signalNumber == SIGILL || signalNumber == SIGFPE || signalNumber == SIGSEGV || signalNumber == SIGBUS;
}

} // namespace

void LDebugSignalHandler(int signalNumber)
{
    if (sCrashed.exchange(true)) {
        // A crash after the first one (or inside the handler) asks nothing.
        if (IsFaultSignal(signalNumber))
            _exit(kCrashExitStatus);
        return;
    }
    // The report is offered at the next start, from this record.
    LDebugCrashRecordWrite(signalNumber);
    if (!IsFaultSignal(signalNumber))
        return; // SIGQUIT: the program goes on
    // What a normal exit would clean up.
    LDebugHangDetectorRemoveMarkerFromSignal();
    _exit(kCrashExitStatus);
}

void LIntTermSignalHandler(int)
{
    platform::EventLoop* loop = platform::EventLoop::Existing();
    if (loop != nullptr && loop->IsRunning()) {
        loop->QuitFromSignal();
        return;
    }
    // Nothing to wind down: leave as a normal exit would.
    LDebugHangDetectorRemoveMarkerFromSignal();
    _exit(kQuitWithoutLoopExitStatus);
}

bool LDebugHasCrashed()
{
    return sCrashed.load();
}

void LDebugInitDiagnostics()
{
    LDebugThreadInstallRegistryHooks();
    LDebugGetSystemFacts();
    LDebugCrashRecordPreparePath();

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    for (int signalNumber : { SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGBUS })
        Install(signalNumber, LDebugSignalHandler);
    for (int signalNumber : { SIGINT, SIGTERM })
        Install(signalNumber, LIntTermSignalHandler);
}
