#include "AudioOutputUnitBase.h"

#include <algorithm>
#include <cstring>

namespace platform {

AudioOutputUnitBase::AudioOutputUnitBase(uint32_t deviceId, int deviceChannels, int maxFramesPerSlice)
    : mMaxFramesPerSlice(maxFramesPerSlice), mDeviceId(deviceId), mDeviceChannels(deviceChannels)
{
    AcceptFormat(mRate, mChannels);
}

void AudioOutputUnitBase::AcceptFormat(int rate, int channels)
{
    mRate = rate;
    mChannels = channels;
    mMap.assign(static_cast<size_t>(channels), -1);
    for (int c = 0; c < channels && c < mDeviceChannels; ++c)
        mMap[static_cast<size_t>(c)] = c;
    NoteDirectMap();
}

bool AudioOutputUnitBase::SetChannelMap(const std::vector<int>& map)
{
    for (int ch : map)
        if (ch < -1 || ch >= mDeviceChannels)
            return false;
    mMap.assign(static_cast<size_t>(mChannels), -1);
    std::copy_n(map.begin(), std::min(map.size(), mMap.size()), mMap.begin());
    NoteDirectMap();
    return true;
}

void AudioOutputUnitBase::NoteDirectMap()
{
    bool direct = mChannels == mDeviceChannels;
    for (size_t c = 0; direct && c < mMap.size(); ++c)
        direct = mMap[c] == static_cast<int>(c);
    mDirect.store(direct, std::memory_order_relaxed);
}

void AudioOutputUnitBase::SetRenderCallback(RenderCallback callback, void* context)
{
    mContext.store(context);
    mCallback.store(callback);
}

void AudioOutputUnitBase::PrepareScratch()
{
    mScratch.assign(static_cast<size_t>(mMaxFramesPerSlice) * static_cast<size_t>(mChannels), 0);
}

void AudioOutputUnitBase::RenderDeviceFrames(int32_t* device, uint32_t frames)
{
    const size_t deviceSamples = size_t(frames) * size_t(mDeviceChannels);
    RenderCallback callback = mCallback.load();
    if (callback == nullptr || frames == 0) {
        std::memset(device, 0, deviceSamples * sizeof(int32_t));
        return;
    }
    if (mDirect.load(std::memory_order_relaxed)) {
        // Source frames are device frames: rendered in place, only what the
        // callback left unfilled is cleared.
        const uint32_t asked = std::min<uint32_t>(frames, static_cast<uint32_t>(mMaxFramesPerSlice));
        const size_t filled = std::min(callback(mContext.load(), device, asked), asked) * size_t(mDeviceChannels);
        std::memset(device + filled, 0, (deviceSamples - filled) * sizeof(int32_t));
        return;
    }
    std::memset(device, 0, deviceSamples * sizeof(int32_t));
    frames = std::min<uint32_t>(frames, static_cast<uint32_t>(mMaxFramesPerSlice));
    uint32_t filled = callback(mContext.load(), mScratch.data(), frames);
    filled = std::min(filled, frames); // the rest stays silent
    const size_t channels = static_cast<size_t>(mChannels);
    for (size_t c = 0; c < channels; ++c) {
        const int target = mMap[c];
        if (target < 0)
            continue;
        const int32_t* in = mScratch.data() + c;
        int32_t* out = device + target;
        for (uint32_t f = 0; f < filled; ++f, in += channels, out += mDeviceChannels)
            *out = *in;
    }
}

} // namespace platform
