/*
 * Keeps pieces in playing order and passes the list to a new node; a gap is an error source with a
 * length.
 */
#include "LSoundSourceCat.h"

#include "LSSRCCat.h"

void LSoundSourceCat::AddSource(LSoundSource& source)
{
    entries.push_back({source, 0});
}

void LSoundSourceCat::AddGap(int milliseconds)
{
    entries.push_back({LSoundSource(kSoundStatusErrorSource), milliseconds});
}

LSoundSource LSoundSourceCat::OpenSource(int rate, unsigned char channels)
{
    return LSoundSource(new LSSRCCat(entries, rate, channels));
}
