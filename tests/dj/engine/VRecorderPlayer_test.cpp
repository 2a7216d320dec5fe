// The mix recorder behind the real output player on the null device, stepped in
// virtual time: across random resyncs the file holds what the device rendered.
#include "../../audio/graph/PlayerTestSupport.h"
#include "EventLoop.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LThreadRunOnMainThread.h"
#include "LWaveFile.h"
#include "VRecorder.h"
#include "VRecorderSource.h"
#include "VRecordingFile.h"
#include "support/DeckTestKit.h"

#include <random>
#include <thread>

namespace {

using platform::NullAudioDevice;
using Player = LSoundPlayerTemplate<LSoundPlayerDevice>;
constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;

class RecorderBehindPlayer : public NullDeviceFixture {
protected:
    void SetUp() override
    {
        NullDeviceFixture::SetUp();
        LThreadRunOnMainThread::Init();
        player = std::make_unique<Player>();
    }
    void TearDown() override
    {
        player.reset();
        LThreadRunOnMainThread::Destroy();
        NullDeviceFixture::TearDown();
    }
    // Steps the device one period whenever one is queued, until frames rendered.
    bool RunUntil(size_t frames)
    {
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rendered.size() < frames * 2) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (player->GetPlayer().GetRing().QueuedFrames() >= static_cast<uint32_t>(kPeriodFrames)) {
                if (NullAudioDevice::Step(1)) {
                    const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
                    rendered.insert(rendered.end(), out.begin(), out.end());
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    // What the console does around every change: rewind the recorder by what the
    // player will drop, then drop it.
    void Resync()
    {
        player->LockOwner();
        long held = 0;
        player->GetSource().ControlMessage(kControlFramesBuffered, &held);
        recorder.Resync(player->GetPlayer().GetLagToWriteCursor() + static_cast<int>(held));
        player->Resync();
        player->UnlockOwner();
    }

    DeckFixtureFolder files;
    VRecorder recorder;
    std::unique_ptr<Player> player;
    std::vector<int32_t> rendered;
};

TEST_F(RecorderBehindPlayer, FileHoldsWhatTheDeviceRendered)
{
    VRecordingFile file;
    const std::string path = (files.folder / "heard.wav").string();
    ASSERT_EQ(VRecordingFile::kOpened, file.Open(path));
    ASSERT_TRUE(recorder.SetRecordingSink(file.GetSink()));
    recorder.Enable(true);
    LSoundSource chain(new VRecorderSource(LSoundSource(new LRampSource(44100 * 60, 2)), &recorder));
    ASSERT_TRUE(player->Start(chain, 0));

    std::mt19937 random(11);
    size_t target = 0;
    for (int i = 0; i < 12; ++i) {
        target += 2000 + random() % 9000;
        ASSERT_TRUE(RunUntil(target));
        // The feeder fills ahead of the device, so a resync has audio to drop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (player->GetPlayer().GetRing().QueuedFrames() < 8192u && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        Resync();
    }
    ASSERT_TRUE(RunUntil(target + 5000));
    // Stopping: what lies beyond the device's own latency is taken back; the
    // latency itself is what a real device still plays.
    player->LockOwner();
    recorder.Enable(false);
    const int lag = player->GetPlayer().GetLagToWriteCursor();
    const int stillPlayed = static_cast<int>(player->GetPlayer().GetRing().QueuedFrames()) - lag;
    recorder.Resync(lag);
    player->UnlockOwner();
    ASSERT_TRUE(file.Finish(recorder.Stop()));

    LSoundSource back = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(back.Error());
    const size_t frames = rendered.size() / 2;
    ASSERT_EQ(static_cast<int>(frames) + stillPlayed, back.GetEndSample());
    std::vector<int> recorded(frames * 2);
    back.Read(recorded.data(), static_cast<int>(frames));
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_NEAR(rendered[i] >> kOutShift, recorded[i], 16) << "frame " << i / 2;
}

} // namespace
