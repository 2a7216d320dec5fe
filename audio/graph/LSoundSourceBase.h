#pragma once

#include <atomic>

// Samples inside the graph are interleaved 32-bit signed integers: 16-bit audio
// shifted left by 4, so 16-bit full scale is ±0x7FFF0 and nominal full scale ±2^19.
// Nothing inside the graph clips; a source's peak ceiling says how large its values
// may become.

constexpr int kMaxReadFrames = 8192;          // the largest Read or Write callers make
constexpr int kEndlessFrame = 0x7FFFFFFF;     // GetEndSample of a source without end
constexpr int kDefaultPeakCeiling = 0x200000;
constexpr int kPeakCeiling16Bit = 0x7FFF0;
constexpr int kPeakCeilingFloatFile = 0x1000A8;
constexpr int kDefaultSampleRateHz = 44100;   // replaces a rate that is not above 0
constexpr int kErrorSourceRateHz = 11025;

// Status of a source; 0 is usable, anything else is an error.
enum LSoundStatus : unsigned char {
    kSoundStatusOk = 0,
    kSoundStatusErrorSource = 1,     // default and closed handles
    kSoundStatusUpstreamError = 2,   // a stage built on a source in error
    kSoundStatusBadFormat = 3,       // corrupt file or bad construction values
    kSoundStatusCannotOpen = 4,      // missing file or no read access
    kSoundStatusNeedsCodec = 5,      // a codec or reader this reader does not have
    kSoundStatusEncrypted = 6,
    kSoundStatusUnsupported = 7,     // a known variant the system does not support
    kSoundStatusInvalidLoop = 8,
};

// Requests passed down a chain with ControlMessage.
enum LSoundControl : int {
    kControlDelayCorrection = 1,  // add the upstream frames taken but not yet delivered
    kControlFramesBuffered = 4,   // report the frames held between input and output
    kControlWrapIntoLoop = 5,     // map an absolute position into a loop
    kControlTranslateOffset = 6,  // turn an output-frame offset into upstream frames
};

class LSoundSource;

// A node of the graph that delivers audio when asked. Shared through LSoundSource
// handles; the last handle deletes it.
class LSoundSourceBase {
public:
    // A rate not above 0 becomes 44100 and 0 channels become 1; each correction
    // sets status 3.
    LSoundSourceBase(int rate, unsigned char channels, int ceiling);
    LSoundSourceBase(const LSoundSourceBase&) = delete;
    LSoundSourceBase& operator=(const LSoundSourceBase&) = delete;
    virtual ~LSoundSourceBase() = default;

    // Writes exactly frames x channels values and advances the position by frames;
    // frames past the end or before frame 0 are zeros. Runs on the feeder thread:
    // no allocation, no file access, no long locks in any override.
    virtual void Read(int* buffer, int frames) = 0;
    virtual int GetPositionSample() const = 0;
    // 0x7FFFFFFF means endless; may grow while a streaming source is read.
    virtual int GetEndSample() const = 0;
    // Any frame, also negative or beyond the end. The base does nothing.
    virtual void Seek(int frame);
    // True when some stage handled the code; the base leaves *value unchanged.
    virtual bool ControlMessage(int code, long* value);
    // The offset at the upstream end for an offset from the output position.
    virtual int AdjustRelativeOffset(int offset, int position);
    virtual bool IsStreaming() const;
    // Blocks until more data may be there; the base sleeps the whole time.
    virtual void WaitForStreamingData(int milliseconds);

    int GetSampleRate() const { return sampleRate; }
    unsigned char GetChannels() const { return channels; }
    int GetPeakCeiling() const { return peakCeiling; }
    unsigned char GetStatus() const { return status; }
    bool Error() const { return status != kSoundStatusOk; }

protected:
    int sampleRate;
    unsigned char channels;
    int peakCeiling;
    unsigned char status = kSoundStatusOk;

private:
    friend class LSoundSource;
    // Atomic because handles are copied and dropped on the feeder, splitter and
    // main threads.
    std::atomic<int> referenceCount{0};
};
