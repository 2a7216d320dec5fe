#pragma once
#include "LSoundSource.h"

#include <memory>

// Plays its upstream up to the loop end, then repeats [start, end) without end.
// Positions outside the loop are wrapped into it when seeking and translating.
// At each wrap the audio that would have followed the loop end fades into the
// loop's start over a few milliseconds: a loop whose end does not meet its
// start in phase (a stretched or sped-up track, a loop off the beat) would
// otherwise click on every pass. Where the two are equal nothing changes.
class LLoopSourceBase : public LSoundSourceBase {
public:
    static constexpr int kWrapFadeFrames = 128;  // about 3 ms at 44.1 kHz

    // Clamps start and end into the source.
    LLoopSourceBase(const LSoundSource& source, int start, int end);

    // Runs on the feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return upstream.GetPositionSample(); }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override
    {
        fadeDone = fadeFrames;  // a fade belongs to the pass it began on
        upstream.Seek(Wrap(frame));
    }
    bool ControlMessage(int code, long* value) override;
    int AdjustRelativeOffset(int offset, int position) override;

    // A position before start or after end mapped into the loop.
    int Wrap(long long position) const;

    int GetLoopStart() const { return loopStart; }
    int GetLoopEnd() const { return loopEnd; }

private:
    // Reads what follows the loop end into the fade's tail, then jumps back.
    void Wrap();
    void FadeFromTail(int* buffer, int frames);

    LSoundSource upstream;
    std::unique_ptr<int[]> tail; // kWrapFadeFrames frames, made with the node
    int fadeFrames = 0;
    int fadeDone = 0;
    int loopStart;
    int loopEnd;
    int loopLength;
};
