/*
 * Keeps MIDI events and song data in memory and decodes a track chunk one item at a time. The
 * caller passes ReadNextEventInBuffer a position and the event's ticks, then goes on from the
 * returned position with the same LMidiEventData, which carries the running status between items.
 * Channel messages come back in that struct; meta events also go into the song when one is given.
 * A track must be added before its name is read, or the song does not receive that name.
 */
#include "LMidiSong.h"

#include "LTextCopy.h"

#include <new>

namespace {

std::string CutText(const char* text)
{
    char buffer[LMidiSong::kTextBytes];
    CopyOnCharacterBoundary(buffer, sizeof buffer, text);
    return buffer;
}

// A variable-length quantity at pos: 7 bits a byte, most significant first.
// False when it runs past size or over four bytes.
bool ReadVariableLength(const uint8_t* buffer, size_t size, size_t& pos, uint32_t& value)
{
    // The bytes 0x81 0x48 give 1, then (1 << 7) | 0x48 = 200. Four bytes fill at most 28 bits, so
    // the shift never overflows value.
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (pos >= size)
            return false;
        const uint8_t b = buffer[pos++];
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

} // namespace

LMidiTrack::LMidiTrack()
    : m_events(new (std::nothrow) LMidiEvent[kInitialCapacity]), m_capacity(m_events ? kInitialCapacity : 0)
{
}

const LMidiEvent* LMidiTrack::AppendEvent(const LMidiEvent& event)
{
    // Grows while one slot is still free: with 2048 slots, the array doubles when event 2048 is
    // added. Growing moves the events, so pointers returned earlier then dangle.
    if (m_count + 1 >= m_capacity) {
        const size_t capacity = m_capacity == 0 ? kInitialCapacity : m_capacity * 2;
        std::unique_ptr<LMidiEvent[]> grown(new (std::nothrow) LMidiEvent[capacity]);
        if (!grown)
            return nullptr;
        for (size_t i = 0; i < m_count; ++i)
            grown[i] = m_events[i];
        m_events = std::move(grown);
        m_capacity = capacity;
    }
    m_events[m_count] = event;
    return &m_events[m_count++];
}

void LMidiTrack::SetName(const char* name)
{
    m_name = CutText(name);
}

LMidiTrack* LMidiSong::GetTrack(size_t index)
{
    if (index >= m_tracks.size())
        return nullptr;
    auto it = m_tracks.begin();
    // With three tracks, index 0 advances two places to the oldest, at the back of the list.
    std::advance(it, static_cast<long>(m_tracks.size() - index - 1));
    return &*it;
}

LMidiTrack& LMidiSong::AddTrack()
{
    m_tracks.emplace_front();
    return m_tracks.front();
}

void LMidiSong::SetName(const char* name)
{
    m_name = CutText(name);
}

void LMidiSong::SetCopyright(const char* text)
{
    m_copyright = CutText(text);
}

size_t LMidiFile::ReadNextEventInBuffer(size_t pos, const uint8_t* buffer, size_t size, LMidiEventData& data,
                                        uint32_t ticks, LMidiSong* song, unsigned flag, size_t trackIndex)
{
    // Cleared before any return, because lastEvent still holds the previous message; callers must
    // test this flag before using it.
    data.lastWasChannelEvent = false;
    if (pos >= size)
        return size;
    const uint8_t b = buffer[pos];
    data.firstByte = b;
    // System exclusive: a length follows, the data is skipped.
    if (b == 0xF0 || b == 0xF7) {
        size_t at = pos + 1;
        uint32_t length = 0;
        // After a successful read, at is no greater than size, so the subtraction cannot wrap;
        // adding length to at instead could.
        if (!ReadVariableLength(buffer, size, at, length) || length > size - at)
            return size;
        return at + length;
    }
    // Meta event: type, length, data.
    if (b == 0xFF) {
        if (pos + 1 >= size)
            return size;
        const uint8_t type = buffer[pos + 1];
        data.metaType = type;
        size_t at = pos + 2;
        uint32_t length = 0;
        if (!ReadVariableLength(buffer, size, at, length) || length > size - at)
            return size;
        const uint8_t* d = buffer + at;
        const std::string text(reinterpret_cast<const char*>(d), length);
        switch (type) {
        case 0x02:
            data.copyright = text;
            if (song != nullptr)
                song->SetCopyright(text.c_str());
            break;
        case 0x03:
            data.trackName = text;
            if (song != nullptr)
                if (LMidiTrack* track = song->GetTrack(trackIndex)) {
                    // The first named track also names the song; later names find it already set.
                    if (song->GetName()[0] == 0 && flag == 0)
                        song->SetName(text.c_str());
                    track->SetName(text.c_str());
                }
            break;
        case 0x51:
            if (length >= 3) {
                data.tempo.ticks = ticks;
                // Three bytes, high byte first: 0x07 0xA1 0x20 gives 500000 microseconds, or 120
                // beats a minute.
                data.tempo.microsecondsPerQuarter = (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
                if (song != nullptr)
                    song->AppendTempo(data.tempo);
            }
            break;
        case 0x58:
            if (song != nullptr && length >= 4)
                song->TimeSignatures().push_back({ ticks, d[0], d[1], d[2], d[3] });
            break;
        case 0x59:
            if (song != nullptr && length >= 2)
                song->KeySignatures().push_back({ ticks, static_cast<int8_t>(d[0]), d[1] });
            break;
        default:
            break;
        }
        return at + length;
    }
    // Other system messages carry no event here.
    if (b == 0x00 || b >= 0xF1)
        return pos + 2 <= size ? pos + 2 : size;
    // A channel message, with its own status or under the running one.
    size_t at = pos;
    // A byte below 0x80 is already data, so the earlier status applies and at stays on it: after
    // 0x90 0x3C 0x40, the bytes 0x3E 0x40 form another 0x90 message.
    uint8_t status = data.lastEvent.status;
    if (b >= 0x80) {
        status = b;
        ++at;
    }
    if (status < 0x80)
        return pos + 1; // data without any status: skip the byte
    const int dataBytes = MidiChannelDataBytes(status);
    // Checked before lastEvent is touched, so a cut-off message leaves the previous event and
    // status intact.
    if (at + static_cast<size_t>(dataBytes) > size)
        return size;
    data.lastEvent.status = status;
    data.lastEvent.ticks = ticks;
    data.lastEvent.data1 = buffer[at++];
    if (dataBytes == 2)
        data.lastEvent.data2 = buffer[at++];
    data.lastWasChannelEvent = true;
    return at;
}
