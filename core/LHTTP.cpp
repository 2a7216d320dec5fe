#include "LHTTP.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LIPSocketTCP.h"
#include "LString.h"
#include "LTLSSession.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kGetSendExtraMs = 15025;
constexpr unsigned kDownloadConnectMs = 22000;
constexpr unsigned kDownloadSendMs = 17048;
constexpr size_t kReceiveBufferBytes = 16384;
constexpr size_t kProgressStepBytes = 1028;
constexpr uint64_t kUnknownLength = UINT64_MAX;

constexpr const char* kGetFormat = "GET %s HTTP/1.0\r\nHost: %s\r\n\r\n";
constexpr const char* kPostFormat = "POST %s HTTP/1.0\r\nHost: %s\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %zu\r\n\r\n";

using Clock = std::chrono::steady_clock;

std::mutex gLimitsMutex;
LHTTPLimits gLimits;

unsigned AddSaturated(unsigned a, unsigned b)
{
    return a > UINT_MAX - b ? UINT_MAX : a + b;
}

// One request's connection: a socket, and over it TLS for an https URL.
struct Connection {
    LIPSocketTCP socket;
    LTLSSession tls;
    bool secure = false;

    int Send(LProcessInterface& job, const void* data, size_t length, unsigned limitMs)
    {
        if (secure)
            return tls.ProcessSend(job, data, length, limitMs);
        return ProcessSend(job, socket.Ref(), data, length, limitMs);
    }
};

// Connects to the URL's host ("https://" through TLS, port 443 unless one is
// given; any other scheme plain, port 80), host and path split out.
int Connect(LProcessInterface& job, Connection& connection, const char* url, char* host, char* path,
            size_t pathBytes, unsigned connectMs)
{
    if (!LHTTPSplitURL(url, host, path, pathBytes))
        return kProcessFailed;
    connection.secure = LHTTPIsSecureURL(url);
    int result = ProcessHTTPConnect(job, connection.socket, host, connectMs, connection.secure ? kHTTPSPort : kHTTPPort);
    if (result != kProcessDone || !connection.secure)
        return result;
    char name[LIPAddressMultiHomedWithPort::kMaxHostChars + 1];
    LIPHostNameOnly(host, name);
    result = connection.tls.ProcessHandshake(job, connection.socket.Descriptor(), name, connectMs);
    if (result == kProcessFailed)
        job.SetError(connection.tls.error().c_str());
    return result;
}

// Connects to the URL's host and sends a GET for its path.
int ConnectAndSendGet(LProcessInterface& job, Connection& connection, const char* url, unsigned connectMs,
                      unsigned sendMs)
{
    char host[kHTTPHostBytes];
    char path[kHTTPPathBytes];
    int result = Connect(job, connection, url, host, path, sizeof path, connectMs);
    if (result != kProcessDone)
        return result;
    char request[kHTTPRequestBytes];
    int length = snprintf(request, sizeof request, kGetFormat, path, host);
    if (length < 0 || size_t(length) >= sizeof request)
        return kProcessFailed;
    return connection.Send(job, request, size_t(length), sendMs);
}

// Reads a reply from the socket through its own buffer. Every wait ends at
// the sooner of its idle time-out and the request's deadline, so neither a
// silent server nor one that drips a byte now and then holds a request
// longer than its deadline.
class ReplyReader {
public:
    ReplyReader(LProcessInterface& job, LIPSocketTCPRef socket, Clock::time_point deadline, unsigned stallMs,
                LTLSSession* tls = nullptr)
        : m_job(job), m_socket(socket), m_tls(tls), m_deadline(deadline), m_stallMs(stallMs)
    {
    }

    bool Closed() const { return m_closed && m_start == m_end; }

