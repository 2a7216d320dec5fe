// Reply parsing as a hostile server can drive it: the bytes arrive on a
// socket and are read line by line, each line going through the status,
// length and location parsers, and every location is resolved against a URL;
// then the same bytes are read as one whole reply (headers, framing,
// chunked decoding).
#include "LHTTP.h"
#include "LIPSocketTCP.h"
#include "LProcessInterfaceVoid.h"

#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxInputBytes = 8192; // stays below the socket's buffer
    if (size > kMaxInputBytes)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    if (size && write(pair[1], data, size) != ssize_t(size)) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    close(pair[1]);

    LProcessInterfaceVoid job;
    LIPSocketTCPRef socket(pair[0]);
    for (size_t lines = 0; lines <= size; ++lines) {
        char line[260];
        LFixedLengthStringWriterTemplate<char> writer(line, 259);
        if (ProcessRecvLineToWriter(job, socket, writer, 100) != kProcessDone)
            break;
        writer.Terminate();
        (void)LHTTPParseStatusCode(line);
        uint64_t length = 0;
        (void)LHTTPParseContentLength(line, length);
        if (const char* location = LHTTPFindLocation(line)) {
            char next[kHTTPURLBytes];
            if (LHTTPResolveRedirection(next, "http://host/a/b/c", location)) {
                char host[kHTTPHostBytes], path[kHTTPPathBytes];
                (void)LHTTPSplitURL(next, host, path, sizeof path);
            }
        }
    }
    close(pair[0]);

    // The same bytes as one whole reply through the requests' reader.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    if (size && write(pair[1], data, size) != ssize_t(size)) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    close(pair[1]);
    constexpr uint64_t kMaxBodyBytes = 4096;
    int code = 0;
    uint64_t bodyBytes = 0;
    (void)LHTTPReadReply(job, LIPSocketTCPRef(pair[0]), kMaxBodyBytes, code, [&](const char*, size_t n) {
        bodyBytes += n;
        return bodyBytes <= kMaxBodyBytes;
    });
    close(pair[0]);
    return 0;
}
