#pragma once
// One output stream on one device. The owner sets the source format and the
// channel map, registers a render callback and starts it; the callback runs on
// the device's own thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Times the device ran out of audio (underrun: it played silence) or dropped
// audio it was given (overrun), as its driver reports them.
struct AudioXruns {
    uint64_t underruns = 0;
    uint64_t overruns = 0;
    bool operator==(const AudioXruns&) const = default;
};

class AudioOutputUnit {
public:
    // Fills up to `frames` interleaved source frames (32-bit signed, full
    // scale = INT32_MAX) into `buffer` and returns how many it filled; the unit
    // pads the rest with silence. Runs on the device thread: real-time.
    using RenderCallback = uint32_t (*)(void* context, int32_t* buffer, uint32_t frames);

    // Null when the device does not exist or cannot be opened.
    static std::unique_ptr<AudioOutputUnit> Open(uint32_t deviceId);
    virtual ~AudioOutputUnit() = default;

    virtual uint32_t DeviceId() const = 0;
    virtual int DeviceChannels() const = 0;
    // False when the device refuses the rate or channel count.
    virtual bool SetFormat(int rate, int channels) = 0;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // map[sourceChannel] = device channel (0-based); a missing entry or -1
    // drops that source channel. The default maps channel i to device channel i.
    virtual bool SetChannelMap(const std::vector<int>& map) = 0;
    virtual std::vector<int> ChannelMap() const = 0;
    // The most frames one callback asks for.
    virtual int MaxFramesPerSlice() const = 0;
    virtual void SetRenderCallback(RenderCallback callback, void* context) = 0;

    virtual bool Initialize() = 0;   // open the stream with the current format
    virtual void Uninitialize() = 0; // close it (stopping first)
    // Start and Stop: once Stop returns the callback is not running and will
    // not be called until the next Start.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0; // drop what the device still holds
    virtual bool IsRunning() const = 0;
    // The xruns of the device this unit plays on, counted since its stream
    // (or, for the null outputs, the test) began.
    virtual AudioXruns Xruns() const = 0;
};

} // namespace platform
