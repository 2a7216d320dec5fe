#pragma once

#include "AudioInputUnit.h"
#include "LSignalObject.h"
#include "LSoundRecordDevice.h"
#include "LSoundSink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class LThread;

// Captures audio from the chosen input device into a ring of capture
// records: the device thread's callback fills them, the recorder thread
// drains them into a sink (LSoundRecorderTemplate). One producer, one
// consumer, no lock: each record's filled-frame count and filled signal carry
// the hand-over.
class LSoundRecDevice {
public:
    static constexpr int kBufferRateDivisor = 10; // capture buffers of about 0.1 s
    static constexpr int kMinFramesPerBuffer = 512;
    static constexpr int kMaxFramesPerBuffer = 8192;
    static constexpr int kCaptureSeconds = 4; // records for about 4 s of capture
    static constexpr int kCaptureShiftBits = 12; // device full scale -> graph full scale

    struct CaptureRecord {
        std::vector<int> samples; // frames x the sink's channels
        int frames = 0;
        std::atomic<int> filledFrames {0}; // 0 = empty
        LSignalObject filledSignal;
    };

    LSoundRecDevice() = default;
    ~LSoundRecDevice();
    LSoundRecDevice(const LSoundRecDevice&) = delete;
    LSoundRecDevice& operator=(const LSoundRecDevice&) = delete;

    LSoundRecordDevice device;

    // Opens the chosen device for the sink's rate and channels and prepares
    // the capture records. False when the device is not there, cannot be
    // opened, or runs at another rate than the sink (then rate mismatch is 1
    // and the recorder puts a rate converter in front of the sink). A failed
    // open leaves no unit behind. The thread is not used.
    bool Open(LSoundSink sink, LThread* thread);
    // Stops, uninitialises and closes the unit and frees the records' sample
    // memory; the records themselves stay until the next Open.
    void Close();
    // The device's own rate, or fallback when it cannot be asked.
    int GetSupportedSampleRate(int fallback) const;

    // Empties the ring (positions 0, every record empty), then starts the
    // unit. Recorder thread, before the capture runs.
    bool StartInput();
    void StopInput();
    bool IsRunning() const { return running; }

    // The record at the read position (recorder thread), and the step that
    // hands it back to the device empty and moves the read position on.
    CaptureRecord& GetReadRecord() { return *records[readPosition]; }
    void ReleaseReadRecord();

    int GetFramesPerBuffer() const { return framesPerBuffer; }
    int GetSamplesPerBuffer() const { return samplesPerBuffer; }
    int GetRecordCount() const { return static_cast<int>(records.size()); }
    // The device delivers one channel that the recorder copies into the second.
    bool DuplicatesMono() const { return duplicateMono; }
    int GetRateMismatch() const { return rateMismatch; }
    // The name of the device opened last (for its recording gain).
    const char* GetDeviceName() const { return deviceName; }
    // Captured frames waiting in the ring for the recorder (any thread).
    int GetQueuedFrames() const;
    // Captured frames dropped because the recorder had not emptied the next
    // record in time.
    uint64_t GetOverrunFrames() const { return overrunFrames.load(); }

    static int FramesPerBufferForRate(int rate);
    static int RecordCountFor(int rate, int framesPerBuffer);
    // Captured samples (device full scale) into graph samples, in place or not.
    static void ConvertCapturedSamples(const int* in, int* out, int count);

    // The device's capture callback: copies the captured frames into the
    // record at the write position. Device thread: real-time; never waits or
    // allocates; a full ring drops the frames and counts them.
    static void AudioUnitInputCallback(void* capture, const int32_t* buffer, uint32_t frames);

private:
    void Capture(const int32_t* buffer, uint32_t frames);
    void FreeRecordSamples();

    std::unique_ptr<platform::AudioInputUnit> unit;
    std::vector<std::unique_ptr<CaptureRecord>> records;
    uint32_t readPosition = 0;
    uint32_t writePosition = 0; // device thread only while the unit runs
    int framesPerBuffer = 0;
    int samplesPerBuffer = 0;
    int sinkChannels = 1;
    int capturedChannels = 1;
    bool running = false;
    bool duplicateMono = false;
    int rateMismatch = 0;
    std::atomic<uint64_t> overrunFrames {0};
    char deviceName[LSoundRecordDevice::kNameBytes] {};
};