    // One line without its LF and a CR before it; failed when it is longer
    // than maxBytes or the stream ends inside it.
    int ReadLine(std::string& line, size_t maxBytes, unsigned idleMs)
    {
        line.clear();
        for (;;) {
            const char* begin = m_buffer + m_start;
            const char* lf = static_cast<const char*>(memchr(begin, '\n', m_end - m_start));
            const size_t take = lf ? size_t(lf - begin) : m_end - m_start;
            if (line.size() + take > maxBytes + 1) // room for the CR
                return kProcessFailed;
            line.append(begin, take);
            m_start += take;
            if (lf) {
                ++m_start;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line.size() <= maxBytes ? kProcessDone : kProcessFailed;
            }
            const int result = Fill(idleMs);
            if (result != kProcessDone)
                return result;
            if (m_closed && m_start == m_end)
                return kProcessFailed;
        }
    }

    // Up to size bytes (at least one unless the stream has ended).
    int Read(char* out, size_t size, size_t& got, unsigned idleMs)
    {
        got = 0;
        if (m_start == m_end && !m_closed) {
            const int result = Fill(idleMs);
            if (result != kProcessDone)
                return result;
        }
        got = std::min(size, m_end - m_start);
        memcpy(out, m_buffer + m_start, got);
        m_start += got;
        return kProcessDone;
    }

private:
    // Waits for more bytes and appends them; sets m_closed at the end of the
    // stream.
    int Fill(unsigned idleMs)
    {
        if (m_closed)
            return kProcessDone;
        if (m_start == m_end)
            m_start = m_end = 0;
        if (m_end == sizeof m_buffer) {
            memmove(m_buffer, m_buffer + m_start, m_end - m_start);
            m_end -= m_start;
            m_start = 0;
        }
        const Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(std::min(idleMs, m_stallMs));
        const Clock::time_point end = std::min(idleEnd, m_deadline);
        for (;;) {
            if (m_job.IsToStop())
                return kProcessStopped;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return kProcessFailed;
            // Bytes TLS has decrypted already are not seen by poll().
            if (!m_tls || !m_tls->HasPending()) {
                pollfd entry {m_socket.Descriptor(), POLLIN, 0};
                const int ready = poll(&entry, 1, int(std::min<long long>(left, kSocketWaitSliceMs)));
                if (ready < 0 && errno != EINTR)
                    return kProcessFailed;
                if (ready <= 0)
                    continue;
            }
            const ssize_t n = m_tls ? m_tls->Recv(m_buffer + m_end, sizeof m_buffer - m_end)
                                    : recv(m_socket.Descriptor(), m_buffer + m_end, sizeof m_buffer - m_end, 0);
            if (n > 0) {
                m_end += size_t(n);
                return kProcessDone;
            }
            if (n == 0) {
                m_closed = true;
                return kProcessDone;
            }
            if (m_tls) {
                if (n == LTLSSession::kWouldBlock)
                    continue;
                m_job.SetError(m_tls->error().c_str());
                return kProcessFailed;
            }
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return kProcessFailed;
        }
    }

    LProcessInterface& m_job;
    LIPSocketTCPRef m_socket;
    LTLSSession* m_tls;
    Clock::time_point m_deadline;
    unsigned m_stallMs;
    char m_buffer[kReceiveBufferBytes];
    size_t m_start = 0;
    size_t m_end = 0;
    bool m_closed = false;
};

// The status line and headers of a reply, and how its body is framed.
struct ReplyHead {
    std::string statusLine;
    std::vector<std::string> headers;
    int code = -1;
    uint64_t length = kUnknownLength;
    bool chunked = false;
    std::string location;
    bool hasLocation = false;
};

// The value of a header line named name (in any case), blanks around it
// dropped; nullptr for another header.
const char* HeaderValue(const std::string& line, const char* name, std::string& value)
{
    const size_t nameLength = strlen(name);
    if (line.size() <= nameLength || line[nameLength] != ':' || strncasecmp(line.c_str(), name, nameLength) != 0)
        return nullptr;
    size_t begin = nameLength + 1;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    value.assign(line, begin, end - begin);
    return value.c_str();
}

