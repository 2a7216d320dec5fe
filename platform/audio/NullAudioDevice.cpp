/*
 * Simulates sound cards with plain threads. One control block for the whole process holds the
 * settings, the recordings, the xrun counts and the list of running clocks; a unit copies its
 * clock mode and period size from it when opened. The unit's buffers and thread are made by
 * Initialize, Start lists its clock as running, and the clock thread then calls back into the unit
 * once per period to render or capture. The control block's lock and a clock's own lock are never
 * held together here, because device threads take both.
 */
#include "NullAudioDevice.h"

#include "AudioDevice.h"
#include "NullOutputCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <pthread.h>

namespace platform {

namespace {

// The cap holds for each recording separately: 16777216 samples of 4 bytes are 64 MiB in the
// unit's, the device's and the overall one alike.
constexpr size_t kRecordCapSamples = 16u * 1024u * 1024u;

// Reset repeats these defaults by hand, so a default changed here has to change there too.
struct NullControls {
    std::mutex lock;
    NullAudioDevice::Clock clock = NullAudioDevice::Clock::Paced;
    int periodFrames = 512;
    int channels = 2;
    std::vector<int> refusedRates;
    std::atomic<bool> stalled{false};
    std::atomic<bool> recording{false};
    bool secondOutputListed = false;
    std::vector<int32_t> recorded;
    std::map<uint32_t, std::vector<int32_t>> recordedByDevice;
    // Counted without the lock, so that a period that records nothing and
    // reports no injected xruns takes no lock at all.
    std::atomic<uint64_t> renderedFrames{0};
    // Mirrors whether `injected` holds anything. It is updated under the lock wherever that map
    // changes, and read without it by RenderPeriod.
    std::atomic<bool> anyInjected{false};
    std::vector<int32_t> script;
    size_t scriptPos = 0;
    std::map<uint32_t, AudioXruns> xruns;
    // Injected xruns waiting for the next period of each output: per unit.
    std::map<const void*, AudioXruns> injected;
    std::vector<NullDeviceClock*> running; // the units Step drives
};

NullControls& Controls()
{
    // Allocated once and never deleted, so a device thread still running while the program exits
    // finds it intact.
    static NullControls* controls = new NullControls;
    return *controls;
}

// Appends what fits under the cap.
void AppendCapped(std::vector<int32_t>& to, const std::vector<int32_t>& from)
{
    // The inner min keeps the unsigned subtraction from wrapping. With 16777200 samples held, room
    // is 16, so a period of 1024 samples adds its first 16 and later ones add nothing.
    const size_t room = kRecordCapSamples - std::min(kRecordCapSamples, to.size());
    const size_t n = std::min(room, from.size());
    to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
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
    // The lock is not recursive, so SetFormat has to call this without holding it.
    std::lock_guard<std::mutex> g(Controls().lock);
    const auto& r = Controls().refusedRates;
    return std::find(r.begin(), r.end(), rate) != r.end();
}

void NullAudioDevice::SetStalled(bool stalled)
{
    // Atomic rather than locked: the device thread reads it before each period, and a change takes
    // effect from the next one.
    Controls().stalled.store(stalled);
}

bool NullAudioDevice::IsStalled()
{
    return Controls().stalled.load();
}

void NullAudioDevice::InjectXruns(int underruns, int overruns)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    // Entries are keyed by clock, not by device, so each running unit reports them once. Calls
    // before the next period add up (2 and then 3 underruns give 5), and negative counts add
    // nothing.
    for (NullDeviceClock* unit : Controls().running) {
        AudioXruns& pending = Controls().injected[unit];
        pending.underruns += static_cast<uint64_t>(std::max(underruns, 0));
        pending.overruns += static_cast<uint64_t>(std::max(overruns, 0));
    }
    Controls().anyInjected.store(!Controls().injected.empty());
}

AudioXruns NullAudioDevice::Xruns(uint32_t deviceId)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    auto it = Controls().xruns.find(deviceId);
    return it == Controls().xruns.end() ? AudioXruns {} : it->second;
}

void NullAudioDevice::SetInputScript(std::vector<int32_t> interleaved)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().script = std::move(interleaved);
    Controls().scriptPos = 0;
}

