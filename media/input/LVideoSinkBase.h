#pragma once
// Every video sink (the render control, file writers), held through counted
// LVideoSink handles; the count is atomic like the sources'.

#include "LSubtitleContainer.h"
#include "LVideoError.h"
#include "LVideoFormat.h"
#include "LVideoFrame.h"

#include <atomic>
#include <cstdint>

class LVideoSinkBase : public LVideoError {
public:
    // Clears every subtitle list and frees the stream array.
    ~LVideoSinkBase() override;
    LVideoSinkBase(const LVideoSinkBase&) = delete;
    LVideoSinkBase& operator=(const LVideoSinkBase&) = delete;

    // The sink copies what it keeps; the caller keeps the frame. True when
    // the frame was taken.
    virtual bool WriteFrame(const LVideoFrame& frame) = 0;
    virtual LSubtitleContainer& GetSubtitles() { return mSubtitles; }

    const LVideoFormat& GetFormat() const { return mFormat; }
    int GetPosition() const { return iPosition; }

    void AddRef() { iRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return iRefCount.load(std::memory_order_relaxed); }

protected:
    LVideoSinkBase() = default;
    explicit LVideoSinkBase(uint8_t code) : LVideoError(code) { }

    LVideoFormat mFormat;
    int32_t iPosition = 0; // ms, the time stamp of the frame most recently written
    LSubtitleContainer mSubtitles;

private:
    std::atomic<int32_t> iRefCount {0};
};

class LVideoSinkError : public LVideoSinkBase {
public:
    explicit LVideoSinkError(uint8_t code = kVideoErrorNoSink) : LVideoSinkBase(code) { }
    bool WriteFrame(const LVideoFrame&) override { return false; }
};

// A counted handle to a sink node; never empty (an error sink with code 2).
class LVideoSink {
public:
    LVideoSink();
    explicit LVideoSink(LVideoSinkBase* node);
    LVideoSink(const LVideoSink& other);
    LVideoSink& operator=(const LVideoSink& other);
    virtual ~LVideoSink();

    // Drops the node (destroyed when this was its last reference: a file
    // sink finishes its file) and holds a new error sink with code 2.
    void Close();

    LVideoSinkBase* Get() const { return pNode; }
    LVideoSinkBase* operator->() const { return pNode; }
    bool Error() const { return pNode->Error(); }
    int GetErrorCode() const { return pNode->GetErrorCode(); }

private:
    LVideoSinkBase* pNode;
};
