#pragma once
#include "LSoundSource.h"

// Plays its upstream up to the loop end, then repeats [start, end) without end.
// Positions outside the loop are wrapped into it when seeking and translating.
class LLoopSourceBase : public LSoundSourceBase {
public:
    // Clamps start and end into the source.
    LLoopSourceBase(const LSoundSource& source, int start, int end);

    // Runs on the feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return upstream.GetPositionSample(); }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { upstream.Seek(Wrap(frame)); }
    bool ControlMessage(int code, long* value) override;
    int AdjustRelativeOffset(int offset, int position) override;

    // A position before start or after end mapped into the loop.
    int Wrap(long long position) const;

    int GetLoopStart() const { return loopStart; }
    int GetLoopEnd() const { return loopEnd; }

private:
    LSoundSource upstream;
    int loopStart;
    int loopEnd;
    int loopLength;
};
