// Where start-up and child instances name threads for the crash and hang
// diagnostics. The diagnostics install their functions here when they are
// set up; until then naming a thread does nothing.
#pragma once

struct LDebugThreadHooks {
    void (*startThread)(const char* name) = nullptr; // registers the calling thread
    void (*setName)(const char* name) = nullptr;     // renames the calling thread's entry
};

void LDebugThreadInstallHooks(const LDebugThreadHooks& hooks);

// Forward to the installed diagnostics, if any.
void LDebugThreadHookStartThread(const char* name);
void LDebugThreadHookSetName(const char* name);
