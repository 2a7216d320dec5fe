/*
 * Serves reads from samples in memory, with silence on both sides; Read starts at position, which
 * Seek may set outside the data, and moves it on.
 */
#include "LMemorySource.h"

#include <algorithm>

LMemorySource::LMemorySource(std::vector<int> data, int rate, unsigned char count, int ceiling)
    : LSoundSourceBase(rate, count, ceiling), samples(std::move(data))
{
}

void LMemorySource::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    const long long from = position;
    const long long to = from + frames;
    // Silence before frame 0 and past the end, one copy for what lies between.
    const long long lead = std::clamp(-from, 0LL, (long long)frames);
    const long long inStart = std::max(from, 0LL);
    // With 10 frames held, reading 16 from position -2 gives 2 silent frames, 10 copied and 4
    // silent.
    const long long held = std::max(0LL, std::min(to, (long long)GetEndSample()) - inStart);
    const size_t width = channels;
    int* out = buffer;
    out = std::fill_n(out, size_t(lead) * width, 0);
    if (held > 0)
        out = std::copy_n(samples.data() + size_t(inStart) * width, size_t(held) * width, out);
    std::fill(out, buffer + size_t(frames) * width, 0);
    position = int(std::min<long long>(to, kEndlessFrame));
}