// Reads the status line and the headers up to the blank line. Framing that
// could make a short or foreign body pass for the whole one fails: a length
// that is not a number, two different lengths, a length beside chunked
// framing, or a transfer coding other than chunked.
int ReadReplyHead(ReplyReader& reader, const LHTTPLimits& limits, ReplyHead& head)
{
    int result = reader.ReadLine(head.statusLine, limits.maxHeaderLineBytes, limits.statusWaitMs);
    if (result != kProcessDone)
        return result;
    head.code = LHTTPParseStatusCode(head.statusLine.c_str());
    if (head.code < 0)
        return kProcessFailed;
    size_t total = head.statusLine.size() + 2;
    bool hasLength = false;
    std::string line, value;
    for (;;) {
        result = reader.ReadLine(line, limits.maxHeaderLineBytes, limits.headerWaitMs);
        if (result != kProcessDone)
            return result; // a reply cut off inside its headers is incomplete
        if (line.empty())
            break;
        total += line.size() + 2;
        if (total > limits.maxHeaderBytes)
            return kProcessFailed;
        uint64_t length = 0;
        switch (LHTTPParseContentLength(line.c_str(), length)) {
        case LHTTPHeaderLength::Malformed:
            return kProcessFailed;
        case LHTTPHeaderLength::Valid:
            if (hasLength && length != head.length)
                return kProcessFailed;
            hasLength = true;
            head.length = length;
            break;
        case LHTTPHeaderLength::NotThisHeader:
            break;
        }
        if (HeaderValue(line, "Transfer-Encoding", value)) {
            if (strcasecmp(value.c_str(), "chunked") != 0 || head.chunked)
                return kProcessFailed;
            head.chunked = true;
        }
        if (!head.hasLocation && LHTTPFindLocation(line.c_str())) {
            head.location = LHTTPFindLocation(line.c_str());
            head.hasLocation = true;
        }
        head.headers.push_back(line);
    }
    if (head.chunked && hasLength)
        return kProcessFailed;
    return kProcessDone;
}

// Where the body goes: false from the sink fails the read.
using BodySink = std::function<bool(const char* data, size_t size)>;

// Reads length bytes, or to the end of the stream when the length is
// unknown; more than maxBytes fails.
int ReadPlainBody(LProcessInterface& job, ReplyReader& reader, const LHTTPLimits& limits, uint64_t length,
                  uint64_t maxBytes, const BodySink& sink)
{
    const bool lengthKnown = length != kUnknownLength;
    if (lengthKnown && length > maxBytes)
        return kProcessFailed;
    uint64_t received = 0;
    uint64_t lastProgress = 0;
    char chunk[kReceiveBufferBytes];
    while (!lengthKnown || received < length) {
        const size_t want = lengthKnown ? size_t(std::min<uint64_t>(length - received, sizeof chunk)) : sizeof chunk;
        size_t got = 0;
        const int result = reader.Read(chunk, want, got, limits.bodyWaitMs);
        if (result != kProcessDone)
            return result;
        if (got == 0) // the stream ended: complete only without a length
            return lengthKnown ? kProcessFailed : kProcessDone;
        received += got;
        if (received > maxBytes || !sink(chunk, got))
            return kProcessFailed;
        if (lengthKnown && received - lastProgress >= kProgressStepBytes) {
            lastProgress = received;
            job.SetProgress(double(received) / double(length));
        }
    }
    if (lengthKnown)
        job.SetProgress(1.0);
    return kProcessDone;
}

