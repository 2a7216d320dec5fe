#pragma once
// The recorder of the master mix. The output player pulls audio ahead of the
// device and throws queued audio away at every resync, so the recorder keeps the
// newest audio in a ring where a resync can still take it back, and writes only
// the older part to the file on a thread of its own, through a peak limiter.

#include "LRecursiveMutex.h"
#include "LSignalObject.h"
#include "LSoundSink.h"
#include "LSoundSource.h"
#include "LThread.h"

#include <atomic>
#include <vector>

class VRecorder : public LThread {
public:
    static constexpr int kBacklogSamples = 262144; // about 3 s of stereo at 44,100 Hz
    static constexpr int kWorkSamples = 16384;
    static constexpr int kMixRateHz = 44100; // the ring's audio (and the mix's)
    // How long the disk or the encoder may stall before audio is lost: a busy or
    // spun-down disk, a network folder or a starved encoder stall for seconds.
    static constexpr int kStallSeconds = 20;
    static constexpr int kRingSamples = kBacklogSamples + kStallSeconds * kMixRateHz * 2 + 2 * kWorkSamples;
    static constexpr int kFileBlockFrames = 8192;
    static constexpr int kTailSamples = 8192;      // the taken-back audio faded out at a seam
    static constexpr int kRecorderPriority = LThread::kPriorityJob;
    static constexpr unsigned kIdleWaitMs = 100;

    VRecorder(int ringSamples = kRingSamples, int backlogSamples = kBacklogSamples);
    ~VRecorder() override;

    // Takes the sink, unless the thread runs (then false and the sink is not taken).
    // A sink at another rate than the mix gets the mix converted to its rate.
    bool SetRecordingSink(const LSoundSink& sink);
    // true: the ring allocated (at the first recording), the loss count reset,
    // enabled and the writer thread started; false: disabled, the thread asked to
    // stop and waited for.
    void Enable(bool on);
    // Stops taking blocks from the tap at once, without waiting for the writer
    // (which may be stalled on the disk); Stop ends the recording.
    void StopTaking() { enabled.store(false); }
    bool IsEnabled() const { return enabled.load(); }
    // The two mix channels recorded when the tap delivers more than two (-1 = none).
    void SetRecordChannels(int left, int right);

    // Feeder thread (through the tap): copies the block into the ring or, when it
    // does not fit (the writer is stalled longer than the ring holds), drops it and
    // adds it to the lost frames; while disabled, keeps only its last two frames.
    // No lock, no allocation, no file access.
    void Write(const int* samples, int frames, unsigned char channels);
    // Takes back the newest frames (at most what the file has not yet received);
    // while enabled the next block fades from the taken-back audio into the new,
    // as the player's cross-fade does (with none to take back, from the last
    // frame recorded carried on).
    void Resync(int frames);
    // Stops the writer (waiting for it), drains the ring (and the limiter's
    // look-ahead) to the sink and closes it. False when the file could not be
    // written (the encoder failed, the disk filled, or no file was open); audio
    // lost to a full ring is reported by GetLostFrames.
    bool Stop();

    // Frames of the present recording dropped because the ring was full.
    long GetLostFrames() const { return lostFrames.load(); }
    // The sink reported an error while the present recording was written.
    bool HasSinkFailed() const { return sinkFailed.load(); }
    // Frames the writer has handed to the sink for the present recording.
    long GetFramesWrittenToFile() const { return framesToFile.load(); }

protected:
    void ThreadFunction() override;

private:
    friend class VRingBufferSource;
    int RingUsed() const;
    // Ring reader: copies up to frames x 2 samples from the read index; what the
    // ring lacks is silence.
    void ReadRing(int* buffer, int frames);
    // Reads frames from the limited ring into the block buffer (under the mutex),
    // then hands them to the sink in its layout (outside it, but for Stop).
    void ReadBlock(int frames);
    void WriteBlockToSink(int frames);
    void MakeThreadSource();
    // The block, conversion, fade and sink buffers, made once (main thread).
    void AllocateWorkBuffers();

    // While disabled: the block's last two frames, which a recording that
    // begins at a seam dropping nothing fades from, as the player does.
    void KeepLastFramesSeen(const int* samples, int frames, unsigned char channels);
    // Takes one block of at most kWorkSamples / 2 frames.
    void WriteBlock(const int* samples, int frames, unsigned char channels);

    const int ringSize; // samples, one more than asked so full and empty differ
    std::vector<int> ring; // allocated by the first Enable(true), on the main thread
    std::atomic<int> readIndex{0};
    std::atomic<int> writeIndex{0};
    LSignalObject dataWritten;
    LSignalObject dataRead;
    std::vector<int> blockBuffer;
    std::vector<int> stereoBuffer;
    std::vector<int> fadeBuffer;
    std::vector<int> savedTail;
    std::vector<int> sinkBuffer;
    LRecursiveMutex mutex;
    LSoundSource source;
    // The file's sink, and what the writer writes into: the file's sink itself,
    // or a rate converter in front of it.
    LSoundSink fileSink{};
    LSoundSink sink{};
    const int backlog;
    bool fadePending = false;
    int tailSamples = 0;  // what the pending seam fades from
    int predictedOld[2] = {};  // with nothing taken back: the old audio's next frame
    int junctionOld[2] = {};  // the old and the new audio where the taken-back audio ends
    int junctionNew[2] = {};
    // Frames put in the ring since the recording began, less those taken
    // back: the last two of them stay in the ring's memory after the writer
    // took them, for the prediction at a seam that dropped nothing.
    long recordedFrames = 0;
    // The last two frames the tap passed while disabled (before last, last),
    // and how many of them are real (the player's first blocks).
    int lastSeen[4] = {};
    int seenFrames = 0;
    int recordLeft = -1;
    int recordRight = -1;
    std::atomic<bool> enabled{false};
    std::atomic<long> lostFrames{0};
    std::atomic<bool> sinkFailed{false};
    std::atomic<long> framesToFile{0};
};
