#pragma once
// The main header and the video handler code of an AVI file, read without
// FFmpeg, so that files whose video codec the system does not handle can be
// refused before opening.

#include <cstddef>
#include <cstdint>

struct LAviFormat {
    uint32_t microsecondsPerFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t handler = 0xFFFFFFFFu; // four characters, upper-cased; all bits set: no video stream
};

// Never fails: an unreadable or non-AVI file leaves the defaults.
void LGetAviFormat(LAviFormat& format, const char* path);
// The same over the file's first bytes (the header lists are near the start).
void LGetAviFormatFromBytes(LAviFormat& format, const uint8_t* data, size_t size);
