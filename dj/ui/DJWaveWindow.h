#pragma once
// What the scrolling and the overview waveform of a deck panel share: the
// track opened a second time, a background worker that reads it from start
// to end and reduces each block of samples (one pixel column) to a peak
// byte, the hand-over of the bytes to the painter, the throttled repaint and
// the interface through which a waveform asks its owner to seek.
//
// Threads: every operation runs on the main thread except the worker. The
// worker sees only a snapshot of the geometry taken before it starts, so a
// rebuild (Load, EvSize) stops it (it notices between chunks of at most
// 8192 frames), changes the geometry and starts it again. Each run fills a
// new buffer, published with its length under a lock; the painter keeps the
// buffer it took alive while it reads it.

#include "DJDeck.h"
#include "DJTheme.h"
#include "LPaintControl.h"
#include "LProcessInterface.h"
#include "LSoundSource.h"
#include "LThread.h"
#include "LThreadQueuedNotify.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DJWaveWindowNotify {
public:
    virtual ~DJWaveWindowNotify() = default;
    // position in deck samples; whether the overview asks.
    virtual void djwwntfSeek(int, bool) { }
    virtual void djwwntfZoom(int) { }
    virtual void djwwntfFreeLoopStartUpdate(unsigned long, int) { }
    virtual void djwwntfFreeLoopEndUpdate(unsigned long, int) { }
};

// One run's peak bytes. The worker stores bytes while the painter reads
// them, so each is a relaxed atomic.
class DJWavePeaks {
public:
    // Null when the bytes cannot be allocated.
    static std::shared_ptr<DJWavePeaks> Make(int length);

