// The job interface of a child instance started with "-exe": every report
// becomes a byte record on standard output, and any byte on standard input
// (or its end) after the job's input data is a stop request.
//
// Records (multi-byte numbers in host byte order):
//   0x13 heartbeat; 0x10 progress + 8-byte double; 0x11 / 0x12 progress
//   indeterminate on / off; 0x80 error and 0x81 + line status (lines 0-2),
//   each + unsigned 16-bit length n + n bytes of text; results 0x01 done and
//   0x00 failed, each + the job's raw result data, and 0x02 stopped.
#pragma once

#include "LProcessInterface.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

enum LProcessAsExeRecord : uint8_t {
    kRecordResultFailed = 0x00,
    kRecordResultDone = 0x01,
    kRecordResultStopped = 0x02,
    kRecordProgress = 0x10,
    kRecordIndeterminateOn = 0x11,
    kRecordIndeterminateOff = 0x12,
    kRecordHeartbeat = 0x13,
    kRecordError = 0x80,
    kRecordStatusLine0 = 0x81, // lines 1 and 2 follow
};

class LProcessAsExeInterface : public LProcessInterface {
public:
    static constexpr uint64_t kHeartbeatIntervalMs = 1000;
    static constexpr unsigned kWaitSliceMs = 300;
    static constexpr uint64_t kProgressIntervalMs = 250; // at most four records a second
    static constexpr size_t kMaxTextBytes = 65535;
    static constexpr int kStatusLines = 3;

    // A clock in milliseconds; the default is the monotonic clock.
    using Clock = uint64_t (*)();

    explicit LProcessAsExeInterface(int outputDescriptor = STDOUT_FILENO, int inputDescriptor = STDIN_FILENO,
                                    Clock clock = nullptr);

    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;

    // Reads exactly size bytes of the job's input; false on a short read.
    virtual bool ReadData(void* buffer, size_t size);
    // The job's one closing record: stopped alone, or done / failed with the
    // result data.
    virtual void SetResultCode(int result, const void* data, size_t size);

private:
    void WriteRecord(uint8_t code, const void* body, size_t size);
    void WriteText(uint8_t code, const char* text);

    int m_output;
    int m_input;
    Clock m_clock;
    bool m_heartbeatWritten = false;
    uint64_t m_lastHeartbeatMs = 0;
    uint64_t m_nextProgressMs = 0;
};
