#pragma once
// A scripted CDDB server on 127.0.0.1 for tests, in either form: the CDDB
// protocol (greeting, then one reply per command line) or HTTP/1.0 (one
// request per connection, the reply's body, then close). The script maps a
// command ("cddb query ...", with HTTP's '+' read as blanks) to the reply
// text; a reply ending in "<close>" is sent up to that mark and the
// connection is dropped. A reply ending in "<feed>" is sent up to that mark,
// then the feed is called (step 0, 1, ...) until it returns false, the
// client hangs up or the server stops, and the connection is dropped: a
// hostile server's endless or dripping reply. Over HTTP a reply beginning
// with "<raw>" is sent without the server's own status line and header.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDDBTestServer {
public:
    using Script = std::function<std::string(const std::string& command)>;
    using Feed = std::function<bool(int client, int step)>;

    CDDBTestServer(bool http, Script script, Feed feed = nullptr)
        : useHTTP(http), answer(std::move(script)), feeder(std::move(feed))
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        listen(listener, 8);
        worker = std::thread([this] { Serve(); });
    }
    ~CDDBTestServer()
    {
        stop = true;
        worker.join();
        close(listener);
    }

    unsigned short Port() const { return port; }
    // Every command line (CDDB) or request line and Host header (HTTP).
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }
    // The lines once the last one is last (the server reads after the
    // client has gone); as they are after 20 s without it.
    std::vector<std::string> ReceivedEndingWith(const std::string& last)
    {
        for (int waited = 0; waited < 2000; ++waited) {
            const std::vector<std::string> lines = Received();
            if (!lines.empty() && lines.back() == last)
                return lines;
            poll(nullptr, 0, 10);
        }
        return Received();
    }

    // Sends text to the client; false when it could not be sent whole.
    static bool Say(int client, const std::string& text)
    {
        return send(client, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }

private:
    void Serve()
    {
        while (!stop) {
            pollfd p { listener, POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            if (useHTTP)
                ServeHTTP(client);
            else
                ServeCDDB(client);
            close(client);
        }
    }

    // One line without its end; false when the peer closed first.
    bool ReadLine(int client, std::string& line)
    {
        line.clear();
        for (char c;;) {
            pollfd p { client, POLLIN, 0 };
            if (poll(&p, 1, 20000) <= 0 || recv(client, &c, 1, 0) != 1)
                return false;
            if (c == '\n')
                break;
            if (c != '\r')
                line += c;
        }
        return true;
    }

    // False when the reply asks to drop the connection.
    bool Send(int client, std::string text)
    {
        const size_t feedMark = text.find("<feed>");
        if (feedMark != std::string::npos) {
            text.resize(feedMark);
            Say(client, text);
            for (int step = 0; !stop && feeder && feeder(client, step); ++step) {
            }
            return false;
        }
        const size_t mark = text.find("<close>");
        const bool keep = mark == std::string::npos;
        if (!keep)
            text.resize(mark);
        (void)Say(client, text);
        return keep;
    }

    void Record(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(lock);
        received.push_back(line);
    }

    void ServeCDDB(int client)
    {
        Send(client, "201 test CDDBP server ready\r\n");
        for (std::string line; ReadLine(client, line);) {
            Record(line);
            if (line == "cddb quit") {
                Send(client, "230 bye\r\n");
                return;
            }
            if (!Send(client, answer(line)))
                return;
        }
    }

    void ServeHTTP(int client)
    {
        std::string request, line;
        if (!ReadLine(client, request))
            return;
        Record(request);
        while (ReadLine(client, line) && !line.empty()) {
            if (line.rfind("Host:", 0) == 0)
                Record(line);
        }
        // "GET /~cddb/cddb.cgi?cmd=cddb+read+rock+0a0b0c0d&hello=... HTTP/1.0"
        std::string command;
        const size_t from = request.find("cmd=");
        if (from != std::string::npos)
            command = request.substr(from + 4, request.find_first_of("& ", from) - from - 4);
        for (char& c : command)
            if (c == '+')
                c = ' ';
        const std::string reply = answer(command);
        Send(client, reply.rfind("<raw>", 0) == 0
                         ? reply.substr(5)
                         : "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + reply);
    }

    bool useHTTP;
    Script answer;
    Feed feeder;
    int listener = -1;
    unsigned short port = 0;
    std::atomic<bool> stop { false };
    std::mutex lock;
    std::vector<std::string> received;
    std::thread worker;
};
