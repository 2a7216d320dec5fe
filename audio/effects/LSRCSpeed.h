#pragma once

#include "LSoundProcessBase.h"
#include "LSoundTime.h"

#include <memory>

// Granular speed change: plays the upstream faster, slower or backwards at its own
// pitch by splicing grains. Each grain continues the previous stream (head A) for
// half a grain and then cross-fades into audio from the virtual position V, which
// advances by speed x grain per grain. Lengths and buffer indices count interleaved
// samples (frames x channels).
class LSRCSpeed : public LSoundProcessBase {
public:
    static constexpr int kMinGrainFrames = 20;
    static constexpr int kMaxGrainFrames = 2730;
    static constexpr int kGrainsPerSecondDivisor = 90;  // grain = rate / 90 frames
    static constexpr int kBufferGrains = 8;
    // Read-run chunks kept for turning output offsets into upstream offsets; past the
    // oldest the speed alone converts.
    static constexpr int kHistoryChunks = 4096;

    struct HistoryChunk {
        int outputFrames;    // o
        int upstreamFrames;  // u: o x speed, rounded half away from zero
    };

    // flag: positions and lengths in output frames (true) or upstream frames. Status 1
    // when a buffer cannot be allocated (the stage then reads silence).
    LSRCSpeed(LSoundSource& upstream, double speed, double targetSpeed, LSoundTime rampTime, bool flag);

    // Feeder thread: no allocation; the upstream is read in pieces of at most 8192 frames.
    void Read(int* buffer, int frames) override;
    void Seek(int position) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    int AdjustRelativeOffset(int offset, int position) override;
    bool ControlMessage(int code, long* value) override;

    // An offset in output frames (negative: back in time from position) in upstream
    // frames, walking the history newest first.
    int AdjustOffsetFromPosition(int offset, int position) const;

    int GetGrainSamples() const { return grain; }
    int GetStepSamples() const { return step; }
    int GetHistoryCount() const { return historyCount; }
    const int* GetFadeTable() const { return fade.get(); }

private:
    int BufferSamples() const { return kBufferGrains * grain; }
    void Restart();
    void ReBuffer();
    void StepRamp();
    // Reads samples (whole frames) from the upstream into the buffer at index.
    void ReadUpstream(int index, int samples);
    void SeekUpstreamBy(int samples);
    void RecordChunk(int outputFrames);
    const HistoryChunk& Chunk(int age) const;
    // Frames the stage holds ahead of its output, in upstream frames.
    int Lag() const;

    int k;      // channels, at least 1
    int grain;  // G in samples
    std::unique_ptr<int[]> buffer;  // kBufferGrains x G
    std::unique_ptr<int[]> fade;    // G Q24 weights
    bool filled = false;
    int fillIndex = 0;
    int fadePosition = 0;
    int headA = 0;
    int headB = 0;
    int virtualPosition = 0;
    int step;
    int targetStep;
    long long rampRemaining;
    double speed;
    bool positionsInOutput;
    HistoryChunk history[kHistoryChunks] = {};
    int historyNewest = 0;  // ring index of the newest chunk
    int historyCount = 0;
};
