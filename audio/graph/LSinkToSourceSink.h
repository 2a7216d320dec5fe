#pragma once
#include "LSoundSinkBase.h"

class LSinkToSourceBase;

// The writing front of a sink-to-source ring.
class LSinkToSourceSink : public LSoundSinkBase {
public:
    explicit LSinkToSourceSink(LSinkToSourceBase& ring);
    // Lets a waiting reader wake and find the writer gone.
    ~LSinkToSourceSink() override;

    // May block while the ring is full and a reader is attached.
    int Write(const int* buffer, int frames) override;

private:
    LSinkToSourceBase& ring;
};
