#include "PortAudioBackend.h"

#include "AudioOutputUnitBase.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

constexpr int kMaxDeviceChannels = 32;

void SilenceAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilenceJack(const char*) {}

bool Initialise()
{
    // PortAudio is started once and kept: rescanning would invalidate the
    // streams that are open.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // Probing every ALSA card and the JACK server prints pages of
        // diagnostics for devices that simply are not there; a missing device
        // is an ordinary answer here, so keep the libraries quiet.
        snd_lib_error_set_handler(&SilenceAlsa);
        jack_set_error_function(&SilenceJack);
        jack_set_info_function(&SilenceJack);
        ok = Pa_Initialize() == paNoError;
    });
    return ok;
}

bool IndexOf(uint32_t id, PaDeviceIndex& index)
{
    if (id < PortAudioBackend::kFirstDeviceId || !Initialise())
        return false;
    index = static_cast<PaDeviceIndex>(id - PortAudioBackend::kFirstDeviceId);
    return index < Pa_GetDeviceCount();
}

class PortAudioOutputUnit : public AudioOutputUnitBase {
public:
    PortAudioOutputUnit(uint32_t id, PaDeviceIndex index, int deviceChannels, double latency)
        : AudioOutputUnitBase(id, deviceChannels, PortAudioBackend::kFramesPerBuffer), mIndex(index), mLatency(latency)
    {
    }
    ~PortAudioOutputUnit() override { Uninitialize(); }

    bool SetFormat(int rate, int channels) override
    {
        if (channels < 1 || channels > 256)
            return false;
        PaStreamParameters out = Parameters();
        if (Pa_IsFormatSupported(nullptr, &out, rate) != paFormatIsSupported)
            return false;
        AcceptFormat(rate, channels);
        return true;
    }

    bool Initialize() override
    {
        if (mStream != nullptr)
            return true;
        PrepareScratch();
        PaStreamParameters out = Parameters();
        PaError err = Pa_OpenStream(&mStream, nullptr, &out, Rate(), PortAudioBackend::kFramesPerBuffer, paClipOff,
                                    &PortAudioOutputUnit::Callback, this);
        if (err != paNoError) {
            mStream = nullptr;
            return false;
        }
        return true;
    }

    void Uninitialize() override
    {
        if (mStream == nullptr)
            return;
        Stop();
        Pa_CloseStream(mStream);
        mStream = nullptr;
    }

    bool Start() override
    {
        if (mStream == nullptr)
            return false;
        if (Pa_IsStreamActive(mStream) == 1)
            return true;
        return Pa_StartStream(mStream) == paNoError;
    }

    void Stop() override
    {
        if (mStream != nullptr && Pa_IsStreamStopped(mStream) == 0)
            Pa_StopStream(mStream);
    }

    void Reset() override
    {
        if (mStream != nullptr && Pa_IsStreamActive(mStream) == 1) {
            Pa_AbortStream(mStream);
            Pa_StartStream(mStream);
        }
    }

    bool IsRunning() const override { return mStream != nullptr && Pa_IsStreamActive(mStream) == 1; }

private:
    PaStreamParameters Parameters() const
    {
        PaStreamParameters p = {};
        p.device = mIndex;
        p.channelCount = DeviceChannels();
        p.sampleFormat = paInt32;
        p.suggestedLatency = mLatency;
        return p;
    }

    // Device thread: real-time.
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        auto* unit = static_cast<PortAudioOutputUnit*>(self);
        unit->RenderDeviceFrames(static_cast<int32_t*>(output), static_cast<uint32_t>(frames));
        return paContinue;
    }

    PaDeviceIndex mIndex;
    double mLatency;
    PaStream* mStream = nullptr;
};

class PortAudioInputUnit : public AudioInputUnit {
public:
    PortAudioInputUnit(uint32_t id, PaDeviceIndex index, int deviceChannels, int nominalRate, double latency)
        : mId(id), mIndex(index), mDeviceChannels(deviceChannels), mNominalRate(nominalRate), mRate(nominalRate),
          mLatency(latency)
    {
    }
    ~PortAudioInputUnit() override { Uninitialize(); }

    uint32_t DeviceId() const override { return mId; }
    int DeviceChannels() const override { return mDeviceChannels; }
    int NominalRate() const override { return mNominalRate; }
    int Rate() const override { return mRate; }
    int Channels() const override { return mChannels; }
    int FramesPerBuffer() const override { return mFrames; }
    void SetFramesPerBuffer(int frames) override
    {
        if (mStream == nullptr)
            mFrames = std::clamp(frames, 16, 8192);
    }
    void SetCaptureCallback(CaptureCallback callback, void* context) override
    {
        mCallback = callback;
        mContext = context;
    }

    bool SetFormat(int rate, int channels, int firstChannel) override
    {
        if (rate != mNominalRate || channels < 1 || firstChannel < 0 || firstChannel + channels > mDeviceChannels)
            return false;
        mRate = rate;
        mChannels = channels;
        mFirst = firstChannel;
        return true;
    }

