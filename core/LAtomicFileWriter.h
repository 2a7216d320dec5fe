#pragma once
// Writes a file so that readers only ever see the old contents or the whole
// new contents: the data go to a temporary name in the same folder, are
// synced, and the temporary file is renamed over the target. A failed write
// (full disk, size limit, I/O error) removes the temporary file and leaves the
// old file untouched. Every writer of the system's own files goes through it.

#include "LFile.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

class LAtomicFileWriter
{
public:
    // Whether Begin's mode is used as given or only for a new file (an existing
    // target keeps its own permission bits, never world-writable).
    enum ModeRule { ModeForNewFile, ModeGiven };
    // Whether a link at the path is written through (the user's link to a
    // settings file stays), replaced by the new file itself (copies into a
    // tree never write outside it), or refused along with anything else that
    // is not a regular file (the program's own data files: a link or a pipe
    // planted in their place is never written through nor replaced).
    enum LinkRule { FollowLink, ReplaceLink, RegularFileOnly };

    LAtomicFileWriter() = default;
    LAtomicFileWriter(const LAtomicFileWriter&) = delete;
    LAtomicFileWriter& operator=(const LAtomicFileWriter&) = delete;
    ~LAtomicFileWriter(); // abandons an uncommitted write

    // Opens the temporary file beside path (beside the link's target when a
    // link at path is followed).
    bool Begin(const char* path, mode_t mode = kFileMode, ModeRule rule = ModeForNewFile,
               LinkRule links = FollowLink);
    // The temporary file's descriptor (-1 before Begin); writers that stream
    // through their own file objects write here.
    int Descriptor() const { return m_fd; }
    // Appends bytes; a failure is remembered and makes Commit fail.
    bool Write(const void* data, size_t size);
    // Syncs, closes and renames over the target; false (and the old file
    // intact) when anything failed since Begin.
    bool Commit();
    // Removes the temporary file; the target is not touched.
    void Abort();
    const char* TemporaryPath() const { return m_temporary.c_str(); }
    // Why Begin refused the path under RegularFileOnly ("" otherwise):
    // "\"PATH\" is a symbolic link, not a file of the program's own: it is
    // left as it is".
    const std::string& Refusal() const { return m_refusal; }

    // The whole file in one call.
    static bool WriteWholeFile(const char* path, const void* data, size_t size, mode_t mode = kFileMode);
    // For writers that finish a file of their own under a temporary name:
    // syncs it, renames it to path and syncs the folder, so that a crash
    // right after never leaves a renamed file without its data.
    static bool SyncAndRename(const char* temporary, const char* path);
    // Replaces path (whatever it is, except a folder) by a symbolic link to
    // target in one rename.
    static bool ReplaceWithLink(const char* path, const char* target);

private:
    int m_fd = -1;
    bool m_failed = false;
    std::string m_target;
    std::string m_temporary;
    std::string m_refusal;
};
