/*
 * Holds two atomic function pointers through which thread-naming calls are forwarded; a null
 * pointer turns the call into a no-op.
 */
#include "LDebugThreadHooks.h"

#include <atomic>

using LThreadNameFunction = void (*)(const char*);

static std::atomic<LThreadNameFunction> sStartThread { nullptr };
static std::atomic<LThreadNameFunction> sSetName { nullptr };

void LDebugThreadInstallHooks(const LDebugThreadHooks& hooks)
{
    sStartThread = hooks.startThread;
    sSetName = hooks.setName;
}

void LDebugThreadHookStartThread(const char* name)
{
    // Loaded once, so the pointer tested is the one called even if hooks are replaced meanwhile.
    if (LThreadNameFunction function = sStartThread.load())
        function(name);
}

void LDebugThreadHookSetName(const char* name)
{
    if (LThreadNameFunction function = sSetName.load())
        function(name);
}
