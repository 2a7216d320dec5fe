// Writes a chunk stream. Each chunk's header goes out with length 0 and the
// length is patched when the chunk is closed, so the stream must be able to
// seek back. Chunks that a reader held without understanding them go back in
// their former places: each carries its index among its container's chunks
// and is written just before the first chunk of the owner with a larger
// index, or at the container's end. Once a write fails, the writer does
// nothing more and answers false until the next Open.
#pragma once

#include "LOutputStreamFile.h"
#include "LSDFFormat.h"
#include "LSDFUnknownChunk.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

// Positions of the streams the writer works on: streams of their own
// (Tell64, Seek64) and the file stream (through its descriptor).
template <class Stream>
std::int64_t LSDFStreamTell(Stream& stream)
{
    return stream.Tell64();
}
template <class Stream>
bool LSDFStreamSeek(Stream& stream, std::int64_t position)
{
    return stream.Seek64(position);
}
template <class Stream>
bool LSDFStreamIsOpen(Stream& stream)
{
    return stream.IsOpen();
}
inline std::int64_t LSDFStreamTell(LOutputStreamFile& stream)
{
    return lseek(stream.GetFile().Descriptor(), 0, SEEK_CUR);
}
inline bool LSDFStreamSeek(LOutputStreamFile& stream, std::int64_t position)
{
    return lseek(stream.GetFile().Descriptor(), position, SEEK_SET) == position;
}
inline bool LSDFStreamIsOpen(LOutputStreamFile& stream)
{
    return stream.GetFile().IsOpen();
}

template <class Stream>
class LSDFWriter {
public:
    LSDFWriter() = default;
    LSDFWriter(const LSDFWriter&) = delete;
    LSDFWriter& operator=(const LSDFWriter&) = delete;

    // Writes the file header and opens the root container, which will also
    // hold the given chunks.
    bool Open(Stream& stream, std::uint32_t fileType, std::uint16_t dataVersion,
              const LList<LSDFUnknownChunk>& unknownAtTopLevel)
    {
        m_stream = &stream;
        m_ok = true;
        m_dataVersion = dataVersion;
        m_stack.clear();
        if (!LSDFStreamIsOpen(stream))
            return Fail();
        unsigned char header[kSDFFileHeaderBytes];
        std::memcpy(header, kSDFTag, sizeof kSDFTag);
        LSDFPut16(header + 4, kSDFFormatVersion);
        LSDFPut32(header + 6, fileType);
        LSDFPut16(header + 10, dataVersion);
        return WriteBytes(header, sizeof header) && StartContainer(kSDFRootId, unknownAtTopLevel, kSDFNoIndex);
    }

    // index: the chunk's place among its container's chunks, or kSDFNoIndex.
    bool StartChunk(std::uint16_t id, std::uint16_t kind, int index)
    {
        if (!m_ok)
            return false;
        // Held chunks that came before this one go first.
        if (index != kSDFNoIndex && !m_stack.empty() && !WritePendingBelow(index))
            return false;
        // The header, its length to be patched.
        unsigned char header[kSDFChunkHeaderBytes] = {};
        LSDFPut16(header, id);
        LSDFPut16(header + 2, kind);
        if (!WriteBytes(header, sizeof header))
            return false;
        // The body starts here.
        const std::int64_t bodyStart = LSDFStreamTell(*m_stream);
        if (bodyStart < 0)
            return Fail();
        m_stack.push_back(OpenChunk{id, kind, bodyStart, {}});
        return true;
    }

    // Closes the innermost open chunk (id is not checked).
    bool EndChunk(std::uint16_t /*id*/)
    {
        if (!m_ok || m_stack.empty())
            return false;
        const std::int64_t bodyStart = m_stack.back().bodyStart;
        m_stack.pop_back();
        const std::int64_t end = LSDFStreamTell(*m_stream);
        if (end < bodyStart)
            return Fail();
        unsigned char length[8];
        LSDFPut64(length, std::uint64_t(end - bodyStart));
        const std::int64_t lengthField = bodyStart - std::int64_t(kSDFChunkHeaderBytes - kSDFLengthFieldOffset);
        if (!LSDFStreamSeek(*m_stream, lengthField) || !WriteBytes(length, sizeof length) ||
            !LSDFStreamSeek(*m_stream, end))
            return Fail();
        return true;
    }

    bool StartContainer(std::uint16_t id, int index) { return StartChunk(id, kSDFKindContainer, index); }