bool NullAudioDevice::Step(int periods)
{
    std::vector<NullDeviceClock*> units;
    {
        // The list is copied so that the lock is free during the stepping: the periods being
        // waited for take the same lock to record or to read the script.
        std::lock_guard<std::mutex> g(Controls().lock);
        units = Controls().running;
    }
    // Units are stepped one after another, each finishing all its periods before the next begins.
    // StepPeriods stands left of the || so that an earlier true does not skip a unit.
    bool any = false;
    for (NullDeviceClock* unit : units)
        any = unit->StepPeriods(periods) || any;
    return any;
}

void NullAudioDevice::SetSecondOutputListed(bool listed)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().secondOutputListed = listed;
}

bool NullAudioDevice::IsSecondOutputListed()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    return Controls().secondOutputListed;
}

void NullAudioDevice::SetRecording(bool on)
{
    Controls().recording.store(on);
}

bool NullAudioDevice::IsRecording()
{
    return Controls().recording.load();
}

std::vector<int32_t> NullAudioDevice::TakeRecorded()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    std::vector<int32_t> out;
    // Swapping hands the samples over without copying them under the lock and leaves an empty
    // recording, which frees the whole cap again.
    out.swap(Controls().recorded);
    return out;
}

std::vector<int32_t> NullAudioDevice::TakeRecorded(uint32_t deviceId)
{
    std::lock_guard<std::mutex> g(Controls().lock);
    std::vector<int32_t> out;
    // Looked up with find, so asking for a device that recorded nothing creates no entry for it.
    auto it = Controls().recordedByDevice.find(deviceId);
    if (it != Controls().recordedByDevice.end())
        out.swap(it->second);
    return out;
}

uint64_t NullAudioDevice::RenderedFrames()
{
    return Controls().renderedFrames.load();
}

void NullAudioDevice::Reset()
{
    // The list of running clocks is left alone: open units keep running with the period size,
    // clock mode and channel count they were opened with.
    std::lock_guard<std::mutex> g(Controls().lock);
    NullControls& c = Controls();
    c.clock = Clock::Paced;
    c.periodFrames = 512;
    c.channels = 2;
    c.refusedRates.clear();
    c.stalled.store(false);
    c.recording.store(false);
    c.secondOutputListed = false;
    c.recorded.clear();
    c.recordedByDevice.clear();
    c.renderedFrames.store(0);
    c.script.clear();
    c.scriptPos = 0;
    c.xruns.clear();
    c.injected.clear();
    c.anyInjected.store(false);
}

std::unique_ptr<AudioOutputUnit> NullAudioDevice::OpenOutput(uint32_t deviceId)
{
    // Held across the construction so that all the settings come from one moment. This relies on
    // the clock's constructor neither taking this lock nor starting a thread.
    std::lock_guard<std::mutex> g(Controls().lock);
    const bool known = deviceId == AudioDevices::kNullOutputId ||
                       (deviceId == AudioDevices::kNullSecondOutputId && Controls().secondOutputListed);
    if (!known)
        return nullptr;
    return std::make_unique<NullOutputUnit>(deviceId, Controls().channels, Controls().periodFrames, Controls().clock);
}

std::unique_ptr<AudioInputUnit> NullAudioDevice::OpenInput()
{
    std::lock_guard<std::mutex> g(Controls().lock);
    return std::make_unique<NullInputUnit>(Controls().periodFrames, Controls().clock);
}

// ---- the device thread ----

NullDeviceClock::NullDeviceClock(const char* name, NullAudioDevice::Clock clock, std::function<void()> period,
                                 std::function<void(int)> missed)
    : mName(name), mClock(clock), mPeriod(std::move(period)), mMissed(std::move(missed))
{
}

NullDeviceClock::~NullDeviceClock()
{
    Shutdown();
}

void NullDeviceClock::Launch()
{
    if (mLaunched)
        return;
    // Cleared before the thread exists; otherwise a launch after a Shutdown would start a thread
    // that sees the old request and returns at once.
    mQuit = false;
    mThread = std::thread([this] { ThreadMain(); });
    pthread_setname_np(mThread.native_handle(), mName);
    mLaunched = true;
}

