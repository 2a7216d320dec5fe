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

// A socket whose peer has sent the input and hung up; -1 when none could be made.
static int SocketHolding(const uint8_t* data, size_t size)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const bool sent = size == 0 || write(pair[1], data, size) == ssize_t(size);
    close(pair[1]);
    if (!sent) {
        close(pair[0]);
        return -1;
    }
    return pair[0];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxInputBytes = 8192; // stays below the socket's buffer
    if (size > kMaxInputBytes)
        return 0;
    int reading = SocketHolding(data, size);
    if (reading < 0)
        return 0;

    LProcessInterfaceVoid job;
    LIPSocketTCPRef socket(reading);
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
    close(reading);

    // The same bytes as one whole reply through the requests' reader.
    reading = SocketHolding(data, size);
    if (reading < 0)
        return 0;
    constexpr uint64_t kMaxBodyBytes = 4096;
    int code = 0;
    uint64_t bodyBytes = 0;
    (void)LHTTPReadReply(job, LIPSocketTCPRef(reading), kMaxBodyBytes, code, [&](const char*, size_t n) {
        bodyBytes += n;
        return bodyBytes <= kMaxBodyBytes;
    });
    close(reading);
    return 0;
}
