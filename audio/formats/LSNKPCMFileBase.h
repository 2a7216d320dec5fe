#pragma once
// Sink that writes PCM and float WAV files: a 46-byte header with provisional sizes
// at once, the samples, and the final sizes when the last handle goes.

#include "LSoundSinkBase.h"

#include <cstdint>

class LSNKPCMFileBase : public LSoundSinkBase {
public:
    static constexpr std::uint32_t kHeaderBytes = 46;

    // Error bit 0 is set when the file cannot be opened (or another process holds
    // it); the sink then takes nothing.
    // formatTag: 1 for integer PCM, 3 for IEEE float.
    LSNKPCMFileBase(const char* path, int rate, unsigned char channels, unsigned long bytesPerSample,
                    int startFrames, unsigned short formatTag = 1);
    // Rewrites the header with the final sizes and closes the file.
    ~LSNKPCMFileBase() override;

    // Cuts the file back to frame (frames not yet written are ignored).
    void Seek(int frame) override;
    // The 46-byte header at the current file position, final or provisional sizes.
    bool WriteRIFF(bool final);

protected:
    // True when n more frames keep every header size exact; otherwise sets the
    // error bit.
    bool RoomFor(int frames);
    // Writes a converted block; on failure (a full disk) cuts the file back to the
    // frames written before and sets the error bit.
    bool WriteBlock(const void* data, int frames);
    unsigned short formatTag;
    std::uint32_t bytesPerSample;
    std::uint32_t frameBytes;
    int fd = -1;
};
