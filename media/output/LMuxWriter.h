#pragma once
// Appends the bytes of a multiplexer to its output file through a buffer, so
// that writing costs a system call per buffer rather than one per chunk or
// transport packet. A failed write is seen by the call whose bytes filled the
// buffer (Failed()) and by every call after it; the owner flushes when it
// finishes the file.
//
// The first failed write sticks: later bytes are not written (they would land
// at the wrong offsets), Position() still counts them and Flush() stays false.

#include "LSinkManager.h"

#include <cstdint>
#include <cstring>
#include <vector>

class LMuxWriter {
public:
    explicit LMuxWriter(LOutputStreamFileNotify& stream, size_t capacity = 256 * 1024);

    void Put(const void* data, size_t bytes);
    void PutZeros(size_t bytes);
    void PutFourCC(const char* code) { Put(code, 4); }
    void PutLE16(uint32_t v) { PutLE(v, 2); }
    void PutLE32(uint32_t v) { PutLE(v, 4); }
    void PutLE64(uint64_t v) { PutLE(v, 8); }
    void PutByte(unsigned char v) { Put(&v, 1); }
    // Room for bytes (at most the capacity) to fill in place, then Commit.
    // Room for up to kSlack bytes to fill in place, then Commit.
    static constexpr size_t kSlack = 4096;
    unsigned char* Space(size_t) { return m_buffer.data() + m_fill; }
    void Commit(size_t bytes)
    {
        m_position += bytes;
        if (m_failed)
            return;
        m_fill += bytes;
        while (!m_failed && m_fill >= m_limit)
            WriteOut(m_limit);
    }

    // Writes out what is buffered; false when any write so far failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // Bytes appended so far, buffered ones included.
    uint64_t Position() const { return m_position; }
    LOutputStreamFileNotify& Stream() { return m_stream; }

private:
    // Buffer writes end on multiples of the capacity in the file, also after
    // an early flush: whole pages for the file system, no partial ones.
    size_t Room() const { return m_capacity - size_t((m_position - m_fill) % m_capacity); }
    void UpdateLimit() { m_limit = Room(); }
    // Writes the first bytes of the buffer and keeps the rest.
    void WriteOut(size_t bytes);
    void PutLE(uint64_t v, int bytes)
    {
        unsigned char b[8];
        for (int i = 0; i < bytes; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        Put(b, size_t(bytes));
    }

    LOutputStreamFileNotify& m_stream;
    size_t m_capacity;
    std::vector<unsigned char> m_buffer; // the capacity and the slack
    size_t m_fill = 0;
    size_t m_limit; // fill level at which the buffer goes out: Room(), kept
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
