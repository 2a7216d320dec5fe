#include "AudioDevice.h"
#include "AudioOutputUnit.h"
#include "NullAudioDevice.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NULL_DEVICE_TEST_ASAN 1
#endif
#endif
#ifdef NULL_DEVICE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Renders a counting ramp: sample value = frame * 16 + channel + 1, and at most
// `limit` frames per call (to show that short fills are padded).
struct RampSource {
    int channels = 2;
    uint32_t limit = 1u << 30;
    bool scribble = false; // writes junk past the frames it says it filled
    std::atomic<uint32_t> next{0};
    std::atomic<int> calls{0};

    static uint32_t Render(void* context, int32_t* buffer, uint32_t frames)
    {
        auto* self = static_cast<RampSource*>(context);
        self->calls.fetch_add(1);
        const uint32_t n = std::min(frames, self->limit);
        if (self->scribble)
            std::fill(buffer + n * uint32_t(self->channels), buffer + frames * uint32_t(self->channels), 0x7777);
        for (uint32_t f = 0; f < n; ++f, self->next.fetch_add(1))
            for (int c = 0; c < self->channels; ++c)
                buffer[f * uint32_t(self->channels) + uint32_t(c)] = int32_t(self->next.load() * 16 + uint32_t(c) + 1);
        return n;
    }
};

// Bytes the process holds on the heap now.
size_t HeapBytes()
{
#ifdef NULL_DEVICE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NullAudioDevice::Reset();
        NullAudioDevice::SetRecording(true);
        AudioDevices::SetHardwareEnabled(false);
    }
    void TearDown() override { NullAudioDevice::Reset(); }

    std::unique_ptr<AudioOutputUnit> OpenStepped(int periodFrames, int deviceChannels)
    {
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
        NullAudioDevice::SetPeriodFrames(periodFrames);
        NullAudioDevice::SetOutputChannels(deviceChannels);
        return AudioOutputUnit::Open(AudioDevices::kNullOutputId);
    }
};

} // namespace

TEST_F(NullDeviceTest, NullDevicesAreListedAndDefaultWithoutSoundCards)
{
    auto list = AudioDevices::List();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Null output");
    EXPECT_EQ(list[0].outputChannels, 2);
    EXPECT_EQ(list[1].name, "Null input");
    EXPECT_EQ(list[1].outputChannels, 0);
    EXPECT_EQ(AudioDevices::DefaultOutput(), AudioDevices::kNullOutputId);
    EXPECT_EQ(AudioDevices::DefaultInput(), AudioDevices::kNullInputId);
    EXPECT_EQ(AudioOutputUnit::Open(12345), nullptr);
}

TEST_F(NullDeviceTest, SteppedDeviceRecordsExactlyWhatWasRendered)
{
    auto unit = OpenStepped(64, 2);
    ASSERT_NE(unit, nullptr);
    RampSource ramp;
    ASSERT_TRUE(unit->SetFormat(44100, 2));
    unit->SetRenderCallback(&RampSource::Render, &ramp);
    ASSERT_TRUE(unit->Initialize());
    EXPECT_FALSE(NullAudioDevice::Step(1)); // not started yet
    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(NullAudioDevice::Step(3));
    auto rec = NullAudioDevice::TakeRecorded();
    ASSERT_EQ(rec.size(), 3u * 64u * 2u);
    for (size_t f = 0; f < 192; ++f) {
        ASSERT_EQ(rec[2 * f], int32_t(f * 16 + 1));
        ASSERT_EQ(rec[2 * f + 1], int32_t(f * 16 + 2));
    }
    EXPECT_EQ(ramp.calls.load(), 3);
    unit->Stop();
    EXPECT_FALSE(NullAudioDevice::Step(1));
}

