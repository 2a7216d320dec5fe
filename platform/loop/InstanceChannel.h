#pragma once
// One running copy of a program per user. The first start listens on a Unix
// socket in the user's runtime folder; a later start hands its file
// arguments over that socket and ends, so two copies never open the same
// sound device. A request is the paths, each ended by a NUL byte; the
// listener answers one byte once it has taken them. Only processes of the
// same user are heard.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InstanceChannel {
public:
    // Runs on the main thread, outside the socket's own handling, with the
    // paths of one later start (none: it was started without files).
    using OpenHandler = std::function<void(std::vector<std::string> paths)>;

    enum class HandOff {
        kDelivered,   // the running copy took the paths
        kNoneRunning, // nobody listens: this start is the first
        kNoAnswer,    // a listener exists but did not answer in time
    };

    // Limits of one request: more is refused and dropped.
    static constexpr size_t kMaxRequestBytes = 1 << 20;
    static constexpr int kHandOffTimeoutMs = 10000;
    // A connection that has not sent its whole request this long after it
    // was accepted is dropped; past this many open connections the oldest
    // is dropped for the newest (a later start sends at once, so what waits
    // longest is least likely one).
    static constexpr int kConnectionDeadlineMs = 3000;
    static constexpr size_t kMaxConnections = 32;

    // "<runtime folder>/<name>.instance", the runtime folder being
    // $XDG_RUNTIME_DIR, else the user's cache folder; empty when that path is
    // too long for a socket address or no such folder is known.
    static std::string SocketPathFor(const char* name);

    // Sends the paths to the copy listening on socketPath. Only a socket of
    // this user's, served by a process of this user's, is written to:
    // anything else there (a link, a folder, another user's socket) counts as
    // nobody running.
    static HandOff HandToRunning(const std::string& socketPath, const std::vector<std::string>& paths,
                                 int timeoutMs = kHandOffTimeoutMs);

    InstanceChannel() = default;
    ~InstanceChannel(); // stops listening and removes the socket
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Main thread, with the event loop made. Listens on socketPath (a stale
    // socket left by a copy that died is replaced, as are a link, a file or
    // an empty folder of this user's found there); false when another copy
    // answers there or the socket cannot be made (Refusal() then says why
    // when something that is not this program's socket holds the place).
    bool Listen(const std::string& socketPath, OpenHandler handler);
    const std::string& Refusal() const { return m_refusal; }
    bool IsListening() const { return m_listenFd >= 0; }
    // Replaces the handler (null: later starts are answered and ignored);
    // paths taken but not yet handed on go to the new one.
    void SetHandler(OpenHandler handler) { *m_handler = std::move(handler); }

private:
    struct Connection;
    void Accept();
    void Read(Connection* connection);
    void Drop(Connection* connection);

    int m_listenFd = -1;
    unsigned m_listenWatch = 0;
    std::string m_socketPath;
    std::string m_refusal;
    std::shared_ptr<OpenHandler> m_handler = std::make_shared<OpenHandler>();
    std::vector<Connection*> m_connections;
};

} // namespace platform
