#pragma once
// What a short clockwise turn of a jog wheel tells about the controller: the
// word the wheel sends while it turns (the most frequent one), the words sent
// just before and after the turning (a touch and a release, or one toggling
// word), and the direction coding its values use. Pure functions, so the
// capture dialog only collects events and shows the outcome.

#include "LMidiEvent.h"
#include "VMidiMonitor.h"

#include <array>
#include <cstddef>
#include <cstdint>

class VKeyCommands;

struct VJogCaptureResult {
    enum Outcome {
        kOk,
        kNotEnoughJog, // no word came at least three times
        kOnlyStart,    // a touch word without a release word
        kOnlyStop,     // a release word without a touch word
    };
    Outcome outcome = kNotEnoughJog;
    uint16_t jog = 0;
    uint16_t start = 0; // 0: none found
    uint16_t stop = 0;
    int directionCoding = 0; // 1: clockwise sends 0x01-0x3F; 0: 0x41-0x7F
    bool NeitherStartNorStop() const { return start == 0 && stop == 0; }
};

// events in arrival order (events with status 0 end the capture early).
VJogCaptureResult AnalyseJogCapture(const LMidiEvent* events, size_t count);

// Writes a successful capture into the deck's rows of list (the first row of
// each command of scratch): a start and a stop word that differ to the start
// and stop rows, one word sent at both ends to the toggle row, and the jog
// word to the jog row. Other rows keep their words.
void ApplyJogCapture(VKeyCommands& list, const VMidiMonitor::VMIDIScratch& scratch, const VJogCaptureResult& result);

// The events of one capture; a turn long enough to fill it is too large to
// judge, so the capture starts again empty.
class VJogCaptureBuffer {
public:
    static constexpr size_t kCapacity = 300;
    enum AddResult { kStored, kTooLarge };

    AddResult Add(const LMidiEvent& event);
    void Clear() { m_count = 0; }
    size_t Count() const { return m_count; }
    const LMidiEvent* Events() const { return m_events.data(); }

private:
    std::array<LMidiEvent, kCapacity> m_events {};
    size_t m_count = 0;
};
