#include "LZipFile.h"

#include "LAtomicFileWriter.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t kExecutableFileMode = 0755;
constexpr mode_t kAnyExecuteBits = 0111;

void CopyCut(char* out, const char* text)
{
    size_t n = text ? strnlen(text, kMaxPathChars) : 0;
    if (n)
        memcpy(out, text, n);
    out[n] = '\0';
}

// The name's components without empty and "." steps; false for an absolute
// name or a ".." step.
bool SafeComponents(const std::string& name, std::vector<std::string>& out)
{
    out.clear();
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        out.push_back(part);
    }
    return !out.empty();
}

std::string Join(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

// A link at folder/linkParts must point to something inside folder. ".." is
// taken only before the first other step: after one, the step could itself be
// a link and ".." would climb from wherever that link leads.
bool LinkStaysInside(const std::vector<std::string>& linkParts, const std::string& target)
{
    if (target.empty() || target[0] == '/')
        return false;
    long depth = long(linkParts.size()) - 1; // the link's own folder
    bool descended = false;
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string::npos)
            end = target.size();
        std::string part = target.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (descended || --depth < 0)
                return false;
        } else {
            descended = true;
        }
    }
    return true;
}

struct PlannedEntry {
    size_t index;
    platform::ZipEntry entry;
    std::vector<std::string> parts;
    std::string linkTarget;
};

bool ReadLinkTarget(const platform::ZipArchive& zip, size_t index, std::string& target)
{
    target.clear();
    return zip.Read(index, [&](const void* data, size_t size) {
        target.append(static_cast<const char*>(data), size);
        return target.size() <= kMaxPathChars;
    });
}

// Checks every entry before anything is written; totalBytes receives the
// unpacked size the archive declares.
bool PlanExtraction(const platform::ZipArchive& zip, std::vector<PlannedEntry>& plan, uint64_t& totalBytes)
{
    std::set<std::string> links;
    totalBytes = 0;
    for (size_t i = 0; i < zip.Count(); ++i) {
        PlannedEntry planned{i, {}, {}, {}};
        if (!zip.Entry(i, planned.entry) || !SafeComponents(planned.entry.name, planned.parts))
            return false;
        if (planned.entry.size > UINT64_MAX - totalBytes)
            return false;
        totalBytes += planned.entry.size;
        if (planned.entry.kind == platform::ZipEntry::Kind::Link) {
            if (!ReadLinkTarget(zip, i, planned.linkTarget) || !LinkStaysInside(planned.parts, planned.linkTarget))
                return false;
            links.insert(Join(planned.parts, planned.parts.size()));
        }
        plan.push_back(std::move(planned));
    }
    // No entry may be written through one of the archive's own links.
    for (const PlannedEntry& planned : plan)
        for (size_t n = 1; n < planned.parts.size(); ++n)
            if (links.count(Join(planned.parts, n)))
                return false;
    return true;
}

// Makes the folders of the first count parts below root, each a real folder
// (a link on the way is refused, never followed).
bool MakeFolders(const std::string& root, const std::vector<std::string>& parts, size_t count)
{
    std::string path = root;
    for (size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool WriteFileEntry(const platform::ZipArchive& zip, const PlannedEntry& planned, const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    mode_t mode = (planned.entry.mode & kAnyExecuteBits) ? kExecutableFileMode : kFileMode;
    LAtomicFileWriter writer;
    if (!writer.Begin(path.c_str(), mode, LAtomicFileWriter::ModeGiven, LAtomicFileWriter::ReplaceLink))
        return false;
    // An entry that unpacks to more than it declared is not what was
    // checked against the limits.
    uint64_t written = 0;
    bool read = zip.Read(planned.index, [&](const void* data, size_t size) {
        written += size;
        return written <= planned.entry.size && writer.Write(data, size);
    });
    if (!read) {
        writer.Abort();
        return false;
    }
    return writer.Commit();
}

bool ExtractEntry(const platform::ZipArchive& zip, const PlannedEntry& planned, const std::string& root)
{
    const bool isFolder = planned.entry.kind == platform::ZipEntry::Kind::Folder;
    if (!MakeFolders(root, planned.parts, isFolder ? planned.parts.size() : planned.parts.size() - 1))
        return false;
    if (isFolder)
        return true;
    std::string path = root + "/" + Join(planned.parts, planned.parts.size());
    if (path.size() > kMaxPathChars)
        return false;
    if (planned.entry.kind == platform::ZipEntry::Kind::Link)
        return LAtomicFileWriter::ReplaceWithLink(path.c_str(), planned.linkTarget.c_str());
    return WriteFileEntry(zip, planned, path);
}

// Free bytes for an unprivileged writer on the file system of folder.
uint64_t FreeDiskBytes(const char* folder)
{
    struct statvfs fs;
    if (statvfs(folder, &fs) != 0)
        return 0;
    return uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
}

// Moves every top-level entry of staging into folder. A name already there
// is moved aside first and removed once the new one is in place, so each
// entry is replaced whole.
bool MoveIntoPlace(const std::string& staging, const std::string& folder)
{
    DIR* dir = opendir(staging.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    bool ok = true;
    for (const std::string& name : names) {
        const std::string from = staging + "/" + name;
        const std::string to = folder + "/" + name;
        struct stat old;
        if (lstat(to.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
            const std::string aside = staging + "/.replaced-" + name;
            if (rename(to.c_str(), aside.c_str()) != 0 || rename(from.c_str(), to.c_str()) != 0) {
                ok = false;
                continue;
            }
            LFile::DeleteFolderTree(aside.c_str());
        } else if (lstat(from.c_str(), &old) == 0 && S_ISDIR(old.st_mode) && lstat(to.c_str(), &old) == 0) {
            ok = unlink(to.c_str()) == 0 && rename(from.c_str(), to.c_str()) == 0 && ok;
        } else {
            ok = rename(from.c_str(), to.c_str()) == 0 && ok;
        }
    }
    return ok;
}

} // namespace

LZipFile::LZipFile(const char* path, int flag)
{
    Clear();
    CopyCut(m_path, path);
    LFile::_GetFolderFromPath(m_folder, m_path);
    m_flag = flag;
}

void LZipFile::Clear()
{
    m_path[0] = '\0';
    m_folder[0] = '\0';
}

bool LZipFileExtractAllFiles(const char* archive, const char* folder, uint64_t maxUnpackedBytes)
{
    if (!archive || !folder || !*folder)
        return false;
    platform::ZipArchive zip;
    if (!zip.Open(archive))
        return false;
    std::vector<PlannedEntry> plan;
    uint64_t totalBytes = 0;
    if (!PlanExtraction(zip, plan, totalBytes) || totalBytes > maxUnpackedBytes)
        return false;
    LFile::CreateFolderTree(folder);
    if (!LFile::IsFolder(folder) || totalBytes > FreeDiskBytes(folder))
        return false;
    // Unpacked beside the target first, so that a failure part-way leaves
    // nothing half-written in the folder.
    std::string staging = std::string(folder) + "/.unpack-XXXXXX";
    if (!mkdtemp(staging.data()))
        return false;
    bool ok = true;
    for (const PlannedEntry& planned : plan)
        if (!(ok = ExtractEntry(zip, planned, staging)))
            break;
    ok = ok && MoveIntoPlace(staging, folder);
    LFile::DeleteFolderTree(staging.c_str());
    return ok;
}