// The program never asks for a recording (VORN_NULL_OUTPUT_WAV writes a file
// instead): on a machine without a sound card, minutes of playing on the null
// output keep nothing in memory.
TEST_F(NullDeviceTest, PlayingForMinutesWithoutRecordingKeepsNoAudio)
{
    NullAudioDevice::Reset();
    EXPECT_FALSE(NullAudioDevice::IsRecording()) << "off unless a test turns it on";
    constexpr int kPeriod = 8192;
    auto unit = OpenStepped(kPeriod, 2);
    ASSERT_NE(unit, nullptr);
    RampSource ramp;
    ASSERT_TRUE(unit->SetFormat(44100, 2));
    unit->SetRenderCallback(&RampSource::Render, &ramp);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(NullAudioDevice::Step(4));
    const size_t before = HeapBytes();
    // Three minutes and a half: past the cap of every recording.
    const int periods = 210 * 44100 / kPeriod;
    for (int done = 0; done < periods; done += 100)
        ASSERT_TRUE(NullAudioDevice::Step(std::min(100, periods - done)));
    const size_t after = HeapBytes();
    EXPECT_LT(after, before + (1u << 20)) << "heap grew by " << (after - before) / 1024 << " KiB";
    EXPECT_EQ(NullAudioDevice::RenderedFrames(), uint64_t(periods + 4) * kPeriod);
    EXPECT_TRUE(NullAudioDevice::TakeRecorded().empty());
    EXPECT_TRUE(NullAudioDevice::TakeRecorded(AudioDevices::kNullOutputId).empty());
    EXPECT_TRUE(static_cast<NullOutputUnit*>(unit.get())->TakeRecorded().empty());
    unit->Stop();
}

TEST_F(NullDeviceTest, ShortFillsArePaddedWithSilence)
{
    // Whether the callback renders straight into the device frames (two
    // channels on two) or through the channel map (two on four), what it did
    // not fill is silent: not what it scribbled there, nor the last period.
    for (int deviceChannels : {2, 4}) {
        auto unit = OpenStepped(32, deviceChannels);
        RampSource ramp;
        ramp.limit = 10;
        ramp.scribble = true;
        ASSERT_TRUE(unit->SetFormat(48000, 2));
        unit->SetRenderCallback(&RampSource::Render, &ramp);
        ASSERT_TRUE(unit->Initialize());
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(NullAudioDevice::Step(1));
        ramp.limit = 5;
        ASSERT_TRUE(NullAudioDevice::Step(1));
        auto rec = NullAudioDevice::TakeRecorded();
        const size_t width = size_t(deviceChannels);
        ASSERT_EQ(rec.size(), 2 * 32 * width);
        for (size_t f = 0; f < 64; ++f)
            for (size_t c = 0; c < width; ++c) {
                const size_t ramped = f < 10 ? f : f - 32 + 10;
                const bool filled = c < 2 && (f < 10 || (f >= 32 && f < 37));
                ASSERT_EQ(rec[f * width + c], filled ? int32_t(ramped * 16 + c + 1) : 0)
                    << deviceChannels << " device channels, frame " << f << " channel " << c;
            }
        unit->Stop();
    }
}

struct MapCase {
    int sourceChannels;
    std::vector<int> map;
    // expected device frame 0 (4 device channels); source frame 0 is
    // channel c -> c + 1
    std::vector<int32_t> deviceFrame;
};

TEST_F(NullDeviceTest, ChannelMapRoutesSourceChannelsToDeviceChannels)
{
    const MapCase cases[] = {
        {2, {}, {1, 2, 0, 0}},             // default: in order
        {2, {2, 3}, {0, 0, 1, 2}},         // second pair
        {2, {1, 0}, {2, 1, 0, 0}},         // swapped
        {1, {3}, {0, 0, 0, 1}},            // mono to one channel
        {2, {-1, 1}, {0, 2, 0, 0}},        // first dropped
        {4, {0, 1, 2, 3}, {1, 2, 3, 4}},   // four-channel mix
    };
    for (const MapCase& c : cases) {
        auto unit = OpenStepped(16, 4);
        RampSource ramp;
        ramp.channels = c.sourceChannels;
        ASSERT_TRUE(unit->SetFormat(44100, c.sourceChannels));
        if (!c.map.empty()) {
            ASSERT_TRUE(unit->SetChannelMap(c.map));
        }
        unit->SetRenderCallback(&RampSource::Render, &ramp);
        ASSERT_TRUE(unit->Initialize());
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(NullAudioDevice::Step(1));
        auto rec = NullAudioDevice::TakeRecorded();
        ASSERT_GE(rec.size(), 4u);
        EXPECT_EQ(std::vector<int32_t>(rec.begin(), rec.begin() + 4), c.deviceFrame)
            << "source channels " << c.sourceChannels;
    }
}

