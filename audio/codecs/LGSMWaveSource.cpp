/*
 * Plays the GSM blocks of a WAVE data chunk, through a descriptor detached from the LReadFile that
 * located them.
 */
#include "LGSMWaveSource.h"

LGSMWaveSource::LGSMWaveSource(int fd, unsigned int dataBytes, int rate)
    : LSoundSourceBase(rate, 1, LGSMDecoder::kPeakCeiling)
{
    if (fd < 0)
        status = kSoundStatusCannotOpen;
    else
        fReader.AttachWaveData(fd, dataBytes);
}

LSoundSource LGSMWaveOpenSource(LReadFile& file, unsigned int dataBytes, int rate)
{
    return LSoundSource(new LGSMWaveSource(file.Detach(), dataBytes, rate));
}
