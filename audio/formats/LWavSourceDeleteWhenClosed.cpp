#include "LWavSourceDeleteWhenClosed.h"

#include <cstring>
#include <unistd.h>

LWavSourceDeleteWhenClosed::LWavSourceDeleteWhenClosed(const LSoundSource& inner, const char* filePath)
    : LSoundSourceBase(inner.GetSampleRate(), inner.GetChannels(), kDefaultPeakCeiling), source(inner)
{
    status = inner.GetStatus();
    // A path cut short could name another file: such a file is kept instead.
    path[0] = 0;
    if (std::strlen(filePath) < sizeof path)
        std::strcpy(path, filePath);
}

LWavSourceDeleteWhenClosed::~LWavSourceDeleteWhenClosed()
{
    source.Close();
    if (path[0])
        unlink(path);
}
