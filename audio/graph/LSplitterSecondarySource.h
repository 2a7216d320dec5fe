#pragma once
#include "LSplitterPrimarySource.h"

// The second output of the channel splitter: upstream channels 2 and 3 at their
// destination channels, from the same upstream and rings as the primary.
class LSplitterSecondarySource : public LSplitterPrimarySource {
public:
    LSplitterSecondarySource(const LSoundSource& source, LSplitterRing& ringA, LSplitterRing& ringB,
                             std::mutex& sharedMutex, const int destinations[4])
        : LSplitterPrimarySource(source, ringA, ringB, sharedMutex, destinations, true)
    {
    }
    // The primary's seek moves the shared upstream and empties both rings.
    void Seek(int) override {}
};
