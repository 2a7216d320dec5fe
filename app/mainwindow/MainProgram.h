#pragma once
// What the program asks of its main window, so that the program's entry
// needs nothing of the window's own header: the installer's hooks, and one
// run of the window over the program's arguments and the sound files it was
// given, later starts of the program handing it theirs.

#include <string>
#include <vector>

namespace platform {
class InstanceChannel;
}

namespace mainprogram {

// The first start's set-up of the window's folders and settings.
void InstallHooks();

// Runs the window until it closes. "-CD" and effect chains (".ecf") among
// the arguments are taken once it shows; sounds are opened as a drop on
// deck A. While it runs, instance hands it the files of a later start.
void RunMainWindow(int argc, const char* const* argv, const std::vector<std::string>& sounds,
                   platform::InstanceChannel& instance);

} // namespace mainprogram
