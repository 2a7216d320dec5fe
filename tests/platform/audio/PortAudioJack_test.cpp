// Plays through PortAudio into JACK's dummy driver, so the real device path
// runs on machines without a sound card. Skipped when jackd cannot start.
#include "AudioDevice.h"
#include "AudioOutputUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <thread>

extern char** environ;

using namespace platform;

namespace {

pid_t Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JackServer {
public:
    JackServer()
    {
        // A server of our own name, so test programs running at the same time
        // never share (or stop) each other's server.
        const std::string name = "vorn-test-" + std::to_string(getpid());
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        mPid = Spawn({"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256"});
        if (mPid > 0) {
            pid_t waiter = Spawn({"jack_wait", "-s", name, "-w", "-t", "10"});
            mReady = waiter > 0 && WaitExit(waiter) == 0;
        }
    }
    ~JackServer()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            WaitExit(mPid);
        }
    }
    bool Ready() const { return mReady; }

private:
    pid_t mPid = -1;
    bool mReady = false;
};

uint32_t CountingRender(void* context, int32_t* buffer, uint32_t frames)
{
    auto* count = static_cast<std::atomic<uint64_t>*>(context);
    for (uint32_t i = 0; i < frames * 2; ++i)
        buffer[i] = 0;
    count->fetch_add(frames);
    return frames;
}

} // namespace

TEST(PortAudioJack, PlaysThroughTheDummyDriver)
{
    JackServer jack;
    if (!jack.Ready())
        GTEST_SKIP() << "jackd with the dummy driver could not start here";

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
    while (frames.load() < 44100 / 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    unit->Stop();
    unit->Uninitialize();
    EXPECT_GE(frames.load(), 44100u / 5);
}
