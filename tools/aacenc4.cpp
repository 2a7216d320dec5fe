// AAC LC encoder program over FFmpeg's own AAC encoder (loaded at run time
// through platform/ffmpeg) for the video writers.
//   aacenc4 -C CHANNELS -R RATE -b KBIT [-r] -X -Z -o - -
// Reads interleaved signed 16-bit PCM in the machine's byte order from
// standard input until its end and writes every AAC frame as one
// length-prefixed packet: raw with -r (the container carries the set-up
// bytes), else with an ADTS header in front.
#include "EncoderProgramIO.h"
#include "FFmpegLibrary.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Hands back 1, so main can print the reason and end with that exit status in one statement. The
// text goes to standard error because standard output carries the packets.
int Fail(const char* text)
{
    fprintf(stderr, "aacenc4: %s\n", text);
    return 1;
}

// The position in this table is the sampling frequency index that an ADTS header stores, so the
// order of the rates must not change. 44100 gives 4; a rate outside the table gives -1, which main
// refuses before any encoding.
int RateIndex(int rate)
{
    static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < 13; ++i)
        if (kRates[i] == rate)
            return i;
    return -1;
}

// An ADTS header is 7 bytes without a CRC, and its 13-bit length field counts the header too. A
// 200-byte packet gives length 207: the top two bits are 0, byte 4 holds 207 >> 3 = 25, and the
// low three bits (7) open byte 5.
bool WriteFrame(const AVPacket* packet, bool raw, int rateIndex, int channels)
{
    if (raw)
        return WritePacket(packet->data, static_cast<size_t>(packet->size));
    std::vector<unsigned char> frame(7 + static_cast<size_t>(packet->size));
    const unsigned length = static_cast<unsigned>(frame.size());
    frame[0] = 0xFF;
    frame[1] = 0xF1; // MPEG-4, no CRC
    // Profile bits 01 mean AAC LC. At 44100 Hz (index 4) in stereo this byte is 0x40 | 0x10 =
    // 0x50, and the next one starts with channel bits 10, giving 0x80.
    frame[2] = static_cast<unsigned char>((1 << 6) | (rateIndex << 2) | ((channels >> 2) & 1));
    frame[3] = static_cast<unsigned char>(((channels & 3) << 6) | (length >> 11));
    frame[4] = static_cast<unsigned char>(length >> 3);
    // The five low bits here and the six high bits of the next byte are all ones, the buffer
    // fullness value for variable rate. The last two bits, 00, mean one AAC block in the frame.
    frame[5] = static_cast<unsigned char>(((length & 7) << 5) | 0x1F);
    frame[6] = 0xFC;
    memcpy(frame.data() + 7, packet->data, static_cast<size_t>(packet->size));
    return WritePacket(frame.data(), frame.size());
}

} // namespace

