// The recorder on the null input stepped by the test: what it writes, voice
// activation with its pre-roll, the maximum length, the trim, a stalled
// device and a start that times out.
#include "LSoundRecDevice.h"
#include "LSoundRecorderTemplate.h"
#include "PlayerTestSupport.h"

#include "EventLoop.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::NullAudioDevice;

namespace {

using Recorder = LSoundRecorderTemplate<LSoundRecDevice>;
constexpr int kRate = 44100;
constexpr int kBufferFrames = 4410; // the recorder's 0.1 s capture buffers at 44.1 kHz
// The inverse of the scaling in ConvertCapturedSamples. The loudest script here, amplitude 30000,
// reaches 30000 * 16 = 480000 graph units, and 480000 * 4096 = 1966080000 still fits a signed
// 32-bit sample.
constexpr int kDeviceShift = 12;    // graph samples -> the device's 32-bit full scale

// Keeps every frame written; Seek cuts back like a file sink.
class LMemorySink : public LSoundSinkBase {
public:
    LMemorySink(int rate, unsigned char channelCount) : LSoundSinkBase(rate, channelCount) {}
    // The buffer is interleaved, so frames * channels values are copied. The tests poll the frame
    // count while recording runs, but read `samples` only after the recorder has stopped.
    int Write(const int* buffer, int frames) override
    {
        samples.insert(samples.end(), buffer, buffer + frames * channels);
        framesWritten += frames;
        return frames;
    }
    // A position past the end is ignored and a negative one becomes 0. The vector is cut together
    // with framesWritten so that the two keep describing the same audio; the trim test depends on
    // this.
    void Seek(int frame) override
    {
        if (frame > framesWritten)
            return;
        framesWritten = std::max(frame, 0);
        samples.resize(static_cast<size_t>(framesWritten) * channels);
    }
    std::vector<int> samples;
};

// Records the recorder's reports for the tests. Events are kept in order of arrival so that a test
// can compare the whole sequence, while time and level keep just the latest value.
class Reports : public LSoundRecorderNotify {
public:
    void srntfRecord(long) override { events.push_back("record"); }
    void srntfWait(long) override { events.push_back("wait"); }
    void srntfStop(long) override { events.push_back("stop"); }
    void srntfInputLost(long) override { events.push_back("lost"); }
    void srntfTime(LSoundTime time, long) override { lastTime = time.GetMilliseconds(); }
    void srntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long) override
    {
        lastLevel = levels[0].Get();
        levelChannels = levels.GetCount();
    }
    bool Has(const std::string& what) const { return std::find(events.begin(), events.end(), what) != events.end(); }
    std::vector<std::string> events;
    // Not a time a recording can report, so a test can tell "no time report yet" from a report of
    // 0 ms.
    int lastTime = -1;
    int lastLevel = -128;
    int levelChannels = 0;
};

// A stereo script: frame f of channel c in graph samples (kept within 16 bits
// shifted by 4, so a 16-bit WAV holds it exactly).
int ScriptValue(int frame, int channel, int amplitude)
{
    // A sawtooth that repeats after 2001 frames. Frame 0 of channel 0 at amplitude 20000 gives
    // -1000 * 20000 / 1000 * 16 = -320000. The channel offset of 3 makes left and right differ in
    // each frame, so swapped channels are noticed. The division comes before the factor 16, which
    // keeps the low four bits clear.
    return ((frame * 7 + channel * 3) % 2001 - 1000) * amplitude / 1000 * 16;
}

std::vector<int32_t> ToDevice(const std::vector<int>& graph)
{
    std::vector<int32_t> device(graph.size());
    // The scaling multiplies instead of shifting, because a left shift of a negative value is
    // undefined before C++20.
    for (size_t i = 0; i < graph.size(); ++i)
        device[i] = graph[i] * (1 << kDeviceShift);
    return device;
}

// frames of a signal at the given amplitude (graph scale; 0 = silence).
void AppendSignal(std::vector<int>& script, int frames, int amplitude)
{
    // Numbering goes on from the frames already in the script, so a loud part's values depend on
    // its place in the whole script and not on where the part began.
    const int first = static_cast<int>(script.size() / 2);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            script.push_back(amplitude == 0 ? 0 : ScriptValue(first + f, c, amplitude));
}

