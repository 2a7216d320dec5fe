/*
 * Posts records, notifications and job reports, many of them from worker threads, and checks what
 * the main thread's event loop delivers, in which order and how often. Posting only queues; the
 * callbacks run when the test turns the loop, mostly through DeliverWaiting, so the tests join
 * their senders and turn the loop before they look at the results. The recording classes keep what
 * arrives, and a shared counter of live records shows whether the ones that are never run are
 * freed as well. Several tests end delivery for one channel or for the whole process while records
 * are still queued, and expect no callback after that.
 */
#include "LProcessEventQueue.h"
#include "LProcessInterfaceVoid.h"
#include "LProcessThreadInterface.h"
#include "LQueuedNotifyDataHandler.h"
#include "LThreadQueuedNotify.h"
#include "LThreadRunOnMainThread.h"
#include "MainThreadDelivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using platform::EventLoop;

namespace {

// The bytes are copied during the callback. The pointer is kept only to compare addresses and must
// not be read through later.
struct Received {
    uint32_t id;
    bool hadData;
    std::vector<uint8_t> bytes;
    const void* pointer;
};

class RecordingHandler : public LQueuedNotifyDataHandler {
public:
    // Ends delivery while the received list still exists; the base destructor runs only after this
    // class's members are gone.
    ~RecordingHandler() override { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // A null pointer can come with a size. It is recorded as that many zero bytes, so a test
        // can check the size, while hadData tells the two cases apart.
        received.push_back({ id, data != nullptr, bytes ? std::vector<uint8_t>(bytes, bytes + size)
                                                          : std::vector<uint8_t>(size, 0), data });
    }
    std::vector<Received> received;
};

class CountingNotify : public LThreadQueuedNotify {
public:
    ~CountingNotify() override { ThreadQueuedNotifyDestroy(); }
    void EvNotify() override { ++count; }
    // A plain int is enough: EvNotify runs on the main thread, which is also the one that reads
    // the count.
    int count = 0;
};

// Counts how many records are alive, to see that every one is freed.
std::atomic<int> gLiveRecords { 0 };
struct CountedRecord : LThreadRunOnMainThreadData {
    explicit CountedRecord(int* ran) : m_ran(ran) { ++gLiveRecords; }
    ~CountedRecord() override { --gLiveRecords; }
    void MainThreadFunction() override { ++*m_ran; }
    // Not owned: the counter must outlive each record that may still run.
    int* m_ran;
};

using testsupport::DeliverWaiting;
using testsupport::MainThreadDeliveryTest;

} // namespace

TEST_F(MainThreadDeliveryTest, RecordsFromManyThreadsKeepEachSendersOrderAndBytes)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 300;
    RecordingHandler handler;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&handler, t] {
            int32_t buffer[2];
            for (int i = 0; i < kPerThread; ++i) {
                // The sender's number travels both as the id and in the data, so a record paired
                // with another sender's bytes is noticed.
                buffer[0] = t;
                buffer[1] = i;
                handler.PostNotifyFromSender(uint32_t(t), buffer, sizeof buffer);
                buffer[0] = buffer[1] = -1; // the sender may reuse its buffer at once
            }
        });
    for (auto& sender : senders)
        sender.join();
    DeliverWaiting();

    ASSERT_EQ(handler.received.size(), size_t(kThreads * kPerThread));
    // Holds the number expected next from each sender. Records of different senders may interleave
    // freely; only the order within one sender is checked.
    std::vector<int> next(kThreads, 0);
    for (const Received& r : handler.received) {
        ASSERT_EQ(r.bytes.size(), 8u);
        int32_t values[2];
        memcpy(values, r.bytes.data(), sizeof values);
        ASSERT_EQ(values[0], int32_t(r.id));
        ASSERT_EQ(values[1], next[r.id]++) << "records of one sender arrive in the order sent";
    }
}

