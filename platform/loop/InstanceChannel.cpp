#include "InstanceChannel.h"

#include "EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kAnswerTaken = 1;
constexpr int kListenBacklog = 8;

bool IsFolder(const char* path)
{
    struct stat info {};
    return path != nullptr && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected stream socket to path, or -1 (errno tells why).
int ConnectTo(const std::string& path)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// What lies at path, by lstat (never through a link).
enum class Place { kFree, kOwnSocket, kReplaceable, kForeign };

Place Inspect(const std::string& path, std::string& what)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Place::kFree : Place::kForeign;
    if (info.st_uid != geteuid()) {
        what = "belongs to another user";
        return Place::kForeign;
    }
    if (S_ISSOCK(info.st_mode))
        return Place::kOwnSocket;
    what = S_ISLNK(info.st_mode) ? "a symbolic link" : S_ISDIR(info.st_mode) ? "a folder" : "not a socket";
    return Place::kReplaceable;
}

// Removes what is at path without following it: a link goes, not what it
// names; a folder only when it is empty.
bool RemovePlace(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISDIR(info.st_mode) ? rmdir(path.c_str()) == 0 : unlink(path.c_str()) == 0;
}

// The process serving fd is this user's.
bool PeerIsSameUser(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// The request's paths: NUL-ended texts; an empty one or a last one without
// its NUL is no path.
std::vector<std::string> ParseRequest(const std::string& bytes)
{
    std::vector<std::string> paths;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        if (end > start)
            paths.push_back(bytes.substr(start, end - start));
    return paths;
}

} // namespace

struct InstanceChannel::Connection {
    int fd = -1;
    unsigned watch = 0;
    unsigned deadline = 0; // the timer that drops it
    std::string bytes;
};

std::string InstanceChannel::SocketPathFor(const char* name)
{
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsFolder(runtime))
        folder = runtime;
    else if (const char* cache = std::getenv("XDG_CACHE_HOME"); IsFolder(cache))
        folder = cache;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.cache";
        mkdir(folder.c_str(), 0700);
        if (!IsFolder(folder.c_str()))
            folder.clear();
    }
    if (folder.empty() || name == nullptr || name[0] == '\0')
        return "";
    const std::string path = folder + "/" + name + ".instance";
    sockaddr_un address;
    return MakeAddress(path, address) ? path : "";
}

InstanceChannel::HandOff InstanceChannel::HandToRunning(const std::string& socketPath,
                                                         const std::vector<std::string>& paths, int timeoutMs)
{
    std::string what;
    if (Inspect(socketPath, what) != Place::kOwnSocket)
        return HandOff::kNoneRunning; // nothing there, or nothing of ours
    const int fd = ConnectTo(socketPath);
    if (fd < 0)
        return HandOff::kNoneRunning; // a socket that nobody listens on
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return HandOff::kNoneRunning;
    }
    std::string request;
    for (const std::string& path : paths)
        if (!path.empty() && path.find('\0') == std::string::npos)
            request.append(path).push_back('\0');
    HandOff result = HandOff::kNoAnswer;
    if (WriteAll(fd, request.data(), request.size()) && shutdown(fd, SHUT_WR) == 0) {
        pollfd answer {fd, POLLIN, 0};
        int ready;
        do
            ready = poll(&answer, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        char byte = 0;
        if (ready == 1 && read(fd, &byte, 1) == 1 && byte == kAnswerTaken)
            result = HandOff::kDelivered;
    }
    close(fd);
    return result;
}

InstanceChannel::~InstanceChannel()
{
    EventLoop* loop = EventLoop::Existing();
    for (Connection* connection : m_connections) {
        if (loop) {
            loop->RemoveSource(connection->watch);
            loop->RemoveSource(connection->deadline);
        }
        close(connection->fd);
        delete connection;
    }
    if (m_listenFd >= 0) {
        if (loop)
            loop->RemoveSource(m_listenWatch);
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
}

bool InstanceChannel::Listen(const std::string& socketPath, OpenHandler handler)
{
    sockaddr_un address;
    m_refusal.clear();
    if (m_listenFd >= 0 || !MakeAddress(socketPath, address))
        return false;
    // Only a socket of ours is ever connected to or taken over; a link, a
    // file or an empty folder of ours in its place is cleared away.
    std::string what;
    switch (Inspect(socketPath, what)) {
    case Place::kFree:
    case Place::kOwnSocket:
        break;
    case Place::kReplaceable:
        if (RemovePlace(socketPath))
            break;
        [[fallthrough]];
    case Place::kForeign:
        m_refusal = "\"" + socketPath + "\" is " + (what.empty() ? "not a socket" : what) +
                    ", not this program's socket: remove it so that only one copy runs";
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const mode_t oldMask = umask(0077); // the socket is the user's alone
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound && errno == EADDRINUSE) {
        // Left by a copy that died, unless someone answers there.
        const int other = ConnectTo(socketPath);
        if (other >= 0) {
            close(other);
        } else if (errno == ECONNREFUSED) {
            unlink(socketPath.c_str());
            bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
    }
    umask(oldMask);
    if (!bound || listen(fd, kListenBacklog) != 0) {
        close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = socketPath;
    *m_handler = std::move(handler);
    m_listenWatch = EventLoop::Main().WatchReadable(fd, [this] { Accept(); });
    return true;
}

void InstanceChannel::Accept()
{
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: all taken
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        if (m_connections.size() >= kMaxConnections)
            Drop(m_connections.front());
        Connection* connection = new Connection;
        connection->fd = fd;
        m_connections.push_back(connection);
        connection->watch = EventLoop::Main().WatchReadable(fd, [this, connection] { Read(connection); });
        connection->deadline = EventLoop::Main().AddTimer(kConnectionDeadlineMs, [this, connection] {
            connection->deadline = 0; // this timer ends as it runs
            Drop(connection);
        });
    }
}

void InstanceChannel::Read(Connection* connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(connection->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Drop(connection);
            return; // the rest comes later
        }
        if (n == 0)
            break; // the whole request is here
        if (connection->bytes.size() + size_t(n) > kMaxRequestBytes) {
            Drop(connection);
            return;
        }
        connection->bytes.append(buffer, size_t(n));
    }
    std::vector<std::string> paths = ParseRequest(connection->bytes);
    WriteAll(connection->fd, &kAnswerTaken, 1);
    Drop(connection);
    // Outside the socket's handling: opening files may run dialogs with
    // loops of their own.
    std::weak_ptr<OpenHandler> handler = m_handler;
    EventLoop::Main().AddTimer(0, [handler, paths = std::move(paths)]() mutable {
        if (std::shared_ptr<OpenHandler> live = handler.lock(); live && *live) {
            const OpenHandler call = *live; // it may replace itself
            call(std::move(paths));
        }
    });
}

void InstanceChannel::Drop(Connection* connection)
{
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection), m_connections.end());
    EventLoop::Main().RemoveSource(connection->watch);
    if (connection->deadline != 0)
        EventLoop::Main().RemoveSource(connection->deadline);
    close(connection->fd);
    // The watch's callback may be running now: the connection goes once the
    // loop has left it.
    EventLoop::Main().AddTimer(0, [connection] { delete connection; });
}

} // namespace platform
