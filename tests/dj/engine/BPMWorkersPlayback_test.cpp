// Background tempo detection never delays the audio: two decks' players run
// on the null output, paced by its real-time clock, while four BPM workers
// analyse generated tracks; neither player may run short of audio.
#include "../../audio/graph/PlayerTestSupport.h"
#include "support/EngineTestSupport.h"

#include "LSoundPlayerLLCA.h"
#include "LSoundPlayerTemplate.h"
#include "LThreadRunOnMainThread.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using platform::NullAudioDevice;

namespace {

using Player = LSoundPlayerTemplate<LSoundPlayerLLCA>;

constexpr int kDecks = 2;
constexpr int kWorkers = 4;
constexpr int kTrackSeconds = 60;
constexpr int kPlaySeconds = 6;
constexpr int kListenMs = 3000;

class PlaybackWithBPMWorkers : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        NullDeviceFixture::SetUp();
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
        NullAudioDevice::SetPeriodFrames(512);
        LThreadRunOnMainThread::Init();
        BPMDatabaseInit();
    }
    void TearDown() override
    {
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
    EXPECT_NE(*manager.GetActiveList(), nullptr) << "the workers run";

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kListenMs);
    bool workersBusyThroughout = true;
    while (std::chrono::steady_clock::now() < end) {
        enginetest::DeliverQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    workersBusyThroughout = results.Count(kNotifyBPMResult) == 0;
    for (int deck = 0; deck < kDecks; ++deck) {
        EXPECT_EQ(players[deck]->GetPlayer().GetUnderrunCount(), 0u) << "deck " << deck;
        EXPECT_GT(NullAudioDevice::RenderedFrames(), 0u);
    }
    for (auto& player : players)
        player.reset();
    EXPECT_TRUE(workersBusyThroughout) << "the detection should still have been running while the decks played";
    manager.StopThreads();
}