TEST_F(MainThreadDeliveryTest, EachRecordArrivesInOrderWithItsOwnCopy)
{
    RecordingHandler handler;
    const double first = 0.25;
    const double second = 0.5;
    const char status[] = "status";
    handler.PostNotifyFromSender(2, &first, sizeof first);
    handler.PostNotifyFromSender(2, &second, sizeof second);
    handler.PostNotifyFromSender(1, status, sizeof status);
    handler.PostNotifyFromSender(3, nullptr, 0);
    handler.PostNotifyFromSender(4, nullptr, 7); // no data, size kept
    EXPECT_TRUE(handler.received.empty()) << "nothing runs before the main thread dispatches";
    DeliverWaiting();

    ASSERT_EQ(handler.received.size(), 5u);
    EXPECT_EQ(handler.received[0].id, 2u);
    EXPECT_EQ(handler.received[1].id, 2u);
    EXPECT_EQ(handler.received[2].id, 1u);
    double value = 0;
    memcpy(&value, handler.received[0].bytes.data(), sizeof value);
    EXPECT_EQ(value, first);
    memcpy(&value, handler.received[1].bytes.data(), sizeof value);
    EXPECT_EQ(value, second);
    // A different address shows that the handler was given a copy, not the sender's own variable.
    EXPECT_NE(handler.received[0].pointer, static_cast<const void*>(&first));
    // The size sent included the terminator, so the received bytes can be read as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler.received[2].bytes.data())), "status");
    EXPECT_FALSE(handler.received[3].hadData);
    EXPECT_EQ(handler.received[3].bytes.size(), 0u);
    EXPECT_FALSE(handler.received[4].hadData);
    EXPECT_EQ(handler.received[4].bytes.size(), 7u);
}

// A controller's channel: its records overtake what other channels queued
// earlier, and keep their own order.
class UrgentHandler : public RecordingHandler {
public:
    // Set on construction, before a record can be posted through this channel.
    UrgentHandler() { SetNotifyPriority(platform::LoopPriority::High); }
};

TEST_F(MainThreadDeliveryTest, AHighPriorityChannelGoesBeforeRecordsQueuedEarlier)
{
    // Both channels write their ids into this one list, because separate lists would not show
    // which channel came first. It is declared before them and so outlives them.
    std::vector<uint32_t> order;
    struct Tracking : RecordingHandler {
        std::vector<uint32_t>* order = nullptr;
        void EvQueuedNotifyData(uint32_t id, const void*, uint32_t) override { order->push_back(id); }
    } standard;
    struct TrackingUrgent : UrgentHandler {
        std::vector<uint32_t>* order = nullptr;
        void EvQueuedNotifyData(uint32_t id, const void*, uint32_t) override { order->push_back(id); }
    } urgent;
    standard.order = urgent.order = &order;
    standard.PostNotifyFromSender(1, nullptr, 0);
    standard.PostNotifyFromSender(2, nullptr, 0);
    urgent.PostNotifyFromSender(10, nullptr, 0);
    urgent.PostNotifyFromSender(11, nullptr, 0);
    DeliverWaiting();
    // 10 and 11 were posted last but arrive first; within each channel the posting order holds.
    EXPECT_EQ(order, (std::vector<uint32_t> { 10, 11, 1, 2 }));
}

TEST_F(MainThreadDeliveryTest, EveryNotifyCallBecomesOneEvNotify)
{
    // Notifications are not merged: five posts made before the loop turns still give five calls.
    CountingNotify notify;
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i)
            notify.PostQueueNotify();
    });
    poster.join();
    DeliverWaiting();
    EXPECT_EQ(notify.count, 5);
}

// A player whose owner ticks anyway posts its progress without waking the
// loop: the report waits for the turn the tick brings, and arrives with it.
TEST_F(MainThreadDeliveryTest, AQuietNotifierWaitsForTheLoopsNextTurn)
{
    EventLoop& loop = EventLoop::Main();
    // Takes what is ready without waiting, so leftovers of earlier tests do not end the waiting
    // turn below.
    while (loop.IterateOnce(false)) {
    }
    for (bool wakes : { false, true }) {
        CountingNotify notify;
        notify.SetNotifyWakesLoop(wakes);
        // The post comes after about 20 ms. A quiet one must leave the loop asleep until the tick
        // at 100 ms; a waking one must end the wait long before its tick at 5000 ms.
        bool ticked = false;
        // The waking case allows a slow poster on a busy machine.
        const unsigned tick = loop.AddTimer(wakes ? 5000 : 100, [&ticked] { ticked = true; });
        // Posted while the loop waits in its turn.
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            notify.PostQueueNotify();
        });
        // A turn that dispatches neither (a wake left by an earlier test)
        // waits again.
        while (!ticked && notify.count == 0)
            loop.IterateOnce(true);
        poster.join();
        // The timer's callback refers to a variable of this pass, so a timer that has not fired
        // must be removed before the pass ends.
        if (!ticked)
            loop.RemoveSource(tick);
        EXPECT_EQ(ticked, !wakes) << (wakes ? "a waking notifier waited for the tick"
                                            : "a quiet notifier woke the loop before the tick");
        // The tick may end the loop above before the quiet report was dispatched. This takes the
        // ready turns until it arrives, and gives up when nothing is ready.
        while (notify.count == 0 && loop.IterateOnce(false)) {
        }
        EXPECT_EQ(notify.count, 1) << "wakes " << wakes;
    }
}

