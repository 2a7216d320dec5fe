/*
 * Gives each test its own folder, with helpers to write, read and inspect files in it. The folder
 * lives as long as the LTestFolder object, so paths built with its slash operator are valid on
 * disk only within that scope. The helpers report failure through their return values and do not
 * throw or assert.
 */
#pragma once
// A fresh temporary folder per test, deleted afterwards, and small file
// helpers for building fixtures.

#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class LTestFolder
{
public:
    LTestFolder()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorn-test-XXXXXX";
        // mkdtemp fills in the X characters in place. On failure the path stays empty, and the
        // destructor then deletes nothing.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~LTestFolder()
    {
        if (!m_path.empty()) {
            auto remove = [](const char* path, const struct stat* st, int type, struct FTW*) {
                if (type == FTW_DP)
                    chmod(path, (st->st_mode & 07777) | S_IRWXU);
                // Zero in both cases keeps nftw going, so one stubborn entry does not stop the
                // rest from being removed.
                return ::remove(path) == 0 ? 0 : 0;
            };
            // Folders made unwritable by a test are opened up on the way in.
            auto openUp = [](const char* path, const struct stat* st, int type, struct FTW*) {
                if (type == FTW_D || type == FTW_DNR)
                    chmod(path, (st->st_mode & 07777) | S_IRWXU);
                return 0;
            };
            nftw(m_path.c_str(), openUp, 32, FTW_PHYS);
            // FTW_DEPTH visits contents before their folder, since only an empty folder can be
            // removed. FTW_PHYS keeps links from being followed.
            nftw(m_path.c_str(), remove, 32, FTW_DEPTH | FTW_PHYS);
        }
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool WriteTestFile(const std::string& path, const std::string& data, mode_t mode = 0644)
{
    // The mode applies only when the file is created, and the umask can reduce it.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = write(fd, data.data(), data.size()) == ssize_t(data.size());
    close(fd);
    return ok;
}

inline std::string ReadTestFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, size_t(n));
    close(fd);
    return data;
}

inline mode_t TestFileMode(const std::string& path)
{
    struct stat st;
    // lstat gives a link's own mode, not its target's.
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}
