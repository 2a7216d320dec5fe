#pragma once
// Descriptor helpers shared by the file sources and sinks: whole reads and writes
// that survive signals, and the 32-bit file facts the formats store.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Bytes read into buffer; short only at the end of the file or on an error. A
// descriptor of -1 reads nothing.
size_t LFormatReadFully(int fd, void* buffer, size_t count);
// True when every byte was written (a full disk or a missing descriptor is false).
bool LFormatWriteFully(int fd, const void* data, size_t count);
// The current position, or 0 when it cannot be read or does not fit in 32 bits.
std::uint32_t LFormatFilePosition32(int fd);
// The file's size, or 0 when it cannot be read or is 4 GiB or more.
std::uint32_t LFormatFileSize32(int fd);
// The file's size in full (files of 4 GiB and more too), or 0 when it cannot be read.
std::uint64_t LFormatFileSize(int fd);
// The frames of a data area that starts at dataOffset: the stored size when it is
// known (below 0xFFFFFF01), never more than the file holds, a partial last frame
// counted whole; with an unknown size, all the file holds from dataOffset.
std::int64_t LFormatDataFrames(int fd, std::uint32_t dataOffset, std::uint32_t storedBytes, std::uint32_t frameBytes);
// Moves to an absolute position; false on failure.
bool LFormatSeekTo(int fd, off_t position);

// Little- and big-endian fields of stored headers.
inline std::uint16_t LFormatGetLE16(const unsigned char* b) { return std::uint16_t(b[0] | b[1] << 8); }
inline std::uint32_t LFormatGetLE32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}
inline std::uint16_t LFormatGetBE16(const unsigned char* b) { return std::uint16_t(b[0] << 8 | b[1]); }
inline std::uint32_t LFormatGetBE32(const unsigned char* b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]);
}
inline void LFormatPutLE16(unsigned char* b, std::uint32_t v)
{
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
inline void LFormatPutLE32(unsigned char* b, std::uint32_t v)
{
    LFormatPutLE16(b, v);
    LFormatPutLE16(b + 2, v >> 16);
}
inline void LFormatPutBE16(unsigned char* b, std::uint32_t v)
{
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}
inline void LFormatPutBE32(unsigned char* b, std::uint32_t v)
{
    LFormatPutBE16(b, v >> 16);
    LFormatPutBE16(b + 2, v);
}
