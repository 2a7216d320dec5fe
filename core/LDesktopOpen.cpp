/*
 * Hands addresses, folders and the sound settings to desktop programs run as detached children.
 * Web pages and folders share one opener, while the sound settings use a mixer program found at a
 * fixed path. A true result means that the program was started, not that it showed anything.
 */
#include "LDesktopOpen.h"

#include "FileManager.h"
#include "LFileURL.h"
#include "LChildProcess.h"
#include "LFile.h"
#include "TestSwitch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kDefaultOpener = "/usr/bin/xdg-open";
constexpr const char* kSchemeSeparator = "://";
constexpr const char* kDefaultSchemeFormat = "http://%s";
constexpr size_t kAddressBytes = 2085;

// Mixer programs of the common desktops, at their fixed places.
struct SoundPanel {
    const char* program;
    const char* argument;
};
constexpr SoundPanel kSoundPanels[] = {
    {"/usr/bin/pavucontrol", nullptr},
    {"/usr/bin/pavucontrol-qt", nullptr},
    {"/usr/bin/gnome-control-center", "sound"},
    {"/usr/bin/mate-volume-control", nullptr},
};

const char* Opener()
{
    const char* opener = platform::TestSwitch(platform::kDesktopOpenerSwitch);
    // Only an absolute path from the switch is accepted; anything else falls back to the default
    // opener.
    return opener && opener[0] == '/' ? opener : kDefaultOpener;
}

bool StartDetached(const char* const* argv)
{
    LChildProcess child;
    if (!child.Start(argv, LChildProcess::kNull, LChildProcess::kInherit))
        return false;
    child.Detach();
    return true;
}

bool OpenWithDesktop(const char* target)
{
    const char* argv[] = {Opener(), target, nullptr};
    return StartDetached(argv);
}

} // namespace

bool LDesktopOpenerAvailable()
{
    return access(Opener(), X_OK) == 0;
}

const char* LDesktopOpenerPath()
{
    return Opener();
}

void LOpenWebPage(const char* address)
{
    if (!address || !*address)
        return;
    std::string url = address;
    if (!strstr(address, kSchemeSeparator)) {
        char buffer[kAddressBytes];
        // The 2,085 bytes hold the 7 characters of the scheme, up to 2,077 of the address and the
        // closing zero. An address that has its own scheme bypasses this buffer.
        snprintf(buffer, sizeof buffer, kDefaultSchemeFormat, address);
        url = buffer;
    }
    OpenWithDesktop(url.c_str());
}

bool LOpenSoundPane()
{
    // The table's order is the order of preference. The first executable program decides the
    // result; later ones are not tried even if it fails to start.
    for (const SoundPanel& panel : kSoundPanels) {
        if (access(panel.program, X_OK) != 0)
            continue;
        // A null argument ends the list early, so that program runs with no arguments.
        const char* argv[] = {panel.program, panel.argument, nullptr};
        return StartDetached(argv);
    }
    return false;
}

// Each step is tried only when the one before did not succeed, so a folder whose opener cannot be
// started goes on to the file manager too.
void LRevealInFileManager(const char* path)
{
    if (!path || !*path)
        return;
    // A folder opens as it is.
    if (LFile::IsFolder(path) && OpenWithDesktop(path))
        return;
    // A file: the file manager shows it selected.
    LFileURL url;
    if (url.CreateFromFullPath(path) && platform::FileManager::ShowItem(url.Get()))
        return;
    // No file manager answered: open the folder that holds it.
    char folder[kMaxPathBytes];
    LFile::_GetFolderFromPath(folder, path);
    // An empty result names no folder to open, so nothing is started.
    if (folder[0])
        OpenWithDesktop(folder);
}
