#pragma once
// Source over raw sample data at a known offset and size: G.711 data in WAV files,
// AU files, headerless raw files and AIFF/AIFC files.

#include "LReadFile.h"
#include "LSoundSourceBase.h"

#include <cstdint>

class LRawFileDataSoundSourceBase : public LSoundSourceBase {
public:
    // file stands at the first data byte; its descriptor is taken over. A data size
    // from 0xFFFFFF01 up is unknown: the data then run to the end of the file.
    LRawFileDataSoundSourceBase(LReadFile& file, int rate, unsigned char channels, int ceiling,
                                unsigned long bytesPerSample, unsigned long dataBytes);
    ~LRawFileDataSoundSourceBase() override;

    int GetPositionSample() const override { return position; }
    // With an unknown size, follows the file's current size.
    int GetEndSample() const override;
    void Seek(int frame) override;

protected:
    int fd = -1;
    std::uint32_t dataOffset = 0;
    int position = 0;
    int end = -1;
    std::uint32_t frameBytes = 2;
};