int main(int argc, char** argv)
{
    int channels = 2, rate = 44100, kbit = 128, files = 0;
    bool raw = false;
    // An option that lacks its value fails its own test and falls through to "unknown option". "-o
    // -" counts as one file and a lone "-" as the other, so "-o - -" gives the two required below.
    // -X and -Z are accepted and change nothing.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!strcmp(a, "-C") && i + 1 < argc)
            channels = atoi(argv[++i]);
        else if (!strcmp(a, "-R") && i + 1 < argc)
            rate = atoi(argv[++i]);
        else if (!strcmp(a, "-b") && i + 1 < argc)
            kbit = atoi(argv[++i]);
        else if (!strcmp(a, "-r"))
            raw = true;
        else if (!strcmp(a, "-o") && i + 1 < argc && !strcmp(argv[i + 1], "-"))
            ++i, ++files;
        else if (!strcmp(a, "-"))
            ++files;
        else if (strcmp(a, "-X") && strcmp(a, "-Z"))
            return Fail("unknown option");
    }
    const int rateIndex = RateIndex(rate);
    if (files != 2)
        return Fail("input and output must both be \"-\" (standard input and output)");
    // atoi gives 0 for text that is not a number, so such values are refused here as well.
    if (channels < 1 || channels > 2 || rateIndex < 0 || kbit <= 0)
        return Fail("unsupported channel count, sample rate or bit rate");

    const platform::FFmpegLibrary& ff = platform::FFmpegLibrary::Get();
    if (!ff.HasCore() || !ff.avcodec_find_encoder || !ff.avcodec_send_frame || !ff.avcodec_receive_packet)
        return Fail("the FFmpeg libraries are not installed");
    const AVCodec* codec = ff.avcodec_find_encoder(AV_CODEC_ID_AAC);
    // A missing codec leaves the context null too, so one test covers both cases.
    AVCodecContext* context = codec ? ff.avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return Fail("FFmpeg has no AAC encoder");
    context->sample_rate = rate;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->bit_rate = int64_t(kbit) * 1000;
    // One tick is one sample, so the pts below is simply the count of samples sent before the
    // frame.
    context->time_base = {1, rate};
    ff.av_channel_layout_default(&context->ch_layout, channels);
    if (ff.avcodec_open2(context, codec, nullptr) < 0) {
        ff.avcodec_free_context(&context);
        return Fail("the AAC encoder refuses these settings");
    }
    // A frame_size of 0 means the encoder sets no fixed size; 1024 is the usual AAC LC frame.
    const int frameSamples = context->frame_size > 0 ? context->frame_size : 1024;
    AVFrame* frame = ff.av_frame_alloc();
    AVPacket* packet = ff.av_packet_alloc();
    std::vector<float> planes(size_t(frameSamples) * channels);
    std::vector<int16_t> pcm(size_t(frameSamples) * channels);
    int64_t pts = 0;
    bool ok = frame && packet;

    // Writes out every packet that is ready. EAGAIN (the encoder wants more input) and EOF (it is
    // fully flushed) are the normal ends; other errors, or a failed write, return false. Running
    // it after each send keeps waiting output from blocking the next send.
    auto drain = [&] {
        for (;;) {
            const int result = ff.avcodec_receive_packet(context, packet);
            if (result < 0)
                return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
            const bool written = WriteFrame(packet, raw, rateIndex, channels);
            ff.av_packet_unref(packet);
            if (!written)
                return false;
        }
    };
    while (ok) {
        const size_t bytes = ReadInputBlock(pcm.data(), pcm.size() * sizeof(int16_t));
        // Samples per channel. Bytes that do not fill a whole sample for every channel are
        // dropped: 1002 bytes of stereo give 250.
        const int samples = static_cast<int>(bytes / (sizeof(int16_t) * channels));
        if (samples == 0)
            break;
        // The encoder takes planar floats, so the channels are pulled apart and scaled to -1.0 up
        // to just under 1.0. With 1024-sample frames, right sample 5 moves from pcm[11] to
        // planes[1029].
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                planes[size_t(c) * frameSamples + i] = pcm[size_t(i) * channels + c] / 32768.0f;
        frame->nb_samples = samples;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        ff.av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        frame->pts = pts;
        pts += samples;
        for (int c = 0; c < channels; ++c) {
            // The planes stay owned by the vector. The frame has no reference-counted buffer, so
            // sending it makes libavcodec copy the samples, and the next pass may overwrite them.
            frame->data[c] = reinterpret_cast<uint8_t*>(planes.data() + size_t(c) * frameSamples);
            frame->extended_data = frame->data;
        }
        frame->linesize[0] = frameSamples * int(sizeof(float));
        ok = ff.avcodec_send_frame(context, frame) >= 0 && drain();
        ff.av_channel_layout_uninit(&frame->ch_layout);
        // ReadInputBlock comes up short only when input has ended or failed, so this was the last
        // frame.
        if (bytes < pcm.size() * sizeof(int16_t))
            break;
    }
    // A null frame tells the encoder that input is over; it then releases the frames it still
    // holds, and drain runs until EOF.
    if (ok)
        ok = ff.avcodec_send_frame(context, nullptr) >= 0 && drain();
    for (int c = 0; c < AV_NUM_DATA_POINTERS; ++c)
        frame->data[c] = nullptr;
    ff.av_frame_free(&frame);
    ff.av_packet_free(&packet);
    ff.avcodec_free_context(&context);
    return ok ? 0 : Fail("encoding failed");
}
