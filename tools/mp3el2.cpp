// MP3 encoder program over libmp3lame for the video writers.
//   mp3el2 -r -x -s KHZ [-m m|j] -S -b KBIT --cbr --nores [--orvvideo] - -
// Reads interleaved signed 16-bit PCM in the machine's byte order from
// standard input until its end. With --orvvideo every MP3 frame is written
// whole as one length-prefixed packet (no bit reservoir, so each frame
// decodes alone); without it the plain MP3 stream.
#include "EncoderProgramIO.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The returned 1 becomes main's exit status.
int Fail(const char* text)
{
    fprintf(stderr, "mp3el2: %s\n", text);
    return 1;
}

// The byte length of the MP3 frame whose header starts at p, 0 when p holds
// no layer III frame header.
size_t FrameBytes(const unsigned char* p)
{
    static constexpr int kRates1[3] = {44100, 48000, 32000};
    static constexpr int kBitrates1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kBitrates2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    // Eleven set sync bits, then layer bits 01 for layer III.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
        return 0;
    const int version = (p[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Version 1 and rate index 3 are reserved, bitrate index 15 is invalid, and index 0 (free
    // format) gives no length to compute.
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    const int rate = kRates1[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    // 1152 samples per frame, so 144 bytes per kbit/s and kHz. 128 kbit/s at 44100 Hz gives 417,
    // or 418 with the padding byte.
    if (version == 3)
        return 144000u * kBitrates1[bitrateIndex] / rate + padding;
    // The lower versions hold 576 samples, hence half the factor: 64 kbit/s at 22050 Hz gives 208.
    return 72000u * kBitrates2[bitrateIndex] / rate + padding;
}

// Splits the encoder's byte stream into whole frames.
class FrameSplitter {
public:
    // The encoder may return part of a frame or several at once. Bytes are collected, each
    // complete frame goes out as a packet, and an unfinished tail waits for the next call. Without
    // packets the bytes pass straight through and m_bytes stays empty.
    bool Add(const unsigned char* data, size_t bytes, bool packets)
    {
        if (!packets)
            return WriteOutput(data, bytes);
        m_bytes.insert(m_bytes.end(), data, data + bytes);
        size_t at = 0;
        // Four bytes are a whole MP3 header; with fewer the length cannot be read yet.
        while (m_bytes.size() - at >= 4) {
            const size_t frame = FrameBytes(m_bytes.data() + at);
            if (frame == 0) {
                fprintf(stderr, "mp3el2: the encoder's output lost its frame sync\n");
                return false;
            }
            if (m_bytes.size() - at < frame)
                break;
            if (!WritePacket(m_bytes.data() + at, frame))
                return false;
            at += frame;
        }
        // Removed once after the loop, so the tail is moved once and not for each frame.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<long>(at));
        return true;
    }
    bool Empty() const { return m_bytes.empty(); }

private:
    std::vector<unsigned char> m_bytes;
};

} // namespace

int main(int argc, char** argv)
{
    int rate = 0, kbit = 128, channels = 2;
    bool packets = false;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The value is in kHz: 44.1 becomes 44100. Rounding keeps a product just below the whole
        // number from losing 1 Hz.
        if (!strcmp(a, "-s") && i + 1 < argc)
            rate = static_cast<int>(std::lround(atof(argv[++i]) * 1000));
        else if (!strcmp(a, "-b") && i + 1 < argc)
            kbit = atoi(argv[++i]);
        else if (!strcmp(a, "-m") && i + 1 < argc)
            channels = !strcmp(argv[++i], "m") ? 1 : 2;
        else if (!strcmp(a, "--orvvideo"))
            packets = true;
        else if (!strcmp(a, "-"))
            ++files;
        else if (strcmp(a, "-r") && strcmp(a, "-x") && strcmp(a, "-S") && strcmp(a, "--cbr") && strcmp(a, "--nores"))
            return Fail("unknown option");
    }
    if (files != 2)
        return Fail("input and output must both be \"-\" (standard input and output)");
    // The rate starts at 0, so leaving out -s is refused here.
    if (rate < 8000 || rate > 48000 || kbit <= 0)
        return Fail("unsupported sample rate or bit rate");

    lame_global_flags* lame = lame_init();
    if (!lame)
        return Fail("cannot start the encoder");
    lame_set_in_samplerate(lame, rate);
    // Set to the input rate so that LAME does not choose another one and resample.
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kbit);
    lame_set_disable_reservoir(lame, 1);
    // The tag would be an extra first frame without sound.
    lame_set_bWriteVbrTag(lame, 0);
    // Tag bytes do not start with a frame sync, so FrameSplitter would fail on them.
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return Fail("the encoder refuses these settings");
    }

    constexpr int kFrames = 4608;
    std::vector<short> pcm(static_cast<size_t>(kFrames) * channels);
    // LAME's documented worst case, 1.25 x samples + 7200: 12960 bytes here, enough for the flush
    // too.
    std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * kFrames) + 7200);
    FrameSplitter splitter;
    bool ok = true;
    for (;;) {
        const size_t bytes = ReadInputBlock(pcm.data(), pcm.size() * sizeof(short));
        const int frames = static_cast<int>(bytes / (sizeof(short) * channels));
        if (frames == 0)
            break;
        // The interleaved call reads left and right pairs, so mono uses the other one, with the
        // same buffer passed for both sides.
        const int n = channels == 1
                          ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, mp3.data(), int(mp3.size()))
                          : lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), int(mp3.size()));
        // The sign is tested first, because a negative error code cast to size_t would become a
        // huge length.
        if (n < 0 || !splitter.Add(mp3.data(), static_cast<size_t>(n), packets)) {
            ok = false;
            break;
        }
        if (bytes < pcm.size() * sizeof(short))
            break;
    }
    if (ok) {
        const int n = lame_encode_flush(lame, mp3.data(), int(mp3.size()));
        // Bytes left in the splitter after the flush are a cut-off frame, which counts as failure.
        ok = n >= 0 && splitter.Add(mp3.data(), static_cast<size_t>(n), packets) && splitter.Empty();
    }
    lame_close(lame);
    return ok ? 0 : Fail("encoding failed");
}
