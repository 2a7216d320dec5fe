// The real-time path under live changes (see support/ConsoleSoak.h): what the
// device played must have no hole and no jump beyond what the fades allow.
// Only a host whose feeder alone cannot make audio in real time skips the
// verdict. VORN_SOAK_SECONDS lengthens the run (default 3 s).
// Jumps are judged in every build against the same bound (the steps at a
// hole's edges count as the hole's), holes in a release build. A deck chain
// change holds the player lock only to cut the queue and hand over a chain
// prepared ahead (about a millisecond under the sanitizers), but on a busy
// host a sanitized feeder is still starved for a second or more now and then,
// so holes in a sanitizer build are figures unless VORN_SOAK_STRICT=1 asks for
// them (bench/ConsoleSoak_bench: release verdict).
// Also: the xruns a device reports reach the console's listener.
#include "DJConsole.h"

#include "AudioDevice.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "support/ConsoleSoak.h"
#include "support/DeckTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using platform::NullAudioDevice;

namespace {

constexpr int kBeat = 22050; // 120 BPM

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool HolesJudged()
{
    const char* strict = std::getenv("VORN_SOAK_STRICT");
    return !kSanitized || (strict != nullptr && std::strcmp(strict, "1") == 0);
}

class XrunListener : public DJConsoleNotify {
public:
    void djcntfXruns(const DJConsoleXruns& counts) override { reports.push_back(counts); }
    std::vector<DJConsoleXruns> reports;
};

class ConsoleSoakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::AudioDevices::SetHardwareEnabled(false);
        NullAudioDevice::Reset();
        NullAudioDevice::SetPeriodFrames(consolesoak::kPeriodFrames);
        LThreadRunOnMainThread::Init();
    }
    void TearDown() override
    {
        console.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }
    void MakeConsole()
    {
        console = std::make_unique<DJConsole>();
        console->SetNotify(&listener);
        console->AddDeck(kDeckA);
        console->AddDeck(kDeckB);
    }
    DJDeck& A() { return *console->GetDeck(kDeckA); }
    DJDeck& B() { return *console->GetDeck(kDeckB); }

    DeckFixtureFolder folder;
    XrunListener listener;
    std::unique_ptr<DJConsole> console;
};

} // namespace

TEST(ConsoleSoak, LiveChangesUnderLoadLeaveNoHoleOrJumpInWhatTheDevicePlayed)
{
    DeckFixtureFolder folder;
    const consolesoak::Figures r = consolesoak::Run(folder.folder.string(), consolesoak::SecondsFromEnvironment(3));
    ASSERT_TRUE(r.error.empty()) << r.error;
    RecordProperty("holes", int(r.holes.size()));
    RecordProperty("longest_silent_run", r.longestHole);
    RecordProperty("largest_jump_permille", int(r.largestJump * 1000));
    RecordProperty("feeder_cpu_permille", int(r.feederCpuShare * 1000));
    std::printf("%s\n", r.Summary().c_str());
    // Only a host whose feeder alone needs more CPU time than the audio it
    // makes lasts cannot keep the device's clock; then the figures say
    // nothing about the engine.
    if (r.HostTooSlow())
        GTEST_SKIP() << "the feeder needs more CPU time than real time on this host: " << r.Summary();
    if (HolesJudged())
        EXPECT_TRUE(r.holes.empty()) << r.Summary() << "\n" << r.Explain();
    else if (!r.holes.empty())
        std::printf("sanitizer build, holes not judged:\n%s\n", r.Explain().c_str());
    EXPECT_LE(r.largestJump, consolesoak::kLargestFadedJump) << r.Summary() << "\n" << r.Explain();
}

TEST_F(ConsoleSoakTest, XrunsTheDeviceReportsReachTheListener)
{
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
    MakeConsole();
    const std::string a = folder.Sox("a.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "5", "sine", "440"});
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeat, 0));
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());

    console->tmntfTimer();
    EXPECT_TRUE(listener.reports.empty()) << "no xruns, no report";
    NullAudioDevice::InjectXruns(2, 1);
    ASSERT_TRUE(NullAudioDevice::Step(1));
    NullAudioDevice::SetStalled(true);
    ASSERT_TRUE(NullAudioDevice::Step(3));
    NullAudioDevice::SetStalled(false);
    console->tmntfTimer();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].mainUnderruns, 5u);
    EXPECT_EQ(listener.reports[0].mainOverruns, 1u);
    EXPECT_EQ(console->GetXruns(), listener.reports[0]);
    console->tmntfTimer();
    EXPECT_EQ(listener.reports.size(), 1u) << "reported once until the counts grow";
}
