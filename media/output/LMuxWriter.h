#pragma once
// Appends the bytes of a multiplexer to its output file through a buffer, so
// that a packet costs one system call rather than one per chunk header. The
// owner flushes at the end of each packet: write errors then reach the call
// that caused them and nothing waits in memory between packets.
//
// The first failed write sticks: later bytes are not written (they would land
// at the wrong offsets), Position() still counts them and Flush() stays false.

#include "LSinkManager.h"

#include <cstdint>
#include <cstring>
#include <vector>

class LMuxWriter {
public:
    explicit LMuxWriter(LOutputStreamFileNotify& stream, size_t capacity = 64 * 1024);

    void Put(const void* data, size_t bytes);
    void PutZeros(size_t bytes);
    void PutFourCC(const char* code) { Put(code, 4); }
    void PutLE16(uint32_t v) { PutLE(v, 2); }
    void PutLE32(uint32_t v) { PutLE(v, 4); }
    void PutLE64(uint64_t v) { PutLE(v, 8); }
    void PutByte(unsigned char v) { Put(&v, 1); }

    // Writes out what is buffered; false when any write so far failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // Bytes appended so far, buffered ones included.
    uint64_t Position() const { return m_position; }
    LOutputStreamFileNotify& Stream() { return m_stream; }

private:
    void PutLE(uint64_t v, int bytes)
    {
        unsigned char b[8];
        for (int i = 0; i < bytes; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        Put(b, size_t(bytes));
    }

    LOutputStreamFileNotify& m_stream;
    std::vector<unsigned char> m_buffer;
    size_t m_fill = 0;
    uint64_t m_position = 0;
    bool m_failed = false;
};

// Big-endian stores into a byte array, for the fixed records of the formats.
inline void LPutBE(unsigned char* at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
}

inline void LPutLE(unsigned char* at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}
