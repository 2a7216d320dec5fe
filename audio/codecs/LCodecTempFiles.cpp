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
    return n > 0 && size_t(n) < kMaxPathBytes;
}

} // namespace

bool LCodecMakeTempFile(char* out, const char* pattern)
{
    if (MakeTemplate(out, pattern)) {
        const int fd = mkostemp(out, O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    out[0] = '\0';
    return false;
}

bool LCodecMakeTempFolder(char* out)
{
    if (MakeTemplate(out, "vorn-decode-XXXXXX") && mkdtemp(out))
        return true;
    out[0] = '\0';
    return false;
}
