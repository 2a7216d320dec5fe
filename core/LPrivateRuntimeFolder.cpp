#include "LPrivateRuntimeFolder.h"

#include "LFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The folder must be ours and closed to everybody else: in /tmp somebody else
// may have made it first to read or swap our files.
static bool IsPrivateFolder(const char* path)
{
    struct stat status {};
    if (lstat(path, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    if ((status.st_mode & 077) != 0 && chmod(path, kPrivateFolderMode) != 0)
        return false;
    return true;
}

bool LGetPrivateRuntimeFolder(char* folder)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    int length;
    if (runtime && runtime[0] == '/')
        length = snprintf(folder, kPrivateRuntimeFolderBytes, "%s/vorn", runtime);
    else
        length = snprintf(folder, kPrivateRuntimeFolderBytes, "/tmp/vorn-%u", unsigned(geteuid()));
    if (length < 0 || length >= kPrivateRuntimeFolderBytes) {
        folder[0] = 0;
        return false;
    }
    if (mkdir(folder, kPrivateFolderMode) != 0 && errno != EEXIST) {
        folder[0] = 0;
        return false;
    }
    if (!IsPrivateFolder(folder)) {
        folder[0] = 0;
        return false;
    }
    return true;
}
