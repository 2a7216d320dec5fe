/*
 * Chooses between three stages: 2 to 1 averages, 1 to 2 duplicates, and any other change, such as
 * 6 to 2, goes to the general modulo mapping.
 */
#include "LSPConvChannels.h"

#include "LSRCConvChannelsN.h"
#include "LSRCConvMonoStereo.h"
#include "LSRCConvStereoMono.h"

LSoundSource LSPConvChannels::OpenSource(LSoundSource& source)
{
    const unsigned char have = source.GetChannels();
    if (source.Error() || have == 0 || channels == 0 || have == channels)
        return source;
    if (channels == 1 && have == 2)
        return LSoundSource(new LSRCConvStereoMono(source));
    if (channels == 2 && have == 1)
        return LSoundSource(new LSRCConvMonoStereo(source));
    return LSoundSource(new LSRCConvChannelsN(source, channels));
}
