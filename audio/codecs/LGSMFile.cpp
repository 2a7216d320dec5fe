/*
 * Opens a headerless GSM file as a mono source, reporting a failed open through status.
 */
#include "LGSMFile.h"

LGSMFileSource::LGSMFileSource(const char* path)
    : LSoundSourceBase(LGSMUnitReader::kGSMFileRate, 1, LGSMDecoder::kPeakCeiling)
{
    if (!fReader.OpenFile(path))
        status = kSoundStatusCannotOpen;
}

LSoundSource LGSMFile::OpenSource(const char* path)
{
    return LSoundSource(new LGSMFileSource(path));
}
