#pragma once
// What every backend's output unit shares: the source format, the channel map
// and the step that turns the render callback's source frames into device
// frames.

#include "AudioOutputUnit.h"

#include <atomic>

namespace platform {

class AudioOutputUnitBase : public AudioOutputUnit {
public:
    AudioOutputUnitBase(uint32_t deviceId, int deviceChannels, int maxFramesPerSlice);

    uint32_t DeviceId() const override { return mDeviceId; }
    int DeviceChannels() const override { return mDeviceChannels; }
    int Rate() const override { return mRate; }
    int Channels() const override { return mChannels; }
    bool SetChannelMap(const std::vector<int>& map) override;
    std::vector<int> ChannelMap() const override { return mMap; }
    int MaxFramesPerSlice() const override { return mMaxFramesPerSlice; }
    void SetRenderCallback(RenderCallback callback, void* context) override;

protected:
    // Sets the format after the backend has accepted it; resets the map.
    void AcceptFormat(int rate, int channels);
    // Sizes the scratch for the current format; call before the stream runs.
    void PrepareScratch();
    // Fills `frames` device frames (DeviceChannels() wide) from the callback:
    // source channels go where the map says, everything else is silence.
    // Device thread: real-time, allocates nothing. frames <= MaxFramesPerSlice.
    void RenderDeviceFrames(int32_t* device, uint32_t frames);

    int mMaxFramesPerSlice;

private:
    // Whether source channel c goes to device channel c, for every channel
    // of both: the callback then renders straight into the device frames.
    void NoteDirectMap();

    uint32_t mDeviceId;
    int mDeviceChannels;
    int mRate = 44100;
    int mChannels = 2;
    std::vector<int> mMap;
    std::vector<int32_t> mScratch;
    std::atomic<bool> mDirect{false};
    std::atomic<RenderCallback> mCallback{nullptr};
    std::atomic<void*> mContext{nullptr};
};

} // namespace platform
