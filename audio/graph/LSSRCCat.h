#pragma once
#include "LSoundSourceCat.h"

#include <vector>

// Plays its entries one after the other at one rate and channel count; an entry in
// error stands for its gap of silence.
class LSSRCCat : public LSoundSourceBase {
public:
    LSSRCCat(const std::vector<LSoundSourceCatEntry>& entries, int rate, unsigned char channels);

    // Runs on the feeder thread. Opening the next entry may build converters (it
    // allocates), as the formats that use this read it from a job.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override;
    // Walks the entries again from the first; frames before 0 are this node's silence.
    void Seek(int frame) override;
    bool IsStreaming() const override;
    void WaitForStreamingData(int milliseconds) override;

private:
    static constexpr int kMillisecondsPerSecond = 1000;

    int GapFrames(int milliseconds) const;
    // Closes the current source and opens the next entry; false when none is left.
    bool OpenNextEntry();
    void Restart();

    std::vector<LSoundSourceCatEntry> entries;
    size_t nextEntry = 0;
    int position = 0;
    int silenceLeft = 0;
    LSoundSource current;
};
