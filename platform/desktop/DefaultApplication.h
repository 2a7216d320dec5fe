#pragma once
// The desktop's default application for a kind of file (a MIME type such as
// "audio/x-wav"), as its command line from the desktop entry ("Exec", with
// its field codes such as %f or %U left in). No program is started here.

#include <string>

namespace platform {

// Empty when the desktop names none.
std::string DefaultApplicationCommand(const char* contentType);

} // namespace platform
