// The job interface of a job that runs on a worker thread: the stop test and
// the waits are the worker thread's, and every report goes to the thread and
// then, as a queued notification, to the receiver on the main thread (the
// thread-job template, which passes it on to the owner's job interface).
#pragma once

#include "LProcessInterfaceNested.h"
#include "LQueuedNotifyDataHandler.h"

#include <cstdint>

class LProcessThreadInterface : public LProcessInterfaceNested {
public:
    // Notification ids and their records.
    static constexpr uint32_t kNotifyError = 0;                  // the text with its NUL
    static constexpr uint32_t kNotifyStatus = 1;                 // a StatusRecord
    static constexpr uint32_t kNotifyProgress = 2;               // a double, host byte order
    static constexpr uint32_t kNotifyIndeterminateOn = 3;        // no data
    static constexpr uint32_t kNotifyIndeterminateOff = 4;       // no data

    static constexpr int kStatusTextBytes = 260;
    struct StatusRecord {
        char text[kStatusTextBytes]; // NUL-terminated, cut to 259 characters
        int32_t line;
    };
    static_assert(sizeof(StatusRecord) == 264, "receivers rely on the record's size");

    // thread: the worker the job runs on; receiver may be null (reports then
    // reach only the thread).
    LProcessThreadInterface(LProcessInterface& thread, LQueuedNotifyDataHandler* receiver)
        : LProcessInterfaceNested(thread), m_receiver(receiver)
    {
    }

    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;

private:
    LQueuedNotifyDataHandler* m_receiver;
};
