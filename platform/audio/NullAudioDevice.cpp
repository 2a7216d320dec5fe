#include "NullAudioDevice.h"

#include "AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace platform {

namespace {

constexpr size_t kRecordCapSamples = 16u * 1024u * 1024u;

struct NullControls {
    std::mutex lock;
    NullAudioDevice::Clock clock = NullAudioDevice::Clock::Paced;
    int periodFrames = 512;
    int channels = 2;
    std::vector<int> refusedRates;
    std::atomic<bool> stalled{false};
    std::vector<int32_t> recorded;
    uint64_t renderedFrames = 0;
    NullOutputUnit* running = nullptr; // the unit Step drives
};

NullControls& Controls()
{
    static NullControls* controls = new NullControls;
    return *controls;
}

} // namespace

void NullAudioDevice::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().clock = clock;
}

void NullAudioDevice::SetPeriodFrames(int frames)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().periodFrames = std::clamp(frames, 16, 8192);
}

void NullAudioDevice::SetOutputChannels(int channels)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().channels = std::clamp(channels, 1, 32);
}

int NullAudioDevice::OutputChannels()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    return Controls().channels;
}

void NullAudioDevice::SetRefusedRates(const std::vector<int>& rates)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().refusedRates = rates;
}

bool NullAudioDevice::IsRateRefused(int rate)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    const auto& r = Controls().refusedRates;
    return std::find(r.begin(), r.end(), rate) != r.end();
}

void NullAudioDevice::SetStalled(bool stalled)
{
    Controls().stalled.store(stalled);
}

bool NullAudioDevice::Step(int periods)
{
    NullOutputUnit* unit;
    {
        std::lock_guard<std::mutex> g(Controls().lock);
        unit = Controls().running;
    }
    return unit != nullptr && unit->StepPeriods(periods);
}

std::vector<int32_t> NullAudioDevice::TakeRecorded()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    std::vector<int32_t> out;
    out.swap(Controls().recorded);
    return out;
}

uint64_t NullAudioDevice::RenderedFrames()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    return Controls().renderedFrames;
}

void NullAudioDevice::Reset()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    NullControls& c = Controls();
    c.clock = Clock::Paced;
    c.periodFrames = 512;
    c.channels = 2;
    c.refusedRates.clear();
    c.stalled.store(false);
    c.recorded.clear();
    c.renderedFrames = 0;
}

std::unique_ptr<AudioOutputUnit> NullAudioDevice::OpenOutput()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    return std::make_unique<NullOutputUnit>(Controls().channels, Controls().periodFrames, Controls().clock);
}

NullOutputUnit::NullOutputUnit(int channels, int periodFrames, NullAudioDevice::Clock clock)
    : AudioOutputUnitBase(AudioDevices::kNullOutputId, channels, periodFrames), mClock(clock)
{
}

NullOutputUnit::~NullOutputUnit()
{
    Uninitialize();
}

bool NullOutputUnit::SetFormat(int rate, int channels)
{
    if (rate < 1000 || rate > 768000 || channels < 1 || channels > 256 || NullAudioDevice::IsRateRefused(rate))
        return false;
    AcceptFormat(rate, channels);
    return true;
}

bool NullOutputUnit::Initialize()
{
    if (mInitialized)
        return true;
    PrepareScratch();
    mDevice.assign(static_cast<size_t>(mMaxFramesPerSlice) * static_cast<size_t>(DeviceChannels()), 0);
    mQuit = false;
    mThread = std::thread([this] { ThreadMain(); });
    mInitialized = true;
    return true;
}

void NullOutputUnit::Uninitialize()
{
    if (!mInitialized)
        return;
    Stop();
    {
        std::lock_guard<std::mutex> g(mLock);
        mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
    mInitialized = false;
}

bool NullOutputUnit::Start()
{
    if (!mInitialized)
        return false;
    {
        std::lock_guard<std::mutex> g(mLock);
        mRunning = true;
    }
    {
        std::lock_guard<std::mutex> g(Controls().lock);
        Controls().running = this;
    }
    mWake.notify_all();
    return true;
}

void NullOutputUnit::Stop()
{
    {
        std::lock_guard<std::mutex> g(Controls().lock);
        if (Controls().running == this)
            Controls().running = nullptr;
    }
    std::lock_guard<std::mutex> g(mLock);
    mRunning = false;
    mPendingPeriods = 0;
    mStepped.notify_all();
}

bool NullOutputUnit::IsRunning() const
{
    std::lock_guard<std::mutex> g(mLock);
    return mRunning;
}

bool NullOutputUnit::StepPeriods(int periods)
{
    std::unique_lock<std::mutex> g(mLock);
    if (!mRunning || mClock != NullAudioDevice::Clock::Stepped)
        return false;
    mPendingPeriods += periods;
    mWake.notify_all();
    mStepped.wait(g, [&] { return mPendingPeriods == 0 || !mRunning; });
    return mRunning;
}

void NullOutputUnit::RenderPeriod()
{
    NullControls& c = Controls();
    if (c.stalled.load())
        return;
    const uint32_t frames = static_cast<uint32_t>(mMaxFramesPerSlice);
    RenderDeviceFrames(mDevice.data(), frames);
    // Recording is test instrumentation; the null device is not a real-time
    // path, so appending here is acceptable.
    std::lock_guard<std::mutex> g(c.lock);
    c.renderedFrames += frames;
    const size_t room = kRecordCapSamples - std::min(kRecordCapSamples, c.recorded.size());
    c.recorded.insert(c.recorded.end(), mDevice.begin(), mDevice.begin() + static_cast<std::ptrdiff_t>(std::min(room, mDevice.size())));
}

void NullOutputUnit::ThreadMain()
{
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    std::unique_lock<std::mutex> g(mLock);
    for (;;) {
        if (mQuit)
            return;
        if (!mRunning) {
            mWake.wait(g);
            next = clock::now();
            continue;
        }
        if (mClock == NullAudioDevice::Clock::Stepped) {
            if (mPendingPeriods == 0) {
                mWake.wait(g);
                continue;
            }
        } else {
            const auto period = std::chrono::nanoseconds(1000000000LL * mMaxFramesPerSlice / std::max(1, Rate()));
            next += period;
            if (mWake.wait_until(g, next, [&] { return mQuit || !mRunning; }))
                continue;
        }
        g.unlock();
        RenderPeriod();
        g.lock();
        if (mClock == NullAudioDevice::Clock::Stepped && mPendingPeriods > 0 && --mPendingPeriods == 0)
            mStepped.notify_all();
    }
}

} // namespace platform
