// aacdec3 -s RATE -d -w -: AAC to 16-bit stereo over pipes, for media input.
// Each length-prefixed packet on standard input (raw AAC frames of a stream
// at RATE, or ADTS frames) gives one length-prefixed block of interleaved
// stereo samples on standard output (empty when the packet decodes to
// nothing). Streams up to 24 kHz come out at twice their rate (SBR); mono
// is doubled and more channels are mixed down to two.
#include "DecoderFraming.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <neaacdec.h>

namespace {

constexpr unsigned long kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
constexpr unsigned char kLowComplexity = 2;
constexpr unsigned char kStereo = 2;

bool Open(NeAACDecHandle decoder, const std::vector<uint8_t>& first, unsigned long rate)
{
    unsigned long outRate = 0;
    unsigned char channels = 0;
    if (first.size() >= 2 && first[0] == 0xFF && (first[1] & 0xF0) == 0xF0)
        return NeAACDecInit(decoder, const_cast<unsigned char*>(first.data()), (unsigned long)first.size(), &outRate,
                            &channels) >= 0;
    // Raw frames: the stream's configuration from its rate (AAC LC, stereo).
    int index = 4;
    for (int i = 0; i < 13; ++i)
        if (kRates[i] == rate)
            index = i;
    unsigned char config[2] = {(unsigned char)(kLowComplexity << 3 | index >> 1),
                               (unsigned char)((index & 1) << 7 | kStereo << 3)};
    return NeAACDecInit2(decoder, config, sizeof config, &outRate, &channels) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], "-s") != 0 || std::strcmp(argv[3], "-d") != 0 ||
        std::strcmp(argv[4], "-w") != 0 || std::strcmp(argv[5], "-") != 0) {
        std::fprintf(stderr, "usage: aacdec3 -s RATE -d -w -\n");
        return 2;
    }
    const unsigned long rate = std::strtoul(argv[2], nullptr, 10);
    NeAACDecHandle decoder = NeAACDecOpen();
    if (!decoder)
        return 1;
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder);
    config->outputFormat = FAAD_FMT_16BIT;
    config->downMatrix = 1;
    NeAACDecSetConfiguration(decoder, config);

    std::vector<uint8_t> packet;
    std::vector<int16_t> stereo;
    bool opened = false;
    int status = 0;
    while (decoderframing::ReadPacket(packet)) {
        if (packet.empty())
            continue;
        if (!opened && !(opened = Open(decoder, packet, rate))) {
            status = 1;
            break;
        }
        NeAACDecFrameInfo info {};
        const int16_t* samples = static_cast<const int16_t*>(NeAACDecDecode(
            decoder, &info, packet.data(), (unsigned long)packet.size()));
        stereo.clear();
        if (samples && info.error == 0 && info.channels > 0) {
            const size_t frames = info.samples / info.channels;
            stereo.resize(frames * 2);
            for (size_t i = 0; i < frames; ++i) {
                stereo[2 * i] = samples[i * info.channels];
                stereo[2 * i + 1] = samples[i * info.channels + (info.channels > 1 ? 1 : 0)];
            }
        }
        if (!decoderframing::WriteBlock(stereo.data(), stereo.size())) {
            status = 1;
            break;
        }
    }
    NeAACDecClose(decoder);
    return status;
}
