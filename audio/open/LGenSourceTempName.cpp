/*
 * Finds a free temporary name by counting upward in the work folder, then in the temporary folder.
 * For each number the lock file is taken first and the WAV file examined only under that lock, so
 * two opens cannot settle on the same name.
 */
#include "LGenSourceTempName.h"

#include "LFile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* kTempNameFormat = "Temp%d";
constexpr const char* kTempExtension = ".wav";
constexpr int kTempNameBytes = 32;

} // namespace

bool LGenSourceTempName::Reserve(const char* workPath, LLockFile& lock, char* path)
{
    path[0] = 0;
    char workFolder[kMaxPathBytes] = {};
    if (workPath && workPath[0])
        LFile::_GetFolderFromPath(workFolder, workPath);
    // A null or empty work path leaves workFolder empty, and the search goes straight to the
    // temporary folder.
    if (workFolder[0] && LFile::IsFolder(workFolder) && ReserveIn(workFolder, lock, path))
        return true;
    char tempFolder[kMaxPathBytes];
    LFile::GetTempFolder(tempFolder);
    return ReserveIn(tempFolder, lock, path);
}

bool LGenSourceTempName::ReserveIn(const char* folder, LLockFile& lock, char* path)
{
    for (int n = 1; n > 0; ++n) {
        char name[kTempNameBytes];
        std::snprintf(name, sizeof name, kTempNameFormat, n);
        LFile::_MakeFilePath(path, folder, name, kTempExtension);
        const LLockFile::Result locked = lock.Lock(path);
        if (locked == LLockFile::Result::Failed)
            break; // no lock file can be made here: a folder we may not write
        if (locked == LLockFile::Result::Busy)
            continue;
        if (!LFile::Exists(path))
            return true;
        // A file left by an earlier open: reclaimed unless someone still reads it.
        if (!LFile::TestFileShareWriteBlocked(path) && unlink(path) == 0)
            return true;
    }
    // The caller, or the next folder's search, starts with no lock held and an empty path.
    lock.Release();
    path[0] = 0;
    return false;
}
