/*
 * Checks a MIDI file's bytes and keeps only its timing. Parse validates the header and walks the
 * chunks, handing each track to ParseTrack, which checks every event up to the track's end but
 * stores just tempo changes and the end tick. Tempo changes from all tracks share one map, sorted
 * as Parse finishes, and the conversions between beats, ticks and seconds walk it in order, so
 * they need a successful Parse first. After one, either ticksPerBeat or smpteTicksPerSecond is
 * set, and a zero ticksPerBeat selects the SMPTE branch.
 */
#include "LMIDIFileSequence.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr uint32_t kMinHeaderBytes = 6;
constexpr int kMaxVarLenBytes = 4;
constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kSysExEvent = 0xF0;
constexpr uint8_t kSysExContinuation = 0xF7;
constexpr uint8_t kMetaSetTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint32_t kTempoBytes = 3;

// Big-endian, as the file stores its numbers. The casts come before the shifts because a first
// byte of 0x80 or more would overflow a signed int.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A cursor over one track's bytes that never reads past them.
struct TrackReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool AtEnd() const { return at >= size; }
    bool Byte(uint8_t& b)
    {
        if (at >= size)
            return false;
        b = data[at++];
        return true;
    }
    // Seven bits per byte, highest first; a set top bit says another byte follows. 0x83 0x60 gives
    // 3 * 128 + 96 = 480.
    bool VarLen(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < kMaxVarLenBytes; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false; // longer than the format allows
    }
    bool Skip(uint32_t n)
    {
        // Compares with the bytes left, because at + n could wrap; at never passes size, so the
        // subtraction cannot.
        if (n > size - at)
            return false;
        at += n;
        return true;
    }
};

// Data bytes that follow a channel message's status.
int DataBytesOf(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one byte, the other channel messages two: 0xC5
    // gives 1, 0x93 gives 2.
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

} // namespace

// Starts from a default object, so a second Parse does not add to the first one's tracks. On
// failure the fields keep whatever was gathered before the error.
bool LMIDIFileSequence::Parse(const uint8_t* data, size_t size, std::string& error)
{
    *this = LMIDIFileSequence();
    if (size > kMaxFileBytes) {
        error = "The MIDI file is too large.";
        return false;
    }
    // At least 14 bytes are needed; testing the size first keeps the comparison and the header
    // reads inside data.
    if (size < kChunkHeaderBytes + kMinHeaderBytes || std::memcmp(data, "MThd", 4) != 0) {
        error = "The file is not a Standard MIDI File.";
        return false;
    }
    const uint32_t headerBytes = Read32(data + 4);
    if (headerBytes < kMinHeaderBytes || headerBytes > size - kChunkHeaderBytes) {
        error = "The MIDI file header is damaged.";
        return false;
    }
    const uint8_t* header = data + kChunkHeaderBytes;
    format = Read16(header);
    const int tracks = Read16(header + 2);
    const uint16_t division = Read16(header + 4);
    if (format > 2) {
        error = "The MIDI file has an unknown format.";
        return false;
    }
    if (division & 0x8000) {
        // The high byte is the frame rate negated: in 0xE728, 0xE7 is -25, so 25 frames of 0x28 =
        // 40 ticks make 1000 ticks per second.
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0) {
            error = "The MIDI file has an invalid time division.";
            return false;
        }
        // 29 stands for the drop-frame rate of 29.97.
        smpteTicksPerSecond = (framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame;
    } else {
        ticksPerBeat = division;
        if (ticksPerBeat == 0) {
            error = "The MIDI file has an invalid time division.";
            return false;
        }
    }

    // Uses the stated header length, so a header longer than six bytes is stepped over whole.
    size_t at = kChunkHeaderBytes + headerBytes;
    // Counts parsed tracks, not chunks, so a foreign chunk does not use up a track. Every chunk is
    // checked against the bytes left, which keeps at within size and the subtractions from
    // wrapping.
    while (static_cast<int>(trackEndTicks.size()) < tracks) {
        if (size - at < kChunkHeaderBytes) {
            error = "The MIDI file is truncated: it ends before its last track.";
            return false;
        }
        const uint32_t chunkBytes = Read32(data + at + 4);
        if (chunkBytes > size - at - kChunkHeaderBytes) {
            error = "The MIDI file is truncated: a chunk runs past its end.";
            return false;
        }
        const bool isTrack = std::memcmp(data + at, "MTrk", 4) == 0;
        if (isTrack && !ParseTrack(data + at + kChunkHeaderBytes, chunkBytes, error))
            return false;
        at += kChunkHeaderBytes + chunkBytes; // other chunks are skipped
    }
    // Each track adds its changes in its own order, so the joined list needs sorting. Stability
    // keeps file order at equal ticks, where the last change wins because the one before it lasts
    // zero ticks.
    std::stable_sort(tempoMap.begin(), tempoMap.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    return true;
}

// Sees only its own chunk, so no event can run on into the next one. The end tick is the sum of
// the deltas up to the end-of-track event, or up to the last event if there is none.
bool LMIDIFileSequence::ParseTrack(const uint8_t* data, size_t size, std::string& error)
{
    TrackReader track {data, size};
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    const auto truncated = [&error] {
        error = "The MIDI file is damaged: a track ends inside an event.";
        return false;
    };
    while (!track.AtEnd()) {
        uint32_t delta = 0;
        uint8_t status = 0;
        if (!track.VarLen(delta) || !track.Byte(status))
            return truncated();
        tick += delta;
        if (status == kMetaEvent) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!track.Byte(type) || !track.VarLen(length))
                return truncated();
            // Kept from before the skip; the payload is read only once Skip has shown that it lies
            // inside the track.
            const size_t start = track.at;
            if (!track.Skip(length))
                return truncated();
            if (type == kMetaSetTempo && length == kTempoBytes) {
                const uint8_t* t = data + start;
                // Microseconds per beat, highest byte first: 07 A1 20 is 500000. Zero is dropped
                // because GetTicksForSeconds divides by it.
                const int us = t[0] << 16 | t[1] << 8 | t[2];
                if (us > 0)
                    tempoMap.push_back({tick, us});
            }
            if (type == kMetaEndOfTrack)
                break;
            // Running status does not survive a meta or SysEx event; zero means none, since a
            // channel status is at least 0x80.
            runningStatus = 0;
        } else if (status == kSysExEvent || status == kSysExContinuation) {
            uint32_t length = 0;
            if (!track.VarLen(length) || !track.Skip(length))
                return truncated();
            runningStatus = 0;
        } else {
            int dataBytes = 0;
            if (status & 0x80) {
                if (status > 0xEF) {
                    error = "The MIDI file is damaged: it holds a system message inside a track.";
                    return false;
                }
                runningStatus = status;
                dataBytes = DataBytesOf(status);
            } else {
                if (runningStatus == 0) {
                    error = "The MIDI file is damaged: a data byte has no status.";
                    return false;
                }
                // After 90 3C 40, the bytes 00 3E 40 are a delta of 0 and a reused 0x90: 3E was
                // read as the status, so one data byte is left.
                dataBytes = DataBytesOf(runningStatus) - 1; // the status byte read was data
            }
            // A data byte with its top bit set is a status byte where data
            // belongs: the track has slipped (a lost byte under running
            // status), and reading on would turn the rest into nonsense
            // timing, hours long.
            for (int i = 0; i < dataBytes; ++i) {
                uint8_t value = 0;
                if (!track.Byte(value))
                    return truncated();
                if (value & 0x80) {
                    error = "The MIDI file is damaged: a channel message holds a status byte where its data belong.";
                    return false;
                }
            }
        }
    }
    trackEndTicks.push_back(tick);
    return true;
}

