#pragma once

#include "LImageJob.h"
#include "LProcessThreadInterface.h"
#include "LQueuedNotifyDataHandler.h"
#include "LSignalObject.h"
#include "LThread.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>

// A job's record handed to a worker thread: Process over it runs the job
// on the worker while the calling thread waits through its own job
// interface (which on the main thread keeps dispatching events).
template <class Record>
struct LProcessThreadData {
    Record* record;
};

// The worker of one job run: runs Process(job, record) on its own thread
// and relays the job's status, progress and errors to the caller's job
// interface as queued notifications, which arrive on the main thread.
template <class Record>
class LProcessThread : public LThread, public LQueuedNotifyDataHandler {
public:
    LProcessThread(LProcessInterface& caller, Record& record)
        : mCaller(caller), mRecord(record)
    {
    }
    ~LProcessThread() override
    {
        StopThreadAndWait();
        QueuedNotifyDataHandlerDestroy();
    }

    LSignalObjectRef GetJobFinishedSignal() const { return mFinished; }
    LProcessResult GetResult() const { return iResult; }

    // Main thread. Reports are dropped once the thread was asked to stop.
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override
    {
        if (GetStopSignal().IsSignaled())
            return;
        switch (id) {
        case LProcessThreadInterface::kNotifyError:
            if (data && size > 0)
                mCaller.SetError(static_cast<const char*>(data));
            break;
        case LProcessThreadInterface::kNotifyStatus:
            if (data && size >= sizeof(LProcessThreadInterface::StatusRecord)) {
                LProcessThreadInterface::StatusRecord status;
                std::memcpy(&status, data, sizeof status);
                status.text[sizeof status.text - 1] = 0;
                mCaller.SetStatus(status.text, status.line);
            }
            break;
        case LProcessThreadInterface::kNotifyProgress:
            if (data && size >= sizeof(double)) {
                double progress = 0;
                std::memcpy(&progress, data, sizeof progress);
                mCaller.SetProgress(progress);
            }
            break;
        case LProcessThreadInterface::kNotifyIndeterminateOn: mCaller.SetProgressIndeterminateOn(); break;
        case LProcessThreadInterface::kNotifyIndeterminateOff: mCaller.SetProgressIndeterminateOff(); break;
        default: break;
        }
    }

protected:
    void ThreadFunction() override
    {
        LProcessThreadInterface job(*this, this);
        iResult = Process(job, mRecord);
        mFinished.Set();
    }

private:
    LProcessInterface& mCaller;
    Record& mRecord;
    LSignalObject mFinished;
    LProcessResult iResult = kProcessFailed; // until the job has run to its end
};

// The priority a worker starts with: the calling thread's own when it runs
// under a real-time policy, else the ordinary job priority.
inline int LProcessThreadCallerPriority()
{
    int policy = 0;
    sched_param parameters {};
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0 || policy == SCHED_OTHER ||
        parameters.sched_priority <= 0)
        return LThread::kPriorityJob;
    return parameters.sched_priority;
}

// Runs the record's job on a worker and waits for it. After a stop request
// it returns 1 only once the worker has ended.
template <class Record>
LProcessResult Process(LProcessInterface& job, LProcessThreadData<Record>& data)
{
    constexpr long kStopPollNanoseconds = 10'000'000;
    LProcessThread<Record> thread(job, *data.record);
    if (!thread.Start(LProcessThreadCallerPriority()))
        return kProcessFailed;
    if (job.ProcessWaitSignal(thread.GetJobFinishedSignal(), kWaitForeverMs) == kWaitStopped) {
        thread.StopThreadSoon();
        job.SetStatus("Waiting for the process to stop", 0);
        while (thread.IsRunning()) {
            (void)job.IsToStop();
            timespec wait {0, kStopPollNanoseconds};
            while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
            }
        }
        return kProcessStopped;
    }
    return thread.GetResult();
}