// Must not be called from the clock's own thread, which cannot join itself. Halt comes first so
// that the unit is off the running list and its last period is over before the thread is told to
// quit.
void NullDeviceClock::Shutdown()
{
    if (!mLaunched)
        return;
    Halt();
    {
        std::lock_guard<std::mutex> g(mLock);
        mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
    mLaunched = false;
}

void NullDeviceClock::Run(int rate, int frames)
{
    {
        std::lock_guard<std::mutex> g(mLock);
        // ThreadMain divides by the rate, hence at least 1.
        mRate = std::max(1, rate);
        mFrames = frames;
        mRunning = true;
    }
    {
        std::lock_guard<std::mutex> g(Controls().lock);
        // Each Run adds an entry, so the units check IsRunning first; a clock listed twice would
        // be stepped twice.
        Controls().running.push_back(this);
    }
    mWake.notify_all();
}

void NullDeviceClock::Halt()
{
    {
        // Delisting comes first so that no later Step or InjectXruns picks this clock up. Its
        // waiting xruns go too, since the map is keyed by address and a later unit could get the
        // same one.
        std::lock_guard<std::mutex> g(Controls().lock);
        auto& r = Controls().running;
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        Controls().injected.erase(this);
        Controls().anyInjected.store(!Controls().injected.empty());
    }
    // Dropping the pending periods and notifying releases a StepPeriods that is waiting, which
    // then returns false. The wait below is skipped on the clock's own thread, where the period in
    // progress is the caller itself and would never end.
    std::unique_lock<std::mutex> g(mLock);
    mRunning = false;
    mPendingPeriods = 0;
    mStepped.notify_all();
    // A period in progress ends before the owner changes what it reads.
    if (mLaunched && std::this_thread::get_id() != mThread.get_id())
        mStepped.wait(g, [&] { return !mInPeriod; });
}

bool NullDeviceClock::IsRunning() const
{
    std::lock_guard<std::mutex> g(mLock);
    return mRunning;
}

bool NullDeviceClock::StepPeriods(int periods)
{
    std::unique_lock<std::mutex> g(mLock);
    if (!mRunning || mClock != NullAudioDevice::Clock::Stepped)
        return false;
    // Added to a counter that ThreadMain lowers only after a period's callback has returned, so
    // when it reaches zero everything those periods wrote is in place. Zero periods return at
    // once.
    mPendingPeriods += periods;
    mWake.notify_all();
    mStepped.wait(g, [&] { return mPendingPeriods == 0 || !mRunning; });
    return mRunning;
}

// Holds mLock except while calling back, so the state tested at the top of the loop is consistent.
// Every wake-up goes back to the top and tests it again, which also covers spurious ones.
void NullDeviceClock::ThreadMain()
{
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    std::unique_lock<std::mutex> g(mLock);
    for (;;) {
        if (mQuit)
            return;
        if (!mRunning) {
            mWake.wait(g);
            // The schedule restarts from now; otherwise the idle time would count as lateness and
            // be reported as missed periods.
            next = clock::now();
            continue;
        }
        if (mClock == NullAudioDevice::Clock::Stepped) {
            if (mPendingPeriods == 0) {
                mWake.wait(g);
                continue;
            }
        } else {
            // 512 frames at 44100 Hz give 11609977 ns. The LL keeps the product in 64 bits, as
            // 1000000000 times 512 does not fit in 32.
            const auto period = std::chrono::nanoseconds(1000000000LL * mFrames / mRate);
            // Advanced from the previous deadline, not from the current time, so small delays in
            // waking do not add up.
            next += period;
            if (mWake.wait_until(g, next, [&] { return mQuit || !mRunning; }))
                continue;
            // Woken a whole period or more after the deadline: a real device
            // would have played silence for those periods.
            const auto late = clock::now() - next;
            // If 30 ms late with a period of 11.6 ms, 2 periods are missed and the deadline moves
            // on by 23.2 ms; the period then rendered is 6.8 ms late. Without the move the loop
            // would render a burst to catch up.
            if (late >= period) {
                const int missed = static_cast<int>(late / period);
                next += period * missed;
                if (mMissed) {
                    g.unlock();
                    mMissed(missed);
                    g.lock();
                }
            }
        }
        // Set before the lock is released, so a Halt from another thread sees the period and waits
        // for it. The callback runs unlocked and may therefore call Halt or IsRunning itself.
        mInPeriod = true;
        g.unlock();
        if (!NullAudioDevice::IsStalled())
            mPeriod();
        else if (mMissed)
            mMissed(1);
        g.lock();
        mInPeriod = false;
        // A stalled period is used up as well, so Step returns during a stall. The test is needed
        // because a Halt during the callback has already zeroed the count, which must not fall to
        // -1.
        if (mPendingPeriods > 0)
            --mPendingPeriods;
        mStepped.notify_all();
    }
}

// ---- output ----

NullOutputUnit::NullOutputUnit(uint32_t deviceId, int channels, int periodFrames, NullAudioDevice::Clock clock)
    : AudioOutputUnitBase(deviceId, channels, periodFrames),
      mClock(NullAudioDevice::kOutputName, clock, [this] { RenderPeriod(); },
             [this](int periods) { MissedPeriods(periods); })
{
}

NullOutputUnit::~NullOutputUnit()
{
    // Ends the thread while the buffers its callbacks use still exist.
    Uninitialize();
}

bool NullOutputUnit::SetFormat(int rate, int channels)
{
    // A refused format changes nothing: the previous one stays in force.
    if (rate < 1000 || rate > 768000 || channels < 1 || channels > 256 || NullAudioDevice::IsRateRefused(rate))
        return false;
    AcceptFormat(rate, channels);
    return true;
}

bool NullOutputUnit::Initialize()
{
    if (mInitialized)
        return true;
    // All buffers are sized before the thread starts, so rendering needs no allocation for them:
    // 512 frames of 2 channels make 1024 samples.
    PrepareScratch();
    mDevice.assign(static_cast<size_t>(mMaxFramesPerSlice) * static_cast<size_t>(DeviceChannels()), 0);
    mClock.Launch();
    mInitialized = true;
    return true;
}

void NullOutputUnit::Uninitialize()
{
    if (!mInitialized)
        return;
    // The thread must end before the release; a period rendered after it would claim the capture
    // again for this unit.
    mClock.Shutdown();
    NullOutputCapture::Release(this);
    mInitialized = false;
}

bool NullOutputUnit::Start()
{
    if (!mInitialized)
        return false;
    if (!mClock.IsRunning())
        mClock.Run(Rate(), mMaxFramesPerSlice);
    return true;
}

void NullOutputUnit::Stop()
{
    mClock.Halt();
}

void NullOutputUnit::RenderPeriod()
{
    const uint32_t frames = static_cast<uint32_t>(mMaxFramesPerSlice);
    RenderDeviceFrames(mDevice.data(), frames);
    if (NullOutputCapture::IsEnabled())
        NullOutputCapture::Append(this, mDevice.data(), static_cast<int>(frames), DeviceChannels(), Rate());
    // Recording is test instrumentation; the null device is not a real-time
    // path of the product, so appending here is acceptable.
    NullControls& c = Controls();
    // Read once, so that a switch in mid-period cannot put the period into the unit's recording
    // but not into the device's.
    const bool recording = c.recording.load();
    if (recording) {
        std::lock_guard<std::mutex> g(mRecordedLock);
        AppendCapped(mRecorded, mDevice);
    }
    // Without recording or injected xruns, no lock. The frames are counted
    // last, so that a test that sees them counted finds them recorded too.
    if (recording || c.anyInjected.load()) {
        std::lock_guard<std::mutex> g(c.lock);
        // Moves this unit's waiting xruns into the counts of its device, which all units opened on
        // that device share.
        auto pending = c.injected.find(&mClock);
        if (pending != c.injected.end()) {
            AudioXruns& counts = c.xruns[DeviceId()];
            counts.underruns += pending->second.underruns;
            counts.overruns += pending->second.overruns;
            c.injected.erase(pending);
            c.anyInjected.store(!c.injected.empty());
        }
        if (recording) {
            AppendCapped(c.recorded, mDevice);
            AppendCapped(c.recordedByDevice[DeviceId()], mDevice);
        }
    }
    c.renderedFrames.fetch_add(frames);
}

void NullOutputUnit::MissedPeriods(int periods)
{
    // The clock calls this with its own lock released, so taking the control lock here nests
    // nothing.
    std::lock_guard<std::mutex> g(Controls().lock);
    Controls().xruns[DeviceId()].underruns += static_cast<uint64_t>(periods);
}

AudioXruns NullOutputUnit::Xruns() const
{
    return NullAudioDevice::Xruns(DeviceId());
}

std::vector<int32_t> NullOutputUnit::TakeRecorded()
{
    std::lock_guard<std::mutex> g(mRecordedLock);
    std::vector<int32_t> out;
    out.swap(mRecorded);
    return out;
}

// ---- input ----

NullInputUnit::NullInputUnit(int periodFrames, NullAudioDevice::Clock clock)
    : mFrames(periodFrames), mClock(NullAudioDevice::kInputName, clock, [this] { CapturePeriod(); })
{
}

NullInputUnit::~NullInputUnit()
{
    Uninitialize();
}

uint32_t NullInputUnit::DeviceId() const
{
    return AudioDevices::kNullInputId;
}

bool NullInputUnit::SetFormat(int rate, int channels, int firstChannel)
{
    // The selection must lie within the 2 input channels: first 1 with 1 channel passes, first 1
    // with 2 channels makes 3 and is refused.
    if (rate != NullAudioDevice::kInputRate || channels < 1 || firstChannel < 0 ||
        firstChannel + channels > NullAudioDevice::kInputChannels)
        return false;
    mChannels = channels;
    mFirst = firstChannel;
    return true;
}

void NullInputUnit::SetFramesPerBuffer(int frames)
{
    // Ignored once initialized, because mBuffer has been sized for the old count and CapturePeriod
    // fills mFrames frames of it.
    if (!mInitialized)
        mFrames = std::clamp(frames, 16, 8192);
}

void NullInputUnit::SetCaptureCallback(CaptureCallback callback, void* context)
{
    // The device thread reads both fields without a lock, so set them while the unit is halted.
    mCallback = callback;
    mContext = context;
}

bool NullInputUnit::Initialize()
{
    if (mInitialized)
        return true;
    mBuffer.assign(static_cast<size_t>(mFrames) * static_cast<size_t>(mChannels), 0);
    mClock.Launch();
    mInitialized = true;
    return true;
}

void NullInputUnit::Uninitialize()
{
    if (!mInitialized)
        return;
    mClock.Shutdown();
    mInitialized = false;
}

bool NullInputUnit::Start()
{
    if (!mInitialized)
        return false;
    if (!mClock.IsRunning())
        mClock.Run(NullAudioDevice::kInputRate, mFrames);
    return true;
}

void NullInputUnit::Stop()
{
    mClock.Halt();
}

void NullInputUnit::CapturePeriod()
{
    {
        NullControls& c = Controls();
        // Held for the whole buffer because the script and its position are shared: two inputs
        // running at once divide the frames between them.
        std::lock_guard<std::mutex> g(c.lock);
        const size_t width = NullAudioDevice::kInputChannels;
        for (size_t f = 0; f < size_t(mFrames); ++f) {
            // Decided per frame, so a script may end in mid-buffer and silence follows. Only whole
            // frames play: 5 samples give 2 frames, and the fifth is never used.
            const bool scripted = c.scriptPos + width <= c.script.size();
            for (size_t ch = 0; ch < size_t(mChannels); ++ch)
                mBuffer[f * size_t(mChannels) + ch] = scripted ? c.script[c.scriptPos + size_t(mFirst) + ch] : 0;
            // Advances by the full device width even if fewer channels are captured, which keeps
            // the next frame aligned.
            if (scripted)
                c.scriptPos += width;
        }
    }
    // Called after the lock is released, so the callback may use the test controls.
    if (mCallback != nullptr)
        mCallback(mContext, mBuffer.data(), static_cast<uint32_t>(mFrames));
}

} // namespace platform
