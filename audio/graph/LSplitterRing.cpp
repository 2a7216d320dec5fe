/*
 * Keeps interleaved frames in a circular buffer described by a read index and a held count; the
 * write place is derived from both. Appending and taking both free space through DropOldest, so
 * the two values change together.
 */
#include "LSplitterRing.h"

#include <algorithm>
#include <cstring>

LSplitterRing::LSplitterRing(int capacityValues)
    : capacity(capacityValues), storage(static_cast<int*>(std::calloc(size_t(capacityValues), sizeof(int))))
{
}

void LSplitterRing::SetFrameValues(int values)
{
    frameValues = std::clamp(values, 1, capacity);
    Clear();
}

void LSplitterRing::DropOldest(int values)
{
    // Needs values to be no more than heldValues, or the count would turn negative.
    readIndex = (readIndex + values) % UsableValues();
    heldValues -= values;
}

void LSplitterRing::AppendRouted(const int* upstream, int frames, int upstreamChannels, int first, const int dest[2])
{
    const int usable = UsableValues();
    const int maxFrames = usable / frameValues;
    // A block larger than the whole ring keeps only its newest frames.
    if (frames > maxFrames) {
        upstream += static_cast<long>(frames - maxFrames) * upstreamChannels;
        frames = maxFrames;
    }
    const int values = frames * frameValues;
    // With 10 usable values, 8 held and 4 arriving, the oldest 2 go. The block was capped above,
    // so this never asks for more than is held.
    if (heldValues + values > usable)
        DropOldest(heldValues + values - usable);
    int at = (readIndex + heldValues) % usable;
    for (int f = 0; f < frames; ++f) {
        // A frame never straddles the end, because the usable size is a multiple of the frame
        // size; it can be cleared and filled in one run.
        int* frame = storage.get() + at;
        std::memset(frame, 0, sizeof(int) * frameValues);
        for (int i = 0; i < 2; ++i) {
            const int channel = first + i;
            if (dest[i] >= 0 && dest[i] < frameValues)
                frame[dest[i]] = channel < upstreamChannels ? upstream[channel] : 0;
        }
        upstream += upstreamChannels;
        at += frameValues;
        if (at == usable)
            at = 0;
    }
    heldValues += values;
}

int LSplitterRing::Take(int* out, int values)
{
    values = std::min(values, heldValues);
    const int usable = UsableValues();
    // The held values may wrap: with 10 usable, reading 6 from index 8 copies 2 from the end and 4
    // from the start.
    const int firstPiece = std::min(values, usable - readIndex);
    std::memcpy(out, storage.get() + readIndex, sizeof(int) * firstPiece);
    std::memcpy(out + firstPiece, storage.get(), sizeof(int) * (values - firstPiece));
    DropOldest(values);
    return values;
}
