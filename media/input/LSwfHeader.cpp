#include "LSwfHeader.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kSignatureBytes = 8; // signature, version, file length
constexpr double kDefaultFramesPerSecond = 25;
// The rectangle's field width is 5 bits: at most 5 + 4 x 31 bits, 17 bytes.
constexpr size_t kMaxHeaderBytes = kSignatureBytes + 17 + 4;

} // namespace

bool LParseSwfHeader(LSwfHeader& header, const uint8_t* data, size_t size)
{
    header = LSwfHeader();
    if (size < 3)
        return false;
    if (std::memcmp(data, "CWS", 3) == 0 || std::memcmp(data, "ZWS", 3) == 0) {
        header.compressed = true;
        return true;
    }
    if (std::memcmp(data, "FWS", 3) != 0)
        return false;
    if (size <= kSignatureBytes)
        return true; // a signature without a rectangle: no timing
    const unsigned bits = data[kSignatureBytes] >> 3;
    // After its first byte the rectangle takes ceil((5 + 4n - 8) / 8) more bytes.
    const size_t rectangleBytes = 1 + (4 * bits + 5 > 8 ? (4 * bits + 5 - 8 + 7) / 8 : 0);
    const size_t timing = kSignatureBytes + rectangleBytes;
    if (size < timing + 4)
        return true;
    const unsigned rate = unsigned(data[timing]) | unsigned(data[timing + 1]) << 8;
    header.framesPerSecond = rate ? rate / 256.0 : kDefaultFramesPerSecond;
    header.frameCount = uint32_t(data[timing + 2]) | uint32_t(data[timing + 3]) << 8;
    header.hasTiming = true;
    return true;
}

bool LReadSwfHeader(LSwfHeader& header, const char* path)
{
    header = LSwfHeader();
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    uint8_t bytes[kMaxHeaderBytes];
    size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t got = read(fd, bytes + have, sizeof bytes - have);
        if (got <= 0)
            break;
        have += size_t(got);
    }
    close(fd);
    return LParseSwfHeader(header, bytes, have);
}
