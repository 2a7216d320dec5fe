#pragma once

#include "LSoundProcessBase.h"

#include <memory>

// Base of the stages that change the channel count: reads the upstream into its own
// buffer of 8192 frames, then the derived stage maps the channels.
class LSRCConvChannels : public LSoundProcessBase {
public:
    LSRCConvChannels(const LSoundSource& upstream, unsigned char outputChannels);

    // Runs on the feeder thread. Requests above 8192 frames are served in pieces.
    void Read(int* buffer, int frames) final;

protected:
    // Maps frames frames of the upstream buffer into out. Runs on the feeder thread.
    virtual void ConvertFrames(int* out, const int* in, int frames) const = 0;

    unsigned char GetUpstreamChannels() const { return upstreamChannels; }

private:
    unsigned char upstreamChannels;
    std::unique_ptr<int[]> upstreamBuffer;
};
