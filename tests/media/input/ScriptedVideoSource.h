#pragma once
// Test doubles of the video pipeline: a source whose frame times come from a
// table, sinks that record what they were given, and a job whose clock the
// test steps.

#include "LProcessInterface.h"
#include "LVideoClock.h"
#include "LVideoSinkBase.h"
#include "LVideoSourceBase.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace videotest {

// The input index a frame shows (its first byte is the index + 1), or -1.
inline int FrameTag(const LVideoFrame& frame)
{
    return frame.IsValid() ? int(frame.image.GetPlaneData(0)[0]) - 1 : -1;
}

class ScriptedSource : public LVideoSourceBase {
public:
    ScriptedSource(std::vector<int32_t> times, double frameRate, int32_t lengthMs, int width = 8, int height = 4,
                   pixelformat_t code = kPixelFormatB8G8R8A8)
        : m_times(std::move(times))
    {
        mFormat.image = LImageFormat::WithDefaultAlignment(code, width, height);
        mFormat.frameRate = frameRate;
        iLength = lengthMs;
    }
    // Frames every `stepMs` from 0 up to (not including) `endMs`.
    static std::vector<int32_t> Times(int32_t stepMs, int32_t endMs)
    {
        std::vector<int32_t> times;
        for (int32_t t = 0; t < endMs; t += stepMs)
            times.push_back(t);
        return times;
    }

    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        ++reads;
        auto fail = failBefore.find(m_next);
        if (fail != failBefore.end() && fail->second > 0) {
            --fail->second;
            return false; // a read that timed out; the frame comes on a later one
        }
        if (m_next >= m_times.size())
            return false;
        const LImageFormat& f = mFormat.image;
        frame.image.CreateIfChanged(f.code, f.width, f.height);
        if (!frame.IsValid())
            return false;
        frame.image.GetPlaneData(0)[0] = uint8_t(m_next + 1);
        frame.timeMs = iPosition = m_times[m_next];
        ++m_next;
        return true;
    }
    bool Seek(int ms) override
    {
        seeks.push_back(ms);
        m_next = 0;
        while (m_next < m_times.size() && m_times[m_next] < ms)
            ++m_next;
        return true;
    }
    bool IsEnd() override { return m_next >= m_times.size(); }

    void SetErrorCode(uint8_t code) { iErrorCode = code; }

    std::vector<int> seeks;
    std::map<size_t, int> failBefore; // input index -> reads that fail before it comes
    int reads = 0;

private:
    std::vector<int32_t> m_times;
    size_t m_next = 0;
};

// A clock the test moves; waits through the job move it too.
class StepClock : public LVideoClock {
public:
    int64_t NowMs() const override { return now; }
    int64_t now = 1000000;
};

// Records the time and the input index of every frame it takes; refuses
// frames from `refuseFrom` on.
class RecordingSink : public LVideoSinkBase {
public:
    explicit RecordingSink(int refuseFrom = -1) : m_refuseFrom(refuseFrom) { }
    bool WriteFrame(const LVideoFrame& frame) override
    {
        if (m_refuseFrom >= 0 && int(written.size()) >= m_refuseFrom)
            return false;
        written.push_back({frame.timeMs, FrameTag(frame)});
        if (log)
            log->push_back({'v', frame.timeMs});
        if (clock)
            clock->now += msPerWrite;
        valid = valid && frame.IsValid();
        iPosition = frame.timeMs;
        ++count;
        return true;
    }
    std::vector<std::pair<int32_t, int>> written; // (time, input index)
    std::atomic<int> count {0};
    bool valid = true;
    std::vector<std::pair<char, int64_t>>* log = nullptr; // shared with a sound sink
    StepClock* clock = nullptr; // moved by msPerWrite per frame taken
    int msPerWrite = 0;

private:
    int m_refuseFrom;
};

// A job nobody watches that records its reports; its waits pass on the
// step clock instead of real time.
class RecordingJob : public LProcessInterface {
public:
    explicit RecordingJob(StepClock* clock = nullptr) : m_clock(clock) { }
    bool IsToStop() override { return stopAfterWaits >= 0 && waits >= stopAfterWaits; }
    int ProcessWait(unsigned ms) override
    {
        ++waits;
        if (m_clock)
            m_clock->now += ms;
        return IsToStop() ? kWaitStopped : kWaitTimedOut;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override { return ProcessWait(ms); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override { return ProcessWait(ms); }
    void SetStatus(const char* text, int line) override { status.emplace_back(line, text ? text : ""); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    void SetProgressIndeterminateOn() override { indeterminate.push_back(true); }
    void SetProgressIndeterminateOff() override { indeterminate.push_back(false); }

    std::vector<std::pair<int, std::string>> status;
    std::vector<double> progress;
    std::vector<bool> indeterminate;
    int waits = 0;
    int stopAfterWaits = -1;

private:
    StepClock* m_clock;
};

} // namespace videotest