TEST_F(NullDeviceTest, ChannelMapRejectsChannelsTheDeviceLacks)
{
    auto unit = OpenStepped(16, 2);
    ASSERT_TRUE(unit->SetFormat(44100, 2));
    EXPECT_FALSE(unit->SetChannelMap({0, 2}));
    EXPECT_EQ(unit->ChannelMap(), (std::vector<int>{0, 1}));
}

TEST_F(NullDeviceTest, RefusedRateIsReported)
{
    NullAudioDevice::SetRefusedRates({22050});
    auto unit = OpenStepped(16, 2);
    EXPECT_FALSE(unit->SetFormat(22050, 2));
    EXPECT_EQ(unit->Rate(), 44100);
    EXPECT_TRUE(unit->SetFormat(48000, 1));
    EXPECT_EQ(unit->Channels(), 1);
}

TEST_F(NullDeviceTest, StalledDeviceRendersNothing)
{
    auto unit = OpenStepped(16, 2);
    RampSource ramp;
    unit->SetRenderCallback(&RampSource::Render, &ramp);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    NullAudioDevice::SetStalled(true);
    ASSERT_TRUE(NullAudioDevice::Step(2));
    EXPECT_EQ(ramp.calls.load(), 0);
    EXPECT_TRUE(NullAudioDevice::TakeRecorded().empty());
    NullAudioDevice::SetStalled(false);
    ASSERT_TRUE(NullAudioDevice::Step(1));
    EXPECT_EQ(ramp.calls.load(), 1);
}

TEST_F(NullDeviceTest, PacedDeviceRunsAtTheClockRate)
{
    NullAudioDevice::SetPeriodFrames(441);
    auto unit = AudioOutputUnit::Open(AudioDevices::kNullOutputId);
    RampSource ramp;
    unit->SetRenderCallback(&RampSource::Render, &ramp);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // 30 periods of 10 ms
    unit->Stop();
    const int calls = ramp.calls.load();
    EXPECT_GE(calls, 10);  // generous: the machine may be loaded
    EXPECT_LE(calls, 40);  // but never faster than the clock
    unit->Uninitialize();
}

TEST_F(NullDeviceTest, PacedOutputKeepsTimeOverSecondsOnAThreadOfItsOwnName)
{
    // Every period is rendered or, when the thread woke too late, counted as
    // missed: together they follow the clock without drift.
    NullAudioDevice::SetPeriodFrames(441);
    auto unit = AudioOutputUnit::Open(AudioDevices::kNullOutputId);
    struct Named {
        std::atomic<int> calls{0};
        std::atomic<std::chrono::steady_clock::rep> lastCall{0};
        char name[16] = {};
        static uint32_t Render(void* context, int32_t*, uint32_t frames)
        {
            auto* self = static_cast<Named*>(context);
            if (self->calls.fetch_add(1) == 0)
                pthread_getname_np(pthread_self(), self->name, sizeof self->name);
            self->lastCall = std::chrono::steady_clock::now().time_since_epoch().count();
            return frames;
        }
    } named;
    unit->SetRenderCallback(&Named::Render, &named);
    ASSERT_TRUE(unit->Initialize());
    const auto from = std::chrono::steady_clock::now();
    ASSERT_TRUE(unit->Start());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // A clock thread that wakes late counts the periods it missed up to its
    // waking, which may come after the stop was asked for: by its last render
    // the periods had reached that render's time (less a few), however long
    // the thread or this one waited for a core, and they never pass the time
    // the stop returned.
    unit->Stop();
    const double stopped = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    const double lastRender = std::chrono::duration<double>(std::chrono::steady_clock::time_point(
                                                                std::chrono::steady_clock::duration(named.lastCall.load())) -
                                                            from)
                                  .count();
    const double periods = double(named.calls.load()) + double(unit->Xruns().underruns);
    EXPECT_GE(lastRender, 2.5) << "the clock thread stopped rendering early";
    EXPECT_GE(periods, lastRender * 100 - 3) << named.calls.load() << " rendered by " << lastRender << " s";
    EXPECT_LE(periods, stopped * 100 + 1) << named.calls.load() << " rendered in " << stopped << " s";
    EXPECT_STREQ(named.name, NullAudioDevice::kOutputName);
    unit->Uninitialize();
}

