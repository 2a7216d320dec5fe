#pragma once
// The null devices: always present, so the program plays (silently) anywhere
// and tests drive the real player code without a sound card. The output runs
// its callback on its own thread, paced by the clock or stepped by a test in
// virtual time, and records what it rendered.

#include "AudioOutputUnitBase.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class NullAudioDevice {
public:
    static constexpr const char* kOutputName = "Null output";
    static constexpr const char* kInputName = "Null input";

    enum class Clock { Paced, Stepped };

    // Test controls; they apply to the null output units opened afterwards
    // (the clock, period and channels) or at once (stall, refused rates).
    static void SetClock(Clock clock);
    static void SetPeriodFrames(int frames);
    static void SetOutputChannels(int channels);
    static int OutputChannels();
    static void SetRefusedRates(const std::vector<int>& rates);
    static bool IsRateRefused(int rate);
    // While stalled the device calls no callback (a hung driver).
    static void SetStalled(bool stalled);
    // Stepped clock: has the running null output render `periods` periods on
    // its own thread and waits until they are done. False when none runs.
    static bool Step(int periods);
    // Interleaved device frames rendered since the last call (kept up to a
    // cap, so a long paced run cannot grow without bound).
    static std::vector<int32_t> TakeRecorded();
    static uint64_t RenderedFrames();
    // Back to the defaults: paced, 512-frame periods, 2 channels, nothing
    // refused, not stalled, recording emptied.
    static void Reset();

    static std::unique_ptr<AudioOutputUnit> OpenOutput();
};

class NullOutputUnit : public AudioOutputUnitBase {
public:
    NullOutputUnit(int channels, int periodFrames, NullAudioDevice::Clock clock);
    ~NullOutputUnit() override;

    bool SetFormat(int rate, int channels) override;
    bool Initialize() override;
    void Uninitialize() override;
    bool Start() override;
    void Stop() override;
    void Reset() override {}
    bool IsRunning() const override;

    bool StepPeriods(int periods); // stepped clock only

private:
    void ThreadMain();
    void RenderPeriod();

    NullAudioDevice::Clock mClock;
    bool mInitialized = false;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mStepped;
    bool mRunning = false;
    bool mQuit = false;
    int mPendingPeriods = 0;
    std::thread mThread;
    std::vector<int32_t> mDevice;
};

} // namespace platform