TEST_F(MainThreadDeliveryTest, DestroyCallBeforeDispatchDeliversNothingAndFreesTheCopies)
{
    RecordingHandler handler;
    CountingNotify notify;
    // Its records are queued between those of the two channels that are ended, which shows that a
    // destroy call removes only its own channel's records.
    RecordingHandler other;
    const char bytes[] = "pending";
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            handler.PostNotifyFromSender(uint32_t(i), bytes, sizeof bytes);
            notify.PostQueueNotify();
            other.PostNotifyFromSender(9, bytes, sizeof bytes);
        }
    });
    worker.join();
    // The worker has been joined and the loop has not turned, so all nine posts are still waiting
    // when the two channels end.
    handler.QueuedNotifyDataHandlerDestroy();
    notify.ThreadQueuedNotifyDestroy();
    handler.PostNotifyFromSender(5, bytes, sizeof bytes); // after the destroy call: dropped
    notify.PostQueueNotify();
    DeliverWaiting();

    EXPECT_TRUE(handler.received.empty());
    EXPECT_EQ(notify.count, 0);
    EXPECT_EQ(other.received.size(), 3u) << "other channels keep their records";
    // LeakSanitizer reports any copy that was not freed.
}

TEST_F(MainThreadDeliveryTest, AnOwnerDestroyedWithRecordsPendingNeverReceivesThem)
{
    struct Owner : LQueuedNotifyDataHandler { // forgets its destroy call
        void EvQueuedNotifyData(uint32_t, const void*, uint32_t) override { ADD_FAILURE() << "late delivery"; }
    };
    auto* owner = new Owner;
    const int value = 1;
    owner->PostNotifyFromSender(1, &value, sizeof value);
    owner->PostNotifyFromSender(2, &value, sizeof value);
    // This type makes no destroy call of its own, so the base destructor alone must cut off the
    // two waiting records; otherwise the loop would call into a deleted object.
    delete owner;
    DeliverWaiting();
}

TEST_F(MainThreadDeliveryTest, RecordsRunOnceAndAreFreedWhetherRunFlushedOrDropped)
{
    // Ends at 1: of the six records only the first is run. Two are freed by the flush, one by
    // Destroy, and the two posted after an end are refused and freed at once.
    int ran = 0;
    {
        LThreadRunOnMainThread channel;
        channel.RunOnMainThread(new CountedRecord(&ran));
        DeliverWaiting();
        channel.RunOnMainThread(new CountedRecord(&ran));
        channel.RunOnMainThread(new CountedRecord(&ran));
        channel.FlushAndDisable();
        channel.RunOnMainThread(new CountedRecord(&ran));
        // Checked while the channel still exists, so its destructor cannot be what freed the
        // records.
        EXPECT_EQ(gLiveRecords.load(), 0);
    }
    LThreadRunOnMainThread channel;
    channel.RunOnMainThread(new CountedRecord(&ran));
    EXPECT_EQ(gLiveRecords.load(), 1);
    LThreadRunOnMainThread::Destroy(); // after the loop: what is queued is freed unrun
    channel.RunOnMainThread(new CountedRecord(&ran));
    DeliverWaiting();
    EXPECT_EQ(gLiveRecords.load(), 0);
    EXPECT_EQ(ran, 1);
}

