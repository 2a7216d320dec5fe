#pragma once

// Header offsets of frames seen so far in a variable-bit-rate stream, so that
// a seek starts its header pass near the target instead of at the start. The
// slots are allocated once, by Init; Store never allocates.
class LMP3FrameCache {
public:
    struct Entry {
        int frame;              // -1: empty
        unsigned int offset;    // header offset in the file
    };
    static constexpr int kMaxEntries = 7456540;  // 2^32 / 576

    LMP3FrameCache() = default;
    ~LMP3FrameCache();
    LMP3FrameCache(const LMP3FrameCache&) = delete;
    LMP3FrameCache& operator=(const LMP3FrameCache&) = delete;

    void Init(int samples, int samplesPerFrame);
    // Stores the frame unless its entry is filled; false only when it was
    // filled already (a full or failed cache still answers true).
    bool Store(int frame, unsigned int offset);
    bool GetNearestPreviousFrame(int frame, int& found, unsigned int& offset) const;

    Entry* mEntries = nullptr;
    int mCapacity = 0;
    int mGranularity = 1;
    int mHighest = 0;

private:
    void Drop();
    // Halves the resolution in place: every slot covers twice the frames.
    void Coarsen();
};
