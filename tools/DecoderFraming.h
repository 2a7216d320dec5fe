#pragma once
// The pipe framing of the decoder programs (amrdec2, aacdec3, a52dec3):
// whole reads and writes on the standard streams, and the 32-bit big-endian
// length before each packet (in) and each block of 16-bit samples (out).

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace decoderframing {

// The largest packet a program accepts; a longer one ends the program.
constexpr uint32_t kMaxPacketBytes = 1u << 20;

inline bool ReadAll(void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t got = read(STDIN_FILENO, bytes, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

inline bool WriteAll(const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

// The next length-prefixed packet; false at the end of the input or for a
// length over the limit.
inline bool ReadPacket(std::vector<uint8_t>& packet)
{
    uint8_t prefix[4];
    if (!ReadAll(prefix, sizeof prefix))
        return false;
    const uint32_t length =
        uint32_t(prefix[0]) << 24 | uint32_t(prefix[1]) << 16 | uint32_t(prefix[2]) << 8 | uint32_t(prefix[3]);
    if (length > kMaxPacketBytes)
        return false;
    packet.resize(length);
    return ReadAll(packet.data(), length);
}

// One block of interleaved 16-bit samples (may be empty).
inline bool WriteBlock(const int16_t* samples, size_t count)
{
    const uint32_t length = uint32_t(count * sizeof(int16_t));
    const uint8_t prefix[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    return WriteAll(prefix, sizeof prefix) && WriteAll(samples, length);
}

} // namespace decoderframing
