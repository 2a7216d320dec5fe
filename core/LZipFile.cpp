#include "LZipFile.h"

#include "LAtomicFileWriter.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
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

// Checks every entry before anything is written.
bool PlanExtraction(const platform::ZipArchive& zip, std::vector<PlannedEntry>& plan)
{
    std::set<std::string> links;
    for (size_t i = 0; i < zip.Count(); ++i) {
        PlannedEntry planned{i, {}, {}, {}};
        if (!zip.Entry(i, planned.entry) || !SafeComponents(planned.entry.name, planned.parts))
            return false;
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
    bool read = zip.Read(planned.index, [&](const void* data, size_t size) { return writer.Write(data, size); });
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

bool LZipFileExtractAllFiles(const char* archive, const char* folder)
{
    if (!archive || !folder || !*folder)
        return false;
    platform::ZipArchive zip;
    if (!zip.Open(archive))
        return false;
    std::vector<PlannedEntry> plan;
    if (!PlanExtraction(zip, plan))
        return false;
    LFile::CreateFolderTree(folder);
    if (!LFile::IsFolder(folder))
        return false;
    bool ok = true;
    for (const PlannedEntry& planned : plan)
        ok = ExtractEntry(zip, planned, folder) && ok;
    return ok;
}
