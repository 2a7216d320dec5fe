#pragma once
// Mono IMA ADPCM (Intel DVI ADPCM, WAVE format tag 17) decoded block by block
// while it plays.

#include "LReadFile.h"
#include "LSoundSource.h"
#include "LSoundSourceBase.h"

#include <cstdint>

extern const int LIMAStepTable[89];
extern const int LIMAIndexTab4[16];

class LIMASoundSource final : public LSoundSourceBase {
public:
    static constexpr std::uint32_t kMinBlockBytes = 4;
    static constexpr std::uint32_t kMaxBlockBytes = 32768;

    // file stands at the first byte of the first block; its descriptor is taken
    // over. A data size of 0xFFFFFFFF runs to the end of the file.
    LIMASoundSource(LReadFile& file, unsigned int dataBytes, int rate, unsigned int blockAlign);
    ~LIMASoundSource() override;

    // Feeder thread: reads of at most 512 bytes, no allocation. Data missing from
    // the file (cut short) is silence.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int sample) override;

private:
    int DecodeCode(int code);
    // Decodes up to count samples from the file; returns how many the file held.
    int Decode(int* out, int count);

    int predictor = 0;
    int stepIndex = 0;
    int fd = -1;
    std::uint32_t dataOffset = 0;
    std::uint32_t blockBytes = kMinBlockBytes;
    int samplesPerBlock = 1;
    int position = 0;
    int end = 0;
    int samplesLeft = 0;
    unsigned char pendingByte = 0;
    unsigned char pending = 0;
};

// Only mono data: other channel counts give an error source with status 7.
LSoundSource LIMAWaveOpenSource(LReadFile& file, unsigned int dataBytes, int rate, unsigned char channels,
                                unsigned int blockAlign);
