#pragma once
// Where the program keeps its resources. Installed, the program is
// <prefix>/bin/vorndj and its resources are <prefix>/share/vorndj, a folder
// apart from the user's data ($XDG_DATA_HOME/vorn, which is
// <prefix>/share/vorn for the prefix ~/.local): removing one never takes the
// other. Run from the build tree, the source tree's share/vorn.
// VORN_RESOURCES_DIR overrides both in test builds (a test switch:
// TestSwitch.h; when it names no folder, the program has no resources).

#include <cstddef>
#include <string>

// The program's reverse-DNS name: its settings domain, the desktop entry's
// and icon's file names, the windows' class, the one-instance socket.
constexpr const char* kLApplicationId = "com.orvsoftware.vorn";
// Where the helper programs (decoders, encoders) are installed, below the
// prefix; in the build tree they sit beside the executable.
constexpr const char* kLHelperProgramsUnderPrefix = "libexec/vorn";

// The resources folder's absolute path into out (at most size bytes with the
// NUL); empty, and false, when there is none.
bool LGetInstalledApplicationResourcesFolder(char* out, size_t size);
// The library's own resource files: the resources folder + "/resources"
// (out: 260 bytes).
void LGetInstalledApplicationDUDResourcesFolder(char* out);
// The folder the resources should be in, whether or not it is there: the
// override, else <prefix>/share/vorndj beside the executable (for telling
// the user which folder is missing).
std::string LGetExpectedApplicationResourcesFolder();
// True when the program has a resources folder (installed, staged, or named
// by VORN_RESOURCES_DIR), false for a bare executable.
bool LHasApplicationResources();
// The helper program `name`: beside the running executable or in the bin
// folder beside its folder (the build tree's bin/ and tests/), else in
// <prefix>/libexec/vorn for an executable in <prefix>/bin (installed). Empty
// when none holds an executable of that name.
std::string LFindHelperProgram(const char* name);
