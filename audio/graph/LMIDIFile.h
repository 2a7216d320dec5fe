#pragma once

#include "LSoundSource.h"

class LProcessInterface;

// Opens Standard MIDI Files (".mid", ".smf") for the open-any-sound-file
// dispatcher.
class LMIDIFile {
public:
    // A MIDI source for the file, or an error source (status 4: cannot be
    // read, 3: not a well-formed MIDI file, 5: no synthesiser or SoundFont)
    // whose reason goes to the job's SetError.
    static LSoundSource OpenSource(const char* path, LProcessInterface& job);
};
