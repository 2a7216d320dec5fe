/*
 * Opens video files through FFmpeg for playback or conversion and passes requests for output sinks
 * to whichever writers are installed. Playback checks the extension and the file first, then opens
 * the stream and turns it upright. Conversion also picks a sound stream, fetches its decoder
 * component if one is named, and reports the channel mask. Both paths open the manager, take the
 * sources, set the samples to drop and then call Init, in that order. The shared state is two
 * atomic pointers, one to the writers and one to the component getter.
 */
#include "LVideoFile.h"

#include "LComponentInstall.h"
#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LFile.h"
#include "LProduct.h"
#include "LRotoClipSource.h"
#include "LVPOpeners.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSupportedExtensions[] = {
    ".264", ".3g2", ".3gp",  ".3gpp", ".asf",  ".asx",  ".avi",  ".bik",  ".dat",  ".dav", ".div",
    ".divx", ".dv",  ".dvr-ms", ".evo", ".f4v", ".flc",  ".flv",  ".gif",  ".k3g",  ".kmv", ".m1v",
    ".m2p", ".m2t", ".m2ts", ".m2v",  ".m4v",  ".mjpeg", ".mkv", ".mod",  ".moov", ".mov", ".mp4",
    ".mp4v", ".mpe", ".mpeg", ".mpg", ".mqv",  ".mts",  ".mtv",  ".mxf",  ".nsv",  ".nut", ".ogg",
    ".ogm", ".ogv", ".rm",   ".rmvb", ".rv",   ".swf",  ".thp",  ".tod",  ".ts",   ".ts4", ".vob",
    ".vro", ".webm", ".wmv", ".wtv",  ".xmv",  ".xvid",
};
// Adding or removing an extension breaks the build until this count is changed with it.
static_assert(std::size(kSupportedExtensions) == 61);

// OpenSource tests this list alone, so a file with an extension in neither list is still tried
// with FFmpeg.
constexpr const char* kIgnoredExtensions[] = {".com", ".dll", ".exe", ".pdf", ".spj", ".txt", ".vpj"};

// Compares the whole string with its dot, ignoring case: ".MP4" matches, "mp4" does not, and null
// matches nothing.
bool InList(const char* extension, const char* const* list, size_t count)
{
    if (!extension)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(extension, list[i]) == 0)
            return true;
    return false;
}

// Holds a plain pointer without owning it; the atomic covers the swap, not the lifetime of the
// writers.
std::atomic<LVideoFileWriters*> gWriters {nullptr};

bool DefaultComponentGetter(LProcessInterface& job, const char* name, char* path)
{
    return LComponentGetPathDownload(job, name, path);
}
std::atomic<LVideoFileComponentGetter> gComponentGetter {DefaultComponentGetter};

LVideoSource ErrorSource(uint8_t code = kVideoErrorNoSource)
{
    return LVideoSource(new LVideoSourceError(code));
}

// The sound stream's channel mask, or FFmpeg's default one for its count.
uint64_t SoundChannelMask(const LFFMPEGSourceManager& manager)
{
    const AVFormatContext* format = manager.GetFormatContext();
    // The same arguments select the stream in GetSoundSource below, so the mask is asked for with
    // the same choice as the sound.
    const int stream = manager.GetSoundStreamIndex(-1, true);
    if (!format || stream < 0 || unsigned(stream) >= format->nb_streams)
        return 0;
    const AVChannelLayout& layout = format->streams[stream]->codecpar->ch_layout;
    // Only a native-order layout stores its channels as a mask; for others the mask comes from the
    // channel count, as with 2 channels, where FFmpeg's default is stereo, mask 3.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        return layout.u.mask;
    const platform::FFmpegLibrary& av = LFFMPEGManager::Get();
    if (!av.av_channel_layout_default || layout.nb_channels <= 0)
        return 0;
    AVChannelLayout fallback {};
    av.av_channel_layout_default(&fallback, layout.nb_channels);
    return fallback.order == AV_CHANNEL_ORDER_NATIVE ? fallback.u.mask : 0;
}

} // namespace

