// AMR narrow-band encoder program over libopencore-amrnb for the video
// writers.   amrenc2 MODE - -     (MODE: MR475 ... MR122)
// Reads 8000 Hz mono signed 16-bit PCM in the machine's byte order from
// standard input until its end; writes the AMR storage header "#!AMR\n" and
// one frame of the mode's fixed size per 160 samples (the last block padded
// with silence).
#include "EncoderProgramIO.h"

#include <opencore-amrnb/interf_enc.h>

#include <cstring>

int main(int argc, char** argv)
{
    static constexpr const char* kModes[] = {"MR475", "MR515", "MR59", "MR67", "MR74", "MR795", "MR102", "MR122"};
    int mode = -1;
    for (int i = 0; i < 8; ++i)
        if (argc == 4 && !strcmp(argv[1], kModes[i]))
            mode = i;
    if (mode < 0 || strcmp(argv[2], "-") || strcmp(argv[3], "-")) {
        fprintf(stderr, "amrenc2: usage: amrenc2 MR475|MR515|MR59|MR67|MR74|MR795|MR102|MR122 - -\n");
        return 1;
    }
    void* encoder = Encoder_Interface_init(0);
    if (!encoder || !WriteOutput("#!AMR\n", 6)) {
        fprintf(stderr, "amrenc2: cannot start the encoder\n");
        return 1;
    }
    bool ok = true;
    for (;;) {
        short speech[160] = {};
        const size_t bytes = ReadInputBlock(speech, sizeof speech);
        if (bytes == 0)
            break;
        unsigned char frame[64];
        const int n = Encoder_Interface_Encode(encoder, static_cast<Mode>(mode), speech, frame, 0);
        if (n <= 0 || !WriteOutput(frame, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
        if (bytes < sizeof speech)
            break;
    }
    Encoder_Interface_exit(encoder);
    if (!ok)
        fprintf(stderr, "amrenc2: encoding failed\n");
    return ok ? 0 : 1;
}
