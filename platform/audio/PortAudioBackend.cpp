/*
 * Lists the sound cards PortAudio finds and opens them for playing and recording. Output units on
 * one device share a single stream, kept in a hub: the device callback has each running unit
 * render a slice, adds the slices up and stores the clamped sum. Control calls lock the registry
 * first and then, where needed, the hub's render lock; the callback only tries the render lock, so
 * it never waits. An output unit takes its format in SetFormat, joins or opens the stream in
 * Initialize and sounds after Start. An input unit owns its stream and shares nothing.
 */
#include "PortAudioBackend.h"

#include "AudioOutputUnitBase.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Upper limit on the channels listed and opened: a device reporting 128 is treated as having 32.
// The stream width and the mixing buffers follow from it.
constexpr int kMaxDeviceChannels = 32;

// ALSA takes a null handler as a request for its default one, which prints, so keeping it quiet
// needs a real function that does nothing.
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
    // Threads that arrive during the first call wait inside call_once, so the value read here is
    // final. A failed start is remembered too: later calls return false without trying again.
    return ok;
}

// The background probe; an exit while it runs waits for it rather than
// unloading what it uses.
struct ProbeThread {
    // Guards thread, so two calls cannot both find it unset and each start a probe.
    std::mutex mutex;
    std::thread thread;
    ~ProbeThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable())
            thread.join();
    }
} gProbe;

// Turns a public id back into PortAudio's index: with the offset of 100, id 103 gives index 3. An
// error from Pa_GetDeviceCount is negative, so the last comparison then refuses every index.
bool IndexOf(uint32_t id, PaDeviceIndex& index)
{
    if (id < PortAudioBackend::kFirstDeviceId || !Initialise())
        return false;
    index = static_cast<PaDeviceIndex>(id - PortAudioBackend::kFirstDeviceId);
    return index < Pa_GetDeviceCount();
}

// Declared ahead because the hub keeps pointers to units while the units call the hub. The hub
// methods that look inside a unit are defined after both classes.
class PortAudioOutputUnit;

// One PortAudio stream per output device, opened with all of the device's
// channels. Every unit on the device renders into its own mapped channels and
// the hub adds them up; a stopped unit adds nothing. The stream runs while any
// unit runs and closes when the last unit is uninitialised.
class OutputStreamHub {
public:
    // Lifecycle calls (open, close, start, stop, attach, detach) hold this.
    static std::mutex& Registry()
    {
        // One lock for the hubs of all devices. It is not recursive, so code that already holds it
        // must use StopLocked rather than Stop, and it is taken before a render lock, not after.
        static std::mutex lock;
        return lock;
    }
    static std::map<PaDeviceIndex, std::unique_ptr<OutputStreamHub>>& Hubs()
    {
        // Owns the hubs: erasing an entry destroys the hub and closes its stream. The raw pointers
        // given out by Find and Open, and kept in mHub, last only as long as the entry.
        static std::map<PaDeviceIndex, std::unique_ptr<OutputStreamHub>> hubs;
        return hubs;
    }
    static OutputStreamHub* Find(PaDeviceIndex index)
    {
        auto it = Hubs().find(index);
        return it == Hubs().end() ? nullptr : it->second.get();
    }

    // Registry held. Null when the stream cannot be opened.
    static OutputStreamHub* Open(PaDeviceIndex index, int deviceChannels, int rate, double latency)
    {
        auto hub = std::unique_ptr<OutputStreamHub>(new OutputStreamHub(deviceChannels, rate));
        PaStreamParameters out = {};
        out.device = index;
        out.channelCount = deviceChannels;
        out.sampleFormat = paInt32;
        out.suggestedLatency = latency;
        // The callback is given the hub's own address. Moving the unique_ptr into the map below
        // leaves the hub where it is, so that address stays good. The stream is opened but not
        // started, so nothing renders until StartStream.
        if (Pa_OpenStream(&hub->mStream, nullptr, &out, rate, PortAudioBackend::kFramesPerBuffer, paClipOff,
                          &OutputStreamHub::Callback, hub.get()) != paNoError)
            return nullptr;
        OutputStreamHub* raw = hub.get();
        Hubs()[index] = std::move(hub);
        return raw;
    }

    ~OutputStreamHub()
    {
        // The stream is closed before the members are destroyed, because the callback uses the
        // slots and the buffers.
        if (mStream != nullptr) {
            if (Pa_IsStreamStopped(mStream) == 0)
                Pa_StopStream(mStream);
            Pa_CloseStream(mStream);
        }
    }

    int Rate() const { return mRate; }
    int Units() const { return mUnitCount; }

