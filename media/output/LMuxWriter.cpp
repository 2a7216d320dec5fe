/*
 * Gathers small pieces in a buffer and hands whole multiples of the capacity straight to the
 * stream when nothing is buffered and the file offset is aligned. After each successful write
 * m_limit is computed afresh from the file offset, so with a capacity of 100 and a flush at offset
 * 30 the next write goes out after 70 bytes, at offset 100.
 */
#include "LMuxWriter.h"

LMuxWriter::LMuxWriter(LOutputStreamFileNotify& stream, size_t capacity)
    : m_stream(stream), m_capacity(capacity > 0 ? capacity : 1), m_buffer(m_capacity + kSlack), m_limit(m_capacity)
{
}

void LMuxWriter::WriteOut(size_t bytes)
{
    if (!m_failed && !m_stream.Write(m_buffer.data(), bytes))
        m_failed = true;
    if (m_failed) {
        m_fill = 0;
        return;
    }
    // Space and Commit can fill past m_limit into the slack, so the surplus moves to the front;
    // source and target may overlap, which memcpy does not allow.
    memmove(m_buffer.data(), m_buffer.data() + bytes, m_fill - bytes);
    m_fill -= bytes;
    UpdateLimit();
}

void LMuxWriter::Put(const void* data, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    const size_t capacity = m_capacity;
    while (bytes > 0 && !m_failed) {
        // The file offset where the buffered bytes begin, since m_position counts them too.
        const uint64_t handedOver = m_position - m_fill;
        if (m_fill == 0 && handedOver % capacity == 0 && bytes >= capacity) {
            // Whole buffers' worth straight from the caller's bytes.
            const size_t n = bytes - bytes % capacity;
            if (!m_stream.Write(p, n))
                m_failed = true;
            m_position += n;
            p += n;
            bytes -= n;
            continue;
        }
        const size_t room = m_limit - m_fill;
        if (room == 0) {
            WriteOut(m_fill);
            continue;
        }
        const size_t n = bytes < room ? bytes : room;
        memcpy(m_buffer.data() + m_fill, p, n);
        m_fill += n;
        m_position += n;
        p += n;
        bytes -= n;
    }
    m_position += bytes; // counted when failed, so positions stay as laid out
}

void LMuxWriter::PutZeros(size_t bytes)
{
    static const unsigned char zeros[4096] = {};
    while (bytes > 0) {
        const size_t n = bytes < sizeof zeros ? bytes : sizeof zeros;
        Put(zeros, n);
        bytes -= n;
    }
}

bool LMuxWriter::Flush()
{
    if (!m_failed && m_fill > 0 && !m_stream.Write(m_buffer.data(), m_fill))
        m_failed = true;
    m_fill = 0;
    UpdateLimit();
    return !m_failed;
}
