#pragma once
// Source over the PCM or float data of a WAV file; also plays a file that another
// sink is still writing (its data size not filled in yet).

#include "LReadFile.h"
#include "LSoundSourceBase.h"

#include <cstdint>

class LSRCPCMFileBase : public LSoundSourceBase {
public:
    // file stands at the first data byte; its descriptor is taken over. A data size
    // from 0xFFFFFF01 up is unknown (a file still being written).
    LSRCPCMFileBase(LReadFile& file, int rate, unsigned char channels, int ceiling, unsigned long bytesPerSample,
                    unsigned long dataBytes);
    ~LSRCPCMFileBase() override;

    int GetPositionSample() const override { return position; }
    // While the length is unknown, re-reads the data chunk's size field; once the
    // writer has filled it in, the length is fixed.
    int GetEndSample() const override;
    void Seek(int frame) override;
    bool IsStreaming() const override { return end < 0; }

protected:
    int fd = -1;
    std::uint32_t dataOffset = 0;
    int position = 0;
    mutable int end = -1;  // -1 while the writer has not closed the file
    std::uint32_t frameBytes = 2;
};
