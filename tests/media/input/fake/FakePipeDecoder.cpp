// Stands in for the decoder programs in the framing tests. Everything it
// reads is appended to $FAKE_PIPE_LOG; $FAKE_PIPE_MODE says how it answers:
//   echo      each length-prefixed packet comes back as one block
//   oversize  answers a packet with a length far larger than any block
//   die       answers a packet with part of a block, then exits
//   amr       reads "#!AMR\n" and AMR frames, 320 bytes back per frame
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

FILE* gLog = nullptr;

bool ReadAll(void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = read(0, bytes + done, length - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    if (gLog) {
        std::fwrite(data, 1, length, gLog);
        std::fflush(gLog);
    }
    return true;
}

void WriteAll(const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(1, bytes, length);
        if (written <= 0)
            std::exit(1);
        bytes += written;
        length -= size_t(written);
    }
}

void WriteLength(uint32_t length)
{
    const uint8_t prefix[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    WriteAll(prefix, 4);
}

bool ReadPacket(std::vector<uint8_t>& packet)
{
    uint8_t prefix[4];
    if (!ReadAll(prefix, 4))
        return false;
    packet.resize(uint32_t(prefix[0]) << 24 | uint32_t(prefix[1]) << 16 | uint32_t(prefix[2]) << 8 | prefix[3]);
    return ReadAll(packet.data(), packet.size());
}

} // namespace

int main()
{
    const char* logPath = std::getenv("FAKE_PIPE_LOG");
    const std::string mode = std::getenv("FAKE_PIPE_MODE") ? std::getenv("FAKE_PIPE_MODE") : "echo";
    if (logPath)
        gLog = std::fopen(logPath, "ab");
    std::vector<uint8_t> packet;
    if (mode == "amr") {
        static const int payload[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
        char magic[6];
        if (!ReadAll(magic, 6))
            return 1;
        uint8_t frame[32];
        for (uint8_t index = 0; ReadAll(frame, 1) && ReadAll(frame + 1, size_t(payload[(frame[0] >> 3) & 15]));
             ++index) {
            std::vector<uint8_t> out(320, index);
            WriteAll(out.data(), out.size());
        }
        return 0;
    }
    while (ReadPacket(packet)) {
        if (mode == "oversize") {
            WriteLength(0x7FFFFFF0u);
            WriteAll(packet.data(), packet.size());
        } else if (mode == "die") {
            WriteLength(1000);
            WriteAll(packet.data(), std::min<size_t>(packet.size(), 100));
            return 0;
        } else {
            WriteLength(uint32_t(packet.size()));
            WriteAll(packet.data(), packet.size());
        }
    }
    return 0;
}