    // Registry held.
    bool Attach(PortAudioOutputUnit* unit)
    {
        // Keeps the callback out while a slot changes; a buffer that falls in this moment is
        // silent. With all eight slots taken the unit is refused and its Initialize fails.
        std::lock_guard<std::mutex> render(mRenderLock);
        for (auto& slot : mSlots)
            if (slot == nullptr) {
                slot = unit;
                ++mUnitCount;
                return true;
            }
        return false;
    }
    // Registry held. When it returns, the callback no longer renders the unit.
    void Detach(PortAudioOutputUnit* unit)
    {
        std::lock_guard<std::mutex> render(mRenderLock);
        for (auto& slot : mSlots)
            if (slot == unit) {
                slot = nullptr;
                --mUnitCount;
            }
    }
    // Waits for a render in progress to end.
    void Barrier() { std::lock_guard<std::mutex> render(mRenderLock); }

    // Compared with 1 because PortAudio reports errors as negative numbers, which would otherwise
    // count as active.
    bool IsActive() const { return Pa_IsStreamActive(mStream) == 1; }
    // PortAudio refuses to start a stream that is already running, so a second unit on the device
    // finds it active and succeeds without another start.
    bool StartStream() { return IsActive() || Pa_StartStream(mStream) == paNoError; }
    void StopStream()
    {
        if (Pa_IsStreamStopped(mStream) == 0)
            Pa_StopStream(mStream);
    }
    void RestartStream()
    {
        if (IsActive()) {
            // Abort drops the buffers still queued, where Pa_StopStream would play them out first.
            Pa_AbortStream(mStream);
            Pa_StartStream(mStream);
        }
    }
    bool AnyRunning() const;

private:
    // Both buffers are sized here for one slice, so the callback need not allocate: on a stereo
    // device 256 frames x 2 channels make 512 samples each.
    OutputStreamHub(int deviceChannels, int rate)
        : mDeviceChannels(deviceChannels), mRate(rate),
          mUnitFrames(static_cast<size_t>(PortAudioBackend::kFramesPerBuffer) * static_cast<size_t>(deviceChannels)),
          mSums(mUnitFrames.size())
    {
        mSlots.fill(nullptr);
    }

    // Device thread: real-time. Never waits: while a unit is being attached
    // or detached this buffer is silence.
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags flags, void* self)
    {
        auto* hub = static_cast<OutputStreamHub*>(self);
        hub->CountXruns(flags);
        hub->Render(static_cast<int32_t*>(output), frames);
        // Returned for silent buffers too: the stream goes on until a unit stops it.
        return paContinue;
    }
    void Render(int32_t* out, unsigned long frames);

    // Device thread: the driver's report on the buffers before this one.
    void CountXruns(PaStreamCallbackFlags flags)
    {
        if (flags & paOutputUnderflow)
            mUnderruns.fetch_add(1, std::memory_order_relaxed);
        if (flags & paOutputOverflow)
            mOverruns.fetch_add(1, std::memory_order_relaxed);
    }

