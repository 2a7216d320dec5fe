// Parses arbitrary bytes as a Standard MIDI File and works out its length: no
// crash, no hang, no memory error whatever the chunks and events say.
#include "LMIDIFileSequence.h"
#include "LMIDIFileSourceBase.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    LMIDIFileSequence sequence;
    std::string error;
    if (sequence.Parse(data, size, error))
        (void)LMIDIFileSourceBase::LengthFrames(sequence);
    return 0;
}