bool LVidSourceIsSupported(const char* extension)
{
    return InList(extension, kSupportedExtensions, std::size(kSupportedExtensions));
}

bool LVidSourceIsIgnored(const char* extension)
{
    return InList(extension, kIgnoredExtensions, std::size(kIgnoredExtensions));
}

void LVideoFileGetExtension(const char* path, char* extension, size_t bytes)
{
    if (!extension || bytes == 0)
        return;
    // Set first, so every later return leaves a valid empty string.
    extension[0] = 0;
    if (!path)
        return;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // A dot before the last separator belongs to a folder: "/a.b/film" has no extension, while
    // "/v/Film.MP4" gives ".mp4".
    if (!dot || (slash && dot < slash) || (backslash && dot < backslash))
        return;
    size_t i = 0;
    // Stops one byte short of the buffer for the terminator, cutting a longer extension. The
    // unsigned cast matters because tolower is undefined for negative char values.
    for (; dot[i] && i + 1 < bytes; ++i)
        extension[i] = char(std::tolower(static_cast<unsigned char>(dot[i])));
    extension[i] = 0;
}

bool LVideoFileIsNonEmptyFile(const char* path)
{
    struct stat info {};
    // The null and empty tests must precede stat; S_ISREG then rules out folders and devices.
    return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size != 0;
}

bool LVideoFileMakeTemporaryPath(const char* path, std::string& temporary)
{
    temporary.clear();
    if (!path || !*path)
        return false;
    const std::string target(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char extension[kMaxPathBytes];
    LVideoFileGetExtension(name.c_str(), extension, sizeof extension);
    const std::string stem = name.substr(0, name.size() - std::strlen(extension));
    // "/v/Film.MP4" becomes "/v/.Film.part-XXXXXX.mp4". Staying in the target's folder keeps the
    // later rename on one file system.
    std::string pattern = folder + "." + stem + ".part-XXXXXX" + extension;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // mkstemps replaces the six X in place, hence the writable copy, and needs the suffix length
    // to find them before the extension.
    const int fd = mkstemps(buffer.data(), int(std::strlen(extension)));
    if (fd < 0)
        return false;
    // mkstemps creates the file with mode 0600, which would otherwise carry over to the renamed
    // result.
    fchmod(fd, 0644);
    // The empty file stays on disk to hold the name, so the caller has to rename or remove it.
    close(fd);
    temporary = buffer.data();
    return true;
}

void LVideoFileInstallWriters(LVideoFileWriters* writers)
{
    gWriters.store(writers);
}

LVideoFileWriters* LVideoFileGetWriters()
{
    return gWriters.load();
}

void LVideoFileSetComponentGetter(LVideoFileComponentGetter getter)
{
    // Null selects the default, so the stored getter can be called without a test.
    gComponentGetter.store(getter ? getter : DefaultComponentGetter);
}

LVideoSource LVideoFile::ApplyRotation(const LVideoSource& source, int angle)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return source;
    // The empty ratio means the source's own aspect. Pixels are made square before the turn
    // because 90 or 270 degrees swap width and height, and the old ratio would no longer fit.
    LVideoSource square = LVPFixAspect::OpenSource(source, LAspectRatio {}, false);
    if (square.Error())
        return ErrorSource();
    return LVideoSource(new LRotoClipSource(square, angle, LRectangle {}));
}

LVideoSource LVideoFile::OpenSource(LProcessInterface& job, const char* path)
{
    char extension[kMaxPathBytes];
    LVideoFileGetExtension(path, extension, sizeof extension);
    if (LVidSourceIsIgnored(extension))
        return ErrorSource();
    // Existence and size from stat alone: nothing reads the file before.
    if (!LVideoFileIsNonEmptyFile(path))
        return ErrorSource();
    LVideoSource source = OpenFFMPEGSource(job, path, nullptr);
    // Every failure becomes code 1 here, so playback does not tell an encrypted stream from an
    // unreadable one.
    if (source.Error())
        return ErrorSource();
    return source;
}

