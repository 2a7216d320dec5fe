/*
 * Settles the processor flags before main, and looks up the memory limit and the log folder when
 * asked.
 */
#include "LProcessFacts.h"

#include "LFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

// Constant initialisers are in place before any constructor runs, so nothing resets the flags
// afterwards.
bool gbOptCPUSupportRun = false;
bool gbOptCPUSupportMMX = false;
bool gbOptCPUSupportSSE = false;
bool gbOptCPUSupportSSE2 = false;
bool gbOptCPUSupportSSE3 = false;

char gLogFolder[kLogFolderBytes] = "";

// Runs before ordinary static initialisers so decoders built at static
// initialisation already see the flags.
__attribute__((constructor(101))) static void ProbeProcessorFeatures()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    gbOptCPUSupportMMX = __builtin_cpu_supports("mmx");
    gbOptCPUSupportSSE = __builtin_cpu_supports("sse");
    gbOptCPUSupportSSE2 = __builtin_cpu_supports("sse2");
    gbOptCPUSupportSSE3 = __builtin_cpu_supports("sse3");
#endif
    gbOptCPUSupportRun = true;
}

uint32_t LMemoryGetFreeHeapSize()
{
    rlimit limit {};
    // Testing against the 32-bit maximum before the cast keeps it from wrapping: a limit of 5 GiB
    // gives 4294967295, not 1073741824.
    if (getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMemoryNoKnownLimit)
        return kMemoryNoKnownLimit;
    return uint32_t(limit.rlim_cur);
}

bool LMakeLogFolder()
{
    // Filled in a local buffer so that gLogFolder keeps its old value on failure.
    char folder[kLogFolderBytes];
    LFile::GetUserDataFolderAppSubFolder("Logs", folder);
    if (folder[0] == 0 || !LFile::IsFolder(folder))
        return false;
    memcpy(gLogFolder, folder, sizeof folder);
    return true;
}
