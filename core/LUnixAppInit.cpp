#include "LUnixAppInit.h"

#include "LDebugThreadHooks.h"
#include "LProcessFacts.h"

#include <clocale>
#include <cstring>
#include <sys/resource.h>

static constexpr rlim_t kOpenFileLimit = 4096;
// What a desktop launcher of the old platform added as the first argument when it started an
// application; still dropped so that such a launcher cannot confuse the
// mode switches that look at position 1.
static constexpr char kOldLauncherArgumentPrefix[] = "-psn";

static char* sNoArguments[1] = { nullptr };
int gargc = 0;
char** gargv = sNoArguments;

static void SaveArgumentList(int argc, char** argv)
{
    char** saved = new char*[size_t(argc > 0 ? argc : 0) + 1];
    int count = 0;
    for (int i = 0; i < argc; ++i) {
        if (i == 1 && strncmp(argv[i], kOldLauncherArgumentPrefix, strlen(kOldLauncherArgumentPrefix)) == 0)
            continue;
        saved[count++] = argv[i];
    }
    saved[count] = nullptr;
    if (gargv != sNoArguments)
        delete[] gargv;
    gargv = saved;
    gargc = count;
}

// The environment says which locale the user wants. Numbers keep the "C"
// form so that decimal text written into settings and files reads back the
// same under every locale.
static void SetProcessLocale()
{
    static bool sDone = false;
    if (sDone)
        return;
    sDone = true;
    setlocale(LC_ALL, "");
    setlocale(LC_NUMERIC, "C");
}

static void RaiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kOpenFileLimit)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kOpenFileLimit ? kOpenFileLimit
                                                                                         : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit); // a refusal leaves the old limit
}

bool LUnixAppInitCommon(int argc, char** argv)
{
    // Diagnostics know the main thread.
    LDebugThreadHookStartThread("MAIN");
    // The file-creation mask stays the user's: every file and folder is
    //    created with the mode meant for it, and the umask may only narrow it.
    // The saved argument list.
    SaveArgumentList(argc, argv);
    // Locale.
    SetProcessLocale();
    // Open files: signal objects and sockets are waited on with poll(),
    //    so descriptors above 1023 are fine.
    RaiseOpenFileLimit();
    LMakeLogFolder();
    return true;
}

void LRemoveCommandLineArgument(int index)
{
    if (index < 0 || index >= gargc)
        return;
    for (int i = index; i < gargc; ++i)
        gargv[i] = gargv[i + 1];
    --gargc;
}
