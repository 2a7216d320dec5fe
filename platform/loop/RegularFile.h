#pragma once
// Files named from outside (dropped, given on a command line, handed over by
// a later start, listed in a playlist or a cue sheet) may be a pipe, a
// socket, a device or a folder, and an open or a read of those can wait for
// ever for a writer. Every reader of such a path opens it through here: the
// open does not wait, and only a regular file is kept.

#include <string>

namespace platform {

// A read-only, close-on-exec descriptor of the regular file at path (one
// that blocks as usual), or -1 with errno: the open's own, EISDIR for a
// folder, ENXIO for anything else that is not a regular file; why, when
// given, then says what it is: "\"PATH\" is a pipe, not a regular file".
int OpenRegularFileForReading(const char* path, std::string* why = nullptr);

// The same check without opening, for a path handed on to another reader:
// "" for a regular file or a path that cannot be looked at (opening it then
// says why), else the text above.
std::string NotRegularFileText(const char* path);

} // namespace platform
