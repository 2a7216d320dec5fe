/*
 * Runs LVideoSourceToSink against scripted, hand-made, blocking and decoded sources, and checks
 * which frames reach the sink and which reports reach an LVideoNotify target. A test hands the
 * pump a source, a sink and a target, starts its thread, waits for the finished signal and then
 * delivers the pending reports on the main thread. Because delivery is a separate step, reports of
 * one kind can merge before the target records them. The raw source and sink pointers kept for
 * checking rely on an LVideoSource or LVideoSink still holding the object.
 */
#include "LImageBufferStoreHeap.h"
#include "LSignalObject.h"
#include "LVideoSourceToSink.h"
#include "MainThreadDelivery.h"
#include "ScriptedVideoSource.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::DeliverWaiting;
using videotest::RecordingSink;
using videotest::ScriptedSource;

namespace {

// Entry i of `ids` belongs to entry i of `events`. Neither vector is locked, so the callbacks have
// to run on the thread that reads them, which is why the tests deliver there.
class RecordingNotify : public LVideoNotify {
public:
    void vpntfTime(int positionMs, int id) override { Add("time " + std::to_string(positionMs), id); }
    void vpntfEndOfStream(int id) override { Add("end", id); }
    void vpntfSourceUnplugged(int id) override { Add("unplugged", id); }
    void vpntfSinkError(int id) override { Add("sink error", id); }
    void Add(const std::string& event, int id)
    {
        events.push_back(event);
        ids.push_back(id);
    }
    std::vector<std::string> events;
    std::vector<int> ids;
};

// Runs the pump to its end, then delivers what it reported.
void RunToEnd(LVideoSourceToSink& pump)
{
    // A failing ASSERT leaves just this helper; the calling test carries on with its own checks.
    ASSERT_TRUE(pump.Start(LThread::kPriorityJob));
    ASSERT_TRUE(pump.GetFinishedSignal().WaitSignal(kWaitForeverMs));
    // Comes after the wait so that the closing report is already pending; without this step the
    // target would have recorded nothing.
    DeliverWaiting();
}

// Delivers frames made by a function; ends after the last.
class MadeFrameSource : public LVideoSourceBase {
public:
    explicit MadeFrameSource(std::vector<std::function<void(LVideoFrame&)>> makers) : m_makers(std::move(makers)) { }
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (m_next >= m_makers.size())
            return false;
        frame.Reset();
        // The time encodes the maker's index, so a written frame can be traced back to its maker:
        // index 7 gives 280.
        frame.timeMs = iPosition = int32_t(m_next) * 40;
        m_makers[m_next++](frame);
        return true; // whatever it made: the pump has to look
    }
    bool Seek(int) override { return false; }
    bool IsEnd() override { return m_next >= m_makers.size(); }

private:
    std::vector<std::function<void(LVideoFrame&)>> m_makers;
    size_t m_next = 0;
};

// A frame of `code` whose format is changed by `edit` before it gets a store.
std::function<void(LVideoFrame&)> Frame(pixelformat_t code, std::function<void(LImageFormat&)> edit, bool store = true)
{
    // Captures by value, since the returned function runs long after the arguments of `Frame` are
    // gone.
    return [=](LVideoFrame& frame) {
        LImageFormat format = LImageFormat::WithDefaultAlignment(code, 16, 8);
        // Sized before `edit` runs, so a zeroed width or stride spoils the format alone while the
        // store keeps the full size for 16x8.
        const uint32_t size = format.CalculateBufferSize();
        edit(format);
        if (store)
            frame.image.AdoptStore(std::make_unique<LImageBufferStoreHeap>(size), kImageStoreModeBlock, format);
        else
            frame.image.AdoptStore(nullptr, kImageStoreModeBlock, format);
    };
}

// Waits in ReadFrame through the job until the job is stopped, and says so.
class BlockingSource : public LVideoSourceBase {
public:
    bool ReadFrame(LProcessInterface& job, LVideoFrame&, unsigned) override
    {
        // Tells the test that the pump's thread is now inside the read, so that destroying the
        // pump really interrupts it.
        entered.Set();
        // The wait has no limit of its own: only the stop request ends it.
        stoppedInRead = job.ProcessWaitSignal(m_never, kWaitForeverMs) == kWaitStopped;
        return false;
    }
    bool Seek(int) override { return false; }
    bool IsEnd() override { return false; }

    LSignalObject entered;
    // Atomic because the pump's thread writes it and the test's thread reads it.
    std::atomic<bool> stoppedInRead {false};

private:
    LSignalObject m_never;
};

using VideoPump = testsupport::MainThreadDeliveryTest;

} // namespace

