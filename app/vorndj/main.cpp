// The program entry. Until the main window exists it reports its version and
// build date, which is what packagers and bug reports ask for first, and
// plays a sound file on the default device when asked to.
#include "EventLoop.h"
#include "LDateTime.h"
#include "LDebugSignalHandler.h"
#include "LEffectStagesInstall.h"
#include "LProcessInterfaceStandardError.h"
#include "ProcessGenSourceOpenSource.h"
#include "LProcessAsExe.h"
#include "LSoundPlayerLLCA.h"
#include "LSoundPlayerTemplate.h"
#include "LSoundSourceBase.h"
#include "LThreadRunOnMainThread.h"
#include "LUnixAppInit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef VORN_VERSION
#define VORN_VERSION "0.1.0"
#endif

namespace {


// Ends the event loop when the player reports that it stopped.
class QuitOnStop : public LSoundPlayerNotify {
public:
    void spntfStop(long) override { platform::EventLoop::Main().Quit(); }
};

// Plays the source on the default device until it ends or `seconds` passed
// (0: no limit). Returns the exit status.
int PlaySource(LSoundSource& source, int seconds)
{
    LThreadRunOnMainThread::Init();
    int status = 0;
    {
        QuitOnStop quit;
        LSoundPlayerTemplate<LSoundPlayerLLCA> player;
        player.notify = &quit;
        if (player.Start(source, 0)) {
            platform::EventLoop& loop = platform::EventLoop::Main();
            if (seconds > 0)
                loop.AddTimer(static_cast<uint32_t>(seconds) * 1000, [&loop] { loop.Quit(); });
            loop.Run();
        } else {
            std::fprintf(stderr, "vorndj: the sound device cannot play this file\n");
            status = 1;
        }
        player.notify = &player; // the stop while tearing down reports to nobody
    }
    LThreadRunOnMainThread::Destroy();
    return status;
}

int PlayFile(const char* path, int seconds)
{
    // The failure text of the open goes to standard error.
    LProcessInterfaceStandardError job("vorndj: ");
    LGenSourceOpenInterfaceProcess openInterface(job);
    LSoundSource source;
    if (ProcessGenSourceOpenSource(source, path, openInterface, false, "") != kProcessDone)
        return 1;
    return PlaySource(source, seconds);
}

} // namespace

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

    const char* playPath = nullptr;
    int seconds = 0;
    for (int i = 1; i < gargc; ++i) {
        if (std::strcmp(gargv[i], "--help") == 0 || std::strcmp(gargv[i], "-h") == 0) {
            std::printf("usage: vorndj [--version] [--play FILE [--seconds N]]\n");
            return 0;
        }
        if (std::strcmp(gargv[i], "--play") == 0 && i + 1 < gargc)
            playPath = gargv[++i];
        else if (std::strcmp(gargv[i], "--seconds") == 0 && i + 1 < gargc)
            seconds = std::max(0, std::atoi(gargv[++i]));
    }
    if (playPath) {
        LEffectsInstallGraphStages();
        return PlayFile(playPath, seconds);
    }

    char date[LDateTime::kDateBytes];
    char clock[LDateTime::kClockBytes];
    LDateTime::GetDateTime(LDateTime::GetBuildDate(), date, clock);
    std::printf("Vorn DJ %s (built %s)\n", VORN_VERSION, date);
    return 0;
}
