// The whole recording path through PortAudio from JACK's dummy driver: device
// list, capture callback, capture ring, recorder thread and reports. Skipped
// when jackd cannot start here.
#include "LSoundRecDevice.h"
#include "LSoundRecorderTemplate.h"

#include "AudioDevice.h"
#include "EventLoop.h"
#include "LThreadRunOnMainThread.h"

#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Throws the samples away and counts frames, which is enough to show that audio reached the sink.
// Returning the full count tells the caller that everything was taken.
class CountingSink : public LSoundSinkBase {
public:
    CountingSink() : LSoundSinkBase(44100, 2) {}
    int Write(const int*, int frames) override
    {
        framesWritten += frames;
        return frames;
    }
};

class Reports : public LSoundRecorderNotify {
public:
    void srntfRecord(long) override { recording = true; }
    void srntfStop(long) override { stopped = true; }
    void srntfInputLost(long) override { lost = true; }
    void srntfTime(LSoundTime time, long) override { lastTime = time.GetMilliseconds(); }
    // Stays 0 until the first level report, so the final check for 2 also proves that levels were
    // reported.
    void srntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long) override { channels = levels.GetCount(); }
    bool recording = false;
    bool stopped = false;
    bool lost = false;
    int lastTime = -1;
    int channels = 0;
};

} // namespace

TEST(RecorderJack, RecordsFromTheDummyDriversCapturePorts)
{
    JackTestServer jack;
    ASSERT_TRUE(jack.Ready()) << jack.Failure();
    platform::AudioDevices::SetHardwareEnabled(true);
    const LSoundRecordDevice device("system", 0);
    // A negative index means the name was not found; unlike in the playback test, 0 is accepted
    // here.
    ASSERT_GE(device.listIndex, 0) << "JACK's system device is not listed as an input";
    EXPECT_EQ(device.stereo, 1);

    Reports reports;
    LThreadRunOnMainThread::Init();
    {
        LSoundRecorderTemplate<LSoundRecDevice> recorder;
        recorder.notify = &reports;
        recorder.GetInput().device = device;
        // This handle stays with the test so that the frame count can be read after the recorder
        // has stopped.
        LSoundSink sink(new CountingSink);
        ASSERT_TRUE(recorder.Start(sink, LSoundTime(0), LdB<signed char>(-127), LSoundTime(216000000), 2));
        // Checked before any event is dispatched, so the record report must have been made by the
        // time Start returns.
        EXPECT_TRUE(reports.recording);

        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Ends at half a second of reported time, at once if the input is lost, or after 15
        // seconds at the latest, so a silent driver fails the check below instead of hanging.
        while (reports.lastTime < 500 && !reports.lost && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 20))
                loop.Dispatch(event);
        }
        EXPECT_GE(reports.lastTime, 500);
        recorder.Stop();
        // The loop waited for 500 ms, which at 44100 Hz is 22050 frames. The count is read after
        // Stop, and more is fine because recording runs on until then.
        EXPECT_GE(sink.GetFramesWritten(), 44100 / 2);
        EXPECT_EQ(recorder.GetInput().GetOverrunFrames(), 0u);
    }
    LThreadRunOnMainThread::Destroy();
    platform::AudioDevices::SetHardwareEnabled(false);
    EXPECT_TRUE(reports.stopped);
    EXPECT_FALSE(reports.lost);
    EXPECT_EQ(reports.channels, 2);
}
