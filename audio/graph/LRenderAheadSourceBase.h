#pragma once
#include "LSoundSource.h"

#include <vector>

// The LSoundControl code that asks a chain to render this many frames now
// (the next code after kControlTranslateOffset).
constexpr int kControlRenderAhead = 7;

// Passes its upstream on, except that the owner may have the first frames
// rendered ahead of time (kControlRenderAhead): a new chain then makes its
// costly first block (priming, pre-roll) on the thread that built it, and the
// feeder that takes it over only copies that block. Frames held count as not
// yet read: the position is the upstream's minus what is still held.
class LRenderAheadSourceBase : public LSoundSourceBase {
public:
    static constexpr int kMostFrames = kMaxReadFrames;
    // How far the upstream's position may drift from the frames read.
    static constexpr int kRoundingFrames = 16;

    explicit LRenderAheadSourceBase(const LSoundSource& upstream);

    // Owner thread, before any other thread reads the chain: renders up to
    // kMostFrames frames from the current position (the last seek's target)
    // and holds them. A stage that rescales positions may round them by a
    // frame or so, but a loop that wraps inside them leaves them without one
    // position: then nothing is held, the upstream is sought back and the
    // result is 0. Returns the frames held.
    int RenderAhead(int frames);
    int GetHeldFrames() const { return held - served; }

    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return held > 0 ? aheadStart + served : upstream.GetPositionSample(); }
    int GetEndSample() const override { return upstream.GetEndSample(); }
    // Within the held frames only the read place moves; elsewhere they are
    // dropped and the upstream is sought.
    void Seek(int frame) override;
    // kControlRenderAhead: *value frames in, the frames held out.
    bool ControlMessage(int code, long* value) override;
    int AdjustRelativeOffset(int offset, int position) override
    {
        return upstream.AdjustRelativeOffset(offset, position);
    }
    bool IsStreaming() const override { return upstream.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { upstream.WaitForStreamingData(milliseconds); }

private:
    void Sought(int frame);

    LSoundSource upstream;
    std::vector<int> ahead;  // kMostFrames frames, allocated with the node
    int aheadStart = 0;  // the position of the first frame held
    int held = 0;
    int served = 0;
    int soughtTo = 0;     // the last seek's target, while nothing was read since
    bool sought = false;
};