TEST_F(VideoPump, ASourceInErrorAtStartGivesOneTimeOneUnpluggedOneEnd)
{
    auto* script = new ScriptedSource({0, 40}, 25, 80);
    script->SetErrorCode(kVideoErrorNoSource);
    // Declared before the pump, here and in the other tests, so that it is destroyed after the
    // pump that was given its address.
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 7);
    ASSERT_TRUE(pump.SetSource(LVideoSource(script)));
    auto* sink = new RecordingSink;
    ASSERT_TRUE(pump.SetSink(LVideoSink(sink)));
    RunToEnd(pump);
    // All three were pending at the first delivery: unplugged comes first.
    EXPECT_EQ(notify.events, std::vector<std::string>({"unplugged", "time 0", "end"}));
    // Three entries of 7, one for each event, not the pair 3 and 7.
    EXPECT_EQ(notify.ids, std::vector<int>(3, 7));
    EXPECT_EQ(script->reads, 0);
    EXPECT_TRUE(sink->written.empty());
}

TEST_F(VideoPump, EveryFrameReachesTheSinkInOrderAndTheEndIsReported)
{
    auto* script = new ScriptedSource(ScriptedSource::Times(40, 400), 25, 400);
    auto* sink = new RecordingSink;
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 0);
    pump.SetSource(LVideoSource(script));
    pump.SetSink(LVideoSink(sink));
    RunToEnd(pump);
    ASSERT_EQ(sink->written.size(), 10u);
    // Each pair starts with the frame's time: i = 3 expects (120, 3).
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sink->written[size_t(i)], std::make_pair(i * 40, i));
    // Reports coalesce: the last one delivered carries the newest time.
    ASSERT_GE(notify.events.size(), 2u);
    // How many time reports survive merging is not fixed, so only the last two entries are
    // compared: frame 9 at 9 * 40 = 360, then the end.
    EXPECT_EQ(notify.events[notify.events.size() - 2], "time 360");
    EXPECT_EQ(notify.events.back(), "end");
}

TEST_F(VideoPump, ASinkRefusingTheFirstFrameGivesTimeThenSinkErrorAndNoEnd)
{
    // The sink answers only after the main thread has seen the frame's time,
    // so each report gets a delivery of its own.
    class GatedRefusingSink : public LVideoSinkBase {
    public:
        bool WriteFrame(const LVideoFrame&) override
        {
            ++writes;
            // Holds the pump's thread inside the write until the test opens the gate.
            gate.WaitSignal(kWaitForeverMs);
            return false;
        }
        LSignalObject gate;
        std::atomic<int> writes {0};
    };
    auto* sink = new GatedRefusingSink;
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 3);
    pump.SetSource(LVideoSource(new ScriptedSource({40, 80}, 25, 120)));
    pump.SetSink(LVideoSink(sink));
    ASSERT_TRUE(pump.Start(LThread::kPriorityJob));
    // Clearing the queue runs the callbacks on this thread. The loop can end only because the pump
    // reports a frame's time before writing it; reported afterwards, the time would wait for a
    // gate that is still shut.
    while (std::find(notify.events.begin(), notify.events.end(), "time 40") == notify.events.end())
        LProcessClearEventQueue(nullptr);
    sink->gate.Set();
    ASSERT_TRUE(pump.GetFinishedSignal().WaitSignal(kWaitForeverMs));
    DeliverWaiting();
    EXPECT_EQ(notify.events.back(), "sink error");
    EXPECT_EQ(std::count(notify.events.begin(), notify.events.end(), "sink error"), 1);
    EXPECT_EQ(std::count(notify.events.begin(), notify.events.end(), "end"), 0);
    EXPECT_EQ(sink->writes.load(), 1) << "the pump stops at the refusal";
}

TEST_F(VideoPump, UnusableFramesNeverReachTheSink)
{
    const auto keep = [](LImageFormat&) { };
    // Each of the first seven entries spoils one property; the two planar codes cover one chroma
    // stride each. The eighth is usable and comes last, so it arrives only if the pump keeps
    // reading past bad frames.
    std::vector<std::function<void(LVideoFrame&)>> makers = {
        Frame(kPixelFormatB8G8R8A8, keep, false),                             // no store
        Frame(kPixelFormatB8G8R8A8, [](LImageFormat& f) { f.width = 0; }),    // no width
        Frame(kPixelFormatB8G8R8A8, [](LImageFormat& f) { f.height = 0; }),   // no height
        Frame(kPixelFormatB8G8R8A8, [](LImageFormat& f) { f.code = kPixelFormatNone; }),
        Frame(kPixelFormatB8G8R8A8, [](LImageFormat& f) { f.stride = 0; }),
        Frame(kPixelFormatYUV420P, [](LImageFormat& f) { f.strideU = 0; }),
        Frame(kPixelFormatYUVJ420P, [](LImageFormat& f) { f.strideV = 0; }),
        // The same chroma-less format is fine for a packed code.
        Frame(kPixelFormatB8G8R8A8, [](LImageFormat& f) { f.strideU = f.strideV = 0; }),
    };
    auto* sink = new RecordingSink;
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 0);
    pump.SetSource(LVideoSource(new MadeFrameSource(makers)));
    pump.SetSink(LVideoSink(sink));
    RunToEnd(pump);
    ASSERT_EQ(sink->written.size(), 1u);
    // The time shows that the survivor is the eighth frame, index 7, at 280.
    EXPECT_EQ(sink->written[0].first, 7 * 40);
    EXPECT_TRUE(sink->valid);
    EXPECT_EQ(std::count(notify.events.begin(), notify.events.end(), "unplugged"), 1)
        << "unplugged reports coalesce until delivered";
    EXPECT_EQ(notify.events.back(), "end");
}

