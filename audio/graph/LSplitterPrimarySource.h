#pragma once
#include "LSoundSource.h"
#include "LSplitterRing.h"

#include <memory>
#include <mutex>

// The first output of the channel splitter: upstream channels 0 and 1 at their
// destination channels. Whichever output runs short reads the upstream once and
// distributes the frames into both outputs' rings, under the shared mutex.
class LSplitterPrimarySource : public LSoundSourceBase {
public:
    static constexpr int kNotRouted = -1;
    static constexpr int kBufferSecondsDivisor = 10;  // room for 2 x rate / 10 frames

    // destinations: primary outputs of upstream channels 0 and 1, then secondary
    // outputs of upstream channels 2 and 3 (-1: not routed).
    LSplitterPrimarySource(const LSoundSource& source, LSplitterRing& ringA, LSplitterRing& ringB,
                           std::mutex& sharedMutex, const int destinations[4]);
    // The channels of an output whose two channels go to these destinations.
    static unsigned char OutputChannels(int left, int right);

    // Runs on a player's feeder thread: no allocation; holds the shared mutex for
    // one pull and one copy.
    void Read(int* buffer, int frames) override;
    // Each output's player asks these under its own lock only, while the
    // other output's feeder may be pulling the upstream: they read it under
    // the shared mutex too.
    int GetPositionSample() const override;
    int GetEndSample() const override;
    // Moves the shared upstream and empties both rings.
    void Seek(int frame) override;
    bool IsStreaming() const override;
    void WaitForStreamingData(int milliseconds) override { upstream.WaitForStreamingData(milliseconds); }

    unsigned char GetPrimaryChannels() const { return primaryChannels; }
    unsigned char GetSecondaryChannels() const { return secondaryChannels; }

protected:
    LSplitterPrimarySource(const LSoundSource& source, LSplitterRing& ringA, LSplitterRing& ringB,
                           std::mutex& sharedMutex, const int destinations[4], bool secondary);

    LSplitterRing& OwnRing() const { return isSecondary ? ringSecondary : ringPrimary; }

private:
    void ReadPiece(int* buffer, int frames);
    void Pull(int frames);

    LSoundSource upstream;
    LSplitterRing& ringPrimary;
    LSplitterRing& ringSecondary;
    int primaryDest[2];
    int secondaryDest[2];
    std::unique_ptr<int[]> readBuffer;
    int readBufferFrames;
    std::mutex& mutex;
    unsigned char secondaryChannels;
    unsigned char primaryChannels;
    bool isSecondary;
};
