/*
 * Finds the socket of a companion program by name and connects to it, refusing a socket file or
 * peer that belongs to another user. _Open gets the path from MakeFilePath, which takes its folder
 * from GetRuntimeFolder, then checks the file, connects and checks the peer. m_fd is set after the
 * last check has passed, so a failed open leaves the object closed.
 */
#include "LNamedPipeRef.h"

#include "LFile.h"
#include "LPrivateRuntimeFolder.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* kSocketPrefix = ".spipe.";
constexpr const char* kOwnDaemonName = "vornd";
constexpr const char* kOwnApplication = "vorn";
constexpr const char* kDefaultTempBase = "/tmp";

void Store(char* out, const std::string& path)
{
    size_t n = path.size() < kMaxPathChars ? path.size() : kMaxPathChars;
    memcpy(out, path.data(), n);
    out[n] = '\0';
}

std::string LowerCase(const char* text)
{
    std::string lower = text ? text : "";
    // tolower is undefined for negative values, so each char passes through unsigned char first.
    for (char& c : lower)
        c = char(tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

void LNamedPipeRef::GetRuntimeFolder(char* out, const char* application)
{
    std::string name = LowerCase(application);
    if (name == kOwnApplication && LGetPrivateRuntimeFolder(out))
        return;
    // Another program's folder, laid out as ours is.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored. Application "Foo" for user 1000 gives
    // "/run/user/1000/foo" when the variable is "/run/user/1000", and "/tmp/foo-1000" when it is
    // unset.
    if (runtime && runtime[0] == '/')
        Store(out, std::string(runtime) + "/" + name);
    else
        Store(out, std::string(kDefaultTempBase) + "/" + name + "-" + std::to_string(getuid()));
}

void LNamedPipeRef::MakeFilePath(char* out, const char* name, const char* application)
{
    char folder[kMaxPathBytes];
    bool own = name && strcmp(name, kOwnDaemonName) == 0;
    GetRuntimeFolder(folder, own ? kOwnApplication : application);
    Store(out, std::string(folder) + "/" + kSocketPrefix + (name ? name : ""));
}

int LNamedPipeRef::_Open(const char* name, const char* application)
{
    Close();
    char path[kMaxPathBytes];
    MakeFilePath(path, name, application);

    // The socket file: ours and a socket, or nothing is created at all.
    struct stat st;
    // lstat does not follow a symbolic link, so a link is refused even if it leads to a socket of
    // ours.
    if (!LFile::Exists(path) || lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path)
        return -1; // a cut path would name another file
    strcpy(address.sun_path, path);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The listening peer must be the current user too (checked before
    // anything is sent).
    ucred peer = {};
    socklen_t peerSize = sizeof peer;
    // O_NONBLOCK is set last, so connect reports its final result here instead of EINPROGRESS.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != getuid() ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    m_fd = fd;
    return m_fd;
}

void LNamedPipeRef::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}
