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
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

// One line per function: the library that holds it and its name. A function
// that a library lacks stays empty and disables only the calls that need it.
#define VORN_FFMPEG_AVUTIL_FUNCTIONS(X)                                                                         \
    X(avutil_version) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_frame_ref) X(av_frame_move_ref)       \
    X(av_dict_set) X(av_dict_get) X(av_dict_free) X(av_channel_layout_default) X(av_channel_layout_copy)                       \
    X(av_channel_layout_uninit) X(av_rescale_q) X(av_rescale) X(av_rescale_rnd) X(av_log_set_level)             \
    X(av_malloc) X(av_free) X(av_freep) X(av_fast_realloc) X(av_samples_alloc) X(av_samples_get_buffer_size)    \
    X(av_get_alt_sample_fmt) X(av_get_packed_sample_fmt) X(av_get_bytes_per_sample) X(av_sample_fmt_is_planar)  \
    X(av_image_get_buffer_size) X(av_image_fill_arrays) X(av_image_copy) X(av_opt_set_int)        \
    X(av_buffer_alloc) X(av_frame_is_writable) X(av_display_rotation_get) X(av_pix_fmt_desc_get)             \
    X(av_d2q) X(av_div_q) X(av_strdup) X(av_opt_set) X(av_frame_get_buffer)
#define VORN_FFMPEG_AVCODEC_FUNCTIONS(X)                                                                        \
    X(avcodec_version) X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_alloc_context3)                \
    X(avcodec_free_context) X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet)            \
    X(avcodec_receive_frame) X(avcodec_send_frame) X(avcodec_receive_packet) X(avcodec_flush_buffers)           \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_packet_ref) X(av_packet_move_ref)    \
    X(av_packet_get_side_data) X(av_new_packet) X(avcodec_parameters_from_context) X(avcodec_parameters_copy)    \
    X(avcodec_encode_subtitle)
#define VORN_FFMPEG_AVFORMAT_FUNCTIONS(X)                                                                       \
    X(avformat_version) X(avformat_alloc_context) X(avformat_open_input) X(avformat_close_input)                \
    X(avformat_find_stream_info) X(av_read_frame) X(av_seek_frame) X(av_find_best_stream)                      \
    X(av_index_search_timestamp) X(avformat_index_get_entry) X(av_write_frame) X(av_interleaved_write_frame)   \
    X(av_stream_get_side_data) X(av_guess_format) X(avformat_new_stream) X(avformat_free_context)               \
    X(avformat_write_header) X(av_write_trailer) X(avio_alloc_context) X(avio_context_free) X(avio_open)          \
    X(avio_closep) X(avio_flush) X(avformat_query_codec)
#define VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(X)                                                                     \
    X(swresample_version) X(swr_alloc) X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_free)
#define VORN_FFMPEG_SWSCALE_FUNCTIONS(X)                                                                        \
    X(swscale_version) X(sws_getContext) X(sws_freeContext) X(sws_scale)

class FFmpegLibrary {
public:
    enum Library { kAvUtil, kAvCodec, kAvFormat, kSwResample, kSwScale, kLibraryCount };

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

    // The library opened with the expected major version.
    bool Has(Library library) const { return m_loaded[library]; }
    // libavutil, libavcodec, libavformat and libswscale all opened: without
    // any of them no function is resolved at all (libswresample is optional,
    // its functions are empty without it).
    bool HasCore() const;
    // Demultiplexing and decoding sound to PCM: the core, libswresample and
    // every function the decoders call.
    bool CanDecodeSound() const;

#define VORN_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    VORN_FFMPEG_AVUTIL_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_AVCODEC_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_AVFORMAT_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(VORN_FFMPEG_POINTER)
    VORN_FFMPEG_SWSCALE_FUNCTIONS(VORN_FFMPEG_POINTER)
#undef VORN_FFMPEG_POINTER

private:
    void* m_handles[kLibraryCount] = {};
    bool m_loaded[kLibraryCount] = {};
};

} // namespace platform
