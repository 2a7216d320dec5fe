#pragma once
// Channel messages out of the bytes of live MIDI packets. Reading never goes
// past the packet: real-time bytes (0xF8-0xFF) are one byte each and keep the
// running status; system exclusive data runs to 0xF7 (also across packets);
// other system common messages clear the running status; data bytes without a
// status are dropped; a message cut off at the packet's end yields nothing.
// One parser per source; not thread-safe (each source delivers on one thread).

#include "LMidiEvent.h"

#include <cstddef>
#include <cstdint>

class LMidiLiveParser {
public:
    // Calls emit(const LMidiEvent&) for each complete channel message in order.
    template <class Emit>
    void Parse(const uint8_t* bytes, size_t size, Emit&& emit)
    {
        for (size_t i = 0; i < size; ++i)
            if (Feed(bytes[i]))
                emit(m_event);
        if (m_pending != 0) { // cut off: its rest must not pass for a new message
            m_pending = 0;
            m_status = 0;
        }
    }
    void Reset() { *this = LMidiLiveParser(); }

private:
    bool Feed(uint8_t b);

    LMidiEvent m_event;      // the last message: its status is the running status
    uint8_t m_status = 0;    // running status, 0 when none
    bool m_inSysEx = false;
    int m_pending = 0;       // data bytes read of the current message
    uint8_t m_data1 = 0;
};