    // A container that also holds the given chunks: those whose indexes run
    // 0, 1, 2 ... at the front of the list are written at once, the others
    // wait for their place.
    bool StartContainer(std::uint16_t id, const LList<LSDFUnknownChunk>& unknown, int index)
    {
        if (!StartChunk(id, kSDFKindContainer, index))
            return false;
        LListCopy(m_stack.back().pending, unknown);
        for (int expected = 0;; ++expected) {
            LList<LSDFUnknownChunk>& pending = m_stack.back().pending;
            if (pending.IsEmpty() || pending.GetFirst()->index != expected)
                break;
            std::unique_ptr<LSDFUnknownChunk> chunk(pending.RemoveFirst());
            if (!WriteUnknownChunk(*chunk))
                return false;
        }
        return true;
    }

    // Writes the container's remaining held chunks, then closes it.
    bool EndContainer(std::uint16_t id)
    {
        if (!m_ok || m_stack.empty())
            return false;
        while (!m_stack.back().pending.IsEmpty()) {
            std::unique_ptr<LSDFUnknownChunk> chunk(m_stack.back().pending.RemoveFirst());
            if (!WriteUnknownChunk(*chunk))
                return false;
        }
        return EndChunk(id);
    }

    bool WriteBool(std::uint16_t id, bool value, int index)
    {
        const unsigned char byte = value ? 1 : 0;
        return StartChunk(id, kSDFKindBool, index) && WriteBytes(&byte, 1) && EndChunk(id);
    }

    bool WriteInt(std::uint16_t id, std::int32_t value, int index)
    {
        unsigned char bytes[4];
        LSDFPut32(bytes, static_cast<std::uint32_t>(value));
        return StartChunk(id, kSDFKindInt, index) && WriteBytes(bytes, sizeof bytes) && EndChunk(id);
    }

    // A real: the 4 bytes of the single-precision value.
    bool WriteReal(std::uint16_t id, float value, int index)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        unsigned char bytes[4];
        LSDFPut32(bytes, bits);
        return StartChunk(id, kSDFKindReal, index) && WriteBytes(bytes, sizeof bytes) && EndChunk(id);
    }

    // Writes one held chunk back with its id, kind and body. A chunk with an
    // empty body is written too, so that it survives the round trip.
    bool WriteUnknownChunk(const LSDFUnknownChunk& chunk)
    {
        if (!m_ok)
            return false;
        return StartChunk(chunk.id, chunk.kind, chunk.index) && WriteBytes(chunk.body.get(), chunk.length) &&
               EndChunk(chunk.id);
    }

    // Closes the root container and writes the closing tag; the writer is
    // finished either way.
    bool Close()
    {
        const bool ok = EndContainer(kSDFRootId) && WriteBytes(kSDFTag, sizeof kSDFTag);
        m_ok = false;
        m_stack.clear();
        return ok;
    }

    // Raw body bytes of the innermost chunk (a real, or an owner's own kind).
    bool WriteBytes(const void* data, std::size_t size)
    {
        if (!m_ok)
            return false;
        if (size && !m_stream->Write(data, size))
            return Fail();
        return true;
    }

    bool IsOk() const { return m_ok; }
    std::uint16_t GetDataVersion() const { return m_dataVersion; }

private:
    struct OpenChunk {
        std::uint16_t id;
        std::uint16_t kind;
        std::int64_t bodyStart;
        LList<LSDFUnknownChunk> pending;  // held chunks still to be placed
    };

    bool Fail()
    {
        m_ok = false;
        return false;
    }

    // Writes, in list order, the held chunks of the innermost container whose
    // index is below index.
    bool WritePendingBelow(int index)
    {
        LList<LSDFUnknownChunk> due;
        LList<LSDFUnknownChunk> later;
        LList<LSDFUnknownChunk>& pending = m_stack.back().pending;
        while (LSDFUnknownChunk* chunk = pending.RemoveFirst())
            (chunk->index < index ? due : later).Append(chunk);
        pending = std::move(later);
        while (LSDFUnknownChunk* chunk = due.RemoveFirst()) {
            std::unique_ptr<LSDFUnknownChunk> owned(chunk);
            if (!WriteUnknownChunk(*owned))
                return false;
        }
        return true;
    }

    Stream* m_stream = nullptr;
    bool m_ok = false;
    std::uint16_t m_dataVersion = 0;
    std::vector<OpenChunk> m_stack;  // innermost last
};
