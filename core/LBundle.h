#pragma once
// Where the program keeps its resources. Installed, the program is
// <prefix>/bin/vorndj and its resources are <prefix>/share/vorn; run from the
// build tree, <build>/share/vorn when staged there, else the source tree's
// share/vorn. VORN_RESOURCES_DIR overrides both.

#include <cstddef>

// The resources folder's absolute path into out (at most size bytes with the
// NUL); empty, and false, when there is none.
bool LGetInstalledApplicationResourcesFolder(char* out, size_t size);
// The library's own resource files: the resources folder + "/resources"
// (out: 260 bytes).
void LGetInstalledApplicationDUDResourcesFolder(char* out);
// True when the program has a resources folder (installed, staged, or named
// by VORN_RESOURCES_DIR), false for a bare executable.
bool LIsApplicationBundled();
