#pragma once
// Every video source: one frame per ReadFrame, in a pull model. Nodes are
// held through counted handles (LVideoSource) and by processing sources; the
// count is atomic because handles to one graph may be dropped on the
// reading thread and on the thread that built it.

#include "LProcessInterface.h"
#include "LVideoError.h"
#include "LVideoFormat.h"
#include "LVideoFrame.h"

#include <atomic>
#include <cstdint>

// The clock of live capture sources; no source here captures, it is only
// passed through.
class LSyncClockBase {
public:
    virtual ~LSyncClockBase() = default;
};

// Milliseconds a player or pump waits for one frame.
constexpr unsigned kVideoReadTimeoutMs = 10000;

class LVideoSourceBase : public LVideoError {
public:
    ~LVideoSourceBase() override = default;
    LVideoSourceBase(const LVideoSourceBase&) = delete;
    LVideoSourceBase& operator=(const LVideoSourceBase&) = delete;

    virtual int GetPosition() const { return iPosition; }
    // Fills the caller's frame (fresh or from an earlier call, its store
    // reused or replaced); true only when the frame is valid. False at the
    // end, on failure or when no frame came within `timeout` ms; the frame's
    // contents are then unspecified.
    virtual bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) = 0;
    virtual bool Seek(int milliseconds) = 0;
    virtual bool IsEnd() = 0;
    virtual bool StartCapture(const LSyncClockBase& /*clock*/) { return true; }
    virtual bool StopCapture() { return true; }
    virtual bool ControlMessage(int /*id*/, long* /*value*/) { return false; }

    const LVideoFormat& GetFormat() const { return mFormat; }
    int GetLength() const { return iLength; }

    // Reference counting for handles and for code that keeps a bare node.
    void AddRef() { iRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the node when this was the last reference.
    void Release();
    int GetRefCount() const { return iRefCount.load(std::memory_order_relaxed); }

protected:
    LVideoSourceBase() = default;
    explicit LVideoSourceBase(uint8_t code) : LVideoError(code) { }

    // A failed frame allocation: code 9 and the fresh format from now on.
    void SetAllocationFailed();

    LVideoFormat mFormat;
    int32_t iPosition = 0; // ms, the time stamp of the frame most recently delivered
    int32_t iLength = 0;   // ms, 0 when the stream reports none

private:
    std::atomic<int32_t> iRefCount {0};
};

// The error source: never delivers, ends at once.
class LVideoSourceError : public LVideoSourceBase {
public:
    explicit LVideoSourceError(uint8_t code = kVideoErrorNoSource) : LVideoSourceBase(code) { }
    bool ReadFrame(LProcessInterface&, LVideoFrame&, unsigned) override { return false; }
    bool Seek(int) override { return false; }
    bool IsEnd() override { return true; }
};
