#pragma once
// A small blocking HTTP/1.0 client: fetch a short reply, post a form, and
// download a file. "https://" addresses go over TLS (LTLSSession: the
// certificate checked against the trusted authorities and the host name; a
// failed check is a failure with its reason in the job's error, never a
// retry in the clear), port 443 unless the URL names one; any other scheme
// before "//" is fetched over plain HTTP, port 80 unless named. Hosts may be
// IPv6 addresses in brackets ("[::1]:8080"). No proxy, keep-alive or
// compression. Results are LProcessResult values: 0 done, 1 stopped, 2
// failed.

#include "LIPSocketTCP.h"
#include "LProcessInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>

constexpr size_t kHTTPHostBytes = 260;
constexpr size_t kHTTPPathBytes = 1024;
constexpr size_t kHTTPFormPathBytes = 260;
constexpr size_t kHTTPRequestBytes = 2048;
// Large enough for any URL that can be split into a host and a path.
constexpr size_t kHTTPURLBytes = kHTTPHostBytes + kHTTPPathBytes + 16;
// Redirections followed in a row before a download gives up.
constexpr int kHTTPMaxRedirections = 5;

// Splits url into host (with any ":port") and path; the scheme and its "//"
// are dropped. False when the URL holds a control character or a blank,
// which would let it change the request it is sent in.
bool LHTTPSplitURL(const char* url, char* host, char* path, size_t pathBytes);

// True for an "https://" URL (scheme in any case).
bool LHTTPIsSecureURL(const char* url);

// Bounds on every reply, so that no server can make a request take
// unbounded memory or time. The waits are idle time-outs (no byte for that
// long fails), each at most stallMs; the deadlines bound a whole request,
// redirections included.
struct LHTTPLimits {
    size_t maxHeaderLineBytes = 8 * 1024;
    size_t maxHeaderBytes = 64 * 1024;  // status line and headers together
    unsigned stallMs = 30000;           // no byte for this long ends any request
    unsigned statusWaitMs = 30000;
    unsigned headerWaitMs = 10000;
    unsigned bodyWaitMs = 20000;
    unsigned requestDeadlineMs = 60000;         // ProcessHTTPGet
    unsigned downloadDeadlineMs = 30 * 60000;   // ProcessHTTPDownloadFile
};
LHTTPLimits LHTTPGetLimits();
// Replaces the limits for every later request (tests shorten them).
void LHTTPSetLimits(const LHTTPLimits& limits);

// Largest body a download takes unless its caller expects less.
constexpr uint64_t kHTTPMaxDownloadBytes = uint64_t(1) << 30;
// What each kind of download may be, when nothing names its size: an index
// or version file, and a program or component archive.
constexpr uint64_t kHTTPMaxIndexBytes = 512 * 1024;
constexpr uint64_t kHTTPMaxInstallerBytes = uint64_t(256) << 20;

// Connects, sends a GET and keeps the reply (status line, headers, blank
// line and body, a chunked body decoded) cut to size - 1 bytes and
// zero-terminated; bodyOffset (when given) receives where the body starts.
// A status outside 2xx, a body shorter than its length or malformed framing
// fail (the buffer then holds what arrived). A body longer than the buffer
// is cut to it. A failed connection leaves the buffer empty.
int ProcessHTTPGet(LProcessInterface& job, const char* url, char* buffer, size_t size, unsigned limitMs,
                   size_t* bodyOffset = nullptr);
// Posts an already URL-encoded form and closes without reading the reply.
int ProcessHTTPPostForm(LProcessInterface& job, const char* url, const char* form, unsigned limitMs);
// Downloads url into the file at path. The body goes to a temporary file in
// the same folder that replaces path only when the whole body has arrived;
// a failed or stopped download leaves the file at path as it was. A body
// larger than maxBytes fails (at once when its length says so). The whole
// download ends by deadlineMs (0: the limits' downloadDeadlineMs).
int ProcessHTTPDownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects,
                            uint64_t maxBytes = kHTTPMaxDownloadBytes, unsigned deadlineMs = 0);

// Reads one whole reply from socket within the limits: code receives the
// status, the body (a chunked one decoded, at most maxBodyBytes) goes to
// sink. The reply reader of the requests above, for fuzzing.
int LHTTPReadReply(LProcessInterface& job, LIPSocketTCPRef socket, uint64_t maxBodyBytes, int& code,
                   const std::function<bool(const char* data, size_t size)>& sink);

// The URL (into a kHTTPURLBytes buffer) that a "Location:" value points to
// from current; false when it cannot be built.
bool LHTTPResolveRedirection(char* result, const char* current, const char* location);

// Reply parsing. The status code of a status line: "HTTP" in any case, then
// three digits at characters 9 to 11; -1 for anything else.
int LHTTPParseStatusCode(const char* line);
enum class LHTTPHeaderLength { NotThisHeader, Valid, Malformed };
// A "Content-Length" header (name in any case, blanks around the value
// allowed) and its decimal value.
LHTTPHeaderLength LHTTPParseContentLength(const char* line, uint64_t& length);
// The value of a "Location:" line (name in any case, blanks after the colon
// skipped), or nullptr.
const char* LHTTPFindLocation(const char* line);
