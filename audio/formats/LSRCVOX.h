#pragma once
// Source over a ".vox" file: headerless mono Dialogic ADPCM, two samples per
// byte, high nibble first.

#include "LReadFile.h"
#include "LSoundSourceBase.h"

class LSRCVOX final : public LSoundSourceBase {
public:
    static constexpr int kVoxCeiling = 0x200000;
    static constexpr int kReadBufferBytes = 8192;

    // The descriptor of file is taken over; without one the source has status 4.
    LSRCVOX(LReadFile& file, int rate);
    ~LSRCVOX() override;

    // Feeder thread: reads the file in pieces of at most 8192 bytes, no allocation.
    // Samples before 0, past the end of the file or missing from it are zeros.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    // Twice the file's size at open (0 without a file or for 4 GiB and more).
    int GetEndSample() const override { return end; }
    // Places the file at the byte holding the sample; an odd sample skips the
    // byte's high nibble so that the next sample delivered is the one asked for.
    // Step index and predictor stay: the leak lets their error die away.
    void Seek(int sample) override;

    // One 4-bit code through the decoder; the new predictor.
    int DecodeCode(int code);

private:
    // Decodes count samples from the file's current place; returns how many it had.
    int Decode(int* out, int count);

    int stepIndex = 0;
    int predictor = 0;
    int fd = -1;
    int position = 0;
    int end = 0;
    unsigned char halfBytePending = 0;
    unsigned char pendingByte = 0;
};
