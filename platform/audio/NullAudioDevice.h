#pragma once
// The null devices: always present, so the program plays (silently) anywhere
// and tests drive the real player and recorder code without a sound card.
// Each unit runs its callback on its own thread, paced by the clock or
// stepped by a test in virtual time. While a test asks for it, the output
// records what it rendered, in all, per device and per unit (the program
// keeps nothing: VORN_NULL_OUTPUT_WAV writes a file instead, see
// NullOutputCapture); the input plays a scripted signal and then
// silence. A test may list a second null output ("Null output 2") to stand in
// for a second sound card.

#include "AudioInputUnit.h"
#include "AudioOutputUnitBase.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class NullAudioDevice {
public:
    static constexpr const char* kOutputName = "Null output";
    static constexpr const char* kInputName = "Null input";
    static constexpr const char* kSecondOutputName = "Null output 2";
    static constexpr int kInputChannels = 2;
    static constexpr int kInputRate = 44100;

    enum class Clock { Paced, Stepped };

    // Test controls. The clock, period and channel count apply to units opened
    // afterwards; stalls, refused rates and the input script apply at once.
    static void SetClock(Clock clock);
    static void SetPeriodFrames(int frames);
    static void SetOutputChannels(int channels);
    static int OutputChannels();
    static void SetRefusedRates(const std::vector<int>& rates);
    static bool IsRateRefused(int rate);
    // While stalled the devices call no callback (a hung driver); every period
    // an output misses so counts as one of its device's underruns.
    static void SetStalled(bool stalled);
    static bool IsStalled();
    // The next period of every running output reports these xruns, as a
    // driver's status flags would.
    static void InjectXruns(int underruns, int overruns);
    // The xruns counted for one null output device: injected ones, missed
    // periods, and on the paced clock periods rendered a period or more late.
    static AudioXruns Xruns(uint32_t deviceId);
    // What the null input captures: interleaved frames of kInputChannels
    // channels at kInputRate, then silence.
    static void SetInputScript(std::vector<int32_t> interleaved);
    // Stepped clock: has every running null unit handle `periods` periods on
    // its own thread and waits until they are done. False when none runs.
    static bool Step(int periods);
    // Lists "Null output 2" (AudioDevices::kNullSecondOutputId) or not; off
    // by default and after Reset.
    static void SetSecondOutputListed(bool listed);
    static bool IsSecondOutputListed();
    // Whether the outputs keep what they render for TakeRecorded: off by
    // default and after Reset, so that a program playing on the null output
    // for hours holds no copy of it; tests that take the audio turn it on.
    static void SetRecording(bool on);
    static bool IsRecording();
    // Interleaved device frames every null output rendered since the last call
    // while recording (kept up to a cap, so a long paced run cannot grow
    // without bound). The periods of units running at once follow each other
    // as they were rendered.
    static std::vector<int32_t> TakeRecorded();
    // The same for the units opened on one null output device only.
    static std::vector<int32_t> TakeRecorded(uint32_t deviceId);
    static uint64_t RenderedFrames();
    // Back to the defaults: paced, 512-frame periods, 2 channels, nothing
    // refused, not stalled, no script, not recording, recording and xrun
    // counts emptied.
    static void Reset();

    // deviceId: kNullOutputId, or kNullSecondOutputId while that is listed.
    static std::unique_ptr<AudioOutputUnit> OpenOutput(uint32_t deviceId);
    static std::unique_ptr<AudioInputUnit> OpenInput();
};

// The device thread of a null unit: calls `period` once per period of
// `frames` frames at `rate`, by the clock or by Step.
class NullDeviceClock {
public:
    // missed: called instead of period for a period the device could not
    // render in time (stalled, or paced and a period or more late).
    // name: the thread's name, as tools list the program's threads.
    NullDeviceClock(const char* name, NullAudioDevice::Clock clock, std::function<void()> period,
                    std::function<void(int periods)> missed = {});
    ~NullDeviceClock();
    void Launch(); // start the thread (idle until Run)
    void Shutdown();
    void Run(int rate, int frames);
    // Once it returns no period runs until the next Run (unless called from a
    // period itself).
    void Halt();
    bool IsRunning() const;
    bool StepPeriods(int periods);

private:
    void ThreadMain();

    const char* mName;
    NullAudioDevice::Clock mClock;
    std::function<void()> mPeriod;
    std::function<void(int)> mMissed;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mStepped;
    bool mRunning = false;
    bool mInPeriod = false;
    bool mQuit = false;
    bool mLaunched = false;
    int mRate = 44100;
    int mFrames = 512;
    int mPendingPeriods = 0;
    std::thread mThread;
};

class NullOutputUnit : public AudioOutputUnitBase {
public:
    NullOutputUnit(uint32_t deviceId, int channels, int periodFrames, NullAudioDevice::Clock clock);
    ~NullOutputUnit() override;

    bool SetFormat(int rate, int channels) override;
    bool Initialize() override;
    void Uninitialize() override;
    bool Start() override;
    void Stop() override;
    void Reset() override {}
    bool IsRunning() const override { return mClock.IsRunning(); }
    AudioXruns Xruns() const override;
    bool StepPeriods(int periods) { return mClock.StepPeriods(periods); }
    // The device frames this unit alone rendered since the last call (capped
    // like the device's recording).
    std::vector<int32_t> TakeRecorded();

private:
    void RenderPeriod();
    void MissedPeriods(int periods);

    bool mInitialized = false;
    std::vector<int32_t> mDevice;
    std::mutex mRecordedLock;
    std::vector<int32_t> mRecorded;
    NullDeviceClock mClock;
};

class NullInputUnit : public AudioInputUnit {
public:
    NullInputUnit(int periodFrames, NullAudioDevice::Clock clock);
    ~NullInputUnit() override;

    uint32_t DeviceId() const override;
    int DeviceChannels() const override { return NullAudioDevice::kInputChannels; }
    int NominalRate() const override { return NullAudioDevice::kInputRate; }
    bool SetFormat(int rate, int channels, int firstChannel) override;
    int Rate() const override { return NullAudioDevice::kInputRate; }
    int Channels() const override { return mChannels; }
    int FramesPerBuffer() const override { return mFrames; }
    void SetFramesPerBuffer(int frames) override;
    void SetCaptureCallback(CaptureCallback callback, void* context) override;
    bool Initialize() override;
    void Uninitialize() override;
    bool Start() override;
    void Stop() override;
    bool IsRunning() const override { return mClock.IsRunning(); }
    bool StepPeriods(int periods) { return mClock.StepPeriods(periods); }

private:
    void CapturePeriod();

    int mChannels = 2;
    int mFirst = 0;
    int mFrames;
    bool mInitialized = false;
    CaptureCallback mCallback = nullptr;
    void* mContext = nullptr;
    std::vector<int32_t> mBuffer;
    NullDeviceClock mClock;
};

} // namespace platform
