#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The timing of a Standard MIDI File: its division, where each track ends
// and its tempo map. Parse checks the whole structure, so a file it accepts
// can be handed to the synthesiser; everything else gets a reason.
class LMIDIFileSequence {
public:
    static constexpr int kDefaultMicrosecondsPerBeat = 500000; // 120 beats per minute
    static constexpr size_t kMaxFileBytes = 16u << 20;

    struct TempoChange {
        uint64_t tick;
        int microsecondsPerBeat;
    };

    // False with a reason in error when the bytes are not a well-formed
    // Standard MIDI File (wrong header, truncated chunk or event, data byte
    // without a status, bad length).
    bool Parse(const uint8_t* data, size_t size, std::string& error);

    int GetFormat() const { return format; }
    int GetTrackCount() const { return static_cast<int>(trackEndTicks.size()); }
    // Ticks per beat; 0 for SMPTE-timed files.
    int GetTicksPerBeat() const { return ticksPerBeat; }
    const std::vector<uint64_t>& GetTrackEndTicks() const { return trackEndTicks; }
    const std::vector<TempoChange>& GetTempoMap() const { return tempoMap; }
    // The end of the longest track in beats (SMPTE files: in beats of the
    // default tempo).
    double GetLengthBeats() const;
    // The time of a point given in beats from the start, through the tempo map.
    double GetSecondsForBeats(double beats) const;
    // The tick that sounds `seconds` after the start, through the tempo map.
    double GetTicksForSeconds(double seconds) const;

private:
    bool ParseTrack(const uint8_t* data, size_t size, std::string& error);
    double SecondsForTicks(double ticks) const;

    int format = 0;
    int ticksPerBeat = 0;
    double smpteTicksPerSecond = 0;
    std::vector<uint64_t> trackEndTicks;
    std::vector<TempoChange> tempoMap; // sorted by tick
};