namespace {

struct Capture {
    std::vector<int32_t> samples;
    static void Take(void* context, const int32_t* buffer, uint32_t frames)
    {
        auto* self = static_cast<Capture*>(context);
        self->samples.insert(self->samples.end(), buffer, buffer + frames * self->channels);
    }
    uint32_t channels = 2;
};

} // namespace

TEST_F(NullDeviceTest, NullInputDeliversTheScriptThenSilence)
{
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
    NullAudioDevice::SetPeriodFrames(16);
    std::vector<int32_t> script;
    for (int32_t f = 0; f < 20; ++f) {
        script.push_back(100 + f); // left
        script.push_back(-100 - f); // right
    }
    NullAudioDevice::SetInputScript(script);
    auto unit = AudioInputUnit::Open(AudioDevices::kNullInputId);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->SetFormat(48000, 1, 0)); // the device runs at its own rate
    EXPECT_FALSE(unit->SetFormat(44100, 2, 1)); // only two channels
    ASSERT_TRUE(unit->SetFormat(44100, 1, 1));  // the right channel alone
    Capture capture;
    capture.channels = 1;
    unit->SetCaptureCallback(&Capture::Take, &capture);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(NullAudioDevice::Step(2));
    ASSERT_EQ(capture.samples.size(), 32u);
    for (size_t f = 0; f < 20; ++f)
        EXPECT_EQ(capture.samples[f], -100 - int32_t(f));
    for (size_t f = 20; f < 32; ++f)
        EXPECT_EQ(capture.samples[f], 0);
    NullAudioDevice::SetStalled(true);
    ASSERT_TRUE(NullAudioDevice::Step(1));
    EXPECT_EQ(capture.samples.size(), 32u); // a stalled device captures nothing
}

TEST_F(NullDeviceTest, TheSecondNullOutputIsListedOnlyWhenAsked)
{
    auto names = [] {
        std::vector<std::string> out;
        for (const AudioDeviceInfo& d : AudioDevices::List())
            out.push_back(d.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Null output", "Null input"}));
    EXPECT_EQ(AudioOutputUnit::Open(AudioDevices::kNullSecondOutputId), nullptr);
    NullAudioDevice::SetSecondOutputListed(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"Null output", "Null input", "Null output 2"}));
    auto unit = AudioOutputUnit::Open(AudioDevices::kNullSecondOutputId);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->DeviceId(), AudioDevices::kNullSecondOutputId);
    NullAudioDevice::Reset();
    EXPECT_FALSE(NullAudioDevice::IsSecondOutputListed());
}

// Two units running at once, on two devices and two on one device: each
// device's and each unit's recording holds its own ramp only, while the
// recording of all null outputs holds every period.
TEST_F(NullDeviceTest, EachDeviceAndEachUnitRecordsWhatItRendered)
{
    NullAudioDevice::SetSecondOutputListed(true);
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
    NullAudioDevice::SetPeriodFrames(32);
    struct Running {
        std::unique_ptr<AudioOutputUnit> unit;
        RampSource ramp;
    };
    const uint32_t devices[] = {AudioDevices::kNullOutputId, AudioDevices::kNullSecondOutputId,
                                AudioDevices::kNullOutputId};
    std::vector<std::unique_ptr<Running>> units;
    for (uint32_t id : devices) {
        auto r = std::make_unique<Running>();
        r->unit = AudioOutputUnit::Open(id);
        ASSERT_NE(r->unit, nullptr);
        // Each unit's ramp starts at its own offset, so whose frames are whose shows.
        r->ramp.next = uint32_t(units.size()) * 100000;
        r->unit->SetRenderCallback(&RampSource::Render, &r->ramp);
        ASSERT_TRUE(r->unit->Initialize());
        ASSERT_TRUE(r->unit->Start());
        units.push_back(std::move(r));
    }
    ASSERT_TRUE(NullAudioDevice::Step(2));

    auto isRampFrom = [](const std::vector<int32_t>& rec, uint32_t first) {
        for (size_t f = 0; f < rec.size() / 2; ++f)
            if (rec[2 * f] != int32_t((first + f) * 16 + 1))
                return false;
        return true;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        auto* null = dynamic_cast<NullOutputUnit*>(units[i]->unit.get());
        ASSERT_NE(null, nullptr);
        const std::vector<int32_t> own = null->TakeRecorded();
        ASSERT_EQ(own.size(), 2u * 32u * 2u) << "unit " << i;
        EXPECT_TRUE(isRampFrom(own, uint32_t(i) * 100000)) << "unit " << i;
        EXPECT_TRUE(null->TakeRecorded().empty()) << "taken once";
    }
    const std::vector<int32_t> second = NullAudioDevice::TakeRecorded(AudioDevices::kNullSecondOutputId);
    ASSERT_EQ(second.size(), 2u * 32u * 2u);
    EXPECT_TRUE(isRampFrom(second, 100000)) << "the second device heard its one unit only";
    EXPECT_EQ(NullAudioDevice::TakeRecorded(AudioDevices::kNullOutputId).size(), 2u * 2u * 32u * 2u)
        << "the first device heard both of its units";
    EXPECT_EQ(NullAudioDevice::TakeRecorded().size(), 3u * 2u * 32u * 2u);
    EXPECT_TRUE(NullAudioDevice::TakeRecorded(AudioDevices::kNullSecondOutputId).empty());
}

