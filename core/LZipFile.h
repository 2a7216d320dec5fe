#pragma once
// Zip archives: unpacking an archive into a folder, in process. An archive
// is checked whole before anything is written: an entry with an absolute
// name, a ".." step, a path through one of the archive's own links, or a link
// whose target leaves the folder makes the whole archive refused. Writing
// never passes through a link already on disk.

#include "LFile.h"

#include <cstdint>

class LZipFile {
public:
    // Stores the archive's path and its folder; flag is kept, not used.
    LZipFile(const char* path, int flag = 0);
    void Clear();

    const char* GetPath() const { return m_path; }
    const char* GetFolder() const { return m_folder; }

private:
    char m_path[kMaxPathBytes] = {};
    char m_folder[kMaxPathBytes] = {};
    int m_flag = 0;
};

// Largest unpacked size an archive may declare unless the caller says less.
constexpr uint64_t kZipMaxUnpackedBytes = uint64_t(2) << 30;

// Unpacks every entry of archive into folder (made when missing). The whole
// archive is unpacked into a temporary folder inside folder first; then
// each top-level entry replaces the one of the same name whole. False, with
// folder as it was, when the archive cannot be read, is refused as above,
// declares more than maxUnpackedBytes or the free disk space, unpacks to
// more than it declares, or an entry cannot be written.
bool LZipFileExtractAllFiles(const char* archive, const char* folder,
                             uint64_t maxUnpackedBytes = kZipMaxUnpackedBytes);
