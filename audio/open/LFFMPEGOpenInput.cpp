/*
 * Opens local media files through a table of FFmpeg functions and sets up sample format
 * conversion. Both functions check the entries they need before calling them, and report failure
 * if one is absent. A context returned by the open belongs to the caller, who must close it.
 */
#include "LFFMPEGOpenInput.h"
#include "RegularFile.h"

#include <string>
#include <sys/stat.h>

namespace {

// FFmpeg calls this during blocking work and gives up when it returns 1. opaque points to the
// caller's pointer, not to the job, so the caller can change or clear the stopper later, but that
// variable must outlive the context.
int StopInterrupt(void* opaque)
{
    LProcessInterface* stopper = *static_cast<LProcessInterface* const*>(opaque);
    return stopper && stopper->IsToStop() ? 1 : 0;
}

} // namespace

AVFormatContext* LFFMPEGOpenInput(const platform::FFmpegLibrary& ffmpeg, const char* path,
                                  LProcessInterface* const* stopper)
{
    struct stat file;
    if (stat(path, &file) != 0 || !platform::NotRegularFileText(path).empty())
        return nullptr;
    if (!ffmpeg.avformat_alloc_context || !ffmpeg.avformat_open_input || !ffmpeg.avformat_find_stream_info ||
        !ffmpeg.avformat_close_input || !ffmpeg.av_dict_set || !ffmpeg.av_dict_free)
        return nullptr;
    AVFormatContext* format = ffmpeg.avformat_alloc_context();
    if (!format)
        return nullptr;
    // Set before opening, since the open itself can block; this is why the context is allocated by
    // hand.
    if (stopper) {
        format->interrupt_callback.callback = StopInterrupt;
        format->interrupt_callback.opaque = const_cast<LProcessInterface**>(stopper);
    }
    // The prefix keeps a name such as "a:b.mp3" from being read as a protocol, and the whitelist
    // keeps a playlist from leading to network addresses.
    const std::string url = std::string("file:") + path;
    AVDictionary* options = nullptr;
    ffmpeg.av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ffmpeg.avformat_open_input(&format, url.c_str(), nullptr, &options);
    // The open leaves unused options in the dictionary, so it is freed whether or not the open
    // worked.
    ffmpeg.av_dict_free(&options);
    if (opened < 0) // the context is freed by the failed open
        return nullptr;
    if (ffmpeg.avformat_find_stream_info(format, nullptr) < 0) {
        ffmpeg.avformat_close_input(&format);
        return nullptr;
    }
    return format;
}

bool LFFMPEGMakeSampleConverter(const platform::FFmpegLibrary& ffmpeg, const AVCodecContext& codec,
                                AVSampleFormat format, SwrContext** converter)
{
    if (!ffmpeg.swr_alloc_set_opts2 || !ffmpeg.swr_init || !ffmpeg.av_channel_layout_default ||
        !ffmpeg.av_channel_layout_copy || !ffmpeg.av_channel_layout_uninit)
        return false;
    AVChannelLayout layout {};
    // An unspecified order carries only a channel count, so the default layout for that count
    // stands in, such as stereo for 2.
    if (codec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ffmpeg.av_channel_layout_default(&layout, codec.ch_layout.nb_channels);
    else if (ffmpeg.av_channel_layout_copy(&layout, &codec.ch_layout) < 0)
        return false;
    // Layout and rate are the same on both sides, so only the sample format changes.
    const int made = ffmpeg.swr_alloc_set_opts2(converter, &layout, format, codec.sample_rate, &layout,
                                                codec.sample_fmt, codec.sample_rate, 0, nullptr);
    ffmpeg.av_channel_layout_uninit(&layout);
    // If swr_init fails, the allocated converter stays in *converter for the caller to free.
    return made >= 0 && ffmpeg.swr_init(*converter) >= 0;
}
