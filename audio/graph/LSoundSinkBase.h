#pragma once

#include <atomic>

constexpr unsigned char kSinkErrorBit = 0x01;  // the sink discards what it is given

class LSoundSink;

// A node of the graph that consumes audio pushed into it (files, encoders, players).
// Shared through LSoundSink handles; the last handle deletes it, which is when file
// sinks write their trailer.
class LSoundSinkBase {
public:
    // 0 channels become 1 and set the error bit; the rate is kept as given.
    LSoundSinkBase(int rate, unsigned char channels);
    LSoundSinkBase(const LSoundSinkBase&) = delete;
    LSoundSinkBase& operator=(const LSoundSinkBase&) = delete;
    virtual ~LSoundSinkBase() = default;

    // Takes frames interleaved frames (at most 8192) and returns how many it took;
    // each sink adds what it takes to its frames written.
    virtual int Write(const int* buffer, int frames) = 0;
    // Moves the write position; the base does nothing.
    virtual void Seek(int frame);

    int GetFramesWritten() const { return framesWritten; }
    int GetSampleRate() const { return sampleRate; }
    unsigned char GetChannels() const { return channels; }
    unsigned char GetErrorFlags() const { return errorFlags; }
    bool Error() const { return (errorFlags & kSinkErrorBit) != 0; }

protected:
    int framesWritten = 0;
    int sampleRate;
    unsigned char channels;
    unsigned char errorFlags = 0;

private:
    friend class LSoundSink;
    std::atomic<int> referenceCount{0};  // handles cross threads
};
