#pragma once
// Recorded and read MIDI: a track of events, and a song of tracks with its
// tempo, time-signature and key-signature lists as a Standard MIDI File
// describes them.

#include "LMidiEvent.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class LMidiTrack {
public:
    static constexpr size_t kInitialCapacity = 2048;

    LMidiTrack();
    // The stored copy, or null when the array could not grow (the event is
    // dropped, the earlier ones kept).
    const LMidiEvent* AppendEvent(const LMidiEvent& event);
    LMidiEvent GetEvent(size_t index) const { return m_events[index]; }
    size_t Count() const { return m_count; }
    size_t Capacity() const { return m_capacity; }
    const std::string& Name() const { return m_name; }
    void SetName(const char* name);

private:
    std::unique_ptr<LMidiEvent[]> m_events;
    size_t m_count = 0;
    size_t m_capacity = 0;
    std::string m_name;
};

struct LMidiTempoEvent {
    uint32_t ticks = 0;
    uint8_t spare = 0;
    uint32_t microsecondsPerQuarter = 0;
};

struct LMidiTimeSignature {
    uint32_t ticks = 0;
    uint8_t numerator = 0;
    uint8_t denominatorPower = 0;
    uint8_t clocksPerClick = 0;
    uint8_t thirtySecondsPerQuarter = 0;
};

struct LMidiKeySignature {
    uint32_t ticks = 0;
    int8_t sharpsOrFlats = 0;
    uint8_t minor = 0;
};

class LMidiSong {
public:
    static constexpr size_t kTextBytes = 260;

    // Tracks are kept newest first; index counts in the order they were added
    // (read from the file). Null when there is none.
    LMidiTrack* GetTrack(size_t index);
    LMidiTrack& AddTrack();
    size_t TrackCount() const { return m_tracks.size(); }

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name);
    const char* GetCopyright() const { return m_copyright.c_str(); }
    void SetCopyright(const char* text);

    void AppendTempo(const LMidiTempoEvent& event) { m_tempos.push_back(event); }
    const std::vector<LMidiTempoEvent>& Tempos() const { return m_tempos; }
    const LMidiTempoEvent* FirstTempo() const { return m_tempos.empty() ? nullptr : &m_tempos.front(); }
    std::vector<LMidiTimeSignature>& TimeSignatures() { return m_timeSignatures; }
    std::vector<LMidiKeySignature>& KeySignatures() { return m_keySignatures; }

private:
    std::list<LMidiTrack> m_tracks; // newest first
    std::vector<LMidiTempoEvent> m_tempos;
    std::vector<LMidiTimeSignature> m_timeSignatures;
    std::vector<LMidiKeySignature> m_keySignatures;
    std::string m_name;
    std::string m_copyright;
};

// The reading state of one stream of MIDI file items.
struct LMidiEventData {
    uint8_t firstByte = 0;
    uint8_t metaType = 0;
    std::string copyright;
    std::string trackName;
    LMidiTempoEvent tempo;
    LMidiEvent lastEvent;      // keeps the running status
    bool lastWasChannelEvent = false;
};

class LMidiFile {
public:
    // Reads the item of a track chunk at pos (a system exclusive message, a
    // meta event or a channel message, running status included) and returns
    // the position after it. Never reads at or past size: an item cut off by
    // the end returns size and yields no event. With a song, meta events are
    // recorded in it (track names in track trackIndex; the song's own name
    // only when flag is 0 and it has none).
    static size_t ReadNextEventInBuffer(size_t pos, const uint8_t* buffer, size_t size, LMidiEventData& data,
                                        uint32_t ticks, LMidiSong* song, unsigned flag, size_t trackIndex);
};
