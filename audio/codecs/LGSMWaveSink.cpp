/*
 * Passes the audio graph's samples to a GSM WAVE writer, which is closed with the sink.
 */
#include "LGSMWaveSink.h"

LGSMWaveSink::LGSMWaveSink(const char* path, int rate) : LSoundSinkBase(rate, 1), fWriter(path, rate)
{
    if (!fWriter.IsOpen())
        errorFlags |= kSinkErrorBit;
}

LGSMWaveSink::~LGSMWaveSink()
{
    fWriter.Close();
}

int LGSMWaveSink::Write(const int* buffer, int frames)
{
    if (frames <= 0)
        return 0;
    // Counts samples accepted, including those the writer still holds or could not write.
    framesWritten += frames;
    fWriter.Write(buffer, frames);
    return frames;
}

LSoundSink LGSMWaveOpenSink(const char* path, int rate)
{
    return LSoundSink(new LGSMWaveSink(path, rate));
}
