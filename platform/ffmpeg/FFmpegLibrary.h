#pragma once
// Debian's FFmpeg libraries, opened at run time: every FFmpeg call of the
// program goes through the function table below, so the program starts and
// runs without them, and a library that is missing or of another major
// version disables only what needs it. The headers give the types and the
// symbolic names (codec ids, sample formats); nothing links the libraries.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace platform {

// One line per function: the library that holds it and its name.
#define VORN_FFMPEG_AVUTIL_FUNCTIONS(X)                                                                         \
    X(avutil_version) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_dict_set) X(av_dict_free)       \
    X(av_channel_layout_default) X(av_channel_layout_copy) X(av_channel_layout_uninit) X(av_rescale_q)          \
    X(av_log_set_level)
#define VORN_FFMPEG_AVCODEC_FUNCTIONS(X)                                                                        \
    X(avcodec_version) X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_free_context)                \
    X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet) X(avcodec_receive_frame)           \
    X(avcodec_flush_buffers) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref)
#define VORN_FFMPEG_AVFORMAT_FUNCTIONS(X)                                                                       \
    X(avformat_version) X(avformat_alloc_context) X(avformat_open_input) X(avformat_close_input)                \
    X(avformat_find_stream_info) X(av_read_frame) X(av_seek_frame)
#define VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(X)                                                                     \
    X(swresample_version) X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_free)

class FFmpegLibrary {
public:
    enum Library { kAvUtil, kAvCodec, kAvFormat, kSwResample, kLibraryCount };

    // Where each library is looked for and the major version it must have.
    struct Soname {
        const char* file;
        unsigned major;
    };
    static const Soname kDebianSonames[kLibraryCount];

    // The process's table, loaded on first use from Debian's sonames (any
    // thread; the first caller loads, the others wait). Never unloaded.
    // FFmpeg's own log is silenced: failures reach the user as our texts.
    static const FFmpegLibrary& Get();

    // A table of its own from the given files (tests name missing ones).
    explicit FFmpegLibrary(const Soname (&sonames)[kLibraryCount]);
    ~FFmpegLibrary();
    FFmpegLibrary(const FFmpegLibrary&) = delete;
    FFmpegLibrary& operator=(const FFmpegLibrary&) = delete;

    // The library opened, had the expected major version and every function.
    bool Has(Library library) const { return m_loaded[library]; }
    // Demultiplexing and decoding sound to PCM: libavutil, libavcodec,
    // libavformat and libswresample.
    bool CanDecodeSound() const;

#define VORN_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    VORN_FFMPEG_AVUTIL_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_AVCODEC_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_AVFORMAT_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(VORN_FFMPEG_POINTER)
#undef VORN_FFMPEG_POINTER

private:
    void* m_handles[kLibraryCount] = {};
    bool m_loaded[kLibraryCount] = {};
};

} // namespace platform
