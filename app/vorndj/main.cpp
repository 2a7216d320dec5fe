// The program entry. Until the main window exists it reports its version and
// build date, which is what packagers and bug reports ask for first.
#include "LDateTime.h"
#include "LDebugSignalHandler.h"
#include "LProcessAsExe.h"
#include "LUnixAppInit.h"

#include <cstdio>
#include <cstring>

#ifndef VORN_VERSION
#define VORN_VERSION "0.1.0"
#endif

int main(int argc, char** argv)
{
    // Before anything else: crash and quit signals, and the thread registry
    // that start-up names the main thread in.
    LDebugInitDiagnostics();
    if (!LUnixAppInitCommon(argc, argv))
        return 1;
    // A child instance runs one job for its parent and ends.
    int exitStatus = 0;
    if (LProcessAsExeRunFromCommandLine(&exitStatus))
        return exitStatus;

    for (int i = 1; i < gargc; ++i) {
        if (std::strcmp(gargv[i], "--help") == 0 || std::strcmp(gargv[i], "-h") == 0) {
            std::printf("usage: vorndj [--version]\n");
            return 0;
        }
    }
    char date[LDateTime::kDateBytes];
    char clock[LDateTime::kClockBytes];
    LDateTime::GetDateTime(LDateTime::GetBuildDate(), date, clock);
    std::printf("Vorn DJ %s (built %s)\n", VORN_VERSION, date);
    return 0;
}
