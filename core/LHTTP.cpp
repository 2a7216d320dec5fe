#include "LHTTP.h"

#include "LFile.h"
#include "LIPSocketTCP.h"

#include <cerrno>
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

namespace {

constexpr unsigned kGetSendExtraMs = 15025;
constexpr unsigned kDownloadConnectMs = 22000;
constexpr unsigned kDownloadSendMs = 17048;
constexpr unsigned kStatusLineWaitMs = 180000;
constexpr unsigned kHeaderLineWaitMs = 10000;
constexpr unsigned kBodyWaitMs = 20000;
constexpr size_t kBodyChunkBytes = 1028;
constexpr size_t kReplyLineChars = 259;
constexpr uint64_t kUnknownLength = UINT64_MAX;

constexpr const char* kGetFormat = "GET %s HTTP/1.0\r\nHost: %s\r\n\r\n";
constexpr const char* kPostFormat = "POST %s HTTP/1.0\r\nHost: %s\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %zu\r\n\r\n";

unsigned AddSaturated(unsigned a, unsigned b)
{
    return a > UINT_MAX - b ? UINT_MAX : a + b;
}

// Reads one reply line, cut to maxChars, into line (maxChars + 1 bytes).
int ReadReplyLine(LProcessInterface& job, LIPSocketTCPRef socket, char* line, size_t maxChars, unsigned limitMs)
{
    LFixedLengthStringWriterTemplate<char> writer(line, uint32_t(maxChars));
    int result = ProcessRecvLineToWriter(job, socket, writer, limitMs);
    writer.Terminate();
    return result;
}

// Connects to the URL's host and sends a GET for its path.
int ConnectAndSendGet(LProcessInterface& job, LIPSocketTCP& socket, const char* url, unsigned connectMs,
                      unsigned sendMs)
{
    char host[kHTTPHostBytes];
    char path[kHTTPPathBytes];
    if (!LHTTPSplitURL(url, host, path, sizeof path))
        return kProcessFailed;
    int result = ProcessHTTPConnect(job, socket, host, connectMs);
    if (result != kProcessDone)
        return result;
    char request[kHTTPRequestBytes];
    int length = snprintf(request, sizeof request, kGetFormat, path, host);
    if (length < 0 || size_t(length) >= sizeof request)
        return kProcessFailed;
    return ProcessSend(job, socket.Ref(), request, size_t(length), sendMs);
}

// The body's file: a temporary file beside the destination that replaces it
// only once complete, so a failed download never destroys what was there.
class DownloadTarget {
public:
    ~DownloadTarget() { Discard(); }

    bool Open(const char* path)
    {
        m_temporary = std::string(path) + ".part-XXXXXX";
        m_descriptor = mkostemp(m_temporary.data(), O_CLOEXEC);
        if (m_descriptor < 0)
            return false;
        fchmod(m_descriptor, kFileMode);
        return true;
    }
    bool Write(const char* data, size_t length)
    {
        while (length > 0) {
            ssize_t n = write(m_descriptor, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            length -= size_t(n);
        }
        return true;
    }
    bool Commit(const char* path)
    {
        bool ok = fsync(m_descriptor) == 0;
        ok = close(m_descriptor) == 0 && ok;
        m_descriptor = -1;
        ok = ok && rename(m_temporary.c_str(), path) == 0;
        if (ok)
            m_temporary.clear();
        return ok;
    }
    void Discard()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = -1;
        if (!m_temporary.empty())
            unlink(m_temporary.c_str());
        m_temporary.clear();
    }

private:
    std::string m_temporary;
    int m_descriptor = -1;
};

// Receives up to size bytes of a body. closed tells a peer that ended the
// stream apart from a wait that ran out (which fails).
int RecvBodyChunk(LProcessInterface& job, LIPSocketTCPRef socket, char* buffer, size_t size, size_t& received,
                  bool& closed)
{
    received = 0;
    closed = false;
    while (received < size) {
        int result = ProcessWaitForDataOrClose(job, socket, kBodyWaitMs);
        if (result != kProcessDone)
            return result;
        ssize_t n = recv(socket.Descriptor(), buffer + received, size - received, 0);
        if (n == 0) {
            closed = true;
            return kProcessFailed;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return kProcessFailed;
        }
        received += size_t(n);
    }
    return kProcessDone;
}

// Follows a 3xx reply: the first "Location:" header names the next URL.
int FollowRedirection(LProcessInterface& job, LIPSocketTCP& socket, const char* url, const char* path,
                      int redirectionsLeft);

int DownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects,
                 int redirectionsLeft)
{
    // 1. Connect and send the request.
    LIPSocketTCP socket;
    int result = ConnectAndSendGet(job, socket, url, kDownloadConnectMs, kDownloadSendMs);
    if (result != kProcessDone)
        return result;

    // 2. The status line.
    char line[kReplyLineChars + 1];
    result = ReadReplyLine(job, socket.Ref(), line, kReplyLineChars, kStatusLineWaitMs);
    if (result != kProcessDone)
        return result;
    const int code = LHTTPParseStatusCode(line);

    // 3. Redirections.
    if (followRedirects && code >= 300 && code <= 399)
        return FollowRedirection(job, socket, url, path, redirectionsLeft);

    // 8. Anything but success.
    if (code < 200 || code > 299)
        return kProcessFailed;

    // 4. The file, and the headers up to the blank line.
    DownloadTarget target;
    if (!target.Open(path))
        return kProcessFailed;
    uint64_t length = kUnknownLength;
    for (;;) {
        result = ReadReplyLine(job, socket.Ref(), line, kReplyLineChars, kHeaderLineWaitMs);
        if (result != kProcessDone)
            return result; // a reply cut off inside its headers is incomplete
        if (!*line)
            break;
        uint64_t value = 0;
        LHTTPHeaderLength kind = LHTTPParseContentLength(line, value);
        if (kind == LHTTPHeaderLength::Malformed)
            return kProcessFailed;
        if (kind == LHTTPHeaderLength::Valid)
            length = value;
    }

    // 5. An empty body.
    if (length == 0)
        return target.Commit(path) ? kProcessDone : kProcessFailed;

    // 6. The body, to the announced length or, without one, until the
    // server closes the connection.
    const bool lengthKnown = length != kUnknownLength;
    uint64_t remaining = length;
    uint64_t receivedTotal = 0;
    for (;;) {
        if (job.IsToStop())
            return kProcessStopped;
        char chunk[kBodyChunkBytes];
        const size_t want = remaining < kBodyChunkBytes ? size_t(remaining) : kBodyChunkBytes;
        size_t received = 0;
        bool closed = false;
        result = RecvBodyChunk(job, socket.Ref(), chunk, want, received, closed);
        bool lastChunk = false;
        if (result == kProcessStopped)
            return kProcessStopped;
        if (result != kProcessDone) {
            if (lengthKnown || !closed)
                return kProcessFailed;
            lastChunk = true;
        }
        if (!target.Write(chunk, received))
            return kProcessFailed;
        receivedTotal += received;
        if (lengthKnown) {
            remaining -= received;
            job.SetProgress(double(receivedTotal) / double(length));
        }
        if (lastChunk || (lengthKnown && remaining == 0))
            break;
    }
    return target.Commit(path) ? kProcessDone : kProcessFailed;
}

