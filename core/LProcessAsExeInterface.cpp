/*
 * Turns a job's reports into byte records on one descriptor and watches another for the parent's
 * stop request. WriteRecord and WriteText frame a report and hand its pieces to WriteAll. IsToStop
 * does double duty: it sends the heartbeat and checks the input without consuming it, and the
 * waits call it before each slice. Unread job input would look like a stop request, so ReadData
 * has to take all of it before the first stop test or wait.
 */
#include "LProcessAsExeInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/uio.h>

// Monotonic, so a clock set back cannot silence heartbeats or progress.
static uint64_t MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

static void SleepMilliseconds(unsigned ms)
{
    timespec remaining { time_t(ms / 1000), long(ms % 1000) * 1000000L };
    // A signal handler can cut the sleep short; the time left is then in remaining, and the loop
    // sleeps on.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// Writes every byte of the pieces; a closed or failing output is given up on
// silently (the job then sees its input end as a stop request).
static void WriteAll(int descriptor, iovec* pieces, int count)
{
    while (count > 0) {
        ssize_t written = writev(descriptor, pieces, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A write may take only part. With pieces of 1, 2 and 5 bytes and 4 written, the first two
        // are skipped and the third goes on 1 byte in, with 4 left.
        while (count > 0 && size_t(written) >= pieces->iov_len) {
            written -= ssize_t(pieces->iov_len);
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
            pieces->iov_len -= size_t(written);
        }
    }
}

LProcessAsExeInterface::LProcessAsExeInterface(int outputDescriptor, int inputDescriptor, Clock clock)
    : m_output(outputDescriptor), m_input(inputDescriptor), m_clock(clock ? clock : MonotonicMilliseconds)
{
}

void LProcessAsExeInterface::WriteRecord(uint8_t code, const void* body, size_t size)
{
    iovec pieces[2] = { { &code, 1 }, { const_cast<void*>(body), size } };
    WriteAll(m_output, pieces, body && size ? 2 : 1);
}

void LProcessAsExeInterface::WriteText(uint8_t code, const char* text)
{
    if (!text)
        text = "";
    // The length field has 16 bits. Without the cut, 65536 bytes would be announced as 0 and the
    // text itself read as records.
    const size_t length = std::min(strlen(text), kMaxTextBytes);
    const uint16_t length16 = uint16_t(length);
    iovec pieces[3] = { { &code, 1 }, { const_cast<uint16_t*>(&length16), 2 }, { const_cast<char*>(text), length } };
    WriteAll(m_output, pieces, length ? 3 : 2);
}

bool LProcessAsExeInterface::IsToStop()
{
    const uint64_t now = m_clock();
    // The first call writes at once. After a heartbeat at 5000 ms, a call at 5900 writes none and
    // one at 6000 does. A job that does not call this for long sends no heartbeat meanwhile.
    if (!m_heartbeatWritten || now - m_lastHeartbeatMs >= kHeartbeatIntervalMs) {
        WriteRecord(kRecordHeartbeat, nullptr, 0);
        m_heartbeatWritten = true;
        m_lastHeartbeatMs = now;
    }
    // Data, the end of the stream, or an input that is not there at all: in
    // each case the parent can no longer be waiting for more work.
    pollfd input { m_input, POLLIN, 0 };
    int ready;
    do {
        ready = poll(&input, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

int LProcessAsExeInterface::ProcessWait(unsigned ms)
{
    const bool forever = ms == kWaitForeverMs;
    unsigned remaining = ms;
    // A wait of 700 ms sleeps 300, 300 and 100, with a stop test before each. A wait of 0 returns
    // at once, without a stop test or heartbeat.
    while (forever || remaining > 0) {
        if (IsToStop())
            return kWaitStopped;
        const unsigned slice = std::min(remaining, kWaitSliceMs);
        SleepMilliseconds(slice);
        if (!forever)
            remaining -= slice;
    }
    return kWaitSignaled;
}

int LProcessAsExeInterface::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    const bool forever = ms == kWaitForeverMs;
    unsigned remaining = ms;
    // The condition comes last, so with ms 0 the stop and the signal are still tested once.
    do {
        if (IsToStop())
            return kWaitStopped;
        const unsigned slice = std::min(remaining, kWaitSliceMs);
        if (ref.WaitSignal(slice))
            return kWaitSignaled;
        if (!forever)
            remaining -= slice;
    } while (forever || remaining > 0);
    return kWaitTimedOut;
}

int LProcessAsExeInterface::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    const bool forever = ms == kWaitForeverMs;
    unsigned remaining = ms;
    do {
        // Tested before the group, so a stop wins over a member that is already signaled.
        if (IsToStop())
            return kWaitStopped;
        const unsigned slice = std::min(remaining, kWaitSliceMs);
        if (group.Select(slice))
            return kWaitSignaled;
        if (!forever)
            remaining -= slice;
    } while (forever || remaining > 0);
    return kWaitTimedOut;
}

void LProcessAsExeInterface::SetError(const char* text)
{
    WriteText(kRecordError, text);
}

void LProcessAsExeInterface::SetStatus(const char* text, int line)
{
    // Keeps the code within 0x81 to 0x83; another line number would produce a different record's
    // code.
    if (line < 0 || line >= kStatusLines)
        return;
    WriteText(uint8_t(kRecordStatusLine0 + line), text);
}

void LProcessAsExeInterface::SetProgress(double fraction)
{
    const uint64_t now = m_clock();
    // A report that comes too early is dropped, not kept for later: after one at 2000 ms, the next
    // passes from 2250. A fraction of 1.0 or more is written regardless, so completion is not
    // lost.
    if (fraction < 1.0 && now < m_nextProgressMs)
        return;
    WriteRecord(kRecordProgress, &fraction, sizeof fraction);
    m_nextProgressMs = now + kProgressIntervalMs;
}

void LProcessAsExeInterface::SetProgressIndeterminateOn()
{
    WriteRecord(kRecordIndeterminateOn, nullptr, 0);
}

void LProcessAsExeInterface::SetProgressIndeterminateOff()
{
    WriteRecord(kRecordIndeterminateOff, nullptr, 0);
}

bool LProcessAsExeInterface::ReadData(void* buffer, size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        // A pipe may deliver less than asked, so the loop continues behind what it has. On failure
        // the bytes already taken stay consumed.
        ssize_t got = read(m_input, bytes, size);
        if (got > 0) {
            bytes += got;
            size -= size_t(got);
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) { // a parent that made our input non-blocking
            pollfd input { m_input, POLLIN, 0 };
            if (LSignalWaitPoll(&input, 1, kWaitForeverMs) > 0)
                continue;
        }
        return false;
    }
    return true;
}

void LProcessAsExeInterface::SetResultCode(int result, const void* data, size_t size)
{
    // Data is dropped for a stopped job. A result that is neither stopped nor done is reported as
    // failed, with its data.
    if (result == kProcessStopped)
        WriteRecord(kRecordResultStopped, nullptr, 0);
    else
        WriteRecord(result == kProcessDone ? kRecordResultDone : kRecordResultFailed, data, size);
}
