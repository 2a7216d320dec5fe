#pragma once
// Pictures and sound to feed output sinks: a moving YUV 4:2:0 picture and
// a sine tone in the graph's sample form, plus the top-level boxes of an
// MP4 file.

#include "LMediaPacket.h"
#include "LVideoOutputSettings.h"

#include <string>
#include <vector>

namespace muxtest {

class MovingPicture {
public:
    MovingPicture(int width, int height);
    // Picture i at the given time; valid until the next call.
    LEncoderPicture Frame(int i, int64_t ms);

private:
    int m_width, m_height;
    std::vector<unsigned char> m_luma, m_chroma;
};

// What a sink is asked to take.
LEncoderVideoFormat EncoderFormat(int width, int height, double fps, LAspectRatio aspect = {});

// frames x channels interleaved samples of a 440 Hz tone at half scale.
std::vector<int> Tone(int sampleRate, int channels, int frames);

// The four-character types of an MP4 file's top-level boxes, in order.
std::vector<std::string> TopLevelBoxes(const std::vector<unsigned char>& file);

} // namespace muxtest
