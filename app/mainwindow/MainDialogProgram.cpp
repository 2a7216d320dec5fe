/*
 * Runs the main window and hands it the start's files and, while it runs, paths from the instance
 * channel.
 */
#include "MainProgram.h"

#include "MainDialog.h"

#include "InstanceChannel.h"
#include "LInstaller.h"

namespace mainprogram {

void InstallHooks()
{
    LInstallerSetHooks({ &MainDialog::OnInstall, &MainDialog::OnInstallWithExe });
}

void RunMainWindow(int argc, const char* const* argv, const std::vector<std::string>& sounds,
                   platform::InstanceChannel& instance)
{
    MainDialog window;
    window.SetStartArguments(argc, argv);
    window.OpenFiles(sounds);
    instance.SetHandler([&window](std::vector<std::string> paths) { window.OpenFiles(paths); });
    window.Run();
    // The handler refers to the local window, so it must go before window does.
    instance.SetHandler(nullptr);
}

} // namespace mainprogram
