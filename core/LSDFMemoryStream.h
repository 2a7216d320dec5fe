// A chunk stream held in memory, readable and writable with 64-bit
// positions. Owners build a file in it and save it whole (through a
// temporary file and a rename), so a failed save never leaves half a file;
// tests and the fuzzer read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LSDFMemoryStream {
public:
    // Refuses to grow past this size (a write far past the end).
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 30;

    LSDFMemoryStream() = default;
    explicit LSDFMemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    bool IsOpen() const { return true; }
    // Writes at the position, replacing or extending the bytes.
    bool Write(const void* data, std::size_t size);
    // Bytes delivered; short at the end.
    std::size_t Read(void* buffer, std::size_t count);
    std::int64_t Tell64() const { return m_position; }
    bool Seek64(std::int64_t position);
    bool SeekOffset64(std::int64_t offset);

    const std::string& Bytes() const { return m_bytes; }
    // Writes the bytes to path through a temporary file and a rename.
    bool SaveToFile(const char* path) const;

private:
    std::string m_bytes;
    std::int64_t m_position = 0;
};
