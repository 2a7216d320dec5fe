#pragma once
// Tests of work that reports to the main thread: the fixture installs the
// delivery of queued records and removes every event left at the end;
// DeliverWaiting runs what is queued now.

#include "EventLoop.h"
#include "LProcessEventQueue.h"
#include "LThreadRunOnMainThread.h"

#include <gtest/gtest.h>

namespace testsupport {

// Dispatches everything that is waiting.
inline void DeliverWaiting()
{
    while (LProcessClearEventQueue(nullptr) == 0) {
    }
}

class MainThreadDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override { LThreadRunOnMainThread::Init(); }
    void TearDown() override
    {
        LThreadRunOnMainThread::Destroy();
        platform::EventLoop::Main().RemoveMatching([](const platform::LoopEvent&) { return true; });
    }
};

} // namespace testsupport
