// Paths from playlists, tags and users go through the path grammar: every
// result must stay within its 260-byte buffer, and a shell-escaped path must
// never end in a lone backslash.

#include "LCaption.h"
#include "LFile.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: folder NUL relative NUL extension (missing parts are empty).
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 3 && start <= input.size(); ++i) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        parts[i] = input.substr(start, end - start);
        start = end + 1;
    }
    const char* folder = parts[0].c_str();
    const char* relative = parts[1].c_str();
    const char* extension = parts[2].c_str();

    char out[kMaxPathBytes];
    auto check = [&] {
        if (strnlen(out, kMaxPathBytes) > kMaxPathChars)
            __builtin_trap();
    };
    LFile::_GetFolderFromPath(out, folder);
    check();
    LFile::_GetFileFromPath(out, folder);
    check();
    LFile::_GetFileNameFromPath(out, folder);
    check();
    LFile::_GetFileExtensionFromPath(out, folder);
    check();
    LFile::_ApplyNewFileExtension(out, folder, extension);
    check();
    LFile::_MakeFilePath(out, folder, relative, extension);
    check();
    LFile::MakeAbsoluteFilePath(out, folder, relative, extension);
    check();
    LFile::PreprocessName(relative, out);
    check();
    LFile::EscapeFilePath(folder, out);
    check();
    size_t length = strlen(out);
    size_t trailing = 0;
    while (trailing < length && out[length - 1 - trailing] == '\\')
        ++trailing;
    if (trailing % 2 != 0)
        __builtin_trap();
    LPrepareForGtkMenuItem(out, folder);
    check();
    LFile::IsMatch(relative, folder);
    return 0;
}
