/*
 * Makes temporary files and folders that stay on disk after the call, so removing them is up to
 * the caller.
 */
#include "LCodecTempFiles.h"

#include "LFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool MakeTemplate(char* out, const char* pattern)
{
    char folder[kMaxPathBytes] = {};
    LFile::GetTempFolder(folder); // true only when it made the folder just now
    if (!folder[0])
        return false;
    const int n = std::snprintf(out, kMaxPathBytes, "%s/%s", folder, pattern);
    // snprintf returns the length it needed, so kMaxPathBytes or more means the path was cut
    // short.
    return n > 0 && size_t(n) < kMaxPathBytes;
}

} // namespace

bool LCodecMakeTempFile(char* out, const char* pattern)
{
    const int fd = LFile::CreateUniqueTempFile(out, pattern, "");
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool LCodecMakeTempFolder(char* out)
{
    // mkdtemp replaces the X's in out itself.
    if (MakeTemplate(out, "vorn-decode-XXXXXX") && mkdtemp(out))
        return true;
    out[0] = '\0';
    return false;
}