public:
    // The counts belong to the stream, so units sharing a device report the same numbers. They
    // start from zero again when the hub is opened anew.
    AudioXruns Xruns() const
    {
        return {mUnderruns.load(std::memory_order_relaxed), mOverruns.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<uint64_t> mUnderruns{0};
    std::atomic<uint64_t> mOverruns{0};

    PaStream* mStream = nullptr;
    int mDeviceChannels;
    int mRate;
    // The number of slots in use. It changes and is read with the registry held, and at zero the
    // hub is erased.
    int mUnitCount = 0;
    // Held by the callback for a whole buffer, so Detach and Barrier wait until that buffer is
    // done.
    std::mutex mRenderLock;
    std::array<PortAudioOutputUnit*, PortAudioBackend::kMaxUnitsPerStream> mSlots;
    // Must stay declared before mSums, whose size the constructor takes from this vector; members
    // are initialised in declaration order.
    std::vector<int32_t> mUnitFrames;
    std::vector<int64_t> mSums;
};

// One player on an output device. It owns no stream: mHub points into Hubs() from a successful
// Initialize until Uninitialize, and mRunning tells the callback whether to include the unit in
// the mix.
class PortAudioOutputUnit : public AudioOutputUnitBase {
public:
    PortAudioOutputUnit(uint32_t id, PaDeviceIndex index, int deviceChannels, double latency)
        : AudioOutputUnitBase(id, deviceChannels, PortAudioBackend::kFramesPerBuffer), mIndex(index), mLatency(latency)
    {
    }
    // The hub's slot holds a plain pointer to this unit, so the unit must be detached before its
    // memory goes.
    ~PortAudioOutputUnit() override { Uninitialize(); }

    // Accepts a rate if no other stream on the device contradicts it and PortAudio supports it.
    // With the device open at 48000 for another unit, a request for 44100 returns false. The
    // player's channel count is not part of the query, which uses the device's own channels.
    bool SetFormat(int rate, int channels) override
    {
        if (channels < 1 || channels > 256)
            return false;
        {
            // The device's stream runs at one rate: a unit joining it takes
            // that rate (the player converts to it).
            std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
            OutputStreamHub* hub = OutputStreamHub::Find(mIndex);
            if (hub != nullptr && hub != mHub && hub->Rate() != rate)
                return false;
        }
        PaStreamParameters out = Parameters();
        if (Pa_IsFormatSupported(nullptr, &out, rate) != paFormatIsSupported) {
            // Supported formats are asked of a device that is not open; one
            // whose stream is open already runs at this rate.
            std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
            // Looked up afresh, because the registry was released during the query and another
            // unit may have opened or closed the stream meanwhile.
            OutputStreamHub* hub = OutputStreamHub::Find(mIndex);
            if (hub == nullptr || hub->Rate() != rate)
                return false;
        }
        AcceptFormat(rate, channels);
        return true;
    }

    bool Initialize() override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        if (mHub != nullptr)
            return true;
        // Done before Attach, which puts the unit where the callback looks for units to render.
        PrepareScratch();
        OutputStreamHub* hub = OutputStreamHub::Find(mIndex);
        if (hub == nullptr)
            hub = OutputStreamHub::Open(mIndex, DeviceChannels(), Rate(), mLatency);
        // The rate is compared again because another unit may have opened the stream at a
        // different one since SetFormat.
        if (hub == nullptr || hub->Rate() != Rate() || !hub->Attach(this)) {
            // A hub is otherwise erased when its last unit leaves, so one that no unit joined has
            // to be removed here or its stream would stay open.
            if (hub != nullptr && hub->Units() == 0)
                OutputStreamHub::Hubs().erase(mIndex);
            return false;
        }
        mHub = hub;
        return true;
    }

    void Uninitialize() override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        if (mHub == nullptr)
            return;
        StopLocked();
        mHub->Detach(this);
        if (mHub->Units() == 0)
            OutputStreamHub::Hubs().erase(mIndex); // closes the stream
        // The hub may just have been destroyed. Clearing the pointer also makes a second call,
        // such as the destructor's, return early.
        mHub = nullptr;
    }

    bool Start() override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        if (mHub == nullptr)
            return false;
        // Set before the stream starts, since the first callback can come before Pa_StartStream
        // returns and would skip the unit. On a stream already playing for others, this flag alone
        // brings the unit into the mix.
        mRunning.store(true);
        if (mHub->StartStream())
            return true;
        mRunning.store(false);
        return false;
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        StopLocked();
    }

    void Reset() override
    {
        // Dropping what the device holds would cut the other units on the
        // stream short: only a unit alone on it restarts the stream.
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        if (mHub != nullptr && mHub->Units() == 1 && mRunning.load())
            mHub->RestartStream();
    }

    bool IsRunning() const override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        // Both are needed: the flag says this unit was started, and the stream may be active just
        // for others or may have ended by itself.
        return mHub != nullptr && mRunning.load() && mHub->IsActive();
    }

    AudioXruns Xruns() const override
    {
        std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
        return mHub != nullptr ? mHub->Xruns() : AudioXruns {};
    }

    // The callback's form of IsRunning: it takes no lock, because the device thread must not wait
    // for the registry.
    bool Running() const { return mRunning.load(std::memory_order_acquire); }
    // Device thread: real-time.
    void RenderInto(int32_t* device, uint32_t frames) { RenderDeviceFrames(device, frames); }

private:
    void StopLocked()
    {
        // The exchange lets one call through for each Start, so a repeated Stop does nothing.
        if (mHub == nullptr || !mRunning.exchange(false))
            return;
        // Once this returns the callback no longer renders this unit.
        mHub->Barrier();
        // This unit's flag is already false here, so AnyRunning speaks for the others, and a
        // stream they still use is left alone.
        if (!mHub->AnyRunning())
            mHub->StopStream();
    }

    PaStreamParameters Parameters() const
    {
        PaStreamParameters p = {};
        p.device = mIndex;
        p.channelCount = DeviceChannels();
        p.sampleFormat = paInt32;
        p.suggestedLatency = mLatency;
        return p;
    }

    PaDeviceIndex mIndex;
    double mLatency;
    OutputStreamHub* mHub = nullptr;
    std::atomic<bool> mRunning{false};
};

bool OutputStreamHub::AnyRunning() const
{
    // Reads the slots without the render lock. That holds because slots change only under the
    // registry, which the caller has.
    for (PortAudioOutputUnit* unit : mSlots)
        if (unit != nullptr && unit->Running())
            return true;
    return false;
}

