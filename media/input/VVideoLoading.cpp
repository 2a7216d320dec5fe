#include "VVideoLoading.h"

#include "LAlert.h"
#include "LConvertVideoFormat.h"
#include "LFile.h"
#include "LUserSetting.h"
#include "LVideoFile.h"
#include "LVideoFileIndex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

const char kVideoLibraryTypes[] = "*.asf;*.avi;*.div;*.divx;*.f4v;*.flc;*.flv;*.m2ts;*.m4v;*.mjpeg;*.mkv;*.mov;"
                                  "*.mp4;*.mpe;*.mpeg;*.mpg;*.mts;*.nsv;*.nut;*.ogg;*.ogv;*.rm;*.rmvb;*.rv;*.ts;"
                                  "*.ts4;*.vob;*.webm;*.wmv;*.wtv;*.xvid;";

namespace {

constexpr const char* kSection = "VideoSettings";
constexpr const char* kConvertedFolder = "Converted Videos";

VVideoLoadServices* gServices = nullptr;

bool SettingIsZero(const char* name)
{
    char value[64] = {};
    _LUserSettingGetString(kSection, name, "", value);
    return value[0] == '0';
}

bool Exists(const char* path)
{
    return path[0] != 0 && access(path, R_OK) == 0;
}

// FNV-1a, 64 bits: a short stable key of what identifies the source.
uint64_t Hash(const void* data, size_t bytes, uint64_t hash)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

// The file's own source, adapted to the display's pixel format.
LVideoSource Adapt(const LVideoSource& source)
{
    LVideoFormat target = source->GetFormat();
    target.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, target.GetWidth(), target.GetHeight());
    return LConvertVideoFormat(source, target, false);
}

LProcessResult Finish(LProcessInterface& job, VLoadVideoSource& record)
{
    record.source = Adapt(record.source);
    job.SetProgressIndeterminateOff();
    return record.source.Error() ? kProcessFailed : kProcessDone;
}

// Takes a copy whose index has a duration; false when it has none.
LProcessResult UseCopy(VVideoLoadServices& services, LProcessInterface& job, VLoadVideoSource& record,
                       const char* copy)
{
    int duration = 0;
    const LProcessResult result = services.BuildIndex(job, copy, duration);
    if (result != kProcessDone)
        return result;
    if (duration <= 0)
        return kProcessFailed;
    LVideoSource source = services.OpenSource(job, copy);
    if (source.Error())
        return kProcessFailed;
    record.length = duration;
    record.source = source;
    std::snprintf(record.path, sizeof record.path, "%s", copy);
    return kProcessDone;
}

bool DecideToConvert(VVideoLoadServices& services, const LWindow* window)
{
    if (SettingIsZero("AlertVideoCorruptionConvert"))
        return !SettingIsZero("VideoCorruptionConvert");
    bool remember = false;
    const bool convert = services.AskConvert(window, remember);
    if (remember) {
        LUserSettingSetString(kSection, "AlertVideoCorruptionConvert", "0");
        LUserSettingSetString(kSection, "VideoCorruptionConvert", convert ? "1" : "0");
    }
    return convert;
}

} // namespace

LVideoSource VVideoLoadServices::OpenSource(LProcessInterface& job, const char* path)
{
    return LVideoFile::OpenSource(job, path);
}

LProcessResult VVideoLoadServices::BuildIndex(LProcessInterface& job, const char* path, int& durationMs)
{
    LVideoFileIndex index;
    BuildVideoFileIndexData data;
    data.path = path;
    data.index = &index;
    const LProcessResult result = Process(job, data);
    durationMs = index.duration;
    return result;
}

bool VVideoLoadServices::AskConvert(const LWindow* parent, bool& remember)
{
    LAlertWithButtonTextAndCheckBox alert;
    alert.headline = "Corrupted Video";
    alert.text = "A corrupted video has been found. A conversion may be able to recover it. Would you like to convert?";
    alert.okText = "Convert";
    alert.cancelText = "Do not Convert";
    alert.checkText = "Don't show this again";
    alert.Run(parent);
    remember = alert.bChecked;
    return alert.result == 1;
}

LProcessResult VVideoLoadServices::Convert(LProcessInterface&, const char*, const char*, char* out, size_t bytes)
{
    if (bytes > 0)
        out[0] = 0;
    return kProcessFailed;
}

void VVideoLoadServices::ConvertedFolder(char* out, size_t bytes)
{
    char folder[kVideoPathBytes * 4] = {};
    LFile::GetUserDataFolderApp(folder);
    std::snprintf(out, bytes, "%s/%s", folder, kConvertedFolder);
    LFile::CreateFolderTree(out, 0700);
}

VVideoLoadServices& VVideoLoadServices::Default()
{
    static VVideoLoadServices services;
    return services;
}

