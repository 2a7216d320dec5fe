/*
 * Reads just enough of a file's start to learn its frame time, size and video handler code.
 * LGetAviFormat loads up to 64 KiB and hands the bytes to LGetAviFormatFromBytes, which walks them
 * with a bounds-checked Reader. The format is reset first and filled as the walk goes on, so a
 * walk that stops early keeps what was found up to then.
 */
#include "LAviFormat.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The stream header lists come right after the main header; a file whose
// lists do not fit here is not refused for its handler.
constexpr size_t kProbeBytes = 64 * 1024;

// A cursor over bytes it does not own. m_at stays at or below m_size, so m_size - m_at cannot
// wrap; a failed Read or Skip leaves the cursor where it was, but Expect consumes its four bytes
// even when they differ.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    bool Read(void* out, size_t count)
    {
        if (count > m_size - m_at)
            return false;
        std::memcpy(out, m_data + m_at, count);
        m_at += count;
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }
    bool Skip(uint64_t count)
    {
        if (count > m_size - m_at)
            return false;
        m_at += size_t(count);
        return true;
    }
    void Back(size_t count) { m_at -= count < m_at ? count : m_at; }
    bool Expect(const char* id)
    {
        char bytes[4];
        return Read(bytes, 4) && std::memcmp(bytes, id, 4) == 0;
    }
    // id, size, form: "RIFF"/"LIST" headers.
    bool ExpectList(const char* id, const char* form)
    {
        uint32_t size;
        return Expect(id) && ReadU32(size) && Expect(form);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// RIFF chunks are padded to even length: 5 becomes 6, 6 stays 6. The sum is done in 64 bits so
// that 0xFFFFFFFF does not wrap to 0.
uint64_t EvenSize(uint32_t size)
{
    return (uint64_t(size) + 1) & ~uint64_t(1);
}

} // namespace

void LGetAviFormatFromBytes(LAviFormat& format, const uint8_t* data, size_t size)
{
    format = LAviFormat();
    Reader in(data, size);
    uint32_t headerSize;
    if (!in.ExpectList("RIFF", "AVI ") || !in.ExpectList("LIST", "hdrl") || !in.Expect("avih") ||
        !in.ReadU32(headerSize))
        return;
    // Collected apart, so a main header cut short leaves the defaults and not half of the values.
    LAviFormat found;
    if (!in.ReadU32(found.microsecondsPerFrame) || !in.Skip(28) || !in.ReadU32(found.width) ||
        !in.ReadU32(found.height) || !in.Skip(16))
        return;
    format.microsecondsPerFrame = found.microsecondsPerFrame;
    format.width = found.width;
    format.height = found.height;
    // Each pass reads one stream list; every step moves forward, so a
    // hostile file ends at its last byte.
    while (in.ExpectList("LIST", "strl")) {
        for (;;) {
            char id[4];
            uint32_t chunkSize;
            if (!in.Read(id, 4) || !in.ReadU32(chunkSize))
                return;
            if (std::memcmp(id, "strh", 4) == 0) {
                char type[4];
                if (chunkSize < 4 || !in.Read(type, 4))
                    return;
                if (std::memcmp(type, "vids", 4) == 0) {
                    uint8_t code[4];
                    if (!in.Read(code, 4))
                        return;
                    // The default has all bits set and would swallow the ORs below. The first
                    // character lands in the low byte: "divx" gives 0x58564944.
                    format.handler = 0;
                    for (int i = 0; i < 4; ++i)
                        format.handler |= uint32_t(std::toupper(code[i])) << (8 * i);
                    return;
                }
                // The four type bytes are already consumed: a 56-byte header leaves 52 to skip.
                if (!in.Skip(EvenSize(chunkSize) - 4))
                    return;
            } else if (std::memcmp(id, "LIST", 4) == 0) {
                in.Back(8); // the next stream list, or the end of the header lists
                break;
            } else if (!in.Skip(EvenSize(chunkSize))) {
                return;
            }
        }
    }
}

void LGetAviFormat(LAviFormat& format, const char* path)
{
    format = LAviFormat();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    std::vector<uint8_t> bytes(kProbeBytes);
    size_t have = 0;
    // One read may return fewer bytes than asked, so it repeats until the buffer is full or the
    // file ends.
    while (have < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
        if (got <= 0)
            break;
        have += size_t(got);
    }
    close(fd);
    LGetAviFormatFromBytes(format, bytes.data(), have);
}
