#include "LAtomicFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of path for the rename's sync ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string TemporaryTemplate(const std::string& target)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".tmp";
}

// Temporary files of writers that were killed before their rename. A live
// writer holds an exclusive lock on its temporary file from Begin to Commit,
// so a temporary file whose lock can be had belongs to nobody any more.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryTemplate(target).substr(target.rfind('/') + 1);
    constexpr size_t kUniqueChars = 6; // mkostemp's XXXXXX
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const size_t length = strlen(entry->d_name);
        if (length != prefix.size() + kUniqueChars || strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

void SyncFolder(const std::string& path)
{
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A link at path is followed to the file it names, so that replacing the
// file keeps the user's link; anything else is used as given.
std::string ResolveTarget(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved))
            return resolved;
    }
    return path;
}

// What is at path when it is there but is no regular file ("" otherwise).
const char* NotRegularKind(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISREG(st.st_mode))
        return "";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    return "a device or socket";
}

} // namespace

LAtomicFileWriter::~LAtomicFileWriter()
{
    Abort();
}

bool LAtomicFileWriter::Begin(const char* path, mode_t mode, ModeRule rule, LinkRule links)
{
    Abort();
    m_refusal.clear();
    if (links == RegularFileOnly) {
        if (const char* kind = NotRegularKind(path); *kind) {
            m_refusal = std::string("\"") + path + "\" is " + kind +
                        ", not a file of the program's own: it is left as it is";
            errno = EEXIST;
            return false;
        }
    }
    m_target = links == FollowLink ? ResolveTarget(path) : std::string(path);
    struct stat st;
    if ((links == FollowLink ? stat(m_target.c_str(), &st) : lstat(m_target.c_str(), &st)) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (rule == ModeForNewFile)
            mode = st.st_mode & 07777;
    }
    mode &= ~mode_t(S_IWGRP | S_IWOTH);
    RemoveStaleTemporaries(m_target);
    for (;;) {
        std::string name = TemporaryTemplate(m_target) + "XXXXXX";
        m_fd = mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0)
            return false;
        // Held until Commit or Abort: it tells other writers' clean-up that
        // this file is alive (where locks are not supported the file is
        // simply never taken for stale). Another writer may have taken the
        // file for stale in the moment before the lock: then start again.
        struct stat own;
        if (flock(m_fd, LOCK_EX) != 0 || (fstat(m_fd, &own) == 0 && own.st_nlink > 0)) {
            m_temporary = name;
            break;
        }
        close(m_fd);
        m_fd = -1;
    }
    m_failed = fchmod(m_fd, mode) != 0;
    return !m_failed;
}

bool LAtomicFileWriter::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool LAtomicFileWriter::Commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && fsync(m_fd) == 0;
    // Renamed while still locked: once unlocked, another writer's clean-up
    // would take the file for a stale one and could remove it first.
    if (ok)
        ok = rename(m_temporary.c_str(), m_target.c_str()) == 0;
    const int error = errno;
    if (!ok)
        unlink(m_temporary.c_str());
    // After fsync a close has nothing left to lose.
    close(m_fd);
    m_fd = -1;
    errno = error;
    if (ok)
        SyncFolder(m_target);
    m_temporary.clear();
    return ok;
}

void LAtomicFileWriter::Abort()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_failed = false;
}

bool LAtomicFileWriter::WriteWholeFile(const char* path, const void* data, size_t size, mode_t mode)
{
    LAtomicFileWriter writer;
    return writer.Begin(path, mode) && writer.Write(data, size) && writer.Commit();
}

bool LAtomicFileWriter::SyncAndRename(const char* temporary, const char* path)
{
    const int fd = open(temporary, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary, path) != 0)
        return false;
    SyncFolder(path);
    return true;
}

bool LAtomicFileWriter::ReplaceWithLink(const char* path, const char* target)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::string base = TemporaryTemplate(path);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + std::to_string(random());
        if (symlink(target, name.c_str()) == 0) {
            if (rename(name.c_str(), path) == 0) {
                SyncFolder(path);
                return true;
            }
            int error = errno;
            unlink(name.c_str());
            errno = error;
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
