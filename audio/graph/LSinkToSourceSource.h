#pragma once
#include "LSoundSourceBase.h"

class LSinkToSourceBase;

// The reading front of a sink-to-source ring: its position is always 0 and its end
// the frames held, so a reader asking for end - position takes what is there.
class LSinkToSourceSource : public LSoundSourceBase {
public:
    explicit LSinkToSourceSource(LSinkToSourceBase& ring);
    // Lets a waiting writer wake and find the reader gone.
    ~LSinkToSourceSource() override;

    // Runs on the feeder thread: no allocation; waits while the writer is attached
    // and the ring is empty.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return 0; }
    // Also re-arms the data signal for WaitForStreamingData.
    int GetEndSample() const override;
    bool IsStreaming() const override;
    void WaitForStreamingData(int milliseconds) override;

private:
    LSinkToSourceBase& ring;
};
