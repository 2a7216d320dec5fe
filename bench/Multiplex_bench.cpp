// Multiplexing ten minutes of pre-encoded packets, as a stream copy does:
// H.264 (720p, 30 fps, key frame every second) with MP3 (128 kbit/s) into
// AVI, and H.264 with Blu-ray LPCM (96 kHz, 24-bit stereo) into a Blu-ray
// transport stream, through our multiplexers and through libavformat's avi
// and mpegts (m2ts mode) muxers fed the same packets in the same order. The
// packets are made up (start codes and parameter sets in place, payload
// without zero bytes): muxers do not decode. Files go to a private folder
// and are removed after each run; times are wall times of writing them. The
// page cache takes the writes, so a loaded machine's writeback swings both
// sides: run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true and read the medians.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LMultiplexerAVI.h"
#include "LMultiplexerTS.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int kSeconds = 600;
constexpr int kFps = 30;
constexpr int kVideoFrames = kSeconds * kFps;

struct Stream {
    std::vector<LMediaPacket> payloads; // reused cyclically; stamps set per write
    int count = 0;
    int64_t step = 1; // stamp step per packet in the payload's time base
};

struct Feed {
    Stream video, sound;
    std::vector<std::pair<int, int>> order; // (0 video / 1 sound, packet number)
};

std::vector<unsigned char> Noise(size_t n, uint32_t& seed)
{
    std::vector<unsigned char> b(n);
    for (auto& x : b) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<unsigned char>(1 + (seed >> 24) % 255);
    }
    return b;
}

LMediaPacket Packet(const std::vector<unsigned char>& bytes, int num, int den, bool key)
{
    LMediaPacket p;
    p.timeBaseNum = num;
    p.timeBaseDen = den;
    p.flags = key ? LMediaPacket::kFlagKey : 0;
    p.size = int32_t(bytes.size());
    p.data = std::make_unique<unsigned char[]>(bytes.size());
    memcpy(p.data.get(), bytes.data(), bytes.size());
    return p;
}

// One GOP of access units: a key frame of about 60 KB, then frames of about 10 KB.
Stream VideoStream()
{
    Stream s;
    uint32_t seed = 7;
    for (int i = 0; i < kFps; ++i) {
        const bool key = i == 0;
        std::vector<unsigned char> au = {0, 0, 0, 1, 9, uint8_t(key ? 0x10 : 0x30)};
        if (key) {
            const unsigned char sps[] = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9, 0x40, 0x50, 0x05, 0xBB, 0x01,
                                         0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};
            au.insert(au.end(), sps, sps + sizeof sps);
        }
        au.insert(au.end(), {0, 0, 1, uint8_t(key ? 0x65 : 0x41)});
        const auto payload = Noise(key ? 60000 : 8000 + (seed >> 20) % 4000, seed);
        au.insert(au.end(), payload.begin(), payload.end());
        s.payloads.push_back(Packet(au, 1, kFps, key));
    }
    s.count = kVideoFrames;
    return s;
}

// MP3 at 44.1 kHz and 128 kbit/s: frames of 417 and 418 bytes.
Stream MP3Stream()
{
    Stream s;
    uint32_t seed = 11;
    for (int i = 0; i < 49; ++i) {
        const bool pad = i % 49 != 0;
        auto frame = Noise(pad ? 418 : 417, seed);
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = static_cast<unsigned char>(0x90 | (pad ? 2 : 0));
        frame[3] = 0x64;
        s.payloads.push_back(Packet(frame, 1, 44100, true));
    }
    s.step = 1152;
    s.count = int(int64_t(kSeconds) * 44100 / 1152);
    return s;
}

// Blu-ray LPCM blocks of 480 frames, 96 kHz 24-bit stereo.
Stream LPCMStream()
{
    Stream s;
    uint32_t seed = 13;
    for (int i = 0; i < 4; ++i) {
        auto block = Noise(2884, seed);
        block[0] = 0x0B;
        block[1] = 0x40;
        block[2] = 0x34;
        block[3] = i == 0 ? 0xE0 : 0xC0;
        s.payloads.push_back(Packet(block, 1, 96000, true));
    }
    s.step = 480;
    s.count = kSeconds * 96000 / 480;
    return s;
}

// Both streams in presentation order.
void Order(Feed& f)
{
    int v = 0, a = 0;
    while (v < f.video.count || a < f.sound.count) {
        const LMediaPacket& s = f.sound.payloads[0];
        const bool video = a == f.sound.count ||
                           (v < f.video.count && int64_t(v) * s.timeBaseDen <= a * f.sound.step * kFps);
        f.order.emplace_back(video ? 0 : 1, video ? v++ : a++);
    }
}

const Feed& AVIFeed()
{
    static const Feed feed = [] {
        Feed f;
        f.video = VideoStream();
        f.sound = MP3Stream();
        Order(f);
        return f;
    }();
    return feed;
}

const Feed& TSFeed()
{
    static const Feed feed = [] {
        Feed f;
        f.video = VideoStream();
        f.sound = LPCMStream();
        Order(f);
        return f;
    }();
    return feed;
}

