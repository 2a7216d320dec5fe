#include "LAtomicFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

} // namespace

LAtomicFileWriter::~LAtomicFileWriter()
{
    Abort();
}

bool LAtomicFileWriter::Begin(const char* path, mode_t mode, ModeRule rule, LinkRule links)
{
    Abort();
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
    std::string name = TemporaryTemplate(m_target) + "XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_temporary = name;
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
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok)
        ok = rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        int error = errno;
        unlink(m_temporary.c_str());
        errno = error;
    } else {
        SyncFolder(m_target);
    }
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
