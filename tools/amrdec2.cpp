// amrdec2 -x - -: AMR narrow-band speech to 16-bit mono samples at 8 kHz
// over pipes, for media input. Reads the storage format ("#!AMR\n", then
// frames) from standard input and writes 160 samples (320 bytes) per frame
// to standard output as soon as the frame is decoded.
#include "DecoderFraming.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
}

namespace {

constexpr int kPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr int kFrameSamples = 160;
constexpr char kMagic[] = "#!AMR\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "-x") != 0 || std::strcmp(argv[2], "-") != 0 ||
        std::strcmp(argv[3], "-") != 0) {
        std::fprintf(stderr, "usage: amrdec2 -x - -\n");
        return 2;
    }
    char magic[sizeof kMagic - 1];
    if (!decoderframing::ReadAll(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        std::fprintf(stderr, "amrdec2: the input is not AMR narrow-band\n");
        return 1;
    }
    void* decoder = Decoder_Interface_init();
    if (!decoder)
        return 1;
    unsigned char frame[32];
    short samples[kFrameSamples];
    int status = 0;
    while (decoderframing::ReadAll(frame, 1)) {
        const int payload = kPayloadBytes[(frame[0] >> 3) & 0x0F];
        if (!decoderframing::ReadAll(frame + 1, size_t(payload)))
            break; // a cut-off last frame
        Decoder_Interface_Decode(decoder, frame, samples, 0);
        if (!decoderframing::WriteAll(samples, sizeof samples)) {
            status = 1;
            break;
        }
    }
    Decoder_Interface_exit(decoder);
    return status;
}
