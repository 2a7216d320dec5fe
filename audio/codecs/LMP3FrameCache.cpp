#include "LMP3FrameCache.h"

#include <algorithm>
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

bool LMP3FrameCache::Store(int frame, unsigned int offset)
{
    if (frame < 0)
        return true;
    const int index = frame / mGranularity;
    if (index >= mCapacity) {
        const long grown = std::min<long>(std::max(2L * index, index + 1L), kMaxEntries);
        if (index >= grown)
            return true;
        auto* entries = new (std::nothrow) Entry[grown];
        if (entries == nullptr) {
            Drop();
            return true;
        }
        std::copy(mEntries, mEntries + mCapacity, entries);
        std::fill(entries + mCapacity, entries + grown, Entry{-1, 0});
        delete[] mEntries;
        mEntries = entries;
        mCapacity = static_cast<int>(grown);
    }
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
    for (; index >= 0; --index) {
        if (mEntries[index].frame >= 0) {
            found = mEntries[index].frame;
            offset = mEntries[index].offset;
            return true;
        }
    }
    return false;
}
