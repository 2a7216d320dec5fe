/*
 * Lists the system's MIDI sources and records from one of them. Open makes the port and Start lets
 * packets in; OnMidiPacket turns them into timed events on the source's thread and queues them,
 * and EvQueuedNotifyData unpacks them for the listener. The atomic m_state links the two threads:
 * packets count only while it is kRecording.
 */
#include "LMidiRecorder.h"

#include "LMidiSong.h"
#include "LThread.h"
#include "LRealtime.h"

#include <cstring>

int LMidiRecordDevice::GetDeviceCount()
{
    return static_cast<int>(platform::MidiSourceNames().size());
}

std::string LMidiRecordDevice::GetDeviceName(int index)
{
    // One snapshot serves both the range check and the pick, so a source vanishing in between does
    // no harm.
    const std::vector<std::string> names = platform::MidiSourceNames();
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)]
                                                                    : std::string();
}

std::vector<std::string> LMidiRecordDevice::GetDeviceNames()
{
    return platform::MidiSourceNames();
}

LMidiRecorder::LMidiRecorder() : m_clock(&platform::MidiMonotonicMs)
{
    // A controller's move is heard at once, not after queued paint and reports.
    SetNotifyPriority(platform::LoopPriority::High);
}

LMidiRecorder::~LMidiRecorder()
{
    // Goes first, so that no packet can post to a queue already taken down.
    m_port.reset(); // waits for a packet being delivered
    QueuedNotifyDataHandlerDestroy();
}

bool LMidiRecorder::Open(unsigned index)
{
    // The old port is closed even if opening the new one then fails.
    m_port.reset();
    m_error.clear();
    LStartRealtimeRequests();
    m_port = platform::MidiOpenSource(index, *this, &m_error);
    return m_port != nullptr;
}

bool LMidiRecorder::Start()
{
    // Keeps a running status from an earlier recording out of this one.
    m_parser.Reset();
    if (m_port == nullptr)
        return false;
    m_startMs = m_clock();
    m_state = kRecording; // before the port starts: the first packet must count
    if (!m_port->Start()) {
        m_state = kStopped;
        return false;
    }
    PostNotifyFromSender(kNotifyRecord, nullptr, 0);
    return true;
}

bool LMidiRecorder::Stop()
{
    if (m_state.load() == kStopped)
        return true;
    // Leaves kRecording before the port stops, so packets still arriving are dropped.
    m_state = kStopRequested;
    if (m_port != nullptr)
        m_port->Stop();
    m_state = kStopped;
    PostNotifyFromSender(kNotifyStop, nullptr, 0);
    return true;
}

bool LMidiRecorder::Close()
{
    m_port.reset();
    return true;
}

uint32_t LMidiRecorder::MillisecondsToTicks(uint64_t ms)
{
    const double ticks = static_cast<double>(ms) * kTempoBpm * kTicksPerQuarter / 60000.0;
    // At 1.92 ticks a millisecond the limit is reached after almost 26 days.
    if (ticks >= 4294967295.0)
        return UINT32_MAX;
    return ticks <= 0 ? 0 : static_cast<uint32_t>(ticks);
}

void LMidiRecorder::OnMidiPacket(const uint8_t* bytes, size_t size, uint64_t timeMs)
{
    // The MIDI backend's thread: real-time soon after its first packet, so that a busy
    // machine does not delay the controller's events; the helper thread does the asking.
    static thread_local bool tRealtimeAsked = false;
    if (!tRealtimeAsked) {
        tRealtimeAsked = true;
        LRequestRealtimeForCurrentThread();
    }
    if (m_state.load(std::memory_order_acquire) != kRecording)
        return;
    const uint64_t start = m_startMs.load();
    // A packet stamped before the start counts as time 0 instead of wrapping to a huge value.
    const uint64_t elapsed = timeMs > start ? timeMs - start : 0;
    const uint32_t elapsed32 = static_cast<uint32_t>(elapsed);
    m_parser.Parse(bytes, size, [&](const LMidiEvent& parsed) {
        EventRecord record{ parsed, elapsed32 };
        // Uses the full 64-bit time, while elapsed32 wraps after about 49.7 days.
        record.event.ticks = MillisecondsToTicks(elapsed);
        if (m_track != nullptr)
            m_track->AppendEvent(record.event);
        PostNotifyFromSender(kNotifyEvent, &record, sizeof record);
        PostNotifyFromSender(kNotifyTime, &elapsed32, sizeof elapsed32);
    });
}

void LMidiRecorder::EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size)
{
    if (m_notify == nullptr)
        return;
    switch (id) {
    case kNotifyTime:
        if (data != nullptr && size == sizeof(uint32_t)) {
            uint32_t ms = 0;
            std::memcpy(&ms, data, sizeof ms);
            m_notify->mrntfTime(0, ms);
        }
        break;
    case kNotifyEvent:
        if (data != nullptr && size == sizeof(EventRecord)) {
            EventRecord record;
            // Copied out after the size check, since the buffer need not be aligned for the
            // record.
            std::memcpy(&record, data, sizeof record);
            m_notify->mrntfEvent(0, record.event, record.timeMs);
        }
        break;
    case kNotifyRecord:
        m_notify->mrntfRecord();
        break;
    case kNotifyStop:
        m_notify->mrntfStop();
        break;
    default:
        break;
    }
}