    int Length() const { return length; }
    unsigned char At(int i) const { return bytes[size_t(i)].load(std::memory_order_relaxed); }
    void Store(int i, unsigned char b) { bytes[size_t(i)].store(b, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<unsigned char>[]> bytes;
    int length = 0;
};

// Opens a track for the worker; job is the worker (a stop request ends the
// open). Tests give sources of their own.
using DJWaveOpener = bool (*)(LSoundSource& out, const char* path, LProcessInterface& job);

class DJWaveWindow : public LPaintControlPrePaint, public LThread, public DJThemeUser, public LThreadQueuedNotify {
public:
    // Messages to the owner (SendParentInterWinMessage).
    static constexpr int kMsgRightButton = 3;
    static constexpr int kMsgCueMoved = 7;        // a = cue index
    static constexpr int kMsgRefusedSafeLive = 36;
    static constexpr int kMsgScratchStart = 85;   // a = deck position at the start
    static constexpr int kMsgScratchEnd = 86;     // a = press x, b = release x
    static constexpr int kMsgRefusedAutoPlay = 87;
    static constexpr int kMsgScratchStep = 91;    // a = target sample or bend percentage

    static constexpr int kPathBytes = 260;
    static constexpr int kChunkFrames = kMaxReadFrames;
    static constexpr int kDefaultBaseFrameMs = 5000;
    static constexpr int kMinBaseFrameMs = 500;
    static constexpr int kMaxBaseFrameMs = 10000;
    static constexpr unsigned kThrottleMs = 15; // repaints closer than 16 ms are dropped
    static constexpr int kTopPeakByte = 83;

    DJWaveWindow();
    ~DJWaveWindow() override;

    // The peak byte of a block whose largest sample magnitude is peak (16-bit
    // audio is shifted left by 4: full scale 524288 gives 72).
    static unsigned char PeakToByte(int peak);
    // The frame that block (0-based) ends at for a span of ms spread over width
    // columns at rate.
    static int BlockEndFrame(int rate, int ms, int width, int block);
    // Milliseconds of frames at rate, whole-number arithmetic; 0 for no rate.
    static int FramesToMs(int frames, int rate);

    void SetDeck(DJDeck* deck) { pDeck = deck; }
    DJDeck* GetDeck() const { return pDeck; }
    void SetNotify(DJWaveWindowNotify* notify) { pNotify = notify; }

    // Stops the worker, opens path for the window and rebuilds (EvSize). A
    // path that does not fit the buffer, or that cannot be opened, leaves the
    // window without a track. False when nothing could be opened.
    bool Load(const char* path);
    virtual void CloseSource();
    void ReopenSource();
    const char* GetPath() const { return path; }
    bool HasTrack() const { return !workingSource.Error(); }
    // The track's length in deck samples (at the deck's pitch).
    int GetWorkingLength() const { return workingLength; }

    void SetBaseFrameTime(int ms);
    int GetBaseFrameTime() const { return baseFrameMs; }
    void SetAutoPlay(bool on);
    bool GetAutoPlay() const { return bAutoPlay; }

    void EvRButtonDown(int x, int y) override;
    void EvNotify() override;
    virtual void EvPitchChange() { }
    virtual void CalculateSamplesPerPixel() { }
    virtual bool IsPreview() const { return false; }
    virtual int MapSampleToPixel(int sample) const = 0;

    // A press is refused while safe live mode is on and the deck plays, and
    // in autoplay mode: the owner is told (36, 87) and true returned.
    bool RefusePress();
    // A whole-control repaint unless one was asked for less than 16 ms ago.
    void ThrottledUpdate();

    // The current peak buffer (null before the first run published one).
    std::shared_ptr<const DJWavePeaks> GetPeaks() const;
    double GetSamplesPerPixel() const { return samplesPerPixel; }
    double GetViewStart() const { return viewStart; }
    double GetViewEnd() const { return viewEnd; }
    double GetViewWidth() const { return viewWidth; }
    double GetPlayHeadOffset() const { return playHeadOffset; }
    int GetColumns() const { return columns; }

    // Tests: where the worker opens tracks (null: the deck's way).
    void SetOpener(DJWaveOpener opener) { workerOpener = opener; }
    // Tests: the worker's runs so far and whether one runs now.
    int GetRunCount() const { return runs.load(); }

    // Written by the owner: a list item is dragged over the main window; this
    // window is that drag's drop target; safe live mode is on.
    bool bListDragOver = false;
    bool bDropTarget = false;
    bool bSafeLiveMode = false;

protected:
    // What the worker reads, taken on the main thread before it starts.
    struct WorkerSnapshot {
        bool hasDeck = false;
        char path[kPathBytes] = {};
        double pitch = 1.0;
        double samplesPerPixel = 0.0;
        int baseFrameMs = kDefaultBaseFrameMs;
        int width = 0;
        bool preview = false;
        DJWaveOpener opener = nullptr;
    };

    void ThreadFunction() override;
    void FillWaveBuffer(const WorkerSnapshot& snapshot);
    // Takes the snapshot and starts the worker at background priority.
    void StartWorker();
    void StopWorker() { StopThreadAndWait(); }
    void Publish(std::shared_ptr<DJWavePeaks> peaks);
    double GetPitch() const;
    // The outline of a rectangle, anti-aliasing off, colour's alpha as opacity.
    static void StrokeRectNoAA(LPaintContext& context, LGuiColorAlpha colour, float x, float y, float w, float h);

    DJDeck* pDeck = nullptr;
    LSoundSource workingSource;
    LSoundSource trackSource;
    int workingLength = 0;
    DJWaveWindowNotify* pNotify = nullptr;
    double viewStart = 0, previousViewStart = 0, viewEnd = 0, previousViewEnd = 0, viewWidth = 0;
    double playHeadOffset = 0;
    double samplesPerPixel = 0;
    int columns = 0;
    uint32_t lastThrottledMs = 0;
    char path[kPathBytes] = {};
    int baseFrameMs = kDefaultBaseFrameMs;
    bool bCapture = false;
    bool bAutoPlay = false;

private:
    mutable std::mutex peaksLock;
    std::shared_ptr<DJWavePeaks> peaks;
    WorkerSnapshot snapshot;
    DJWaveOpener workerOpener = nullptr;
    std::atomic<int> runs { 0 };
};