LVideoSource LVideoFile::OpenFFMPEGSource(LProcessInterface& job, const char* path, const void* /*reserved*/)
{
    char folder[kMaxPathBytes];
    if (!LFFMPEGGetPathDownload(job, folder, true))
        return ErrorSource();
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    if (!manager->Open(path, &job))
        return ErrorSource();
    LVideoSource source = manager->GetVideoSource();
    if (source.Error())
        return ErrorSource();
    manager->SetSamplesToDrop(manager->GetCodecDelay());
    if (!manager->Init())
        return ErrorSource();
    return ApplyRotation(source, manager->GetVideoRotationAngle());
}

void LVideoFile::OpenFFMPEGSource(LProcessInterface& job, const char* path, LVideoSource& video, LSoundSource& sound,
                                  uint64_t& channelLayout)
{
    // Both outputs start as errors, so the plain returns below need no cleanup.
    video = ErrorSource();
    sound.Close();
    auto fail = [&] {
        video = ErrorSource();
        sound.Close();
    };
    char folder[kMaxPathBytes];
    if (!LFFMPEGGetPathDownload(job, folder, true))
        return;
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    if (!manager->Open(path, &job))
        return fail();
    video = manager->GetVideoSource();
    // Returns without calling fail, which would replace code 10 with code 1; the sound is still
    // closed at this point.
    if (video.Error() && video.GetErrorCode() == kVideoErrorEncrypted) {
        job.SetErrorF("\"%s\" is DRM or copy protected. %s is not authorized to use it.", path, LProductName());
        return;
    }
    char name[kMaxPathBytes] = {};
    // The getter runs only when a component is named. If it fails, the sound stays closed and the
    // video is still converted without it.
    if (manager->GetSoundStreamComponent(-1, name, true) && (!name[0] || gComponentGetter.load()(job, name, folder)))
        sound = manager->GetSoundSource(-1, true);
    if (video.Error() && sound.Error())
        return fail();
    // Returns before this line leave the caller's channelLayout untouched.
    channelLayout = sound.Error() ? 0 : SoundChannelMask(*manager);
    // A file without usable video cannot be converted.
    if (video.Error())
        return fail();
    manager->SetSamplesToDrop(manager->GetCodecDelay());
    if (!manager->Init())
        return fail();
    // Kept in its own handle until checked, so that a failed turn goes through fail and closes the
    // sound too.
    LVideoSource upright = ApplyRotation(video, manager->GetVideoRotationAngle());
    if (upright.Error())
        return fail();
    video = upright;
}

void LVideoFile::OpenFFMPEGSource(LProcessInterface& job, const char* path, LVideoSource& video, LSoundSource& sound)
{
    // For callers that do not need the channel mask; it is dropped here.
    uint64_t layout = 0;
    OpenFFMPEGSource(job, path, video, sound, layout);
}

void LVideoFile::OpenFFMPEGSink(LProcessInterface& job, const char* path, const LVideoFormat& format, int sampleRate,
                                uint8_t channels, const LVideoOutputSettings& settings, LVideoSink& videoSink,
                                LSoundSink& soundSink, int pass, uint8_t** passStats,
                                std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles)
{
    // Closed before the writers are looked up, so a program without writers leaves error sinks and
    // not the caller's old ones.
    videoSink.Close();
    soundSink.Close();
    // Loaded once, so the test and the call use the same pointer even if the writers are swapped
    // in between.
    LVideoFileWriters* writers = gWriters.load();
    if (!writers) {
        job.SetError("No video writer is available in this program.");
        return;
    }
    writers->OpenSinks(job, path, format, sampleRate, channels, settings, videoSink, soundSink, pass, passStats,
                       navPacks, subtitles);
}

LVideoSink LVideoFile::OpenFFMPEGSink(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                      const LVideoOutputSettings& settings, int pass, uint8_t** passStats,
                                      std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles)
{
    LVideoFileWriters* writers = gWriters.load();
    if (!writers) {
        job.SetError("No video writer is available in this program.");
        // A default handle stands for the failed open, with the reason already set on the job.
        return LVideoSink();
    }
    return writers->OpenVideoSink(job, path, format, settings, pass, passStats, navPacks, subtitles);
}