    bool Initialize() override
    {
        if (mStream != nullptr)
            return true;
        mOpenChannels = mFirst + mChannels;
        mBuffer.assign(static_cast<size_t>(mFrames) * static_cast<size_t>(mChannels), 0);
        PaStreamParameters in = {};
        in.device = mIndex;
        in.channelCount = mOpenChannels;
        in.sampleFormat = paInt32;
        in.suggestedLatency = mLatency;
        if (Pa_OpenStream(&mStream, &in, nullptr, mRate, static_cast<unsigned long>(mFrames), paClipOff,
                          &PortAudioInputUnit::Callback, this) != paNoError) {
            mStream = nullptr;
            return false;
        }
        return true;
    }

    void Uninitialize() override
    {
        if (mStream == nullptr)
            return;
        Stop();
        Pa_CloseStream(mStream);
        mStream = nullptr;
    }

    bool Start() override { return mStream != nullptr && (IsRunning() || Pa_StartStream(mStream) == paNoError); }
    void Stop() override
    {
        if (mStream != nullptr && Pa_IsStreamStopped(mStream) == 0)
            Pa_StopStream(mStream);
    }
    bool IsRunning() const override { return mStream != nullptr && Pa_IsStreamActive(mStream) == 1; }

private:
    // Device thread: real-time.
    static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        auto* unit = static_cast<PortAudioInputUnit*>(self);
        if (input == nullptr || unit->mCallback == nullptr)
            return paContinue;
        const auto* in = static_cast<const int32_t*>(input);
        const size_t n = std::min<size_t>(frames, static_cast<size_t>(unit->mFrames));
        const size_t width = static_cast<size_t>(unit->mOpenChannels);
        const size_t channels = static_cast<size_t>(unit->mChannels);
        for (size_t f = 0; f < n; ++f)
            for (size_t c = 0; c < channels; ++c)
                unit->mBuffer[f * channels + c] = in[f * width + static_cast<size_t>(unit->mFirst) + c];
        unit->mCallback(unit->mContext, unit->mBuffer.data(), static_cast<uint32_t>(n));
        return paContinue;
    }

    uint32_t mId;
    PaDeviceIndex mIndex;
    int mDeviceChannels;
    int mNominalRate;
    int mRate;
    double mLatency;
    int mChannels = 1;
    int mFirst = 0;
    int mOpenChannels = 1;
    int mFrames = 512;
    CaptureCallback mCallback = nullptr;
    void* mContext = nullptr;
    std::vector<int32_t> mBuffer;
    PaStream* mStream = nullptr;
};

} // namespace

bool PortAudioBackend::Available()
{
    return Initialise();
}

std::vector<AudioDeviceInfo> PortAudioBackend::Devices()
{
    std::vector<AudioDeviceInfo> list;
    if (!Initialise())
        return list;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr)
            continue;
        AudioDeviceInfo d;
        d.id = kFirstDeviceId + static_cast<uint32_t>(i);
        d.name = info->name != nullptr ? info->name : "";
        d.outputChannels = std::min(info->maxOutputChannels, kMaxDeviceChannels);
        d.inputChannels = std::min(info->maxInputChannels, kMaxDeviceChannels);
        list.push_back(d);
    }
    return list;
}

bool PortAudioBackend::DefaultOutput(uint32_t& id)
{
    if (!Initialise())
        return false;
    const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    if (index == paNoDevice)
        return false;
    id = kFirstDeviceId + static_cast<uint32_t>(index);
    return true;
}

bool PortAudioBackend::DefaultInput(uint32_t& id)
{
    if (!Initialise())
        return false;
    const PaDeviceIndex index = Pa_GetDefaultInputDevice();
    if (index == paNoDevice)
        return false;
    id = kFirstDeviceId + static_cast<uint32_t>(index);
    return true;
}

std::unique_ptr<AudioOutputUnit> PortAudioBackend::OpenOutput(uint32_t id)
{
    PaDeviceIndex index;
    if (!IndexOf(id, index))
        return nullptr;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info == nullptr || info->maxOutputChannels < 1)
        return nullptr;
    const int channels = std::min(info->maxOutputChannels, kMaxDeviceChannels);
    return std::make_unique<PortAudioOutputUnit>(id, index, channels, info->defaultLowOutputLatency);
}

} // namespace platform

namespace platform {

std::unique_ptr<AudioInputUnit> PortAudioBackend::OpenInput(uint32_t id)
{
    PaDeviceIndex index;
    if (!IndexOf(id, index))
        return nullptr;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info == nullptr || info->maxInputChannels < 1)
        return nullptr;
    const int channels = std::min(info->maxInputChannels, kMaxDeviceChannels);
    return std::make_unique<PortAudioInputUnit>(id, index, channels, static_cast<int>(info->defaultSampleRate),
                                                info->defaultLowInputLatency);
}

} // namespace platform
