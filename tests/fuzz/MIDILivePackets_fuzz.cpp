// Live MIDI packets and MIDI file track items from a controller or a file:
// parsing never reads past the bytes given and always moves on.
#include "LMidiLiveParser.h"
#include "LMidiSong.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte cuts the input into two packets.
    const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    LMidiLiveParser parser;
    unsigned events = 0;
    const auto count = [&](const LMidiEvent& e) {
        if (e.status < 0x80 || e.status >= 0xF0 || e.data1 >= 0x80)
            std::abort();
        ++events;
    };
    parser.Parse(data, cut, count);
    parser.Parse(data + cut, size - cut, count);

    LMidiSong song;
    song.AddTrack();
    LMidiEventData state;
    size_t pos = 0;
    while (pos < size) {
        const size_t next = LMidiFile::ReadNextEventInBuffer(pos, data, size, state, 0, &song, 0, 0);
        if (next <= pos || next > size)
            std::abort();
        pos = next;
    }
    if (events > size)
        std::abort(); // every message takes at least one byte
    return 0;
}