// Decodes a chunked body: hexadecimal sizes (extensions after ';' ignored),
// each chunk followed by CRLF, a zero size, then trailers up to a blank
// line. Anything else, or the stream ending before the zero size, fails.
int ReadChunkedBody(ReplyReader& reader, const LHTTPLimits& limits, uint64_t maxBytes, const BodySink& sink)
{
    uint64_t received = 0;
    std::string line;
    char chunk[kReceiveBufferBytes];
    for (;;) {
        int result = reader.ReadLine(line, limits.maxHeaderLineBytes, limits.bodyWaitMs);
        if (result != kProcessDone)
            return result;
        const size_t sizeEnd = std::min(line.find(';'), line.size());
        size_t digits = 0;
        uint64_t size = 0;
        for (; digits < sizeEnd && isxdigit(static_cast<unsigned char>(line[digits])); ++digits) {
            if (size > (UINT64_MAX >> 4))
                return kProcessFailed;
            size = size * 16 + uint64_t(LHexDigitValue(line[digits]));
        }
        for (size_t i = digits; i < sizeEnd; ++i)
            if (line[i] != ' ' && line[i] != '\t')
                return kProcessFailed;
        if (digits == 0)
            return kProcessFailed;
        if (size == 0)
            break;
        if (size > maxBytes - received)
            return kProcessFailed;
        for (uint64_t left = size; left > 0;) {
            size_t got = 0;
            result = reader.Read(chunk, size_t(std::min<uint64_t>(left, sizeof chunk)), got, limits.bodyWaitMs);
            if (result != kProcessDone)
                return result;
            if (got == 0 || !sink(chunk, got))
                return kProcessFailed;
            left -= got;
        }
        received += size;
        result = reader.ReadLine(line, 0, limits.bodyWaitMs);
        if (result != kProcessDone)
            return result;
    }
    size_t trailers = 0;
    for (;;) {
        int result = reader.ReadLine(line, limits.maxHeaderLineBytes, limits.headerWaitMs);
        if (result != kProcessDone)
            return result;
        if (line.empty())
            return kProcessDone;
        trailers += line.size() + 2;
        if (trailers > limits.maxHeaderBytes)
            return kProcessFailed;
    }
}

int ReadBody(LProcessInterface& job, ReplyReader& reader, const LHTTPLimits& limits, const ReplyHead& head,
             uint64_t maxBytes, const BodySink& sink)
{
    if (head.chunked)
        return ReadChunkedBody(reader, limits, maxBytes, sink);
    return ReadPlainBody(job, reader, limits, head.length, maxBytes, sink);
}

Clock::time_point DeadlineIn(unsigned ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

int DownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects,
                 int redirectionsLeft, uint64_t maxBytes, Clock::time_point deadline)
{
    const LHTTPLimits limits = LHTTPGetLimits();
    // Connect and send the request.
    Connection connection;
    int result = ConnectAndSendGet(job, connection, url, kDownloadConnectMs, kDownloadSendMs);
    if (result != kProcessDone)
        return result;

    // The status line and the headers.
    ReplyReader reader(job, connection.socket.Ref(), deadline, limits.stallMs,
                       connection.secure ? &connection.tls : nullptr);
    ReplyHead head;
    result = ReadReplyHead(reader, limits, head);
    if (result != kProcessDone)
        return result;

    // Redirections: the first "Location:" header names the next URL.
    if (followRedirects && head.code >= 300 && head.code <= 399) {
        if (redirectionsLeft <= 0 || !head.hasLocation || head.location.empty())
            return kProcessFailed;
        char next[kHTTPURLBytes];
        if (!LHTTPResolveRedirection(next, url, head.location.c_str()))
            return kProcessFailed;
        // What was asked over TLS is never asked again in the clear.
        if (connection.secure && !LHTTPIsSecureURL(next)) {
            job.SetError("a redirection from https to plain http was refused");
            return kProcessFailed;
        }
        connection.socket.Close();
        return DownloadFile(job, next, path, true, redirectionsLeft - 1, maxBytes, deadline);
    }

    // Anything but success.
    if (head.code < 200 || head.code > 299)
        return kProcessFailed;

    // The body goes to a temporary file beside path that replaces
    // it only once complete.
    LAtomicFileWriter target;
    if (!target.Begin(path, kFileMode, LAtomicFileWriter::ModeGiven))
        return kProcessFailed;
    result = ReadBody(job, reader, limits, head, maxBytes,
                      [&](const char* data, size_t size) { return target.Write(data, size); });
    if (result != kProcessDone)
        return result;
    return target.Commit() ? kProcessDone : kProcessFailed;
}

// Taking the parent of a base URL: a trailing '/' is dropped, then the base
// is cut at its last '/' (emptied when that '/' belongs to "//" or there is
// none). False for a base ending in "//".
bool TakeParent(char* base)
{
    size_t length = strlen(base);
    if (length > 0 && base[length - 1] == '/') {
        if (length > 1 && base[length - 2] == '/')
            return false;
        base[--length] = 0;
    }
    char* slash = strrchr(base, '/');
    if (!slash || (slash > base && slash[-1] == '/'))
        *base = 0;
    else
        *slash = 0;
    return true;
}

