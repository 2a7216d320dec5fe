// Plays through PortAudio into JACK's dummy driver, so the real device path
// runs on machines without a sound card. Skipped when jackd cannot start.
#include "AudioDevice.h"
#include "AudioOutputUnit.h"
#include "PortAudioBackend.h"

#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <thread>


using namespace platform;

namespace {


// PortAudio is started once per process and binds to the server it finds
// then, so every test of this program plays through one server.
JackTestServer& SharedJack()
{
    // Built on the first call and kept until the process exits, so a run that filters out the JACK
    // tests never starts a server.
    static JackTestServer server;
    return server;
}

// Context must point to a bare std::atomic<uint64_t>, unlike CountingMonoRender, which takes a
// Counter. The count is atomic because the test thread polls it while rendering goes on.
uint32_t CountingRender(void* context, int32_t* buffer, uint32_t frames)
{
    auto* count = static_cast<std::atomic<uint64_t>*>(context);
    // Two interleaved samples per frame, so this fits only a unit whose format has two channels.
    for (uint32_t i = 0; i < frames * 2; ++i)
        buffer[i] = 0;
    count->fetch_add(frames);
    return frames;
}

} // namespace

TEST(PortAudioJack, PlaysThroughTheDummyDriver)
{
    JackTestServer& jack = SharedJack();
    ASSERT_TRUE(jack.Ready()) << jack.Failure();

    // Stays kNoDevice when nothing matches, which the assertion after the loop turns into a clear
    // failure.
    uint32_t jackId = AudioDevices::kNoDevice;
    for (const AudioDeviceInfo& d : AudioDevices::List())
        if (d.outputChannels > 0 && d.id != AudioDevices::kNullOutputId && d.name == "system")
            jackId = d.id;
    ASSERT_NE(jackId, AudioDevices::kNoDevice) << "JACK's system device is not listed";
    EXPECT_EQ(AudioDevices::DefaultOutput(), jackId);

    auto unit = AudioOutputUnit::Open(jackId);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->DeviceChannels(), 2);
    ASSERT_TRUE(unit->SetFormat(44100, 2));
    std::atomic<uint64_t> frames{0};
    unit->SetRenderCallback(&CountingRender, &frames);
    ASSERT_TRUE(unit->Initialize());
    ASSERT_TRUE(unit->Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // 44100 / 5 is 8820 frames, 0.2 s of audio. The deadline only ends the wait: a silent device
    // still reaches Stop and then fails the frame count check.
    while (frames.load() < 44100 / 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The unit holds the address of frames, which is declared later and so destroyed first.
    // Rendering has to end before the test returns.
    unit->Stop();
    unit->Uninitialize();
    EXPECT_GE(frames.load(), 44100u / 5);
}

namespace {

struct Counter {
    std::atomic<uint64_t> frames{0};
};

// Writes one sample per frame, matching the single channel that OpenMono sets.
uint32_t CountingMonoRender(void* context, int32_t* buffer, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        buffer[i] = 0;
    static_cast<Counter*>(context)->frames.fetch_add(frames);
    return frames;
}

// Tests the condition before the deadline, so it is checked at least once, and gives up after
// about five seconds.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

uint32_t JackSystemDevice()
{
    for (const AudioDeviceInfo& d : AudioDevices::List())
        if (d.outputChannels > 0 && d.id != AudioDevices::kNullOutputId && d.name == "system")
            return d.id;
    return AudioDevices::kNoDevice;
}

// Returns a unit that is initialized but not started, its one source channel routed to
// deviceChannel, or null if any step fails. The unit keeps a pointer to counter, which must
// outlive it.
std::unique_ptr<AudioOutputUnit> OpenMono(uint32_t id, int deviceChannel, Counter& counter)
{
    auto unit = AudioOutputUnit::Open(id);
    if (!unit || !unit->SetFormat(44100, 1) || !unit->SetChannelMap({deviceChannel}))
        return nullptr;
    unit->SetRenderCallback(&CountingMonoRender, &counter);
    if (!unit->Initialize())
        return nullptr;
    return unit;
}

} // namespace

TEST(PortAudioJack, UnitsOnOneDeviceShareOneStreamAndStopIndependently)
{
    JackTestServer& jack = SharedJack();
    ASSERT_TRUE(jack.Ready()) << jack.Failure();
    const uint32_t id = JackSystemDevice();
    ASSERT_NE(id, AudioDevices::kNoDevice) << "JACK's system device is not listed";

    // Declared before the units so that they are destroyed after them, even when an assertion
    // leaves the test early.
    Counter left;
    Counter right;
    auto a = OpenMono(id, 0, left);
    ASSERT_NE(a, nullptr);
    auto b = OpenMono(id, 1, right);
    ASSERT_NE(b, nullptr);
    // Initialize alone opens the stream: neither unit has started yet.
    EXPECT_EQ(PortAudioBackend::OpenOutputStreams(), 1);

    // Both play at once through the one stream.
    ASSERT_TRUE(a->Start());
    ASSERT_TRUE(b->Start());
    EXPECT_TRUE(WaitFor([&] { return left.frames.load() >= 4410 && right.frames.load() >= 4410; }));

    // A stopped unit is no longer asked for audio; the other keeps playing.
    a->Stop();
    EXPECT_FALSE(a->IsRunning());
    EXPECT_TRUE(b->IsRunning());
    // Read after Stop has returned. The exact comparison below holds only if no render of this
    // unit runs from here on.
    const uint64_t leftAtStop = left.frames.load();
    const uint64_t rightAtStop = right.frames.load();
    // 8820 more frames give a stray render of the stopped unit 0.2 s to show up.
    EXPECT_TRUE(WaitFor([&] { return right.frames.load() >= rightAtStop + 8820; }));
    EXPECT_EQ(left.frames.load(), leftAtStop);

    // Restarted, it plays again; uninitialised, the other still plays.
    ASSERT_TRUE(a->Start());
    // Counters are not reset by a restart, so progress is measured from the value at the stop.
    EXPECT_TRUE(WaitFor([&] { return left.frames.load() >= leftAtStop + 4410; }));
    // Called while the unit is still running, without a Stop first.
    a->Uninitialize();
    EXPECT_EQ(PortAudioBackend::OpenOutputStreams(), 1);
    const uint64_t rightNow = right.frames.load();
    EXPECT_TRUE(WaitFor([&] { return right.frames.load() >= rightNow + 4410; }));

    // The stream closes with the last unit.
    b->Uninitialize();
    EXPECT_EQ(PortAudioBackend::OpenOutputStreams(), 0);
}

TEST(PortAudioJack, UnitJoiningAnOpenStreamTakesItsRate)
{
    JackTestServer& jack = SharedJack();
    ASSERT_TRUE(jack.Ready()) << jack.Failure();
    const uint32_t id = JackSystemDevice();
    ASSERT_NE(id, AudioDevices::kNoDevice) << "JACK's system device is not listed";

    Counter first;
    auto a = OpenMono(id, 0, first);
    ASSERT_NE(a, nullptr);
    auto b = AudioOutputUnit::Open(id);
    ASSERT_NE(b, nullptr);
    // The open stream already runs at 44100, so another rate is refused at once, before
    // Initialize. The channel count may differ from the first unit's.
    EXPECT_FALSE(b->SetFormat(48000, 2));
    EXPECT_TRUE(b->SetFormat(44100, 2));
    ASSERT_TRUE(b->Initialize());
    EXPECT_EQ(PortAudioBackend::OpenOutputStreams(), 1);
    b.reset(); // a unit destroyed while open leaves the stream to the others
    // Reaching zero here shows that the destroyed unit gave up its share of the stream.
    a->Uninitialize();
    EXPECT_EQ(PortAudioBackend::OpenOutputStreams(), 0);
}

TEST(PortAudioBackend, OverlappingChannelsAddUpAndStayInRange)
{
    // Held in 64 bits so that max + 5 is a real sum of 2147483652, which must be stored as
    // 2147483647, rather than an overflow in the test itself.
    const int64_t max = INT32_MAX;
    const int64_t min = INT32_MIN;
    const int64_t sums[] = {0, 1000 + 2000, max + 5, min - 5, max, min, -3000 + 1000};
    int32_t out[7] = {};
    PortAudioBackend::StoreClamped(sums, out, 7);
    const int32_t expected[] = {0, 3000, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, -2000};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}
