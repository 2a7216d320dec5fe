#include "LMuxWriter.h"

LMuxWriter::LMuxWriter(LOutputStreamFileNotify& stream, size_t capacity) : m_stream(stream), m_buffer(capacity) {}

void LMuxWriter::Put(const void* data, size_t bytes)
{
    m_position += bytes;
    if (m_failed)
        return;
    if (m_fill + bytes > m_buffer.size()) {
        Flush();
        if (bytes >= m_buffer.size()) {
            if (!m_failed && !m_stream.Write(data, bytes))
                m_failed = true;
            return;
        }
    }
    if (!m_failed) {
        memcpy(m_buffer.data() + m_fill, data, bytes);
        m_fill += bytes;
    }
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
    return !m_failed;
}