void VVideoLoadServices::Install(VVideoLoadServices* services)
{
    gServices = services;
}

VVideoLoadServices& VVideoLoadServices::Current()
{
    return gServices != nullptr ? *gServices : Default();
}

void GetConvertedVideoPath(VVideoLoadServices& services, char* out, const char* path)
{
    char folder[kVideoPathBytes * 4] = {};
    services.ConvertedFolder(folder, sizeof folder);
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    uint64_t key = Hash(path, std::strlen(path), 0xcbf29ce484222325ull);
    struct stat info {};
    if (stat(path, &info) == 0) {
        const int64_t facts[3] = { int64_t(info.st_size), int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec) };
        key = Hash(facts, sizeof facts, key);
    }
    char tail[40];
    std::snprintf(tail, sizeof tail, " %016llx.avi", static_cast<unsigned long long>(key));
    // The name is shortened, never the key: a cut key would merge copies.
    const size_t room = kVideoPathBytes - 1 - std::strlen(folder) - 1 - std::strlen(tail);
    if (std::strlen(folder) + 1 + std::strlen(tail) >= kVideoPathBytes) {
        out[0] = 0;
        return;
    }
    if (name.size() > room)
        name.resize(room);
    std::snprintf(out, kVideoPathBytes, "%s/%s%s", folder, name.c_str(), tail);
}

void GetConvertedVideoPath(char* out, const char* path)
{
    GetConvertedVideoPath(VVideoLoadServices::Current(), out, path);
}

LProcessResult Process(LProcessInterface& job, VLoadVideoSource& record)
{
    VVideoLoadServices& services = VVideoLoadServices::Current();
    job.SetStatus("Loading file...", 1);
    job.SetProgressIndeterminateOn();
    record.source = services.OpenSource(job, record.path);
    if (record.source.Error()) {
        job.SetProgressIndeterminateOff();
        return kProcessFailed;
    }
    if (!record.buildIndex)
        return Finish(job, record);
    int duration = 0;
    const LProcessResult indexed = services.BuildIndex(job, record.path, duration);
    if (indexed == kProcessStopped)
        return kProcessStopped;
    if (indexed == kProcessDone && duration > 0) {
        record.length = duration;
        return Finish(job, record);
    }
    // Damaged: a copy made earlier is taken as it is.
    char copy[kVideoPathBytes] = {};
    GetConvertedVideoPath(services, copy, record.path);
    if (copy[0] != 0 && Exists(copy)) {
        const LProcessResult reused = UseCopy(services, job, record, copy);
        if (reused == kProcessStopped)
            return kProcessStopped;
        if (reused == kProcessDone)
            return Finish(job, record);
    }
    if (copy[0] == 0 || !DecideToConvert(services, record.window))
        return Finish(job, record);
    char written[kVideoPathBytes] = {};
    const LProcessResult converted = services.Convert(job, record.path, copy, written, sizeof written);
    if (converted == kProcessStopped)
        return kProcessStopped;
    if (converted == kProcessDone && written[0] != 0) {
        const LProcessResult taken = UseCopy(services, job, record, written);
        if (taken == kProcessStopped)
            return kProcessStopped;
    }
    return Finish(job, record);
}

void VVideoLowerExtension(const char* path, char* out, size_t bytes)
{
    if (bytes == 0)
        return;
    out[0] = 0;
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
    if (dot == nullptr)
        return;
    size_t i = 0;
    for (; dot[i] != 0 && i + 1 < bytes; ++i)
        out[i] = char(std::tolower(static_cast<unsigned char>(dot[i])));
    out[i] = 0;
}

bool VVidSourceIsSupported(const char* extension)
{
    if (extension == nullptr || extension[0] != '.' || extension[1] == 0)
        return false;
    const std::string entry = std::string("*") + extension + ";";
    return std::strstr(kVideoLibraryTypes, entry.c_str()) != nullptr;
}

bool IsExtensionValidVideoPlaylist(const char* extension)
{
    return extension != nullptr && std::strcmp(extension, ".xml") == 0;
}

bool IsVideoPlaylistFileSupported(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
    return dot != nullptr && std::strcmp(dot, ".xml") == 0;
}

void AlertUserForVideoLoadingErrors(const LWindow* window, const VVideoLoadingError& errors)
{
    if (!errors.bCorruptFound || SettingIsZero("AlertCorruptVideoFound"))
        return;
    LAlertWithButtonTextAndCheckBox alert;
    alert.headline = "Corrupt Video(s) Found";
    alert.text = "One or more videos that have been loaded are corrupt. These files may have unpredictable results "
                 "while being played.";
    alert.checkText = "Do not show again";
    alert.okText = "OK";
    alert.Run(window);
    LUserSettingSetString(kSection, "AlertCorruptVideoFound", alert.bChecked ? "0" : "1");
}
