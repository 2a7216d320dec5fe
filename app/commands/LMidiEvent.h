#pragma once
// One MIDI channel message as the recorder hands it on, copied by value.

#include <cstdint>

struct LMidiEvent {
    static constexpr int32_t kNoTime = INT32_MIN; // 0x80000000: no millisecond time yet

    uint32_t word = 0;    // left to the owner
    uint32_t ticks = 0;   // time in ticks
    uint8_t spare = 0;    // left to the owner
    uint8_t status = 0;   // 0x80-0xEF: kind in the high nibble, channel in the low
    uint8_t data1 = 0;    // note, controller, program, pressure, pitch bend low 7 bits
    uint8_t data2 = 0;    // velocity, value, pitch bend high 7 bits; kept by 0xC0-0xDF
    int32_t timeMs = kNoTime;

    // The MIDI word naming the control: status in the low byte, first data
    // byte in the high byte.
    uint16_t MidiWord() const { return static_cast<uint16_t>(status | (data1 << 8)); }
};
static_assert(sizeof(LMidiEvent) == 16);

// Messages 0xC0-0xDF carry one data byte, the other channel messages two.
constexpr int MidiChannelDataBytes(uint8_t status)
{
    return (status >= 0xC0 && status < 0xE0) ? 1 : 2;
}
