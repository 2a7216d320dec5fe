#pragma once
// A loopback HTTP server for tests: listens on 127.0.0.1 on a free port,
// answers each request with the canned reply set for its path (404 for any
// other), one connection at a time, and stops when destroyed. A reply can
// hold the connection open afterwards to play a server that stalls.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct LTestHTTPReply {
    LTestHTTPReply() = default;
    explicit LTestHTTPReply(std::string bytes) : data(std::move(bytes)) {}

    std::string data;          // sent as it stands
    unsigned delayMs = 0;      // before the reply
    unsigned holdOpenMs = 0;   // after the reply, before closing
    // Then repeatCount copies of repeat (sent until the client hangs up),
    // then drip one byte every dripMs, then tail.
    std::string repeat;
    size_t repeatCount = 0;
    std::string drip;
    unsigned dripMs = 0;
    std::string tail;
};

class LTestHTTPServer {
public:
    LTestHTTPServer();
    ~LTestHTTPServer();
    LTestHTTPServer(const LTestHTTPServer&) = delete;
    LTestHTTPServer& operator=(const LTestHTTPServer&) = delete;

    bool IsRunning() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string Base() const;

    void Set(const std::string& path, const LTestHTTPReply& reply);
    // "HTTP/1.0 <status>" with a Content-Length header and the body.
    static LTestHTTPReply Ok(const std::string& body);
    // How often path was asked for.
    int Count(const std::string& path) const;
    // Every request as received (request line, headers and body).
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int connection);
    bool Pause(unsigned ms, int connection = -1); // false when stopping or the client left
    bool Send(int connection, const std::string& data);

    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping {false};
    mutable std::mutex m_mutex;
    std::map<std::string, LTestHTTPReply> m_replies;
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