bool CopyURL(char* out, const char* text)
{
    size_t length = strlen(text);
    if (length >= kHTTPURLBytes)
        return false;
    memcpy(out, text, length + 1);
    return true;
}

} // namespace

bool LHTTPSplitURL(const char* url, char* host, char* path, size_t pathBytes)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(url); *c; ++c)
        if (*c <= ' ' || *c == 0x7F)
            return false;
    size_t hostLength = 0;
    const char* at = url;
    while (*at) {
        if (*at == '/') {
            if (at[1] != '/')
                break;
            hostLength = 0; // "scheme://": what came before is not the host
            at += 2;
            continue;
        }
        if (hostLength < kHTTPHostBytes - 1)
            host[hostLength++] = *at;
        ++at;
    }
    host[hostLength] = 0;
    // A URL without a path asks for the server's root.
    const char* rest = *at ? at : "/";
    strncpy(path, rest, pathBytes - 1);
    path[pathBytes - 1] = 0;
    return true;
}

int ProcessHTTPGet(LProcessInterface& job, const char* url, char* buffer, size_t size, unsigned limitMs,
                   size_t* bodyOffset)
{
    if (bodyOffset)
        *bodyOffset = 0;
    if (size == 0)
        return kProcessFailed;
    buffer[0] = 0;
    const LHTTPLimits limits = LHTTPGetLimits();
    const Clock::time_point deadline = DeadlineIn(limits.requestDeadlineMs);
    Connection connection;
    int result = ConnectAndSendGet(job, connection, url, limitMs, AddSaturated(limitMs, kGetSendExtraMs));
    if (result != kProcessDone)
        return result;

    // The reply as it came, cut to the buffer: status line, headers, blank
    // line, then the body (a chunked one decoded).
    size_t used = 0;
    auto keep = [&](const char* data, size_t length) {
        const size_t room = size - 1 - used;
        const size_t take = std::min(room, length);
        memcpy(buffer + used, data, take);
        used += take;
        buffer[used] = 0;
        return take == length;
    };
    LHTTPLimits waits = limits;
    waits.statusWaitMs = waits.headerWaitMs = waits.bodyWaitMs = limitMs;
    ReplyReader reader(job, connection.socket.Ref(), deadline, limits.stallMs,
                       connection.secure ? &connection.tls : nullptr);
    ReplyHead head;
    result = ReadReplyHead(reader, waits, head);
    if (result != kProcessDone)
        return result;
    keep(head.statusLine.data(), head.statusLine.size());
    keep("\r\n", 2);
    for (const std::string& header : head.headers) {
        keep(header.data(), header.size());
        keep("\r\n", 2);
    }
    keep("\r\n", 2);
    if (bodyOffset)
        *bodyOffset = used;
    if (head.code < 200 || head.code > 299)
        return kProcessFailed;
    // A body longer than the buffer is cut to it: the caller asked for no
    // more, so the rest is not waited for.
    bool full = used == size - 1;
    result = full ? kProcessDone : ReadBody(job, reader, waits, head, UINT64_MAX, [&](const char* data, size_t length) {
        full = !keep(data, length) || used == size - 1;
        return !full;
    });
    return full && result == kProcessFailed ? kProcessDone : result;
}

int LHTTPReadReply(LProcessInterface& job, LIPSocketTCPRef socket, uint64_t maxBodyBytes, int& code,
                   const std::function<bool(const char* data, size_t size)>& sink)
{
    const LHTTPLimits limits = LHTTPGetLimits();
    ReplyReader reader(job, socket, DeadlineIn(limits.requestDeadlineMs), limits.stallMs);
    ReplyHead head;
    code = -1;
    int result = ReadReplyHead(reader, limits, head);
    if (result != kProcessDone)
        return result;
    code = head.code;
    return ReadBody(job, reader, limits, head, maxBodyBytes, sink);
}