void OutputStreamHub::Render(int32_t* out, unsigned long frames)
{
    const size_t width = static_cast<size_t>(mDeviceChannels);
    if (!mRenderLock.try_lock()) {
        std::memset(out, 0, frames * width * sizeof(int32_t));
        return;
    }
    const unsigned long slice = static_cast<unsigned long>(PortAudioBackend::kFramesPerBuffer);
    // The work buffers hold 256 frames, so a longer request is cut up: 600 frames are mixed as
    // 256, 256 and 88.
    for (unsigned long done = 0; done < frames;) {
        const unsigned long n = std::min(slice, frames - done);
        const size_t count = n * width;
        // Clearing first means that with no unit running the output is silence. Eight 32-bit
        // samples add up to at most 2^34 in size, far inside 64 bits, so limiting can wait until
        // the sum is complete.
        std::fill_n(mSums.begin(), count, 0);
        for (PortAudioOutputUnit* unit : mSlots) {
            if (unit == nullptr || !unit->Running())
                continue;
            unit->RenderInto(mUnitFrames.data(), static_cast<uint32_t>(n));
            for (size_t i = 0; i < count; ++i)
                mSums[i] += mUnitFrames[i];
        }
        PortAudioBackend::StoreClamped(mSums.data(), out + done * width, count);
        done += n;
    }
    mRenderLock.unlock();
}

// Records from one device on a stream of its own. The callback reads the format, the buffer and
// the receiver without a lock, so these are to be set before Start.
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
        // Ignored while the stream is open, because mBuffer and the stream were made for the
        // earlier size. Otherwise 10 becomes 16 and 10000 becomes 8192.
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
        // Nothing converts the rate here, so only the nominal one is accepted. On a device with 4
        // channels, 2 channels from channel 2 fit (2 + 2 = 4), while 2 from channel 3 do not.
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
        // PortAudio opens a device's channels from the first one on, so the unwanted ones before
        // mFirst are opened too and left out in the callback.
        mOpenChannels = mFirst + mChannels;
        mBuffer.assign(static_cast<size_t>(mFrames) * static_cast<size_t>(mChannels), 0);
        PaStreamParameters in = {};
        in.device = mIndex;
        in.channelCount = mOpenChannels;
        in.sampleFormat = paInt32;
        in.suggestedLatency = mLatency;
        if (Pa_OpenStream(&mStream, &in, nullptr, mRate, static_cast<unsigned long>(mFrames), paClipOff,
                          &PortAudioInputUnit::Callback, this) != paNoError) {
            // A null stream is how the other methods know that the unit is not open.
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
        // mBuffer has room for mFrames frames; anything beyond that is dropped rather than written
        // past its end.
        const size_t n = std::min<size_t>(frames, static_cast<size_t>(unit->mFrames));
        const size_t width = static_cast<size_t>(unit->mOpenChannels);
        const size_t channels = static_cast<size_t>(unit->mChannels);
        // Picks the wanted channels out of the interleaved input. With 4 channels open, mFirst 2
        // and mChannels 2, frame 1 copies in[6] and in[7] to mBuffer[2] and mBuffer[3].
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

int PortAudioBackend::OpenOutputStreams()
{
    std::lock_guard<std::mutex> registry(OutputStreamHub::Registry());
    return static_cast<int>(OutputStreamHub::Hubs().size());
}

void PortAudioBackend::StoreClamped(const int64_t* sums, int32_t* out, size_t count)
{
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    // Two samples of 2000000000 add up to 4000000000 and are stored as 2147483647; a plain cast
    // would wrap round to a negative value, heard as a loud click.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>(std::clamp(sums[i], low, high));
}

void PortAudioBackend::InitialiseInBackground()
{
    std::lock_guard<std::mutex> lock(gProbe.mutex);
    // A thread that has finished but is not yet joined still counts as joinable, so later calls do
    // not start another probe.
    if (!gProbe.thread.joinable())
        gProbe.thread = std::thread([] { Initialise(); });
}

bool PortAudioBackend::Available()
{
    return Initialise();
}

std::vector<AudioDeviceInfo> PortAudioBackend::Devices()
{
    std::vector<AudioDeviceInfo> list;
    if (!Initialise())
        return list;
    // An error gives a negative count, and the loop then leaves the list empty.
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr)
            continue;
        AudioDeviceInfo d;
        // Made from PortAudio's index, not from the position in the list, which differs once a
        // device has been skipped.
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
    // With no default device the caller's id is left untouched.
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
    // Makes the unit only; the device itself is opened later, by Initialize.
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
    // The device's default rate, cut to a whole number, becomes the one rate the unit's SetFormat
    // accepts.
    return std::make_unique<PortAudioInputUnit>(id, index, channels, static_cast<int>(info->defaultSampleRate),
                                                info->defaultLowInputLatency);
}

} // namespace platform