TEST_F(NullDeviceTest, XrunsAreCountedPerDeviceFromInjectedFlagsAndMissedPeriods)
{
    NullAudioDevice::SetSecondOutputListed(true);
    auto unit = OpenStepped(16, 2);
    auto second = AudioOutputUnit::Open(AudioDevices::kNullSecondOutputId);
    ASSERT_NE(second, nullptr);
    RampSource ramp;
    RampSource other;
    unit->SetRenderCallback(&RampSource::Render, &ramp);
    second->SetRenderCallback(&RampSource::Render, &other);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(second->Initialize());
    ASSERT_TRUE(unit->Start());
    EXPECT_EQ(unit->Xruns(), AudioXruns {});

    // Flags injected while only the first output runs reach only its device,
    // with its next period.
    NullAudioDevice::InjectXruns(2, 1);
    EXPECT_EQ(unit->Xruns(), AudioXruns {});
    ASSERT_TRUE(NullAudioDevice::Step(1));
    EXPECT_EQ(unit->Xruns(), (AudioXruns {2, 1}));
    ASSERT_TRUE(second->Start());
    ASSERT_TRUE(NullAudioDevice::Step(1));
    EXPECT_EQ(second->Xruns(), AudioXruns {});

    // Every period a stalled device misses is an underrun of each device.
    NullAudioDevice::SetStalled(true);
    ASSERT_TRUE(NullAudioDevice::Step(3));
    NullAudioDevice::SetStalled(false);
    EXPECT_EQ(unit->Xruns(), (AudioXruns {5, 1}));
    EXPECT_EQ(second->Xruns(), (AudioXruns {3, 0}));
    EXPECT_EQ(NullAudioDevice::Xruns(AudioDevices::kNullOutputId), (AudioXruns {5, 1}));

    // Counted per device: a unit opened anew on it reads the same count.
    unit->Stop();
    unit.reset();
    auto again = OpenStepped(16, 2);
    EXPECT_EQ(again->Xruns(), (AudioXruns {5, 1}));
    NullAudioDevice::Reset();
    EXPECT_EQ(again->Xruns(), AudioXruns {});
}

TEST_F(NullDeviceTest, StopWaitsForAPeriodInProgress)
{
    // The owner changes what the callback reads once Stop returns, so Stop
    // must not return while a period is still being rendered.
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
    NullAudioDevice::SetPeriodFrames(64);
    auto unit = AudioOutputUnit::Open(AudioDevices::kNullOutputId);
    struct Slow {
        std::atomic<bool> inside{false};
        std::atomic<bool> entered{false};
        static uint32_t Render(void* context, int32_t*, uint32_t)
        {
            auto* self = static_cast<Slow*>(context);
            self->inside.store(true);
            self->entered.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            self->inside.store(false);
            return 0;
        }
    } slow;
    unit->SetRenderCallback(&Slow::Render, &slow);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    while (!slow.entered.load())
        std::this_thread::yield();
    unit->Stop();
    EXPECT_FALSE(slow.inside.load());
}