int ProcessHTTPPostForm(LProcessInterface& job, const char* url, const char* form, unsigned limitMs)
{
    char host[kHTTPHostBytes];
    char path[kHTTPFormPathBytes];
    Connection connection;
    int result = Connect(job, connection, url, host, path, sizeof path, limitMs);
    if (result != kProcessDone)
        return result;
    const size_t formLength = strlen(form);
    char request[kHTTPRequestBytes];
    int length = snprintf(request, sizeof request, kPostFormat, path, host, formLength);
    if (length < 0 || size_t(length) >= sizeof request)
        return kProcessFailed;
    result = connection.Send(job, request, size_t(length), limitMs);
    if (result != kProcessDone)
        return result;
    return connection.Send(job, form, formLength, limitMs);
}

int ProcessHTTPDownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects,
                            uint64_t maxBytes, unsigned deadlineMs)
{
    return DownloadFile(job, url, path, followRedirects, kHTTPMaxRedirections, maxBytes,
                        DeadlineIn(deadlineMs ? deadlineMs : LHTTPGetLimits().downloadDeadlineMs));
}

bool LHTTPIsSecureURL(const char* url)
{
    return strncasecmp(url, "https://", 8) == 0;
}

LHTTPLimits LHTTPGetLimits()
{
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    return gLimits;
}

void LHTTPSetLimits(const LHTTPLimits& limits)
{
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    gLimits = limits;
}

bool LHTTPResolveRedirection(char* result, const char* current, const char* location)
{
    // A full URL.
    if (strstr(location, "://"))
        return CopyURL(result, location);

    // The current URL, whole, is the base.
    char base[kHTTPURLBytes];
    if (!CopyURL(base, current))
        return false;

    // A path from the host's root: scheme and host only.
    if (location[0] == '/') {
        char last[kHTTPURLBytes];
        strcpy(last, base);
        while (*base) {
            strcpy(last, base);
            if (!TakeParent(base))
                return false;
        }
        if (!*last)
            return false;
        int n = snprintf(result, kHTTPURLBytes, "%s%s", last, location);
        return n >= 0 && size_t(n) < kHTTPURLBytes;
    }

    // Relative: "../" climbs, "./" stays.
    for (;;) {
        if (strncmp(location, "../", 3) == 0) {
            if (!TakeParent(base))
                return false;
            location += 3;
        } else if (strncmp(location, "./", 2) == 0) {
            location += 2;
        } else {
            break;
        }
    }
    int n = snprintf(result, kHTTPURLBytes, "%s/%s", base, location);
    return n >= 0 && size_t(n) < kHTTPURLBytes;
}

int LHTTPParseStatusCode(const char* line)
{
    constexpr size_t kCodeStart = 9;
    constexpr size_t kCodeDigits = 3;
    if (strncasecmp(line, "HTTP", 4) != 0 || strlen(line) < kCodeStart + kCodeDigits)
        return -1;
    int code = 0;
    for (size_t i = kCodeStart; i < kCodeStart + kCodeDigits; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

LHTTPHeaderLength LHTTPParseContentLength(const char* line, uint64_t& length)
{
    static constexpr char kName[] = "Content-Length";
    constexpr size_t kNameLength = sizeof kName - 1;
    if (strncasecmp(line, kName, kNameLength) != 0)
        return LHTTPHeaderLength::NotThisHeader;
    const char* at = line + kNameLength;
    while (*at == ' ' || *at == '\t') // blanks before the colon are a malformed name
        ++at;
    if (*at != ':')
        return at == line + kNameLength ? LHTTPHeaderLength::NotThisHeader : LHTTPHeaderLength::Malformed;
    ++at;
    while (*at == ' ' || *at == '\t')
        ++at;
    uint64_t value = 0;
    const char* digits = at;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (value > (UINT64_MAX - 9) / 10 - 1)
            return LHTTPHeaderLength::Malformed;
        value = value * 10 + uint64_t(*at - '0');
    }
    if (at == digits)
        return LHTTPHeaderLength::Malformed;
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at)
        return LHTTPHeaderLength::Malformed;
    length = value;
    return LHTTPHeaderLength::Valid;
}

const char* LHTTPFindLocation(const char* line)
{
    if (strncasecmp(line, "Location:", 9) != 0)
        return nullptr;
    line += 9;
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}
