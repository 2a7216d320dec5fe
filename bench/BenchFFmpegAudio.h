#pragma once

// The peer side of the decoding benches: FFmpeg decodes the best stream of
// one kind (sound or video) of a file on one thread, decoder drained at the
// end, and hands every decoded frame (with its decoder, for the stream's
// format) to take. False when the file cannot be opened or has no such
// stream.

#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

inline bool BenchFFmpegDecode(const std::string& path, AVMediaType kind,
                              const std::function<void(const AVCodecContext&, const AVFrame&)>& take)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, kind, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return false;
    }
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 1;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool draining = false;
    while (true) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) {
            take(*codec, *frame);
            av_frame_unref(frame);
            continue;
        }
        if (received != AVERROR(EAGAIN) || draining)
            break;
        if (av_read_frame(format, packet) < 0) {
            avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return true;
}

inline bool BenchFFmpegDecodeAudio(const std::string& path,
                                   const std::function<void(const AVCodecContext&, const AVFrame&)>& take)
{
    return BenchFFmpegDecode(path, AVMEDIA_TYPE_AUDIO, take);
}
