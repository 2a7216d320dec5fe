#include "LMP3FrameCache.h"

#include <algorithm>
#include <climits>
#include <new>

LMP3FrameCache::~LMP3FrameCache() { delete[] mEntries; }

void LMP3FrameCache::Drop()
{
    delete[] mEntries;
    mEntries = nullptr;
    mCapacity = 0;
    mGranularity = 1;
}

void LMP3FrameCache::Init(int samples, int samplesPerFrame)
{
    Drop();
    mHighest = 0;
    if (samplesPerFrame <= 0 || samples <= 0)
        return;
    int capacity = samples / samplesPerFrame;
    if (capacity > kMaxEntries) {
        mGranularity = capacity / kMaxEntries + 1;
        capacity = kMaxEntries;
    }
    capacity = std::max(capacity, 1);
    mEntries = new (std::nothrow) Entry[capacity];
    if (mEntries == nullptr) {
        Drop();
        return;
    }
    mCapacity = capacity;
    std::fill(mEntries, mEntries + capacity, Entry{-1, 0});
}

void LMP3FrameCache::Coarsen()
{
    // Slots 2i and 2i+1 become slot i: the earlier filled one stays.
    const int half = (mCapacity + 1) / 2;
    for (int i = 0; i < half; ++i) {
        const Entry first = mEntries[2 * i];
        const Entry second = 2 * i + 1 < mCapacity ? mEntries[2 * i + 1] : Entry{-1, 0};
        mEntries[i] = first.frame >= 0 ? first : second;
    }
    std::fill(mEntries + half, mEntries + mCapacity, Entry{-1, 0});
    mGranularity *= 2;
    mHighest /= 2;
}

bool LMP3FrameCache::Store(int frame, unsigned int offset)
{
    if (frame < 0 || mCapacity <= 0)
        return true;
    // Runs while the decoder reads on the feeder thread: a stream longer than
    // its estimate makes the slots coarser instead of allocating more.
    while (frame / mGranularity >= mCapacity && mGranularity <= INT_MAX / 2)
        Coarsen();
    const int index = frame / mGranularity;
    if (index >= mCapacity)
        return true;
    if (mEntries[index].frame >= 0)
        return false;
    mEntries[index] = Entry{frame, offset};
    mHighest = std::max(mHighest, index);
    return true;
}

bool LMP3FrameCache::GetNearestPreviousFrame(int frame, int& found, unsigned int& offset) const
{
    if (mCapacity <= 0 || frame < 0)
        return false;
    int index = std::min({frame / mGranularity, mCapacity - 1, mHighest});
    // A coarse slot may hold a frame past the one asked for.
    for (; index >= 0; --index) {
        if (mEntries[index].frame >= 0 && mEntries[index].frame <= frame) {
            found = mEntries[index].frame;
            offset = mEntries[index].offset;
            return true;
        }
    }
    return false;
}
