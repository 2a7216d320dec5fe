#pragma once
// Headerless ".gsm" files (33-byte GSM 06.10 frames, 8000 Hz mono) as sources
// of the audio graph.

#include "LGSMUnitReader.h"
#include "LSoundSource.h"
#include "LSoundSourceBase.h"

class LGSMFileSource : public LSoundSourceBase {
public:
    explicit LGSMFileSource(const char* path);

    // Feeder thread: one read system call per frame, no allocation.
    void Read(int* buffer, int frames) override { fReader.Read(buffer, frames); }
    int GetPositionSample() const override { return fReader.GetPositionSample(); }
    int GetEndSample() const override { return fReader.GetEndSample(); }
    void Seek(int sample) override { fReader.Seek(sample); }

private:
    LGSMUnitReader fReader{LGSMUnitReader::Layout::Normal};
};

class LGSMFile {
public:
    // Status 4 with an end of 0 when the file cannot be opened.
    static LSoundSource OpenSource(const char* path);
};
