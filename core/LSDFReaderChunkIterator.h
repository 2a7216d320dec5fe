// Walks the chunks of one container (the root, or a container chunk). The
// iterator does not move over the body of the chunk it leaves: before Next()
// the owner consumes that body exactly, by reading it, by walking a nested
// iterator over it to its end, by Skip() or by HoldAsUnknown().
#pragma once

#include "LSDFReader.h"
#include "LSDFUnknownChunk.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The chunk an iterator stands on.
template <class Stream>
class LSDFReaderChunk {
public:
    // Bodies held as unknown chunks are read in steps of this size, so that
    // a length field claiming more than the file holds never allocates more
    // than the file has.
    static constexpr std::size_t kHoldStepBytes = 65536;

    LSDFChunkInfo<Stream> info;
    int index = -1;  // within its container; -1 before the first

    explicit LSDFReaderChunk(LSDFReader<Stream>& reader) : m_reader(&reader) {}

    std::uint16_t GetChunkID() const { return info.id; }
    std::uint16_t GetKind() const { return info.kind; }
    Stream& GetStream() { return m_reader->GetStream(); }

    // One byte, true for any non-zero value; false (value untouched) when
    // it cannot be read.
    bool ReadBool(bool& value)
    {
        unsigned char byte;
        if (GetStream().Read(&byte, 1) != 1)
            return false;
        value = byte != 0;
        return true;
    }

    bool ReadInt(int& value)
    {
        unsigned char bytes[4];
        if (GetStream().Read(bytes, sizeof bytes) != sizeof bytes)
            return false;
        value = static_cast<std::int32_t>(LSDFGet32(bytes));
        return true;
    }

    bool ReadReal(float& value)
    {
        unsigned char bytes[4];
        if (GetStream().Read(bytes, sizeof bytes) != sizeof bytes)
            return false;
        const std::uint32_t bits = LSDFGet32(bytes);
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

    // Moves over the body; right only while nothing of it has been read.
    bool Skip()
    {
        const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        if (!GetStream().SeekOffset64(static_cast<std::int64_t>(info.length < limit ? info.length : limit)))
            m_reader->Fail();
        return true;
    }

    // Reads the whole body into a held chunk appended to list, for writing
    // it back later. False (and the reader failed) when the body is longer
    // than the file or than a held chunk can be.
    bool HoldAsUnknown(LList<LSDFUnknownChunk>& list)
    {
        if (info.length > std::numeric_limits<std::uint32_t>::max()) {
            Skip();
            return false;
        }
        const std::uint32_t length = static_cast<std::uint32_t>(info.length);
        std::vector<unsigned char> bytes;
        while (bytes.size() < length) {
            const std::size_t got = bytes.size();
            const std::size_t step = length - got < kHoldStepBytes ? length - got : kHoldStepBytes;
            bytes.resize(got + step);
            if (GetStream().Read(bytes.data() + got, step) != step)
                return m_reader->Fail();
        }
        std::unique_ptr<unsigned char[]> body(length ? new unsigned char[length] : nullptr);
        if (length)
            std::memcpy(body.get(), bytes.data(), length);
        auto* chunk = new LSDFUnknownChunk;
        chunk->id = info.id;
        chunk->kind = info.kind;
        chunk->position = info.bodyStart;
        chunk->body = std::move(body);
        chunk->length = length;
        chunk->index = index;
        list.Append(chunk);
        return true;
    }

private:
    LSDFReader<Stream>* m_reader;
};

template <class Stream>
class LSDFReaderChunkIterator {
public:
    // The top-level chunks (the root container's body).
    explicit LSDFReaderChunkIterator(LSDFReader<Stream>& reader) : m_reader(reader), m_current(reader)
    {
        Begin(reader.GetRoot());
    }
    // The chunks inside a container chunk.
    LSDFReaderChunkIterator(LSDFReader<Stream>& reader, LSDFReaderChunk<Stream>& container)
        : m_reader(reader), m_current(reader)
    {
        Begin(container.info);
    }

    bool IsValid() const { return m_valid && m_reader.IsValid(); }

    bool Next()
    {
        if (!m_valid)
            return false;
        if (!m_reader.IsValid() || m_reader.GetStream().Tell64() >= m_end ||
            !m_reader.StartNextChunk(m_current.info)) {
            m_valid = false;
            return false;
        }
        ++m_current.index;
        return true;
    }

    LSDFReaderChunk<Stream>& operator*() { return m_current; }
    LSDFReaderChunk<Stream>* operator->() { return &m_current; }

private:
    void Begin(const LSDFChunkInfo<Stream>& container)
    {
        m_start = container.bodyStart;
        // The end saturates: a length field near 2^64 must not wrap.
        const std::uint64_t room = std::uint64_t(std::numeric_limits<std::int64_t>::max() - m_start);
        m_end = container.length < room ? m_start + static_cast<std::int64_t>(container.length)
                                        : std::numeric_limits<std::int64_t>::max();
        if (m_reader.IsValid() && container.kind == kSDFKindContainer && m_reader.GetStream().Tell64() < m_end &&
            m_reader.StartNextChunk(m_current.info)) {
            m_current.index = 0;
            m_valid = true;
        }
    }

    LSDFReader<Stream>& m_reader;
    LSDFReaderChunk<Stream> m_current;
    std::int64_t m_start = 0;
    std::int64_t m_end = 0;
    bool m_valid = false;
};