// A record that reaches the loop when no handler is installed (a process
// that posts before Init, or never calls it) is freed unrun, not dropped.
TEST_F(MainThreadDeliveryTest, ARecordTheLoopReachesWithNoHandlerIsFreedUnrun)
{
    int ran = 0;
    LThreadRunOnMainThread::Destroy(); // removes the handler
    // The event is built by hand because a channel refuses records once Destroy was called, and
    // then nothing would reach the loop.
    platform::LoopEvent event;
    event.eventClass = LThreadRunOnMainThread::kEventClass;
    event.kind = LThreadRunOnMainThread::kEventKind;
    event.second = new CountedRecord(&ran);
    EventLoop::Main().Post(event);
    EXPECT_EQ(gLiveRecords.load(), 1);
    DeliverWaiting();
    EXPECT_EQ(gLiveRecords.load(), 0);
    EXPECT_EQ(ran, 0);
}

// A worker that posts while delivery ends: each record is either queued
// before the end (and freed by it) or refused; none may reach the loop after
// the handler is gone, where nothing would run or free it.
TEST_F(MainThreadDeliveryTest, RecordsPostedWhileDeliveryEndsAreAllFreed)
{
    int ran = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round ends delivery with Destroy, so it has to be started again here.
        LThreadRunOnMainThread::Init();
        LThreadRunOnMainThread channel;
        std::atomic<bool> stop { false };
        std::atomic<int> posted { 0 };
        std::thread worker([&] {
            while (!stop.load()) {
                channel.RunOnMainThread(new CountedRecord(&ran));
                posted.fetch_add(1);
            }
        });
        // Waits until the worker is well into its posting, so that Destroy meets a thread that is
        // still sending.
        while (posted.load() < 20) {
        }
        LThreadRunOnMainThread::Destroy();
        // Set only after Destroy, so the worker goes on posting across the end of delivery. It
        // must be joined before the count of live records means anything.
        stop = true;
        worker.join();
        DeliverWaiting(); // a record let in after the end would be taken here and lost
        ASSERT_EQ(gLiveRecords.load(), 0) << "round " << round;
    }
    // The main thread does not turn the loop between Init and Destroy, so no record has a chance
    // to run.
    EXPECT_EQ(ran, 0);
}

TEST_F(MainThreadDeliveryTest, WorkerJobReportsReachTheReceiverAsTheirRecords)
{
    RecordingHandler receiver;
    LProcessInterfaceVoid thread;
    LProcessThreadInterface job(thread, &receiver);
    const std::string longStatus(300, 's');
    std::thread worker([&] {
        job.SetError("failed");
        job.SetStatus(longStatus.c_str(), 1);
        job.SetProgress(0.75);
        job.SetProgressIndeterminateOn();
        job.SetProgressIndeterminateOff();
    });
    worker.join();
    DeliverWaiting();

    struct Expected {
        uint32_t id;
        uint32_t size;
    };
    // The text "failed" takes 7 bytes with its terminator. A status has a fixed size of 264 bytes,
    // 260 for the text and 4 for the line, however long the text is. Progress is one double, and
    // the two indeterminate reports carry no data.
    const Expected table[] = { { 0, 7 }, { 1, 264 }, { 2, 8 }, { 3, 0 }, { 4, 0 } };
    ASSERT_EQ(receiver.received.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(receiver.received[i].id, table[i].id) << i;
        EXPECT_EQ(receiver.received[i].bytes.size(), table[i].size) << i;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(receiver.received[0].bytes.data()), "failed");
    LProcessThreadInterface::StatusRecord status {};
    // Copied into a real record because the byte vector is no object of that type.
    memcpy(&status, receiver.received[1].bytes.data(), sizeof status);
    // The text of 300 letters is cut to 259, which leaves the last of the 260 places for the
    // terminator.
    EXPECT_EQ(std::string(status.text), longStatus.substr(0, 259));
    EXPECT_EQ(status.line, 1);
    double progress = 0;
    memcpy(&progress, receiver.received[2].bytes.data(), sizeof progress);
    EXPECT_EQ(progress, 0.75);
    EXPECT_FALSE(receiver.received[3].hadData);
}

TEST_F(MainThreadDeliveryTest, WorkerJobWithoutReceiverPostsNothing)
{
    LProcessInterfaceVoid thread;
    LProcessThreadInterface job(thread, nullptr);
    job.SetStatus("x", 0);
    job.SetProgress(0.5);
    // Looks at the queue itself without turning the loop: with no receiver, a report must not even
    // be queued.
    EXPECT_EQ(EventLoop::Main().Count(), 0u);
}
