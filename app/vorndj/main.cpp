// The program entry: the special modes of a child instance, playing one file
// without any window (--play), and otherwise the main window.
#include "AudioDevice.h"
#include "RegularFile.h"
#include "DJConsole.h"
#include "EventLoop.h"
#include "LDateTime.h"
#include "LDebugSignalHandler.h"
#include "LCommandLinkButton.h"
#include "LComponent.h"
#include "LEffectStagesInstall.h"
#include "InstanceChannel.h"
#include "LAppFolder.h"
#include "LDebugHangDetector.h"
#include "LGuiInit.h"
#include "LInstaller.h"
#include "LMakerConsent.h"
#include "LSurvey.h"
#include "LMediaInputOpen.h"
#include "LProduct.h"
#include "LVideoFileSinks.h"
#include "VVideoRepairService.h"
#include "LProcessAsExe.h"
#include "LThreadRunOnMainThread.h"
#include "LUnixAppInit.h"
#include "LXMLSetting.h"
#include "LRealtime.h"
#include "RealtimeKit.h"
#include "EngineDialogs.h"
#include "LDBEdit.h"
#include "MainProgram.h"
#include "NullOutputCapture.h"
#include "TestSwitch.h"
#include "LProcessInterfaceStandardError.h"
#include "ProcessGenSourceGetError.h"
#include "ProcessGenSourceOpenSource.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

// Sanitizer builds only: the toolkit's process-wide allocations are left
// alone by the leak checker.
#include "GtkLeakSuppressions.h"

namespace {


// Ends the event loop when the console's output has stopped (the deck reached
// its end, or the player ran out of audio).
class QuitOnStop : public DJConsoleNotify {
public:
    explicit QuitOnStop(DJConsole& console) : console(console) {}
    void djcntfStop() override
    {
        if (!console.IsOutputRunning())
            platform::EventLoop::Main().Quit();
    }

private:
    DJConsole& console;
};

// Why the output did not start, from what the player and the track report.
std::string StartFailureText(DJConsole& console, const DJDeck& deck, const char* path)
{
    const LSoundSource& track = deck.GetTrackSource();
    switch (console.GetMainPlayer().GetStartResult()) {
    case LSoundPlayerStartResult::kSourceError:
        if (track.Error())
            return LGenSourceFailureText(track, path, "");
        return std::string("cannot play ") + path + ": the playing chain could not be built";
    case LSoundPlayerStartResult::kDeviceRefused:
        return "the sound device cannot play this file's format";
    case LSoundPlayerStartResult::kNothingToPlay:
        return std::string("cannot play ") + path + ": no audio could be read from it";
    case LSoundPlayerStartResult::kDeviceSilent:
        return "the sound device did not start";
    case LSoundPlayerStartResult::kStarted:
        break;
    }
    return "the output stopped before it could be heard";
}

// Why path is not even tried: a pipe or a device would hold the reader until
// a writer comes, a folder holds no sound. Empty for a regular file or one
// that cannot be looked at (the opening then says why).
std::string RefusedFileText(const char* path)
{
    const std::string refused = platform::NotRegularFileText(path);
    return refused.empty() ? refused : "cannot play " + refused;
}

// The deck could not load path: the reason, in the words the decoder tool
// uses, from opening it once more the way that tool does.
void ExplainOpenFailure(const char* path)
{
    LProcessInterfaceStandardError job("vorndj: ");
    LGenSourceOpenInterfaceProcess openInterface(job);
    LSoundSource source;
    if (ProcessGenSourceOpenSource(source, path, openInterface, false, "") == kProcessDone) {
        source.Close();
        std::fprintf(stderr, "vorndj: cannot play %s\n", path);
    }
}

// Loads the file on deck A of a console and plays it on the default device
// until it ends or `seconds` passed (0: no limit). Returns the exit status.
int PlayFile(const char* path, int seconds)
{
    LThreadRunOnMainThread::Init();
    int status = 0;
    {
        DJConsole console;
        QuitOnStop quit(console);
        console.SetNotify(&quit);
        console.AddDeck(kDeckA);
        console.AddDeck(kDeckB);
        DJDeck& deck = *console.GetDeck(kDeckA);
        const std::string refused = RefusedFileText(path);
        if (!refused.empty()) {
            std::fprintf(stderr, "vorndj: %s\n", refused.c_str());
            status = 1;
        } else if (!deck.Load(path, 0, 0)) {
            ExplainOpenFailure(path);
            status = 1;
        } else {
            deck.Play();
            if (console.IsOutputRunning()) {
                platform::EventLoop& loop = platform::EventLoop::Main();
                if (seconds > 0)
                    loop.AddTimer(static_cast<uint32_t>(seconds) * 1000, [&loop] { loop.Quit(); });
                loop.Run();
            } else {
                std::fprintf(stderr, "vorndj: %s\n", StartFailureText(console, deck, path).c_str());
                status = 1;
            }
        }
        console.SetNotify(nullptr); // the stop while tearing down reports to nobody
        console.Shutdown();
    }
    LThreadRunOnMainThread::Destroy();
    return status;
}

bool IsEffectChainFile(const std::string& path)
{
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".ecf") == 0;
}

