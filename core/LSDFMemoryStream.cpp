/*
 * Keeps a growable byte string and one position shared by reads, writes and seeks, so a read after
 * a write starts where the write ended unless the owner seeks back first.
 */
#include "LSDFMemoryStream.h"

#include "LAtomicFileWriter.h"

#include <cstring>
#include <limits>

bool LSDFMemoryStream::Write(const void* data, std::size_t size)
{
    const std::uint64_t end = std::uint64_t(m_position) + size;
    if (end > kMaxBytes)
        return false;
    // The position may lie past the end, and resize zero-fills the gap: with 4 bytes held, writing
    // 2 at position 10 gives 12 bytes.
    if (end > m_bytes.size())
        m_bytes.resize(static_cast<std::size_t>(end));
    if (size)
        std::memcpy(m_bytes.data() + m_position, data, size);
    m_position = static_cast<std::int64_t>(end);
    return true;
}

std::size_t LSDFMemoryStream::Read(void* buffer, std::size_t count)
{
    if (std::uint64_t(m_position) >= m_bytes.size())
        return 0;
    const std::size_t available = m_bytes.size() - static_cast<std::size_t>(m_position);
    const std::size_t n = count < available ? count : available;
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

bool LSDFMemoryStream::Seek64(std::int64_t position)
{
    if (position < 0)
        return false;
    m_position = position;
    return true;
}

bool LSDFMemoryStream::SeekOffset64(std::int64_t offset)
{
    // Only a forward step can overflow: m_position is never negative, and Seek64 refuses a
    // backward step that lands below zero.
    if (offset > 0 && m_position > std::numeric_limits<std::int64_t>::max() - offset)
        return false;
    return Seek64(m_position + offset);
}

bool LSDFMemoryStream::SaveToFile(const char* path) const
{
    return LAtomicFileWriter::WriteWholeFile(path, m_bytes.data(), m_bytes.size());
}
