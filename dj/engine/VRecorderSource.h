#pragma once
// The tap at the end of the master chain, after the player's limiter: passes
// the chain's audio on unchanged and hands a copy of every block to the mix
// recorder. It declares the peak ceiling of what it wraps, so the player puts
// no second limiter behind it.

#include "LSoundSource.h"
#include "LSoundSourceBase.h"

class VRecorder;

class VRecorderSource : public LSoundSourceBase {
public:
    VRecorderSource(const LSoundSource& wrapped, VRecorder* recorder);
    // Feeder thread: no lock, no allocation (VRecorder::Write only copies).
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return source.GetPositionSample(); }
    int GetEndSample() const override { return source.GetEndSample(); }
    void Seek(int frame) override { source.Seek(frame); }
    // Frames held between the tap and the player: none.
    bool ControlMessage(int code, long* value) override;
    int AdjustRelativeOffset(int offset, int position) override { return source.AdjustRelativeOffset(offset, position); }
    bool IsStreaming() const override { return source.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { source.WaitForStreamingData(milliseconds); }

private:
    LSoundSource source;
    VRecorder* recorder;
};

// The writer thread's view of the recorder's ring: 44,100 Hz stereo.
class VRingBufferSource : public LSoundSourceBase {
public:
    explicit VRingBufferSource(VRecorder* recorder);
    // Called under the recorder's mutex.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return 0; }
    int GetEndSample() const override { return kEndlessFrame; }

private:
    VRecorder* recorder;
};
