/*
 * Pulls upstream frames through a private buffer and has the derived stage map them into the
 * caller's.
 */
#include "LSRCConvChannels.h"

#include <algorithm>

LSRCConvChannels::LSRCConvChannels(const LSoundSource& source, unsigned char outputChannels)
    : LSoundProcessBase(source), upstreamChannels(source.GetChannels()),
      upstreamBuffer(new int[static_cast<long>(kMaxReadFrames) * source.GetChannels()])
{
    channels = outputChannels;
}

void LSRCConvChannels::Read(int* buffer, int frames)
{
    while (frames > 0) {
        const int piece = std::min(frames, kMaxReadFrames);
        upstream.Read(upstreamBuffer.get(), piece);
        ConvertFrames(buffer, upstreamBuffer.get(), piece);
        // Advances by output channels; the input buffer restarts for each piece, 10000 frames
        // being 8192 and then 1808.
        buffer += static_cast<long>(piece) * channels;
        frames -= piece;
    }
}
