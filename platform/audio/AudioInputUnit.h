#pragma once
// One capture stream on one device. The owner chooses the rate and channels
// the device must deliver, registers a capture callback and starts it; the
// callback runs on the device's own thread.

#include <cstdint>
#include <memory>

namespace platform {

class AudioInputUnit {
public:
    // Receives `frames` interleaved captured frames (32-bit signed, full scale
    // = INT32_MAX, Channels() wide). Runs on the device thread: real-time.
    using CaptureCallback = void (*)(void* context, const int32_t* buffer, uint32_t frames);

    // Null when the device does not exist or has no input.
    static std::unique_ptr<AudioInputUnit> Open(uint32_t deviceId);
    virtual ~AudioInputUnit() = default;

    virtual uint32_t DeviceId() const = 0;
    virtual int DeviceChannels() const = 0;
    // The rate the device runs at; a capture at another rate is refused.
    virtual int NominalRate() const = 0;
    // Capture `channels` channels starting at device channel `firstChannel`.
    // False when the device does not run at `rate` or lacks the channels.
    virtual bool SetFormat(int rate, int channels, int firstChannel) = 0;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    virtual int FramesPerBuffer() const = 0;
    virtual void SetFramesPerBuffer(int frames) = 0; // before Initialize
    virtual void SetCaptureCallback(CaptureCallback callback, void* context) = 0;

    virtual bool Initialize() = 0;
    virtual void Uninitialize() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

} // namespace platform
