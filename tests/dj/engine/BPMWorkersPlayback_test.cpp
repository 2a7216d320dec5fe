// Background tempo detection never delays the audio: two decks' players run
// on the null output, paced by its real-time clock, while four BPM workers
// analyse generated tracks; neither player may run short of audio. Each
// worker holds its result until the output has rendered past the moment its
// detection began, so the detections and the playback overlap by
// construction, however fast or slow the machine is.
#include "../../audio/graph/PlayerTestSupport.h"
#include "support/EngineTestSupport.h"

#include "LBeatDetection.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LThreadRunOnMainThread.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using platform::NullAudioDevice;

namespace {

// The sanitizers slow every access of the feeders several times over, and
// on a loaded machine the decks then miss periods that an optimised build
// keeps: there the real-time playback is printed, not judged (CI judges it
// in the optimised tree), and the detections still are.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderrunsJudged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderrunsJudged = false;
#else
constexpr bool kUnderrunsJudged = true;
#endif
#else
constexpr bool kUnderrunsJudged = true;
#endif

using Player = LSoundPlayerTemplate<LSoundPlayerDevice>;

constexpr int kDecks = 2;
constexpr int kWorkers = 4;
constexpr int kTrackSeconds = 60;
constexpr int kPlaySeconds = 600; // outlasts the detections
constexpr int kPeriodFrames = 512;

std::atomic<int> gDetecting{0};
std::atomic<int> gOverlapped{0};

// The real detection, whose result is held until the output has rendered
// two more periods than when the detection began.
LProcessResult DetectWhilePlaying(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    const std::uint64_t before = NullAudioDevice::RenderedFrames();
    ++gDetecting;
    const LProcessResult result = Process(job, record);
    while (NullAudioDevice::RenderedFrames() < before + 2 * kPeriodFrames && !job.IsToStop())
        std::this_thread::yield();
    if (NullAudioDevice::RenderedFrames() >= before + 2 * kPeriodFrames)
        ++gOverlapped;
    return result;
}

class PlaybackWithBPMWorkers : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        NullDeviceFixture::SetUp();
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
        NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        LThreadRunOnMainThread::Init();
        BPMDatabaseInit();
        gDetecting = 0;
        gOverlapped = 0;
        VBPMProcessor::SetDetectFunction(DetectWhilePlaying);
    }
    void TearDown() override
    {
        VBPMProcessor::SetDetectFunction(nullptr);
        enginetest::DeliverQueued();
        LThreadRunOnMainThread::Destroy();
        NullDeviceFixture::TearDown();
    }

    enginetest::TempHome home;
};

} // namespace

TEST_F(PlaybackWithBPMWorkers, TwoDecksPlayWithoutUnderrunsWhileFourWorkersDetect)
{
    std::vector<std::string> tracks;
    for (int i = 0; i < kWorkers; ++i) {
        tracks.push_back(home.Path("track" + std::to_string(i) + ".wav"));
        ASSERT_TRUE(enginetest::WriteBeatTrack(tracks.back(), 100 + 10 * i, kTrackSeconds));
    }
    enginetest::NotifyRecorder results;
    VBPMManager manager(8);
    ASSERT_EQ(manager.GetWorkerCount(), unsigned(kWorkers));

    std::unique_ptr<Player> players[kDecks];
    for (int deck = 0; deck < kDecks; ++deck) {
        players[deck] = std::make_unique<Player>();
        players[deck]->notifyValue = deck;
        LSoundSource source(new LSineSource(44100 * kPlaySeconds, 2, 200000, 100 + deck));
        ASSERT_TRUE(players[deck]->Start(source, 0));
    }
    for (const std::string& track : tracks) {
        LProcessBPMDetectionData record;
        EXPECT_EQ(manager.AddToBPMQueue(track.c_str(), record, &results, kBPMPriorityBackground, false, true), 0);
    }
    ASSERT_TRUE(enginetest::WaitUntil([&] { return gDetecting.load() == kWorkers; }))
        << "every track got a worker";
    ASSERT_TRUE(enginetest::WaitUntil([&] { return results.Count(kNotifyBPMResult) == size_t(kWorkers); }));
    EXPECT_EQ(gOverlapped.load(), kWorkers) << "every detection ran while the decks played";

    for (int deck = 0; deck < kDecks; ++deck) {
        if (kUnderrunsJudged)
            EXPECT_EQ(players[deck]->GetPlayer().GetUnderrunCount(), 0u) << "deck " << deck;
        else
            std::printf("Sanitized build, underruns not judged: deck %d had %llu\n", deck,
                        static_cast<unsigned long long>(players[deck]->GetPlayer().GetUnderrunCount()));
    }
    for (auto& player : players)
        player.reset();
    // The detections were right while the decks played.
    for (const auto& r : results.received) {
        VBPMResult result;
        ASSERT_EQ(r.bytes.size(), sizeof result);
        std::memcpy(&result, r.bytes.data(), sizeof result);
        const std::string path = result.path;
        const double bpm = 100 + 10 * (path[path.size() - 5] - '0');
        EXPECT_NEAR(result.bpm, bpm, 0.05) << path;
    }
    manager.StopThreads();
}
