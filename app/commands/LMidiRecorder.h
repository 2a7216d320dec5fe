#pragma once
// MIDI input from one source: the bytes are parsed on the source's thread,
// stamped from the monotonic clock, appended to an attached track, and handed
// to the listener on the main thread through queued notifications. The
// recorder is opened, started, stopped and closed on the main thread.

#include "LMidiEvent.h"
#include "LMidiLiveParser.h"
#include "LQueuedNotifyDataHandler.h"
#include "MidiInput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LMidiTrack;

// The listener's notifications, all on the main thread; empty by default.
class LMidiRecorderNotify {
public:
    virtual ~LMidiRecorderNotify() = default;
    virtual void mrntfRecord() { }
    virtual void mrntfStop() { }
    // Milliseconds since recording started (low 32 bits).
    virtual void mrntfTime(long, uint32_t) { }
    virtual void mrntfEvent(long, LMidiEvent, uint32_t) { }
};

// The MIDI sources of the system.
class LMidiRecordDevice {
public:
    static int GetDeviceCount();
    // The stable name of source index; "" when there is none.
    static std::string GetDeviceName(int index);
    static std::vector<std::string> GetDeviceNames();
};

class LMidiRecorder final : public LQueuedNotifyDataHandler, private platform::MidiInputSink {
public:
    static constexpr double kTempoBpm = 120.0;
    static constexpr uint32_t kTicksPerQuarter = 960;
    enum State { kRecording = 0, kStopRequested = 1, kStopped = 2 };
    enum Notification : uint32_t { kNotifyTime = 0, kNotifyEvent = 1, kNotifyRecord = 2, kNotifyStop = 3 };

    using Clock = uint64_t (*)();

    LMidiRecorder();
    ~LMidiRecorder() override;

    void SetNotify(LMidiRecorderNotify* notify) { m_notify = notify; }
    // Attach before Start; read only once stopped.
    void SetTrack(LMidiTrack* track) { m_track = track; }
    // The monotonic milliseconds clock the start time is read from (tests).
    void SetClock(Clock clock) { m_clock = clock; }

    // Opens source index; false when it does not exist or cannot be opened
    // (LastError says why).
    bool Open(unsigned index);
    bool Start();
    bool Stop();
    bool Close();
    bool IsStopped() const { return m_state.load() == kStopped; }
    bool IsOpen() const { return m_port != nullptr; }
    const std::string& LastError() const { return m_error; }

    // 120 beats a minute at 960 ticks a beat: 48 ticks per 25 ms, limited to
    // 32 bits.
    static uint32_t MillisecondsToTicks(uint64_t ms);

    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override;

private:
    struct EventRecord {
        LMidiEvent event;
        uint32_t timeMs;
    };
    static_assert(sizeof(EventRecord) == 20);

    // The source's thread.
    void OnMidiPacket(const uint8_t* bytes, size_t size, uint64_t timeMs) override;

    std::unique_ptr<platform::MidiInputPort> m_port;
    std::atomic<int> m_state{ kStopped };
    LMidiRecorderNotify* m_notify = nullptr;
    LMidiTrack* m_track = nullptr;
    LMidiLiveParser m_parser;
    std::atomic<uint64_t> m_startMs{ 0 };
    Clock m_clock;
    std::string m_error;
};
