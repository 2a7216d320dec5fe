// The folder side of LFile: iteration, wildcard names, and creating,
// deleting, copying and opening up folder trees. Tree walks go through
// descriptors opened relative to their parent without following links, so a
// link inside a tree is acted on as a link and never leads out of the tree.

#include "LFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kResourceForkFolderPrefix = "__MACOSX";
// Compared as a prefix, so longer names that start with these 8 characters are skipped too.
constexpr size_t kResourceForkFolderPrefixChars = 8;
// Deeper trees are left alone; it also bounds the descriptors held open.
constexpr int kMaxTreeDepth = 256;

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Folders on the way down from the root of a walk; meeting one again means a
// cycle (a bind mount of an ancestor).
using FolderChain = std::vector<std::pair<dev_t, ino_t>>;

// Device and inode are compared together, since inode numbers are unique only within one file
// system.
bool InChain(const FolderChain& chain, const struct stat& st)
{
    for (const auto& folder : chain)
        if (folder.first == st.st_dev && folder.second == st.st_ino)
            return true;
    return false;
}

int OpenFolderNoFollow(int parent, const char* name)
{
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Calls visit(folderFd, name) for each entry but "." and "..".
template <class Visit>
void ForEachEntry(int folderFd, Visit visit)
{
    // closedir also closes the descriptor under its stream, so the stream gets a duplicate and
    // folderFd stays open for visit. Both share one read position: a second pass over the same
    // folderFd would start at the end.
    int copy = dup(folderFd);
    if (copy < 0)
        return;
    DIR* stream = fdopendir(copy);
    if (!stream) {
        close(copy);
        return;
    }
    // All names are gathered before the first visit, because visits may add or delete entries, and
    // reading on in a changing folder can miss some. It also means that no stream stays open
    // during a recursion.
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(stream))
        if (!IsDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    closedir(stream);
    for (const std::string& name : names)
        visit(folderFd, name.c_str());
}

// Clears the immutable and append-only flags of an open file, where the file
// system has them and we may change them.
void ClearLockFlags(int fd)
{
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
        flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
}

void ClearLockFlagsAt(int folderFd, const char* name)
{
    int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ClearLockFlags(fd);
        close(fd);
    }
}

// Empties the folder behind folderFd, depth first. chain holds the folders from the root down to
// this one, so a child is added before the recursion and removed after it. Failures are not
// reported here: whatever is left keeps its folders from being removed, up to the final rmdir in
// DeleteTree.
void DeleteContents(int folderFd, bool always, FolderChain& chain)
{
    if (int(chain.size()) >= kMaxTreeDepth)
        return;
    ForEachEntry(folderFd, [&](int fd, const char* name) {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (InChain(chain, st))
                return;
            int child = OpenFolderNoFollow(fd, name);
            // A folder without read permission cannot be opened; with always it is given the
            // owner's permissions and a second try.
            if (child < 0 && always) {
                fchmodat(fd, name, (st.st_mode & 07777) | S_IRWXU, 0);
                child = OpenFolderNoFollow(fd, name);
            }
            if (child < 0)
                return;
            if (always) {
                // The flags go first, as an immutable folder refuses a change of mode. Write and
                // search permission for the owner then allow deleting its entries: 0555 becomes
                // 0755.
                ClearLockFlags(child);
                fchmod(child, (st.st_mode & 07777) | S_IRWXU);
            }
            chain.emplace_back(st.st_dev, st.st_ino);
            DeleteContents(child, always, chain);
            chain.pop_back();
            close(child);
            unlinkat(fd, name, AT_REMOVEDIR);
        } else {
            if (always && S_ISREG(st.st_mode))
                ClearLockFlagsAt(fd, name);
            unlinkat(fd, name, 0);
        }
    });
}

bool DeleteTree(const char* path, bool always)
{
    if (!path || !*path)
        return false;
    int root = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root >= 0) {
        struct stat st;
        if (fstat(root, &st) == 0) {
            if (always) {
                ClearLockFlags(root);
                fchmod(root, (st.st_mode & 07777) | S_IRWXU);
            }
            FolderChain chain{{st.st_dev, st.st_ino}};
            DeleteContents(root, always, chain);
        }
        close(root);
    }
    // Also tried when the folder could not be opened, since an empty one can be removed without
    // being read. It fails while anything is left inside, so its result stands for the whole tree.
    return rmdir(path) == 0;
}

