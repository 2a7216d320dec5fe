/*
 * Binds FFmpeg at run time. The constructor opens each library, keeps it only if its major version
 * is the expected one, and then fills the function pointers from the open handles, provided the
 * core libraries are all there. Single functions may still be missing, so CanDecodeSound checks
 * the pointers that decoding needs. Get shares one instance built from the Debian names.
 */
#include "FFmpegLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

// The version functions pack major.minor.micro as major << 16 | ...
constexpr unsigned kVersionMajorShift = 16;

// Opens one library when its version function reports the expected major
// version; nullptr (and nothing kept open) otherwise.
void* OpenLibrary(const FFmpegLibrary::Soname& soname, const char* versionFunction)
{
    void* handle = dlopen(soname.file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    // The major version is compared because structure layouts may change between majors: 57.28.100
    // is packed so that shifting right by 16 leaves 57.
    auto version = reinterpret_cast<unsigned (*)()>(dlsym(handle, versionFunction));
    if (version && version() >> kVersionMajorShift == soname.major)
        return handle;
    dlclose(handle);
    return nullptr;
}

// The null check is needed because glibc takes a null handle as RTLD_DEFAULT and would search the
// libraries already loaded, perhaps finding another FFmpeg.
template <class Pointer>
void Resolve(void* handle, Pointer& pointer, const char* name)
{
    pointer = handle ? reinterpret_cast<Pointer>(dlsym(handle, name)) : nullptr;
}

} // namespace

// Same order as kVersionFunctions in the constructor: one index picks both the file and the
// function that checks it.
const FFmpegLibrary::Soname FFmpegLibrary::kDebianSonames[kLibraryCount] = {
    {"libavutil.so.57", 57},  {"libavcodec.so.59", 59}, {"libavformat.so.59", 59},
    {"libswresample.so.4", 4}, {"libswscale.so.6", 6},
};

// Expects a local called handle at the place of use; the name serves both as the pointer to fill
// and as the symbol to look up.
#define VORN_FFMPEG_RESOLVE(name) Resolve(handle, name, #name);

FFmpegLibrary::FFmpegLibrary(const Soname (&sonames)[kLibraryCount])
{
    static const char* const kVersionFunctions[kLibraryCount] = {"avutil_version", "avcodec_version",
                                                                 "avformat_version", "swresample_version",
                                                                 "swscale_version"};
    for (int i = 0; i < kLibraryCount; ++i) {
        m_handles[i] = OpenLibrary(sonames[i], kVersionFunctions[i]);
        m_loaded[i] = m_handles[i] != nullptr;
    }
    // Libraries that did open stay open until the destructor, even when the core is incomplete.
    if (!HasCore())
        return; // every function stays empty
    void* handle = m_handles[kAvUtil];
    VORN_FFMPEG_AVUTIL_FUNCTIONS(VORN_FFMPEG_RESOLVE)
    handle = m_handles[kAvCodec];
    VORN_FFMPEG_AVCODEC_FUNCTIONS(VORN_FFMPEG_RESOLVE)
    handle = m_handles[kAvFormat];
    VORN_FFMPEG_AVFORMAT_FUNCTIONS(VORN_FFMPEG_RESOLVE)
    handle = m_handles[kSwResample];
    // swresample is not part of the core, so handle may be null here; Resolve then sets these
    // pointers to null.
    VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(VORN_FFMPEG_RESOLVE)
    handle = m_handles[kSwScale];
    VORN_FFMPEG_SWSCALE_FUNCTIONS(VORN_FFMPEG_RESOLVE)
}

#undef VORN_FFMPEG_RESOLVE

// Pointers taken from this object must not be called after this, as the code behind them may be
// unmapped.
FFmpegLibrary::~FFmpegLibrary()
{
    for (void* handle : m_handles)
        if (handle)
            dlclose(handle);
}

// Sound conversion is left out: without swresample the other functions are still resolved, and
// only CanDecodeSound turns false.
bool FFmpegLibrary::HasCore() const
{
    return Has(kAvUtil) && Has(kAvCodec) && Has(kAvFormat) && Has(kSwScale);
}

// Starts with && so that entries can simply follow one another in the condition.
#define VORN_FFMPEG_PRESENT(name) &&name != nullptr
bool FFmpegLibrary::CanDecodeSound() const
{
    // What the in-process decoders and the source manager call on every file.
    return HasCore() && Has(kSwResample) VORN_FFMPEG_PRESENT(av_frame_alloc) VORN_FFMPEG_PRESENT(av_frame_free)
        VORN_FFMPEG_PRESENT(av_frame_unref) VORN_FFMPEG_PRESENT(av_dict_set) VORN_FFMPEG_PRESENT(av_dict_free)
        VORN_FFMPEG_PRESENT(av_channel_layout_default) VORN_FFMPEG_PRESENT(av_channel_layout_copy)
        VORN_FFMPEG_PRESENT(av_channel_layout_uninit) VORN_FFMPEG_PRESENT(av_rescale_q)
        VORN_FFMPEG_PRESENT(avcodec_find_decoder) VORN_FFMPEG_PRESENT(avcodec_alloc_context3)
        VORN_FFMPEG_PRESENT(avcodec_free_context) VORN_FFMPEG_PRESENT(avcodec_parameters_to_context)
        VORN_FFMPEG_PRESENT(avcodec_open2) VORN_FFMPEG_PRESENT(avcodec_send_packet)
        VORN_FFMPEG_PRESENT(avcodec_receive_frame) VORN_FFMPEG_PRESENT(avcodec_flush_buffers)
        VORN_FFMPEG_PRESENT(av_packet_alloc) VORN_FFMPEG_PRESENT(av_packet_free) VORN_FFMPEG_PRESENT(av_packet_unref)
        VORN_FFMPEG_PRESENT(avformat_alloc_context) VORN_FFMPEG_PRESENT(avformat_open_input)
        VORN_FFMPEG_PRESENT(avformat_close_input) VORN_FFMPEG_PRESENT(avformat_find_stream_info)
        VORN_FFMPEG_PRESENT(av_read_frame) VORN_FFMPEG_PRESENT(av_seek_frame)
        VORN_FFMPEG_PRESENT(swr_alloc_set_opts2) VORN_FFMPEG_PRESENT(swr_init) VORN_FFMPEG_PRESENT(swr_convert)
        VORN_FFMPEG_PRESENT(swr_free);
}
#undef VORN_FFMPEG_PRESENT

const FFmpegLibrary& FFmpegLibrary::Get()
{
    // Never destroyed: decoders on other threads may still use it at exit.
    static const FFmpegLibrary* library = [] {
        // Built once, on the first call; other threads calling meanwhile wait for the static to be
        // ready.
        auto* loaded = new FFmpegLibrary(kDebianSonames);
        // The pointer is null when the core did not load, so it is tested before FFmpeg's own
        // logging is silenced.
        if (loaded->av_log_set_level)
            loaded->av_log_set_level(AV_LOG_QUIET);
        return loaded;
    }();
    return *library;
}

} // namespace platform
