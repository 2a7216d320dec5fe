/*
 * Each block is read forward from the upstream, ending at its current position, and copied out in
 * reverse frame order; the upstream is then left at the block's start. Its position is therefore
 * the only play cursor, and consecutive blocks join up.
 */
#include "LSRCReverse.h"

#include "LSampleBuffer.h"

#include <algorithm>

LSRCReverse::LSRCReverse(LSoundSource& source)
    : LSoundProcessBase(source), block(LTryAllocateSamples(static_cast<std::size_t>(kBlockFrames) * channels))
{
    if (!block)
        status = kSoundStatusErrorSource;
}

int LSRCReverse::GetPositionSample() const
{
    return upstream.GetEndSample() - upstream.GetPositionSample();
}

void LSRCReverse::Seek(int position)
{
    upstream.Seek(upstream.GetEndSample() - position);
}

void LSRCReverse::Read(int* buffer, int frames)
{
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kBlockFrames);
        ReadBlock(buffer + static_cast<long>(done) * channels, n);
        done += n;
    }
}

void LSRCReverse::ReadBlock(int* out, int n)
{
    const int p = upstream.GetPositionSample();
    const int q = p - n;
    // With p = 100 and n = 512 only 100 frames lie before p; the other 412 are filled with
    // silence.
    const int count = block ? (q >= 0 ? n : std::max(p, 0)) : 0;
    // Before the start the upstream stands at its first frame, so the frames read
    // there are those before p.
    upstream.Seek(std::max(q, 0));
    if (count > 0) {
        upstream.Read(block.get(), count);
        // Reading moved the upstream forward; the next block must end where this one began.
        upstream.Seek(std::max(q, 0));
        for (int i = 0; i < count; ++i)
            std::copy_n(block.get() + static_cast<long>(i) * channels, channels,
                        out + static_cast<long>(count - 1 - i) * channels);
    }
    std::fill(out + static_cast<long>(count) * channels, out + static_cast<long>(n) * channels, 0);
}