// Works by path, because CopyFile takes paths. destinationRoot is the top folder of the copy at
// every level, while chain holds the source folders on the way down.
void CopyContents(const std::string& source, const std::string& destination, const struct stat& destinationRoot,
                  FolderChain& chain)
{
    if (int(chain.size()) >= kMaxTreeDepth)
        return;
    int folder = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ForEachEntry(folder, [&](int fd, const char* name) {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        std::string from = source + "/" + name;
        std::string to = destination + "/" + name;
        if (S_ISDIR(st.st_mode)) {
            // Copying a folder into itself would copy the copy forever.
            bool isDestination = st.st_dev == destinationRoot.st_dev && st.st_ino == destinationRoot.st_ino;
            // When "/a" is copied into "/a/b", the entry "b" is the destination itself and is
            // passed over.
            if (isDestination || InChain(chain, st))
                return;
            // An existing folder is accepted, so the copy merges into it. EEXIST also comes for a
            // file of that name, which the next check turns away.
            if (mkdir(to.c_str(), kFolderMode) != 0 && errno != EEXIST)
                return;
            if (!LFile::IsFolder(to.c_str()))
                return;
            chain.emplace_back(st.st_dev, st.st_ino);
            CopyContents(from, to, destinationRoot, chain);
            chain.pop_back();
        } else {
            LFile::CopyFile(from.c_str(), to.c_str());
        }
    });
    close(folder);
}

// One execute bit of any class is enough: 0700 becomes 0755, 0600 becomes 0644.
mode_t OpenAccessMode(const struct stat& st)
{
    if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return 0755;
    return 0644;
}

void OpenUpContents(int folderFd, FolderChain& chain)
{
    if (int(chain.size()) >= kMaxTreeDepth)
        return;
    ForEachEntry(folderFd, [&](int fd, const char* name) {
        struct stat st;
        // Links are passed over because fchmodat with flags 0 would change what they point to.
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            return;
        // The mode comes before the opening below, since a folder lacking read permission may be
        // opened only after it.
        fchmodat(fd, name, OpenAccessMode(st), 0);
        if (!S_ISDIR(st.st_mode) || InChain(chain, st))
            return;
        int child = OpenFolderNoFollow(fd, name);
        if (child < 0)
            return;
        chain.emplace_back(st.st_dev, st.st_ino);
        OpenUpContents(child, chain);
        chain.pop_back();
        close(child);
    });
}

} // namespace

// ---- iteration ----

LFile::FolderIterator::FolderIterator(const char* path)
{
    Start(path);
}

// Opens nothing: while the base is under construction a virtual call reaches the base's own
// _Matches, so Start would choose the first entry by the wrong rule. The derived constructor calls
// Start itself.
LFile::FolderIterator::FolderIterator(const char*, AllFiles) {}

LFile::FolderIterator::~FolderIterator()
{
    if (m_stream)
        closedir(m_stream);
}