// The packet of a stream with its stamps (the payloads are shared).
LMediaPacket& Stamped(const Stream& s, int n)
{
    LMediaPacket& p = const_cast<LMediaPacket&>(s.payloads[size_t(n) % s.payloads.size()]);
    p.pts = p.dts = int64_t(n) * s.step;
    return p;
}

const std::string& Folder()
{
    static benchtemp::TempFolder folder("vorn-mux-bench");
    return folder.Path();
}

void Ours(benchmark::State& state, bool ts)
{
    const Feed& feed = ts ? TSFeed() : AVIFeed();
    const std::string path = Folder() + (ts ? "/ours.m2ts" : "/ours.avi");
    uint64_t bytes = 0;
    for (auto _ : state) {
        LOutputStreamFileNotify stream;
        if (!stream.Open(path.c_str())) {
            state.SkipWithError("cannot open the output");
            return;
        }
        bool ok = true;
        if (ts) {
            LVideoOutputSettings settings{};
            settings.M2TS_BDAV = true;
            settings.EditOutput.Framerate = kFps;
            LMultiplexerTS mux(settings, stream, LMultiplexerTS::ClipInfoPath(path));
            ok = mux.Init();
            for (const auto& [s, n] : feed.order)
                ok = mux.WritePacket(Stamped(s ? feed.sound : feed.video, n), s ? 2 : 1) && ok;
            ok = mux.Finish() && ok;
        } else {
            LMultiplexerAVI mux(stream);
            mux.AddVideoStream(LMakeH264BitmapInfoHeader(1280, 720), kFps);
            mux.AddSoundStream(LMakeMP3WaveFormat(44100, 2, 128));
            ok = mux.Init();
            for (const auto& [s, n] : feed.order)
                ok = mux.WritePacket(Stamped(s ? feed.sound : feed.video, n), s) && ok;
            ok = mux.Stop() && ok;
        }
        bytes = stream.BytesWritten();
        unlink(path.c_str());
        if (!ok) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["packets"] = double(feed.order.size());
}

void LibAVFormat(benchmark::State& state, bool ts)
{
    const Feed& feed = ts ? TSFeed() : AVIFeed();
    const std::string path = Folder() + (ts ? "/peer.m2ts" : "/peer.avi");
    av_log_set_level(AV_LOG_ERROR);
    uint64_t bytes = 0;
    for (auto _ : state) {
        AVFormatContext* ctx = nullptr;
        if (avformat_alloc_output_context2(&ctx, nullptr, ts ? "mpegts" : "avi", path.c_str()) < 0) {
            state.SkipWithError("no muxer");
            return;
        }
        AVStream* video = avformat_new_stream(ctx, nullptr);
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_H264;
        video->codecpar->width = 1280;
        video->codecpar->height = 720;
        video->time_base = {1, kFps};
        AVStream* sound = avformat_new_stream(ctx, nullptr);
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        av_channel_layout_default(&sound->codecpar->ch_layout, 2);
        if (ts) {
            sound->codecpar->codec_id = AV_CODEC_ID_PCM_BLURAY;
            sound->codecpar->sample_rate = 96000;
            sound->codecpar->bits_per_coded_sample = 24;
            sound->time_base = {1, 96000};
            av_opt_set_int(ctx->priv_data, "mpegts_m2ts_mode", 1, 0);
        } else {
            sound->codecpar->codec_id = AV_CODEC_ID_MP3;
            sound->codecpar->sample_rate = 44100;
            sound->codecpar->bit_rate = 128000;
            sound->codecpar->frame_size = 1152;
            sound->time_base = {1, 44100};
        }
        bool ok = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(ctx, nullptr) >= 0;
        AVPacket* pkt = av_packet_alloc();
        for (const auto& [s, n] : feed.order) {
            if (!ok)
                break;
            const LMediaPacket& p = Stamped(s ? feed.sound : feed.video, n);
            AVStream* st = s ? sound : video;
            pkt->data = p.data.get();
            pkt->size = p.size;
            pkt->stream_index = st->index;
            pkt->flags = p.flags & LMediaPacket::kFlagKey ? AV_PKT_FLAG_KEY : 0;
            pkt->pts = pkt->dts = av_rescale_q(p.pts, {p.timeBaseNum, p.timeBaseDen}, st->time_base);
            pkt->duration = 0;
            ok = av_write_frame(ctx, pkt) >= 0;
        }
        av_packet_free(&pkt);
        ok = ok && av_write_trailer(ctx) >= 0;
        bytes = uint64_t(avio_size(ctx->pb));
        avio_closep(&ctx->pb);
        avformat_free_context(ctx);
        unlink(path.c_str());
        if (!ok) {
            state.SkipWithError("libavformat refused a packet");
            return;
        }
    }
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["packets"] = double(feed.order.size());
}

} // namespace

BENCHMARK_CAPTURE(Ours, avi, false)->Name("MuxAVI/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(LibAVFormat, avi, false)
    ->Name("MuxAVI/libavformat")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);
BENCHMARK_CAPTURE(Ours, ts, true)->Name("MuxTS/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(LibAVFormat, ts, true)
    ->Name("MuxTS/libavformat")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

BENCH_PAIRS_MAIN()
