/*
 * Holds application-wide state in file-level variables and passes window requests on to hooks that
 * the window layer installs. Each request tests its own hook, so a partly filled set works too.
 * Without menu hooks, disabling and enabling only move a counter.
 */
#include "LApplication.h"

#include "LApplicationLoopState.h"

#include "LAppFolder.h"
#include "LFile.h"
#include "LReadFile.h"
#include "LSignalObject.h"

#include <atomic>
#include <cstdio>

namespace {
constexpr const char* kRefFileFormat = "%s/resources/ref.txt";
}

void LApplication::GetRefFromResourcesRefTxt(char* out)
{
    // Emptied first, so that every early return leaves a valid empty string.
    out[0] = '\0';
    char folder[kMaxPathBytes];
    if (!LGetInstalledApplicationResourcesFolder(folder, sizeof folder))
        return;
    char path[kMaxPathBytes];
    // snprintf returns the length the whole path needs, so a result of 260 or more means it was
    // cut.
    if (snprintf(path, sizeof path, kRefFileFormat, folder) >= int(sizeof path))
        return;
    LReadFile file;
    if (file.Open(path) && !file.ReadLine(out, kMaxPathBytes))
        out[0] = '\0';
}

namespace {

std::atomic<bool> gLaunchedFromScheduler{false};
std::atomic<int> gMenuDisableCount{0};
LApplication::WindowHooks gWindowHooks;

// Made on first use (before the loop runs), closed at exit.
LSignalObject& EventLoopFinishedSignal()
{
    static LSignalObject signal;
    return signal;
}

} // namespace

void LApplication::SetLaunchedFromScheduler() { gLaunchedFromScheduler = true; }

bool LApplication::IsLaunchedFromScheduler() { return gLaunchedFromScheduler; }

// The flag is what deliveries to the main thread test on every post; the
// signal is for threads that wait for the end of the loop.
void LApplication::SetApplicationEventLoopFinished()
{
    // The flag goes first, so a thread woken by the signal already finds the loop marked as
    // finished.
    LApplicationSetEventLoopFinished();
    EventLoopFinishedSignal().Set();
}

bool LApplication::IsApplicationEventLoopFinished() { return LApplicationIsEventLoopFinished(); }

LSignalObjectRef LApplication::GetApplicationEventLoopFinishedSignal() { return EventLoopFinishedSignal(); }

void LApplication::ShowApplication()
{
    if (gWindowHooks.showApplication)
        gWindowHooks.showApplication();
}

bool LApplication::IsApplicationForeground()
{
    return gWindowHooks.isApplicationForeground && gWindowHooks.isApplicationForeground();
}

void LApplication::RemoveNotificationMark() {}

void LApplication::DisableMenus()
{
    if (gWindowHooks.disableMenus)
        gWindowHooks.disableMenus();
    else
        ++gMenuDisableCount;
}

void LApplication::EnableMenus()
{
    if (gWindowHooks.enableMenus)
        gWindowHooks.enableMenus();
    else
        --gMenuDisableCount;
}

// A count gathered before this call stays in gMenuDisableCount and is not handed to the new hooks.
void LApplication::SetWindowHooks(const WindowHooks& hooks) { gWindowHooks = hooks; }

int LApplication::GetMenuDisableCount() { return gMenuDisableCount; }
