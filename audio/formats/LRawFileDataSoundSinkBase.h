#pragma once
// Sink over raw sample data whose header comes from a callback given at
// construction (G.711 WAV, AIFF and AIFC files).

#include "LSoundSinkBase.h"

#include <cstddef>
#include <cstdint>

class LRawFileDataSoundSinkBase;

// Writes the header at the file's current position for the sink's frames written
// so far and returns its length in bytes; final is true for the closing rewrite.
using LRawFileHeaderCallback = unsigned long (*)(LRawFileDataSoundSinkBase* sink, bool final);

class LRawFileDataSoundSinkBase : public LSoundSinkBase {
public:
    // The file is created or cut to zero length; error bit 0 is set when it cannot
    // be opened (or another process holds it).
    LRawFileDataSoundSinkBase(const char* path, int rate, unsigned char channels, int startFrames,
                              unsigned long bytesPerSample, LRawFileHeaderCallback callback);
    // Rewinds, has the callback write the final header and closes the file.
    ~LRawFileDataSoundSinkBase() override;

    void Seek(int frame) override;

    std::uint32_t GetFrameBytes() const { return frameBytes; }
    // For header callbacks: writes at the current position; a failure sets the
    // error bit.
    bool WriteHeaderBytes(const void* data, size_t count);
    // For header callbacks: writes at an absolute offset (a trailing pad byte).
    bool WriteBytesAt(const void* data, size_t count, long long offset);

protected:
    bool RoomFor(int frames);
    // Writes a converted block; on failure (a full disk) cuts the file back to the
    // frames written before and sets the error bit.
    bool WriteBlock(const void* data, int frames);

    std::uint32_t frameBytes;
    int fd = -1;
    LRawFileHeaderCallback headerCallback;
    unsigned long headerLength = 0;
};
