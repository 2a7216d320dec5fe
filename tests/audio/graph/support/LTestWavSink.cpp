/*
 * Writes a 44-byte header followed by interleaved 16-bit little-endian samples, and reads that
 * same layout back. The constructor writes a header with a data length of zero, Write appends
 * samples and counts frames, and the destructor goes back to the start and writes the header again
 * with the real length. A file is therefore complete only once its sink has been destroyed. A
 * failed open or short write sets kSinkErrorBit, and Write returns 0 while Error() holds.
 */
#include "support/LTestWavSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kHeaderBytes = 44;

void Put32(unsigned char* p, std::uint32_t v)
{
    // Lowest byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

std::uint32_t Get32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void MakeHeader(unsigned char* h, int rate, int channels, std::uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, so 1000 data bytes give
    // 1036.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<std::uint16_t>(channels));
    Put32(h + 24, static_cast<std::uint32_t>(rate));
    Put32(h + 28, static_cast<std::uint32_t>(rate * channels * 2));
    Put16(h + 32, static_cast<std::uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

} // namespace

LTestWavSink::LTestWavSink(const std::string& path, int rate, unsigned char channelCount)
    : LSoundSinkBase(rate, channelCount), file(std::fopen(path.c_str(), "wb"))
{
    unsigned char header[kHeaderBytes];
    MakeHeader(header, rate, channelCount, 0);
    if (!file || std::fwrite(header, 1, kHeaderBytes, file) != kHeaderBytes)
        errorFlags |= kSinkErrorBit;
}

LTestWavSink::~LTestWavSink()
{
    if (!file)
        return;
    unsigned char header[kHeaderBytes];
    MakeHeader(header, sampleRate, channels, static_cast<std::uint32_t>(framesWritten) * channels * 2);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, kHeaderBytes, file);
    std::fclose(file);
}

int LTestWavSink::Write(const int* buffer, int frames)
{
    if (Error())
        return 0;
    std::vector<unsigned char> bytes(static_cast<size_t>(frames) * channels * 2);
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
        // Clamped before the cast, which would otherwise wrap: 600000 >> 4 is 37500 and is stored
        // as 32767.
        const int v = std::clamp(buffer[i] >> 4, -32768, 32767);
        Put16(&bytes[i * 2], static_cast<std::uint16_t>(v));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        errorFlags |= kSinkErrorBit;
    framesWritten += frames;
    return frames;
}

bool LTestWavSink::ReadBack(const std::string& path, int& rate, int& channels, std::vector<short>& samples)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char h[kHeaderBytes];
    // The data tag must sit at offset 36, so a WAV with further chunks before it is refused.
    const bool ok = std::fread(h, 1, kHeaderBytes, f) == kHeaderBytes && std::memcmp(h, "RIFF", 4) == 0 &&
                    std::memcmp(h + 36, "data", 4) == 0;
    if (ok) {
        channels = h[22] | (h[23] << 8);
        rate = static_cast<int>(Get32(h + 24));
        const std::uint32_t bytes = Get32(h + 40);
        std::vector<unsigned char> data(bytes);
        const size_t got = std::fread(data.data(), 1, bytes, f);
        // Sized by the bytes really read, so a truncated file gives fewer samples and an odd last
        // byte is dropped.
        samples.resize(got / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(data[i * 2] | (data[i * 2 + 1] << 8));
    }
    std::fclose(f);
    return ok;
}