double LMIDIFileSequence::GetLengthBeats() const
{
    uint64_t longest = 0;
    for (uint64_t end : trackEndTicks)
        longest = std::max(longest, end);
    if (ticksPerBeat > 0)
        return static_cast<double>(longest) / ticksPerBeat;
    const double seconds = static_cast<double>(longest) / smpteTicksPerSecond;
    // Counts SMPTE time in beats of half a second, so 10 seconds become 20 beats;
    // GetSecondsForBeats undoes exactly this.
    return seconds * 1e6 / kDefaultMicrosecondsPerBeat;
}

double LMIDIFileSequence::GetSecondsForBeats(double beats) const
{
    if (ticksPerBeat > 0)
        return SecondsForTicks(beats * ticksPerBeat);
    return beats * kDefaultMicrosecondsPerBeat / 1e6;
}

// The inverse of SecondsForTicks. With 480 ticks per beat and a change to 250000 at tick 960, that
// change falls at 1 second; 1.5 seconds leaves 0.5 at the new tempo, another 960 ticks, so the
// result is 1920.
double LMIDIFileSequence::GetTicksForSeconds(double seconds) const
{
    if (ticksPerBeat <= 0)
        return seconds * smpteTicksPerSecond;
    double at = 0;    // seconds at `from`
    double from = 0;  // ticks
    int us = kDefaultMicrosecondsPerBeat;
    for (const TempoChange& change : tempoMap) {
        const double tick = static_cast<double>(change.tick);
        const double next = at + (tick - from) * us / 1e6 / ticksPerBeat;
        if (next >= seconds)
            break;
        at = next;
        from = tick;
        us = change.microsecondsPerBeat;
    }
    return from + (seconds - at) * 1e6 / us * ticksPerBeat;
}

// Sums the stretches between tempo changes, each at the tempo in force there, then adds the rest
// up to ticks. Divides by ticksPerBeat, so the caller must have ruled out SMPTE timing.
double LMIDIFileSequence::SecondsForTicks(double ticks) const
{
    double seconds = 0;
    double from = 0;
    int us = kDefaultMicrosecondsPerBeat;
    for (const TempoChange& change : tempoMap) {
        const double at = static_cast<double>(change.tick);
        if (at >= ticks)
            break;
        seconds += (at - from) * us / 1e6 / ticksPerBeat;
        from = at;
        us = change.microsecondsPerBeat;
    }
    return seconds + (ticks - from) * us / 1e6 / ticksPerBeat;
}
