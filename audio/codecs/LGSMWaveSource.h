#pragma once
// The data chunk of a WAVE file with format tag 49 (65-byte blocks of two
// GSM 06.10 frames) as a mono source of the audio graph.

#include "LGSMUnitReader.h"
#include "LReadFile.h"
#include "LSoundSource.h"
#include "LSoundSourceBase.h"

class LGSMWaveSource : public LSoundSourceBase {
public:
    LGSMWaveSource(int fd, unsigned int dataBytes, int rate);

    // Feeder thread: one read system call per block, no allocation.
    void Read(int* buffer, int frames) override { fReader.Read(buffer, frames); }
    int GetPositionSample() const override { return fReader.GetPositionSample(); }
    int GetEndSample() const override { return fReader.GetEndSample(); }
    void Seek(int sample) override { fReader.Seek(sample); }

private:
    LGSMUnitReader fReader{LGSMUnitReader::Layout::Wave};
};

// `file` stands at the first byte of the data chunk; the source takes over
// its descriptor. The format chunk's channel count is not used: GSM is mono.
LSoundSource LGSMWaveOpenSource(LReadFile& file, unsigned int dataBytes, int rate);
