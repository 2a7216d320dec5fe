// Its own program: once the application loop has finished, it stays so.
#include "LApplicationLoopState.h"
#include "LProcessEventQueue.h"
#include "LQueuedNotifyDataHandler.h"
#include "LThreadQueuedNotify.h"
#include "LThreadRunOnMainThread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ApplicationLoopFinished, PostsAfterTheLoopEndedAreDroppedAndFreed)
{
    struct Handler : LQueuedNotifyDataHandler {
        ~Handler() override { QueuedNotifyDataHandlerDestroy(); }
        void EvQueuedNotifyData(uint32_t, const void*, uint32_t) override { ++received; }
        int received = 0;
    } handler;
    struct Notify : LThreadQueuedNotify {
        ~Notify() override { ThreadQueuedNotifyDestroy(); }
        void EvNotify() override { ++received; }
        int received = 0;
    } notify;

    LThreadRunOnMainThread::Init();
    EXPECT_FALSE(LApplicationIsEventLoopFinished());
    // The flag is set before the worker exists, so both posts come after the end of the loop, and
    // from a thread that is not the main one.
    LApplicationSetEventLoopFinished();
    EXPECT_TRUE(LApplicationIsEventLoopFinished());
    const char bytes[] = "late";
    std::thread worker([&] {
        handler.PostNotifyFromSender(1, bytes, sizeof bytes);
        notify.PostQueueNotify();
    });
    worker.join();
    EXPECT_EQ(platform::EventLoop::Main().Count(), 0u);
    // With the worker joined, nothing can still be posting. The queue is emptied until the call
    // returns non-zero, so that a post that had been kept would get its chance to be delivered
    // before the counters are read.
    while (LProcessClearEventQueue(nullptr) == 0) {
    }
    EXPECT_EQ(handler.received, 0);
    EXPECT_EQ(notify.received, 0);
    LThreadRunOnMainThread::Destroy();
}
