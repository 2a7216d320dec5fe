#include "LMidiLiveParser.h"

bool LMidiLiveParser::Feed(uint8_t b)
{
    if (b >= 0xF8)
        return false; // real time: in between anything, changes nothing
    if (b == 0xF0) {
        m_inSysEx = true;
        m_status = 0;
        m_pending = 0;
        return false;
    }
    if (b >= 0x80) {
        m_inSysEx = false; // 0xF7 or any status ends system exclusive data
        m_pending = 0;
        m_status = b < 0xF0 ? b : 0; // system common clears running status
        return false;
    }
    if (m_inSysEx || m_status == 0)
        return false;
    if (m_pending == 0) {
        m_data1 = b;
        if (MidiChannelDataBytes(m_status) == 1) {
            m_event.status = m_status;
            m_event.data1 = b; // data2 keeps the previous message's value
            return true;
        }
        m_pending = 1;
        return false;
    }
    m_pending = 0;
    m_event.status = m_status;
    m_event.data1 = m_data1;
    m_event.data2 = b;
    return true;
}
