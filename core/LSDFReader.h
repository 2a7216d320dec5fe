// Reads a chunk stream: checks the file header and the root container, then
// hands out chunk headers to the iterators that walk containers. Once a read
// fails the reader stays failed and every iterator over it ends.
#pragma once

#include "LReadFileBuffered.h"
#include "LSDFFormat.h"

#include <cstdint>
#include <cstring>

// A chunk header as read.
template <class Stream>
struct LSDFChunkInfo {
    std::uint16_t id = 0;
    std::uint16_t kind = 0;
    std::int64_t bodyStart = 0;  // position of the body's first byte
    std::uint64_t length = 0;    // of the body

    std::uint16_t GetChunkID() const { return id; }
    std::uint16_t GetKind() const { return kind; }
    std::uint64_t GetLength() const { return length; }
};

template <class Stream>
class LSDFReader {
public:
    LSDFReader() = default;
    LSDFReader(const LSDFReader&) = delete;
    LSDFReader& operator=(const LSDFReader&) = delete;

    // False for a stream that is not open or too short, a wrong tag, format
    // version or file type, or a root that is not container 0.
    bool Open(Stream& stream, std::uint32_t expectedFileType)
    {
        m_stream = &stream;
        m_ok = true;
        unsigned char header[kSDFFileHeaderBytes];
        if (!stream.IsOpen() || stream.Read(header, sizeof header) != sizeof header ||
            std::memcmp(header, kSDFTag, sizeof kSDFTag) != 0 || LSDFGet16(header + 4) != kSDFFormatVersion ||
            LSDFGet32(header + 6) != expectedFileType)
            return Fail();
        m_formatVersion = LSDFGet16(header + 4);
        m_dataVersion = LSDFGet16(header + 10);
        if (!StartNextChunk(m_root) || m_root.id != kSDFRootId || m_root.kind != kSDFKindContainer)
            return Fail();
        return true;
    }

    // Reads the chunk header at the current position.
    bool StartNextChunk(LSDFChunkInfo<Stream>& info)
    {
        if (!m_ok)
            return false;
        unsigned char header[kSDFChunkHeaderBytes];
        if (m_stream->Read(header, sizeof header) != sizeof header)
            return Fail();
        info.id = LSDFGet16(header);
        info.kind = LSDFGet16(header + 2);
        info.length = LSDFGet64(header + kSDFLengthFieldOffset);
        info.bodyStart = m_stream->Tell64();
        return true;
    }

    bool EndChunk() { return m_ok; }
    bool IsValid() const { return m_ok; }
    // Marks the stream as unusable (a body read came up short).
    bool Fail()
    {
        m_ok = false;
        return false;
    }

    std::uint16_t GetFormatVersion() const { return m_formatVersion; }
    std::uint16_t GetDataVersion() const { return m_dataVersion; }
    const LSDFChunkInfo<Stream>& GetRoot() const { return m_root; }
    Stream& GetStream() { return *m_stream; }

private:
    Stream* m_stream = nullptr;
    bool m_ok = false;
    std::uint16_t m_formatVersion = 0;
    std::uint16_t m_dataVersion = 0;
    LSDFChunkInfo<Stream> m_root;
};
