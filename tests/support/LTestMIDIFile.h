#pragma once
// Writes Standard MIDI Files byte by byte for tests and benchmarks.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace LTestMIDIFile {

constexpr uint16_t kTicksPerBeat = 480;
using Bytes = std::vector<uint8_t>;


inline void PutVarLen(Bytes& out, uint32_t value)
{
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

inline void Put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// One track's events: a delta time in ticks, then the event's bytes.
class Track {
public:
    Track& Event(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        PutVarLen(data, delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    Track& Tempo(uint32_t delta, int microsecondsPerBeat)
    {
        return Event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerBeat >> 16),
                             static_cast<uint8_t>(microsecondsPerBeat >> 8), static_cast<uint8_t>(microsecondsPerBeat)});
    }
    Track& End(uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }
    Bytes data;
};

// A Standard MIDI File of the tracks (format 1 when there are several);
// declaredTracks, when given, is the count the header claims instead.
inline Bytes MakeFile(const std::vector<Track>& tracks, uint16_t division = kTicksPerBeat,
                      uint16_t declaredTracks = 0xFFFF)
{
    Bytes out {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(tracks.size() > 1 ? 1 : 0)};
    const uint16_t count = declaredTracks == 0xFFFF ? static_cast<uint16_t>(tracks.size()) : declaredTracks;
    out.push_back(static_cast<uint8_t>(count >> 8));
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(division >> 8));
    out.push_back(static_cast<uint8_t>(division));
    for (const Track& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Put32(out, static_cast<uint32_t>(t.data.size()));
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    return out;
}

} // namespace LTestMIDIFile
