#pragma once
#include <cstdlib>
#include <memory>

// One output's ring of the channel splitter. It holds whole frames of its output's
// channel count only: its usable size is the capacity rounded down to whole frames,
// and when the output stalls while the other keeps pulling, the oldest whole frames
// are dropped to make room (never partial frames, so channels never shift).
// Every call is made under the splitter's shared mutex.
class LSplitterRing {
public:
    static constexpr int kConsoleCapacityValues = 1000001;

    explicit LSplitterRing(int capacityValues = kConsoleCapacityValues);

    // Fixes the frame size of what the ring holds and empties it.
    void SetFrameValues(int values);
    void Clear() { readIndex = 0; heldValues = 0; }
    int GetHeldValues() const { return heldValues; }
    int GetFrameValues() const { return frameValues; }

    // Appends frames frames of this ring's channels, taken from interleaved upstream
    // frames: output channel dest[i] gets upstream channel first + i (dest -1: none;
    // upstream channels it does not have read as 0); other channels are silent.
    void AppendRouted(const int* upstream, int frames, int upstreamChannels, int first, const int dest[2]);
    // Copies values out (whole frames; no more than held), frees them and returns
    // how many were copied.
    int Take(int* out, int values);

private:
    int UsableValues() const { return capacity - capacity % frameValues; }
    void DropOldest(int values);

    int capacity;
    // From calloc: 4 MB of fresh zero pages a console without a second
    // device never touches, rather than zeros written at start-up.
    struct FreeStorage {
        void operator()(int* values) const { std::free(values); }
    };
    std::unique_ptr<int[], FreeStorage> storage;
    int frameValues = 1;
    int readIndex = 0;
    int heldValues = 0;
};