class RecorderTest : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        // The order matters: the null device must be in place before the recorder picks its
        // default input.
        NullDeviceFixture::SetUp();
        // The process id keeps test processes that run side by side out of each other's folders.
        home = std::filesystem::temp_directory_path() / ("vorn-recorder-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        // Home and the XDG folders are redirected before the recorder is created, so settings that
        // a test stores, such as Autotrim, land in the temporary folder and vanish with it.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        LThreadRunOnMainThread::Init();
        recorder = std::make_unique<Recorder>();
        // The recorder holds a plain pointer, so `reports` has to outlive it; TearDown destroys
        // the recorder while the fixture's members still exist.
        recorder->notify = &reports;
        ASSERT_EQ(recorder->GetInput().device.listIndex, 0) << "the null input is the default input";
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The recorder goes first, while the main-thread helper and the
        // null device that it uses are still there.
        recorder.reset();
        LThreadRunOnMainThread::Destroy();
        std::filesystem::remove_all(home);
        NullDeviceFixture::TearDown();
    }

    void Pump()
    {
        // Delivers what is already queued and returns without waiting for more. Reports sent
        // through the event loop reach `reports` only when a test dispatches them.
        auto& loop = platform::EventLoop::Main();
        platform::LoopEvent event;
        while (loop.TakeNext(event, 0))
            loop.Dispatch(event);
    }

    // Steps the input one buffer at a time, delivering reports, until done()
    // or the buffers run out.
    void StepBuffers(int buffers, const std::function<bool()>& done = [] { return false; })
    {
        // The condition is checked before each step, so no further buffer is fed once it holds.
        for (int i = 0; i < buffers && !done(); ++i) {
            NullAudioDevice::Step(1);
            // The recorder takes each buffer before the next one comes, so a
            // slow machine sees the same sequence as a fast one.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // Waits at most two seconds per buffer and then goes on without failing; a recorder
            // that hangs shows up in the caller's own checks. An empty queue is not taken as proof
            // that the sink has the frames, so tests call WaitForFrames as well.
            while (recorder->GetInput().GetQueuedFrames() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
        }
    }

    bool PumpUntil(const std::function<bool()>& done, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        auto& loop = platform::EventLoop::Main();
        // The condition is tested before the deadline, so one that already holds succeeds at once.
        // Each turn waits for an event for up to 10 ms, which keeps the loop from spinning.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            platform::LoopEvent event;
            if (loop.TakeNext(event, 10))
                loop.Dispatch(event);
        }
        return true;
    }

    // Waits until the recorder has written `frames` frames into the sink.
    bool WaitForFrames(const LSoundSink& sink, int frames)
    {
        // Polls the sink without dispatching events, so a report cannot arrive in here. Use
        // PumpUntil for a condition that depends on one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sink.GetFramesWritten() < frames) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The null input's script from parts of (frames, amplitude); returns it.
    static std::vector<int> PlayScript(std::initializer_list<std::pair<int, int>> parts)
    {
        // The script goes to the device in device scale but is returned in graph scale, so a test
        // can compare it directly with what the sink received.
        std::vector<int> script;
        for (const auto& [frames, amplitude] : parts)
            AppendSignal(script, frames, amplitude);
        NullAudioDevice::SetInputScript(ToDevice(script));
        return script;
    }

    bool StartRecording(LSoundSink& sink, int maximumMs = 0, int triggerDb = -127,
                        unsigned short flags = Recorder::kFlagRecordAtOnce)
    {
        // With the default arguments there is no maximum length and writing begins with the first
        // buffer. Passing 0 as flags makes the recorder wait for the trigger level instead.
        return recorder->Start(sink, LSoundTime(maximumMs), LdB<signed char>(static_cast<signed char>(triggerDb)),
                               LSoundTime(kNoSilenceLimitMs), flags);
    }

    // 216000000 ms is 60 hours, far beyond these scripts, so a silence limit does not end a
    // recording here.
    static constexpr int kNoSilenceLimitMs = 216000000;
    std::filesystem::path home;
    Reports reports;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(RecorderTest, RecordingAtOnceWritesExactlyTheScriptedInput)
{
    const std::vector<int> script = PlayScript({{6 * kBufferFrames, 20000}});
    // The raw pointer gives access to `samples`, which the handle does not offer. It stays valid
    // as long as `sink` holds the node.
    auto* memory = new LMemorySink(kRate, 2);
    LSoundSink sink(memory);
    ASSERT_TRUE(StartRecording(sink));
    // No events have been pumped yet, so the "record" report is made before Start returns.
    EXPECT_EQ(reports.events, std::vector<std::string>{"record"});
    StepBuffers(6);
    ASSERT_TRUE(WaitForFrames(sink, 6 * kBufferFrames));
    // Six buffers of 100 ms make 600 ms. The time report comes through the event loop and may
    // arrive after the last step, so it is pumped for.
    EXPECT_TRUE(PumpUntil([&] { return reports.lastTime == 600; }, 5));
    recorder->Stop();
    EXPECT_TRUE(reports.Has("stop"));
    // The whole script has to match, which shows that recording at once does not drop the first
    // buffers the way voice activation does.
    EXPECT_EQ(memory->samples, script);
    EXPECT_EQ(recorder->GetInput().GetOverrunFrames(), 0u);
    EXPECT_EQ(reports.levelChannels, 2);
    EXPECT_EQ(sink.GetReferenceCount(), 1) << "the recorder released the sink";
}

TEST_F(RecorderTest, RecordedWavHoldsTheScriptedSamples)
{
    const std::vector<int> script = PlayScript({{3 * kBufferFrames, 30000}});
    const std::string path = (home / "take.wav").string();
    {
        // The block ends this handle before the path is opened for reading, so the writer is gone
        // by then.
        LSoundSink wav = LWaveFile::OpenSinkPCM(path.c_str(), kRate, 2, 16, 0);
        ASSERT_FALSE(wav.Error());
        ASSERT_TRUE(StartRecording(wav));
        StepBuffers(3);
        ASSERT_TRUE(WaitForFrames(wav, 3 * kBufferFrames));
        recorder->Stop(); // closes the file
    }
    LSoundSource back = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(back.Error());
    ASSERT_EQ(back.GetEndSample(), 3 * kBufferFrames);
    std::vector<int> read(script.size());
    back.Read(read.data(), 3 * kBufferFrames);
    // Exact equality is possible because the script's values are multiples of 16: the peak of
    // 480000 becomes 30000 in the 16-bit file and comes back unchanged.
    EXPECT_EQ(read, script);
}

TEST_F(RecorderTest, MonoSinkTakesTheChosenChannel)
{
    const std::vector<int> script = PlayScript({{kBufferFrames, 20000}});
    // Channel 1 is the right one, found at index 2 * f + 1 of the interleaved script.
    recorder->GetInput().device = LSoundRecordDevice(NullAudioDevice::kInputName, 1);
    ASSERT_EQ(recorder->GetInput().device.stereo, 0);
    auto* memory = new LMemorySink(kRate, 1);
    LSoundSink sink(memory);
    ASSERT_TRUE(StartRecording(sink));
    StepBuffers(1);
    ASSERT_TRUE(WaitForFrames(sink, kBufferFrames));
    recorder->Stop();
    // Checked before the loop, which would otherwise index past a short recording.
    ASSERT_GE(memory->samples.size(), size_t(kBufferFrames));
    for (int f = 0; f < kBufferFrames; ++f)
        ASSERT_EQ(memory->samples[size_t(f)], script[size_t(2 * f + 1)]) << "frame " << f;
}

TEST_F(RecorderTest, InputGainAppliesToWhatIsWritten)
{
    const std::vector<int> script = PlayScript({{kBufferFrames, 20000}});
    // The gain belongs to the device entry and not to the recorder, so it is set before Start and
    // put back to 0 right after Stop, ahead of assertions that could leave the test early.
    LSoundRecordDevice::_SetVolume(recorder->GetInput().device, LdB<signed char>(-6));
    auto* memory = new LMemorySink(kRate, 2);
    LSoundSink sink(memory);
    ASSERT_TRUE(StartRecording(sink));
    StepBuffers(1);
    ASSERT_TRUE(WaitForFrames(sink, kBufferFrames));
    recorder->Stop();
    LSoundRecordDevice::_SetVolume(recorder->GetInput().device, LdB<signed char>(0));
    // The gain is a factor scaled by 512, so the shift by 9 divides it out again; a factor of 256
    // would halve a sample. The shift rounds negative values down, and the expected values must be
    // computed the same way to match exactly.
    const int gain = LdB<signed char>(-6).GetGain512();
    for (size_t i = 0; i < script.size(); ++i)
        ASSERT_EQ(memory->samples[i], (script[i] * gain) >> 9) << "sample " << i;
}

// Voice activation: the first 5 buffers are dropped; nothing is written
// until the first half of a buffer reaches the trigger; the second half of
// the buffer before goes first.
struct VoiceStartCase {
    const char* name;
    int onsetInBuffer; // frame of the loud buffer where the sound starts
    // Half a buffer is 2205 frames. A sound at a buffer's start follows 2205 quiet pre-roll
    // frames; one at frame 3000 comes 3000 - 2205 = 795 frames after the start of the half that is
    // written.
    int firstWrittenLoudFrame; // where the sound starts in what was written
};

class VoiceStartTest : public RecorderTest, public ::testing::WithParamInterface<VoiceStartCase> {};

TEST_P(VoiceStartTest, WritesThePreRollHalfThenTheSound)
{
    const VoiceStartCase& c = GetParam();
    constexpr int kSkipped = 5;
    constexpr int kQuietBuffers = 3;
    const int quietFrames = kQuietBuffers * kBufferFrames + c.onsetInBuffer;
    // Loud at first, but dropped while the input settles.
    const std::vector<int> script =
        PlayScript({{kSkipped * kBufferFrames, 30000}, {quietFrames, 0}, {3 * kBufferFrames, 30000}});
    // The onset as a frame of the whole script: 22050 + 13230 = 35280 for a sound at the buffer's
    // start, and 38280 for one at frame 3000.
    const size_t onset = static_cast<size_t>(kSkipped * kBufferFrames + quietFrames);

    auto* memory = new LMemorySink(kRate, 2);
    LSoundSink sink(memory);
    // The trigger is -50 dB and the flags are 0, so this starts in the waiting state and reports
    // "wait" in place of "record".
    ASSERT_TRUE(StartRecording(sink, 0, -50, 0));
    EXPECT_EQ(reports.events, std::vector<std::string>{"wait"});
    // Feeds the five loud buffers and the three quiet ones. If the settling buffers were not
    // dropped, their sound would start the recording here.
    StepBuffers(kSkipped + kQuietBuffers);
    // There is no event to wait for when nothing should happen, so a faulty write gets a short
    // time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink.GetFramesWritten(), 0) << "nothing is written while it waits";
    StepBuffers(3);
    ASSERT_TRUE(WaitForFrames(sink, kBufferFrames));
    EXPECT_TRUE(PumpUntil([&] { return reports.Has("record"); }, 5));
    recorder->Stop();

    // Whatever was written is the script from some frame on; find where the
    // loud part begins in it.
    ASSERT_FALSE(memory->samples.empty());
    int firstLoud = -1;
    // Scans whole frames. The script's two channels are not both zero in a loud frame, so the
    // first frame with a non-zero value is the true onset.
    for (size_t i = 0; i < memory->samples.size(); i += 2)
        if (memory->samples[i] != 0 || memory->samples[i + 1] != 0) {
            firstLoud = static_cast<int>(i / 2);
            break;
        }
    EXPECT_EQ(firstLoud, c.firstWrittenLoudFrame);
    // Works back to the script frame where writing began: 35280 - 2205 = 33075, or 38280 - 795 =
    // 37485. These are seven and a half and eight and a half buffers, the middle of the buffer
    // before the one that triggered. The factor 2 turns frames into samples.
    const size_t start = (onset - static_cast<size_t>(firstLoud)) * 2;
    // Keeps the comparison below from reading past the end of the script.
    ASSERT_LE(start + memory->samples.size(), script.size());
    EXPECT_TRUE(std::equal(memory->samples.begin(), memory->samples.end(), script.begin() + static_cast<long>(start)));
    EXPECT_EQ(reports.events.front(), "wait");
    EXPECT_TRUE(reports.Has("record"));
}

INSTANTIATE_TEST_SUITE_P(Onsets, VoiceStartTest,
                         ::testing::Values(
                             // Sound from the start of a buffer: the quiet second half
                             // of the buffer before is written first.
                             VoiceStartCase {"AtBufferStart", 0, kBufferFrames - kBufferFrames / 2},
                             // Sound late in a buffer: its first half is quiet, so the
                             // recorder waits one more buffer and then writes the
                             // second half of this one, which holds the onset.
                             VoiceStartCase {"LateInBuffer", 3000, 3000 - kBufferFrames / 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReleaseCase {
    int trigger;
    int release;
};

TEST_F(RecorderTest, ReleaseLevelIsFourBelowTheTriggerButNotBelowSilence)
{
    // Plain subtraction would give -129 for a trigger of -125; the level stops at -127, the floor
    // of the scale.
    const ReleaseCase cases[] = {{-50, -54}, {-125, -127}, {-127, -127}, {0, -4}};
    for (const ReleaseCase& c : cases) {
        LSoundSink sink(new LMemorySink(kRate, 2));
        ASSERT_TRUE(StartRecording(sink, 0, c.trigger, 0));
        EXPECT_EQ(recorder->GetReleaseLevel(), c.release) << "trigger " << c.trigger;
        // The same recorder is used for the next row, so this recording has to end first.
        recorder->Stop();
    }
}

TEST_F(RecorderTest, MaximumLengthStopsShortlyAfterIt)
{
    const std::vector<int> script = PlayScript({{20 * kBufferFrames, 20000}});
    auto* memory = new LMemorySink(kRate, 2);
    LSoundSink sink(memory);
    ASSERT_TRUE(StartRecording(sink, 1000));
    // The script lasts two seconds, twice the limit, so a recorder that ignored the limit would go
    // on writing and fail the upper bound below.
    StepBuffers(20, [&] { return reports.Has("stop"); });
    ASSERT_TRUE(PumpUntil([&] { return reports.Has("stop"); }, 10));
    EXPECT_EQ(recorder->GetState(), Recorder::kStateStopped);
    // The limit of 1000 ms is 44100 frames. The recorder goes past it by at least a frame and at
    // most three buffers, so the accepted count runs from 44101 to 57330.
    EXPECT_GT(sink.GetFramesWritten(), kRate);
    EXPECT_LE(sink.GetFramesWritten(), kRate + 3 * kBufferFrames);
    // The test has not called Stop: the recorder let go of the sink by itself when the limit ended
    // the recording.
    EXPECT_EQ(sink.GetReferenceCount(), 1);
}

TEST_F(RecorderTest, AutotrimCutsTheSilentTailAfterTheLastLoudBuffer)
{
    // Stored before Start, so the setting is in place for the whole recording.
    ASSERT_TRUE(LUserSettingSetString("Recorder", "Autotrim", "1"));
    const std::vector<int> script = PlayScript({{10 * kBufferFrames, 20000}, {10 * kBufferFrames, 0}});
    auto* memory = new LMemorySink(kRate, 2);
    LSoundSink sink(memory);
    // Recording still begins at once because of the default flags; the trigger level of -50 serves
    // here to tell loud buffers from silent ones.
    ASSERT_TRUE(StartRecording(sink, 0, -50));
    StepBuffers(20);
    ASSERT_TRUE(WaitForFrames(sink, 20 * kBufferFrames));
    // All 88200 frames have reached the sink before this call, so the cut is made on stopping, by
    // seeking the sink back. What remains is 44100 + 19845 = 63945 frames.
    recorder->Stop();
    // The last loud buffer ends at 1000 ms; 450 ms of the silence stay.
    EXPECT_EQ(sink.GetFramesWritten(), kRate + kRate * 450 / 1000);
    // Compares only as many samples as were kept, since the script is longer than the trimmed
    // recording.
    EXPECT_TRUE(std::equal(memory->samples.begin(), memory->samples.end(), script.begin()));
}

TEST_F(RecorderTest, WithoutAutotrimTheTailStays)
{
    const std::vector<int> script = PlayScript({{2 * kBufferFrames, 20000}, {4 * kBufferFrames, 0}});
    LSoundSink sink(new LMemorySink(kRate, 2));
    // The Autotrim setting is absent in this test's fresh home folder, so the four silent buffers
    // are kept.
    ASSERT_TRUE(StartRecording(sink, 0, -50));
    StepBuffers(6);
    ASSERT_TRUE(WaitForFrames(sink, 6 * kBufferFrames));
    EXPECT_TRUE(PumpUntil([&] { return reports.lastTime == 600; }, 5));
    recorder->Stop();
    EXPECT_EQ(sink.GetFramesWritten(), 6 * kBufferFrames);
}

TEST_F(RecorderTest, StalledDeviceEndsTheRecordingWithAReportAndClosesTheSink)
{
    const std::vector<int> script = PlayScript({{2 * kBufferFrames, 20000}});
    LSoundSink sink(new LMemorySink(kRate, 2));
    ASSERT_TRUE(StartRecording(sink));
    StepBuffers(2);
    ASSERT_TRUE(WaitForFrames(sink, 2 * kBufferFrames));
    // From here on a step lets a period pass without delivering audio, so the recorder has to
    // notice the lack of input by itself.
    NullAudioDevice::SetStalled(true);
    StepBuffers(3); // the driver hangs: periods pass without audio
    ASSERT_TRUE(PumpUntil([&] { return reports.Has("stop"); }, 10));
    EXPECT_TRUE(reports.Has("lost"));
    EXPECT_EQ(recorder->GetState(), Recorder::kStateStopped);
    EXPECT_EQ(sink.GetReferenceCount(), 1) << "the sink is closed";
    // The audio taken before the stall is kept in full.
    EXPECT_EQ(sink.GetFramesWritten(), 2 * kBufferFrames);
    recorder->Stop(); // nothing more to do, and no second report
    EXPECT_EQ(std::count(reports.events.begin(), reports.events.end(), "stop"), 1);
}

TEST_F(RecorderTest, SinkAtAnotherRateRecordsThroughARateConverter)
{
    const std::vector<int> script = PlayScript({{10 * kBufferFrames, 20000}});
    LSoundSink sink(new LMemorySink(48000, 2));
    ASSERT_TRUE(StartRecording(sink));
    StepBuffers(10);
    // The script is one second long, so about 48000 frames are due. The wait asks for less, so
    // that it does not depend on how many frames the converter still holds back.
    ASSERT_TRUE(WaitForFrames(sink, 40000));
    recorder->Stop();
    EXPECT_NEAR(sink.GetFramesWritten(), 48000, 1000);
}

TEST_F(RecorderTest, SinkInErrorIsRefusedAtOnce)
{
    // A default handle is an error sink. Start turns it down before it reports anything, so the
    // caller learns of it from the return value alone.
    LSoundSink errorSink;
    EXPECT_FALSE(StartRecording(errorSink));
    EXPECT_TRUE(reports.events.empty());
    recorder->Stop();
    EXPECT_TRUE(reports.events.empty()) << "stopping a stopped recorder reports nothing";
}

TEST_F(RecorderTest, MissingDeviceFailsAndClosesTheSink)
{
    // An unknown name gives a list index of -1, so the input cannot be opened. Start must still
    // release the sink, or the caller's handle would not be the last one.
    recorder->GetInput().device = LSoundRecordDevice("No such microphone", 0);
    LSoundSink sink(new LMemorySink(kRate, 2));
    EXPECT_FALSE(StartRecording(sink));
    EXPECT_EQ(recorder->GetState(), Recorder::kStateStopped);
    EXPECT_EQ(sink.GetReferenceCount(), 1);
    EXPECT_TRUE(reports.events.empty());
}

// An input whose device takes longer to open than the recorder waits.
class SlowInput : public LSoundRecDevice {
public:
    // The recorder template is instantiated with this class, so its call reaches this Open whether
    // or not the base function is virtual.
    bool Open(LSoundSink sink, LThread* thread)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return LSoundRecDevice::Open(sink, thread);
    }
};

TEST_F(RecorderTest, StartTimeOutJoinsTheThreadBeforeFailing)
{
    LSoundRecorderTemplate<SlowInput> slow;
    // Uses the device that works in the other tests, so the delay is the one reason for Start to
    // fail.
    slow.GetInput().device = recorder->GetInput().device;
    LSoundSink sink(new LMemorySink(kRate, 2));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.Start(sink, LSoundTime(0), LdB<signed char>(-127), LSoundTime(kNoSilenceLimitMs), 2));
    // Start gave up after waiting and did not refuse at once.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
    // The slow Open would succeed in the end. If Start returned without joining the thread, that
    // late success could begin recording into a sink the caller believes closed.
    EXPECT_FALSE(slow.IsRunning()) << "no thread is left recording";
    EXPECT_EQ(slow.GetState(), Recorder::kStateStopped);
    EXPECT_EQ(sink.GetReferenceCount(), 1) << "the sink is closed";
}

} // namespace
