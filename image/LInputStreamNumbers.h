/*
 * Builds integers from single bytes, so the result depends neither on the host's byte order nor on
 * alignment. Multi-byte reads go through a local array, and the value is set only once all its
 * bytes have come. A short read still uses up the bytes that were left, so a caller that wants to
 * try something else must restore the position itself.
 */
#pragma once

#include "LInputStreamBuffer.h"

#include <cstdint>

// Fixed-width numbers from an input stream; false when the data ends first
// (the value is then left alone).

inline bool LReadUInt8(LInputStreamBuffer& stream, uint8_t& value)
{
    return stream.ReadByte(value);
}

inline bool LReadUInt16LE(LInputStreamBuffer& stream, uint16_t& value)
{
    uint8_t b[2];
    if (stream.Read(b, 2) != 2)
        return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

inline bool LReadUInt32LE(LInputStreamBuffer& stream, uint32_t& value)
{
    uint8_t b[4];
    if (stream.Read(b, 4) != 4)
        return false;
    // Each byte is widened before its shift, since a promoted int would overflow for a top byte of
    // 128 or more.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

inline bool LReadInt32LE(LInputStreamBuffer& stream, int32_t& value)
{
    uint32_t v = 0;
    if (!LReadUInt32LE(stream, v))
        return false;
    value = int32_t(v);
    return true;
}

inline bool LReadUInt16BE(LInputStreamBuffer& stream, uint16_t& value)
{
    uint8_t b[2];
    if (stream.Read(b, 2) != 2)
        return false;
    value = uint16_t(b[0] << 8 | b[1]);
    return true;
}

inline bool LReadUInt32BE(LInputStreamBuffer& stream, uint32_t& value)
{
    uint8_t b[4];
    if (stream.Read(b, 4) != 4)
        return false;
    value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}