TEST_F(VideoPump, DestroyingWhileTheThreadWaitsInReadFrameStopsTheReadAndJoins)
{
    auto* blocking = new BlockingSource;
    // A second reference, so the source outlives the pump and can still be questioned afterwards.
    LVideoSource keep(blocking);
    RecordingNotify notify;
    auto pump = std::make_unique<LVideoSourceToSink>();
    pump->SetNotify(&notify, 0);
    pump->SetSource(keep);
    ASSERT_TRUE(pump->Start(LThread::kPriorityJob));
    ASSERT_TRUE(blocking->entered.WaitSignal(kWaitForeverMs));
    EXPECT_FALSE(pump->SetSource(LVideoSource())) << "no source change while the thread runs";
    // The destructor has to stop and join the thread; if the stop request did not reach the read,
    // this line would hang.
    pump.reset();
    EXPECT_TRUE(blocking->stoppedInRead.load()) << "the read ended through the stop request";
    EXPECT_EQ(keep->GetRefCount(), 1) << "the pump let go of the source after its thread ended";
    DeliverWaiting();
    EXPECT_TRUE(std::find(notify.events.begin(), notify.events.end(), "end") == notify.events.end());
}

TEST_F(VideoPump, WithoutATargetReportsGoNowhere)
{
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 1);
    // A real target is set first, so this checks that clearing it takes effect; the frames must
    // still flow.
    pump.SetNotify(nullptr, 0); // back to the pump's own, silent handlers
    auto* sink = new RecordingSink;
    pump.SetSource(LVideoSource(new ScriptedSource({0, 40, 80}, 25, 120)));
    pump.SetSink(LVideoSink(sink));
    RunToEnd(pump);
    EXPECT_EQ(sink->written.size(), 3u);
    EXPECT_TRUE(notify.events.empty());
}

TEST_F(VideoPump, UndeliveredReportsDieWithThePump)
{
    RecordingNotify notify;
    {
        LVideoSourceToSink pump;
        pump.SetNotify(&notify, 0);
        pump.SetSource(LVideoSource(new ScriptedSource({0, 40}, 25, 80)));
        pump.SetSink(LVideoSink(new RecordingSink));
        ASSERT_TRUE(pump.Start(LThread::kPriorityJob));
        // Waiting for the finish lets the thread make its reports, and leaving the scope without
        // delivering destroys the pump while they are pending. `RunToEnd` would deliver them too
        // early.
        ASSERT_TRUE(pump.GetFinishedSignal().WaitSignal(kWaitForeverMs));
    }
    DeliverWaiting();
    EXPECT_TRUE(notify.events.empty());
}

TEST_F(VideoPump, ADecodedClipArrivesWholeAndInOrder)
{
    // Declared first, so it outlives the opened video and the pump that read the clip.
    fixtures::ScratchFolder scratch;
    // 25 frames a second for 3 seconds give the 75 frames expected below, 1000 / 25 = 40 ms apart,
    // the last at 74 * 40 = 2960. Key frames are at most 12 frames apart, so most frames depend on
    // others to decode.
    const std::string clip = videotest::MakeVideo(
        scratch, "clip.mkv", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=3", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-g", "12"});
    ASSERT_FALSE(clip.empty());
    videotest::OpenedVideo video = videotest::OpenVideo(clip);
    ASSERT_TRUE(video.initialised);
    auto* sink = new RecordingSink;
    RecordingNotify notify;
    LVideoSourceToSink pump;
    pump.SetNotify(&notify, 0);
    pump.SetSource(video.source);
    pump.SetSink(LVideoSink(sink));
    RunToEnd(pump);
    ASSERT_EQ(sink->written.size(), 75u);
    for (size_t i = 0; i < sink->written.size(); ++i)
        EXPECT_EQ(sink->written[i].first, int32_t(i) * 40) << i;
    EXPECT_TRUE(sink->valid);
    EXPECT_EQ(notify.events.back(), "end");
    EXPECT_EQ(std::count(notify.events.begin(), notify.events.end(), "unplugged"), 0);
}
