#pragma once
// Writes a mono WAVE file of GSM 06.10 audio (format tag 49) from the audio
// graph; the header gets its real sizes when the last handle goes.

#include "LGSMWaveWriter.h"
#include "LSoundSink.h"
#include "LSoundSinkBase.h"

class LGSMWaveSink : public LSoundSinkBase {
public:
    LGSMWaveSink(const char* path, int rate);
    ~LGSMWaveSink() override;

    int Write(const int* buffer, int frames) override;

private:
    LGSMWaveWriter fWriter;
};

// Error bit 0 is set when the file cannot be created (or another process
// holds it locked); the sink then takes samples without writing them.
LSoundSink LGSMWaveOpenSink(const char* path, int rate);