// The files named on the command line (as the desktop's "Open With" passes
// them), absolute; options are left out.
std::vector<std::string> FileArguments(int count, const char* const* args)
{
    std::vector<std::string> files;
    for (int i = 1; i < count; ++i) {
        const char* arg = args[i];
        if (arg == nullptr || arg[0] == '\0')
            continue;
        if (arg[0] == '-') {
            if (std::strcmp(arg, "--play") == 0 || std::strcmp(arg, "--seconds") == 0)
                ++i; // their value is no file to open
            continue;
        }
        char resolved[PATH_MAX];
        if (realpath(arg, resolved) != nullptr) {
            files.push_back(resolved);
        } else if (arg[0] == '/') {
            files.push_back(arg);
        } else if (getcwd(resolved, sizeof resolved) != nullptr) {
            files.push_back(std::string(resolved) + "/" + arg);
        }
    }
    return files;
}

// A start while the program runs hands its files to the running copy and
// ends: two copies would fight over the sound device. Returns true when this
// process is to end with *status; otherwise it listens for later starts.
bool HandOffToRunningCopy(platform::InstanceChannel& channel, const std::vector<std::string>& files, int* status)
{
    using HandOff = platform::InstanceChannel::HandOff;
    const std::string socket = platform::InstanceChannel::SocketPathFor(kLApplicationId);
    if (socket.empty())
        return false; // no private runtime folder: every start runs alone
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (platform::InstanceChannel::HandToRunning(socket, files)) {
        case HandOff::kDelivered:
            *status = 0;
            return true;
        case HandOff::kNoAnswer:
            std::fprintf(stderr, "vorndj: the running Vorn DJ does not answer; end it and start again\n");
            *status = 1;
            return true;
        case HandOff::kNoneRunning:
            break;
        }
        // The first: unless another start took the socket in between.
        if (channel.Listen(socket, [](std::vector<std::string>) { }))
            return false;
        // Something else holds the socket's place: running on would make two
        // copies fight over the sound device.
        if (!channel.Refusal().empty()) {
            std::fprintf(stderr, "vorndj: %s\n", channel.Refusal().c_str());
            *status = 1;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: crash and quit signals, and the thread registry
    // that start-up names the main thread in.
    LDebugInitDiagnostics();
    if (!LUnixAppInitCommon(argc, argv))
        return 1;
    LFileMigrateSharedSettings();
    // Every way of opening a sound file may end in media input.
    LMediaInputInstall();
    // Video conversions and repairs write through media output's writers.
    LVideoOutputInstall();
    // Damaged videos added to the video library are repaired through them.
    VVideoRepairInstall();
    // A child instance runs one job for its parent and ends ("-exe" or
    // "-elevated" with the job after them; alone they start normally).
    int exitStatus = 0;
    if (LProcessAsExeRunFromCommandLine(&exitStatus))
        return exitStatus;
    // The installer step alone: no window; what follows "-installer" (as
    // "-username NAME") plays no part.
    if (gargc >= 2 && std::strcmp(gargv[1], "-installer") == 0) {
        LInstallerMain();
        return 0;
    }

    const char* playPath = nullptr;
    int seconds = 0;
    for (int i = 1; i < gargc; ++i) {
        if (std::strcmp(gargv[i], "--help") == 0 || std::strcmp(gargv[i], "-h") == 0) {
            std::printf("usage: vorndj [--version] [--play FILE [--seconds N]] [FILE...]\n");
            // A developer running a test build learns that the tests'
            // switches are live in it; an installed program never says so.
            if (platform::TestSwitchesHonoured()) {
                std::printf("this test build honours:");
                for (const char* name : platform::kTestSwitches)
                    std::printf(" %s", name);
                std::printf("\n");
            }
            return 0;
        }
        if (std::strcmp(gargv[i], "--version") == 0) {
            char date[LDateTime::kDateBytes];
            char clock[LDateTime::kClockBytes];
            LDateTime::GetDateTime(LDateTime::GetBuildDate(), date, clock);
            std::printf("%s (built %s)\n", LProductLine(), date);
            return 0;
        }
        if (std::strcmp(gargv[i], "--play") == 0 && i + 1 < gargc)
            playPath = gargv[++i];
        else if (std::strcmp(gargv[i], "--seconds") == 0 && i + 1 < gargc)
            seconds = std::max(0, std::atoi(gargv[++i]));
    }
    // Where the limits grant no real-time policy, the desktop's broker is asked.
    LSetRealtimeBroker(&platform::RealtimeKitMakeThreadRealtime);
    if (playPath) {
        LEffectsInstallGraphStages();
        return PlayFile(playPath, seconds);
    }

    // The normal start: once per user; a later start's files go to the
    // running copy.
    const std::vector<std::string> files = FileArguments(gargc, gargv);
    platform::InstanceChannel instance;
    if (HandOffToRunningCopy(instance, files, &exitStatus))
        return exitStatus;
    // A capture of the output is opened at once, so a run that played
    // nothing still leaves its (empty) file.
    if (platform::NullOutputCapture::IsEnabled() && !platform::NullOutputCapture::Start())
        return 1;
    // The sound cards are probed while the toolkit starts and the window is
    // built; the console waits for the probe only if it is not done by then.
    platform::AudioDevices::ProbeInBackground();
    LComponentInstallShippedComponentsFromResourcesFolder();
    LComponentSetPermissionsForAllComponents();
    if (!LGuiInit()) {
        std::fprintf(stderr, "vorndj: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?); "
                             "use --play FILE to play without one\n");
        return 1;
    }
    LGuiInstallApplicationHooks();
    // The report questions after an abnormal end wait for the window's info
    // bar instead of standing before it.
    LDebugDeferQuestions(true);
    LCommandLinkButtonInstall();
    LDBEdit::InstallWindowHook();
    EngineDialogsInstall();
    LEffectsInstallGraphStages();
    // A first start of this copy records its install and sets up the
    // window's folders and settings (the track cache's folder).
    mainprogram::InstallHooks();
    LInstallerInstallIfRequired();
    // Whether the maker's site may be contacted is asked in the window's info
    // bar; until a yes nothing reaches the site, and a no (or no answer yet)
    // takes away a scheduled survey run.
    LMakerConsentLeaveToWindow(true);
    LMakerConsentAtStart(nullptr);
    // The scheduled survey run quits here unless the user asked to run the
    // program now.
    if (RunApplicationSurveyThenQuit())
        return 0;
    // Effect chains are among the start arguments the window takes.
    std::vector<std::string> sounds = files;
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(), IsEffectChainFile), sounds.end());
    mainprogram::RunMainWindow(gargc, gargv, sounds, instance);
    return 0;
}
