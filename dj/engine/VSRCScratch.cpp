/*
 * Renders queued hand moves as sound from a window of upstream audio held in memory. Read takes
 * moves from the front of the queue, has LoadWindow refill the cache when a target lies outside
 * it, and lets WriteSweep copy the frames. The current position carries over between blocks, and a
 * move longer than the block is shortened in the queue and continued by the next Read.
 */
#include "VSRCScratch.h"

#include <algorithm>
#include <cstring>

VSRCScratch::VSRCScratch(LSoundSource& source, LTransitionManager* queue, int start)
    : LSoundProcessBase(source), moves(queue), cache(new int[size_t(kCacheFrames) * kStereo]())
{
    if (!Error() && upstream.GetChannels() != kStereo)
        status = kSoundStatusUnsupported;
    LoadWindow(start);
}

void VSRCScratch::LoadWindow(int centre)
{
    // Cleared first, so the cache is silent if the upstream is in error.
    std::memset(cache.get(), 0, sizeof(int) * size_t(kCacheFrames) * kStereo);
    cacheCentre = centre;
    cacheStart = std::max(0, centre - kWindowHalfFrames);
    cacheEnd = int(std::min<long long>(upstream.GetEndSample(), (long long)centre + kWindowHalfFrames));
    current = centre;
    place = centre;
    if (Error())
        return;
    upstream.Seek(cacheStart);
    int* to = cache.get();
    for (int left = cacheEnd - cacheStart; left > 0;) {
        const int block = std::min(left, kLoadBlockFrames);
        upstream.Read(to, block);
        to += size_t(block) * kStereo;
        left -= block;
    }
    upstream.Seek(centre);
    place = centre;
}

void VSRCScratch::WriteSweep(int* out, int k, int delta) const
{
    if (k <= 0)
        return;
    const int cached = std::max(0, cacheEnd - cacheStart);
    for (int j = 0; j < k; ++j) {
        // The target itself is not played: from 1000 with a delta of -8 over 4 frames, the frames
        // read are 1000, 998, 996 and 994. The product is taken in 64 bits so that it cannot
        // overflow.
        const long long at = (long long)current + (long long)j * delta / k - cacheStart;
        if (at < 0 || at >= cached)
            continue;  // outside the window: stays silent
        out[2 * j] = cache[size_t(at) * 2];
        out[2 * j + 1] = cache[size_t(at) * 2 + 1];
    }
}

void VSRCScratch::Read(int* buffer, int frames)
{
    std::memset(buffer, 0, sizeof(int) * size_t(frames) * channels);
    if (!moves || channels != kStereo)
        return;
    int remaining = frames;
    int* out = buffer;
    LTransition* move = moves->PeekNextTransition();
    while (move && remaining > 0) {
        // LoadWindow also sets the current position to the target, so such a move has a delta of 0
        // and is dropped without sound.
        if (move->target >= cacheEnd || move->target <= cacheStart)
            LoadWindow(move->target);
        const int moveFrames = int(move->durationMs * kFramesPerMillisecond);
        int delta = move->target - current;
        if (delta == 0) {
            moves->DeleteTransition();
            move = moves->PeekNextTransition();
            continue;
        }
        int k;
        bool completed;
        if (remaining >= moveFrames) {
            // The last queued move is stretched over the rest of the block, so no silence follows
            // it there.
            k = moves->GetCount() == 1 ? remaining : moveFrames;
            completed = true;
        } else {
            // Plays the part that fits and leaves the rest queued. With 512 frames left, 11 ms
            // count as done; a 44 ms move over 1000 frames advances 250 now and keeps 33 ms.
            const unsigned doneMs = unsigned(int(remaining * kMillisecondsPerFrame));
            const unsigned oldMs = move->durationMs;
            move->durationMs = oldMs - std::min(doneMs, oldMs);
            delta = oldMs ? int(float(doneMs) / float(oldMs) * float(delta)) : delta;
            k = remaining;
            completed = false;
        }
        WriteSweep(out, k, delta);
        current += delta;
        remaining -= k;
        out += size_t(k) * kStereo;
        if (!completed)
            break;
        moves->DeleteTransition();
        move = moves->PeekNextTransition();
    }
}
