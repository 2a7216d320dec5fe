#include "FFmpegLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

// The version functions pack major.minor.micro as major << 16 | ...
constexpr unsigned kVersionMajorShift = 16;

// Opens one library; false (and nothing kept open) when it is missing, of
// another major version, or lacks a function.
template <class Table>
bool OpenLibrary(const FFmpegLibrary::Soname& soname, void*& handle, Table&& resolveAll)
{
    handle = dlopen(soname.file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    unsigned version = 0;
    if (resolveAll(handle, version) && version >> kVersionMajorShift == soname.major)
        return true;
    dlclose(handle);
    handle = nullptr;
    return false;
}

template <class Pointer>
bool Resolve(void* handle, Pointer& pointer, const char* name)
{
    pointer = reinterpret_cast<Pointer>(dlsym(handle, name));
    return pointer != nullptr;
}

} // namespace

const FFmpegLibrary::Soname FFmpegLibrary::kDebianSonames[kLibraryCount] = {
    {"libavutil.so.57", 57},
    {"libavcodec.so.59", 59},
    {"libavformat.so.59", 59},
    {"libswresample.so.4", 4},
};

#define VORN_FFMPEG_RESOLVE(name) ok = Resolve(handle, name, #name) && ok;

FFmpegLibrary::FFmpegLibrary(const Soname (&sonames)[kLibraryCount])
{
    m_loaded[kAvUtil] = OpenLibrary(sonames[kAvUtil], m_handles[kAvUtil], [this](void* handle, unsigned& version) {
        bool ok = true;
        VORN_FFMPEG_AVUTIL_FUNCTIONS(VORN_FFMPEG_RESOLVE)
        version = ok ? avutil_version() : 0;
        return ok;
    });
    m_loaded[kAvCodec] = OpenLibrary(sonames[kAvCodec], m_handles[kAvCodec], [this](void* handle, unsigned& version) {
        bool ok = true;
        VORN_FFMPEG_AVCODEC_FUNCTIONS(VORN_FFMPEG_RESOLVE)
        version = ok ? avcodec_version() : 0;
        return ok;
    });
    m_loaded[kAvFormat] =
        OpenLibrary(sonames[kAvFormat], m_handles[kAvFormat], [this](void* handle, unsigned& version) {
            bool ok = true;
            VORN_FFMPEG_AVFORMAT_FUNCTIONS(VORN_FFMPEG_RESOLVE)
            version = ok ? avformat_version() : 0;
            return ok;
        });
    m_loaded[kSwResample] =
        OpenLibrary(sonames[kSwResample], m_handles[kSwResample], [this](void* handle, unsigned& version) {
            bool ok = true;
            VORN_FFMPEG_SWRESAMPLE_FUNCTIONS(VORN_FFMPEG_RESOLVE)
            version = ok ? swresample_version() : 0;
            return ok;
        });
}

#undef VORN_FFMPEG_RESOLVE

FFmpegLibrary::~FFmpegLibrary()
{
    for (void* handle : m_handles)
        if (handle)
            dlclose(handle);
}

bool FFmpegLibrary::CanDecodeSound() const
{
    return Has(kAvUtil) && Has(kAvCodec) && Has(kAvFormat) && Has(kSwResample);
}

const FFmpegLibrary& FFmpegLibrary::Get()
{
    // Never destroyed: decoders on other threads may still use it at exit.
    static const FFmpegLibrary* library = [] {
        auto* loaded = new FFmpegLibrary(kDebianSonames);
        if (loaded->Has(kAvUtil))
            loaded->av_log_set_level(AV_LOG_QUIET);
        return loaded;
    }();
    return *library;
}

} // namespace platform
