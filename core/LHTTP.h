#pragma once
// A small blocking HTTP/1.0 client: fetch a short reply, post a form, and
// download a file. Plain HTTP only (no TLS, proxy, keep-alive, chunked
// transfer or compression); any scheme before "//" is fetched over HTTP.
// Results are LProcessResult values: 0 done, 1 stopped, 2 failed.

#include "LProcessInterface.h"

#include <cstddef>
#include <cstdint>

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

// Connects, sends a GET and keeps the raw reply (status line, headers, blank
// line and body) cut to size - 1 bytes and zero-terminated. A failed
// connection leaves the buffer empty.
int ProcessHTTPGet(LProcessInterface& job, const char* url, char* buffer, size_t size, unsigned limitMs);
// Posts an already URL-encoded form and closes without reading the reply.
int ProcessHTTPPostForm(LProcessInterface& job, const char* url, const char* form, unsigned limitMs);
// Downloads url into the file at path. The body goes to a temporary file in
// the same folder that replaces path only when the whole body has arrived;
// a failed or stopped download leaves the file at path as it was.
int ProcessHTTPDownloadFile(LProcessInterface& job, const char* url, const char* path, bool followRedirects);

// The URL (into a kHTTPURLBytes buffer) that a "Location:" value points to
// from current; false when it cannot be built.
bool LHTTPResolveRedirection(char* result, const char* current, const char* location);

// Reply parsing. The status code of a status line: "HTTP" in any case, then
// three digits at characters 9 to 11; -1 for anything else.
int LHTTPParseStatusCode(const char* line);
enum class LHTTPHeaderLength { NotThisHeader, Valid, Malformed };
// A "Content-Length: " line (this case, one blank) and its decimal value.
LHTTPHeaderLength LHTTPParseContentLength(const char* line, uint64_t& length);
// The value of a "Location:" line (name in any case, blanks after the colon
// skipped), or nullptr.
const char* LHTTPFindLocation(const char* line);
