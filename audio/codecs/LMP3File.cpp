/*
 * Wraps a newly allocated LMP3Source in the handle it returns.
 */
#include "LMP3File.h"

#include "LMP3Source.h"

LSoundSource LMP3File::OpenSource(const char* path, bool scan)
{
    return LSoundSource(new LMP3Source(path, scan, true));
}
