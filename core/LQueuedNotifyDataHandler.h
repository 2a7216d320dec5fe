// Mix-in of an owner that receives typed byte records from worker threads:
// PostNotifyFromSender copies the bytes, and the copy arrives on the main
// thread as EvQueuedNotifyData. The owner calls QueuedNotifyDataHandlerDestroy
// before it (or what EvQueuedNotifyData reads) goes away.
#pragma once

#include "LThreadRunOnMainThread.h"

#include <cstdint>

class LQueuedNotifyDataHandler {
public:
    LQueuedNotifyDataHandler() = default;
    virtual ~LQueuedNotifyDataHandler() = default;
    LQueuedNotifyDataHandler(const LQueuedNotifyDataHandler&) = delete;
    LQueuedNotifyDataHandler& operator=(const LQueuedNotifyDataHandler&) = delete;

    // Main thread. data is valid only during the call (null when the sender
    // passed none); a receiver that needs the bytes later copies them.
    virtual void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) = 0;

    // Any thread. The caller's buffer may be reused as soon as this returns.
    void PostNotifyFromSender(uint32_t id, const void* data, uint32_t size);

    // Main thread: drops every record not yet delivered and all later ones.
    void QueuedNotifyDataHandlerDestroy();

protected:
    // Before the first record is posted.
    void SetNotifyPriority(platform::LoopPriority priority) { m_channel.SetPriority(priority); }

private:
    LThreadRunOnMainThread m_channel;
};

// One posted record: the receiver, the id and a private copy of the bytes.
class LQueuedNotifyDataHandlerData : public LThreadRunOnMainThreadData {
public:
    LQueuedNotifyDataHandlerData(LQueuedNotifyDataHandler& handler, uint32_t id, const void* data, uint32_t size);
    ~LQueuedNotifyDataHandlerData() override;
    LQueuedNotifyDataHandlerData(const LQueuedNotifyDataHandlerData&) = delete;
    LQueuedNotifyDataHandlerData& operator=(const LQueuedNotifyDataHandlerData&) = delete;

    void MainThreadFunction() override;

private:
    LQueuedNotifyDataHandler& m_handler;
    uint32_t m_id;
    uint8_t* m_data; // null when the sender passed no data
    uint32_t m_size;
};
