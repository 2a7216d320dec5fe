// a52dec3 -o raw: AC-3 to 16-bit stereo over pipes, for media input. Each
// length-prefixed packet on standard input (whole AC-3 frames) gives one
// length-prefixed block of interleaved stereo samples on standard output
// (1536 frames per AC-3 frame; empty when nothing decodes). Surround is
// mixed down to two channels, mono doubled.
#include "DecoderFraming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <a52dec/a52.h>
#include <a52dec/mm_accel.h>
}

namespace {

constexpr int kHeaderBytes = 7;
constexpr int kBlocks = 6;
constexpr int kBlockFrames = 256;

int16_t ToSample(sample_t value)
{
    const double scaled = std::lround(double(value) * 32767.0);
    return int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "-o") != 0 || std::strcmp(argv[2], "raw") != 0) {
        std::fprintf(stderr, "usage: a52dec3 -o raw\n");
        return 2;
    }
    a52_state_t* state = a52_init(0);
    if (!state)
        return 1;
    std::vector<uint8_t> packet;
    std::vector<int16_t> stereo;
    int status = 0;
    while (decoderframing::ReadPacket(packet)) {
        stereo.clear();
        for (size_t at = 0; at + kHeaderBytes <= packet.size();) {
            int flags = 0;
            int rate = 0;
            int bitRate = 0;
            const int length = a52_syncinfo(packet.data() + at, &flags, &rate, &bitRate);
            if (length <= 0 || size_t(length) > packet.size() - at)
                break;
            flags = A52_STEREO | A52_ADJUST_LEVEL;
            sample_t level = 1;
            if (a52_frame(state, packet.data() + at, &flags, &level, 0) == 0) {
                const bool mono = (flags & A52_CHANNEL_MASK) == A52_MONO;
                for (int block = 0; block < kBlocks && a52_block(state) == 0; ++block) {
                    const sample_t* samples = a52_samples(state);
                    for (int i = 0; i < kBlockFrames; ++i) {
                        stereo.push_back(ToSample(samples[i]));
                        stereo.push_back(ToSample(samples[mono ? i : kBlockFrames + i]));
                    }
                }
            }
            at += size_t(length);
        }
        if (!decoderframing::WriteBlock(stereo.data(), stereo.size())) {
            status = 1;
            break;
        }
    }
    a52_free(state);
    return status;
}