int FollowRedirection(LProcessInterface& job, LIPSocketTCP& socket, const char* url, const char* path,
                      int redirectionsLeft)
{
    if (redirectionsLeft <= 0)
        return kProcessFailed;
    char line[kReplyLineChars + 1];
    for (;;) {
        int result = ReadReplyLine(job, socket.Ref(), line, kReplyLineChars, kHeaderLineWaitMs);
        if (result == kProcessStopped)
            return kProcessStopped;
        if (result != kProcessDone || !*line)
            return kProcessFailed;
        if (const char* location = LHTTPFindLocation(line)) {
            char next[kHTTPURLBytes];
            if (!*location || !LHTTPResolveRedirection(next, url, location))
                return kProcessFailed;
            socket.Close();
            return DownloadFile(job, next, path, true, redirectionsLeft - 1);
        }
    }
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

int ProcessHTTPGet(LProcessInterface& job, const char* url, char* buffer, size_t size, unsigned limitMs)
{
    if (size == 0)
        return kProcessFailed;
    buffer[0] = 0;
    LIPSocketTCP socket;
    int result = ConnectAndSendGet(job, socket, url, limitMs, AddSaturated(limitMs, kGetSendExtraMs));
    if (result != kProcessDone)
        return result;
    size_t received = 0;
    result = ProcessRecvAll(job, socket.Ref(), buffer, size - 1, received, limitMs);
    buffer[received] = 0;
    return result;
}

int ProcessHTTPPostForm(LProcessInterface& job, const char* url, const char* form, unsigned limitMs)
{
    char host[kHTTPHostBytes];
    char path[kHTTPFormPathBytes];
    if (!LHTTPSplitURL(url, host, path, sizeof path))
        return kProcessFailed;
    LIPSocketTCP socket;
    int result = ProcessHTTPConnect(job, socket, host, limitMs);
    if (result != kProcessDone)
        return result;
    const size_t formLength = strlen(form);
    char request[kHTTPRequestBytes];
    int length = snprintf(request, sizeof request, kPostFormat, path, host, formLength);
    if (length < 0 || size_t(length) >= sizeof request)
        return kProcessFailed;
    result = ProcessSend(job, socket.Ref(), request, size_t(length), limitMs);
    if (result != kProcessDone)
        return result;
    return ProcessSend(job, socket.Ref(), form, formLength, limitMs);
}

int ProcessHTTPDownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects)
{
    return DownloadFile(job, url, path, followRedirects, kHTTPMaxRedirections);
}

bool LHTTPResolveRedirection(char* result, const char* current, const char* location)
{
    // 1. A full URL.
    if (strstr(location, "://"))
        return CopyURL(result, location);

    // 2. The current URL is the base.
    char base[kHTTPHostBytes];
    strncpy(base, current, sizeof base - 1);
    base[sizeof base - 1] = 0;

    // 3. A path from the host's root: scheme and host only.
    if (location[0] == '/') {
        char last[kHTTPHostBytes];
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

    // 4. Relative: "../" climbs, "./" stays.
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
    static constexpr char kName[] = "Content-Length: ";
    if (strncmp(line, kName, sizeof kName - 1) != 0)
        return LHTTPHeaderLength::NotThisHeader;
    const char* at = line + sizeof kName - 1;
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