// Leaves the iterator standing on the first match, so callers look at Name before they call Next.
// If the folder cannot be opened, the names stay empty and Next returns false.
void LFile::FolderIterator::Start(const char* path)
{
    m_folder[0] = m_pattern[0] = m_name[0] = '\0';
    char folder[kMaxPathBytes];
    char pattern[kMaxPathBytes];
    bool fileGiven = false;
    if (IsRegularFile(path)) {
        _GetFolderFromPath(folder, path);
        fileGiven = _GetFileFromPath(pattern, path) > 0;
    }
    if (!fileGiven) {
        snprintf(folder, sizeof folder, "%s", path);
        strcpy(pattern, "*");
    }
    // An empty folder part means the current folder. Only the opening uses "."; m_folder stays
    // empty, so GetPath gives the bare name.
    const char* openName = folder[0] ? folder : ".";
    struct stat st;
    if (stat(openName, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    m_stream = opendir(openName);
    if (!m_stream)
        return;
    strcpy(m_folder, folder);
    strcpy(m_pattern, pattern);
    Next();
}

bool LFile::FolderIterator::Next()
{
    m_name[0] = '\0';
    if (!m_stream)
        return false;
    while (struct dirent* entry = readdir(m_stream)) {
        if (_Matches(entry->d_name)) {
            strncpy(m_name, entry->d_name, sizeof m_name - 1);
            m_name[sizeof m_name - 1] = '\0';
            return true;
        }
    }
    // Closing at the end makes later calls return false at once, and the null pointer keeps the
    // destructor from closing the stream again.
    closedir(m_stream);
    m_stream = nullptr;
    return false;
}

bool LFile::FolderIterator::_Matches(const char* name) const
{
    if (name[0] == '.')
        return false;
    if (strncmp(name, kResourceForkFolderPrefix, kResourceForkFolderPrefixChars) == 0)
        return false;
    char pattern[kMaxPathBytes];
    char lowered[kMaxPathBytes];
    size_t i = 0;
    for (; m_pattern[i] && i < kMaxPathChars; ++i)
        pattern[i] = char(tolower(static_cast<unsigned char>(m_pattern[i])));
    pattern[i] = '\0';
    for (i = 0; name[i] && i < kMaxPathChars; ++i)
        lowered[i] = char(tolower(static_cast<unsigned char>(name[i])));
    lowered[i] = '\0';
    return IsMatch(pattern, lowered);
}

void LFile::FolderIterator::GetPath(char* out) const
{
    _MakeFilePath(out, m_folder, m_name, "");
}

bool LFile::FolderIterator::IsFolder() const
{
    if (!m_stream || !m_name[0])
        return false;
    struct stat st;
    // Looked up relative to the open folder, so a change of the working directory does not matter.
    return fstatat(dirfd(m_stream), m_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

LFile::FolderIteratorAllFiles::FolderIteratorAllFiles(const char* path) : FolderIterator(path, AllFiles{})
{
    Start(path);
}

bool LFile::FolderIteratorAllFiles::_Matches(const char*) const
{
    return true;
}

// ---- folder operations ----

bool LFile::CreateFolderTree(const char* path, mode_t mode)
{
    char parent[kMaxPathBytes];
    _GetFolderFromPath(parent, path);
    // The recursion ends at a parent that exists or is empty, as for a single relative name. For
    // "/a/b/c" with only "/a" present, "/a/b" is made first, then "c". New parents get the same
    // mode.
    if (parent[0] && !Exists(parent) && !CreateFolderTree(parent, mode))
        return false;
    return mkdir(path, mode) == 0;
}

bool LFile::DeleteFolderAndFiles(const char* path)
{
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    ForEachEntry(folder, [](int fd, const char* name) {
        struct stat st;
        // A link is judged by what it points to; a dangling one is a file.
        if (fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            return;
        unlinkat(fd, name, 0);
    });
    close(folder);
    // Subfolders and links to folders were kept, and any of them makes this fail: the result is
    // then false although the files are gone.
    return rmdir(path) == 0;
}

bool LFile::DeleteFolderTree(const char* path)
{
    return DeleteTree(path, false);
}

bool LFile::DeleteFolderTreeAlways(const char* path)
{
    return DeleteTree(path, true);
}

void LFile::CopyFolderFiles(const char* source, const char* destination)
{
    struct stat sourceStat;
    if (stat(source, &sourceStat) != 0 || !S_ISDIR(sourceStat.st_mode))
        return;
    if (!IsFolder(destination)) {
        char parent[kMaxPathBytes];
        _GetFolderFromPath(parent, destination);
        if (parent[0] && !Exists(parent) && !CreateFolderTree(parent))
            return;
        if (mkdir(destination, kFolderMode) != 0)
            return;
    }
    struct stat destinationStat;
    // Taken only once the folder exists, since CopyContents recognizes it by this device and
    // inode.
    if (stat(destination, &destinationStat) != 0)
        return;
    FolderChain chain{{sourceStat.st_dev, sourceStat.st_ino}};
    CopyContents(source, destination, destinationStat, chain);
}

void LFile::SetFolderSecurityAllAccess(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISLNK(st.st_mode))
        return;
    chmod(path, OpenAccessMode(st));
    if (!S_ISDIR(st.st_mode))
        return;
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // st predates the chmod, but only its device and inode are used here, and chmod leaves those
    // alone.
    FolderChain chain{{st.st_dev, st.st_ino}};
    OpenUpContents(folder, chain);
    close(folder);
}

int LFile::RemoveFileAttributeQuarantine(const char*)
{
    // Linux marks no downloaded file as blocked from running.
    return 0;
}
