/*
 * Serves canned HTTP replies on the loopback address from one background thread. The constructor
 * opens the socket and starts the thread in Serve, which accepts a connection, has Answer read the
 * request and play the reply out through Send and Pause, then closes it. Test threads and the
 * server thread share the replies, counts and request log under m_mutex, while m_stopping and the
 * stop pipe end its waits. A reply must be Set before the client asks for its path, or the client
 * gets the 404.
 */
#include "LTestHTTPServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Checked before each read of up to 2048 bytes, so a stored request can run past it by at most
// 2047.
constexpr size_t kMaxRequestBytes = 16384;
constexpr int kRequestWaitMs = 2000;

} // namespace

LTestHTTPServer::LTestHTTPServer()
{
    // A failure here or below returns with m_listener still -1 and no thread started, which is
    // what IsRunning() reports.
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0)
        return;
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return;
    }
    m_port = ntohs(address.sin_port);
    m_listener = listener;
    // Started last, because Serve uses m_listener and the stop pipe at once.
    m_thread = std::thread([this] { Serve(); });
}

LTestHTTPServer::~LTestHTTPServer()
{
    // The flag ends loops between calls, and the byte wakes a blocked poll. Nothing reads that
    // byte, so later polls wake too. The descriptors are closed only after the join, since the
    // thread polls them until then.
    m_stopping = true;
    if (m_stopPipe[1] >= 0)
        (void)!write(m_stopPipe[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
    for (int fd : m_stopPipe)
        if (fd >= 0)
            close(fd);
}

std::string LTestHTTPServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LTestHTTPServer::Set(const std::string& path, const LTestHTTPReply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[path] = reply;
}

LTestHTTPReply LTestHTTPServer::Ok(const std::string& body)
{
    LTestHTTPReply reply;
    reply.data = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return reply;
}

int LTestHTTPServer::Count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_counts.find(path);
    return found == m_counts.end() ? 0 : found->second;
}

std::vector<std::string> LTestHTTPServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool LTestHTTPServer::Send(int connection, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        if (m_stopping)
            return false;
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool LTestHTTPServer::Pause(unsigned ms, int connection)
{
    // Ends early when the server stops or the client hangs up.
    pollfd entries[2] = {{m_stopPipe[0], POLLIN, 0}, {connection, POLLIN, 0}};
    const int ready = poll(entries, connection >= 0 ? 2 : 1, int(ms));
    if (ready == 0)
        return !m_stopping;
    if (ready < 0 || (entries[0].revents & POLLIN))
        return false;
    char byte;
    // Peeking tells a hang-up (recv gives 0) from waiting data without consuming it.
    return recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0 && !m_stopping;
}

void LTestHTTPServer::Serve()
{
    while (!m_stopping) {
        pollfd entries[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 || (entries[1].revents & POLLIN))
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        close(connection);
    }
}

void LTestHTTPServer::Answer(int connection)
{
    // The request: headers up to the blank line, then a body of the length
    // they announce.
    std::string request;
    size_t wanted = std::string::npos;
    while (request.size() < kMaxRequestBytes && (wanted == std::string::npos || request.size() < wanted)) {
        pollfd entry {connection, POLLIN, 0};
        if (poll(&entry, 1, kRequestWaitMs) <= 0)
            break;
        char buffer[2048];
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, size_t(n));
        size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            // A blank line at 60 with a Content-Length of 5 makes wanted 60 + 4 + 5 = 69. Testing
            // length < end ignores the same words inside a body.
            wanted = end + 4;
            size_t length = request.find("Content-Length: ");
            if (length != std::string::npos && length < end)
                wanted += size_t(atoi(request.c_str() + length + 16));
        }
    }
    std::string path;
    // For "GET /a HTTP/1.0" the spaces are at 3 and 6, so the path is the 2 characters from 4,
    // "/a".
    size_t space = request.find(' ');
    if (space != std::string::npos)
        path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);

    LTestHTTPReply reply;
    reply.data = "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
    {
        // The request is logged before any delay, so a test can see it while the reply is held
        // back. Copying the reply keeps the mutex free during a long send.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        ++m_counts[path];
        auto found = m_replies.find(path);
        if (found != m_replies.end())
            reply = found->second;
    }
    // No connection is passed, so only a server stop cuts this delay short.
    if (reply.delayMs && !Pause(reply.delayMs))
        return;
    if (!Send(connection, reply.data))
        return;
    if (!reply.repeat.empty()) {
        // Batched so that hundreds of megabytes go out in few calls.
        std::string block;
        // A 100-byte repeat gives 655 copies a block; 1000 copies then go out as 655 and 345. A
        // repeat above 65536 bytes still gets one copy.
        const size_t perBlock = std::max<size_t>(1, 65536 / reply.repeat.size());
        for (size_t i = 0; i < perBlock; ++i)
            block += reply.repeat;
        for (size_t left = reply.repeatCount; left > 0;) {
            const size_t copies = std::min(left, perBlock);
            if (!Send(connection, copies == perBlock ? block : block.substr(0, copies * reply.repeat.size())))
                return;
            left -= copies;
        }
    }
    for (char c : reply.drip)
        if (!Pause(reply.dripMs, connection) || !Send(connection, std::string(1, c)))
            return;
    if (!Send(connection, reply.tail))
        return;
    if (reply.holdOpenMs)
        Pause(reply.holdOpenMs, connection);
}
