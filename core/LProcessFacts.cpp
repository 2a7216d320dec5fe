#include "LProcessFacts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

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
    if (getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMemoryNoKnownLimit)
        return kMemoryNoKnownLimit;
    return uint32_t(limit.rlim_cur);
}

// Makes every missing folder of path, each with mode.
static bool MakeFolders(char* path, mode_t mode)
{
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash)
            *slash = 0;
        bool made = mkdir(path, mode) == 0 || errno == EEXIST;
        if (slash)
            *slash = '/';
        if (!made)
            return false;
        if (!slash)
            return true;
    }
}

// $XDG_DATA_HOME/vorn, or ~/.local/share/vorn.
static bool UserDataFolder(char* folder, size_t size)
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    int length;
    if (dataHome && dataHome[0] == '/')
        length = snprintf(folder, size, "%s/vorn", dataHome);
    else if (home && home[0] == '/')
        length = snprintf(folder, size, "%s/.local/share/vorn", home);
    else
        return false;
    return length > 0 && size_t(length) < size;
}

bool LMakeLogFolder()
{
    char folder[kLogFolderBytes];
    if (!UserDataFolder(folder, sizeof folder))
        return false;
    if (strlen(folder) + sizeof "/Logs" > sizeof folder)
        return false;
    strcat(folder, "/Logs");
    if (!MakeFolders(folder, 0755))
        return false;
    memcpy(gLogFolder, folder, sizeof folder);
    return true;
}
