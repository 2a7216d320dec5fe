/*
 * Converts a sound file to a PCM WAV copy whose name is derived from the source path, so that a
 * later request can find it again. The constructor fixes both paths; CheckCache then tells whether
 * a copy is already there or the user gave up over low disk space, and Convert makes the copy.
 * Convert writes under a partial name and renames it at the end, because AlreadyCached takes the
 * presence of the final name as proof of a copy. Settings are read anew at each use, but an object
 * keeps the paths it was built with.
 */
#include "FileConversion.h"

#include "LAtomicFileWriter.h"

#include "LMP3File.h"
#include "LSPPeakLimit.h"
#include "LTextHash.h"
#include "LUserSetting.h"
#include "LWaveFile.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kTempFolderName = "Temp";
constexpr const char* kCacheExtension = ".wav";
constexpr std::uint64_t kBytesPerMB = 1048576;
constexpr int kHashChars = 16;

constexpr const char* kLowDiskTitle = "Low Disk Space";
constexpr const char* kLowDiskMessage =
    "Your cache space is low. It is recommended that you either delete some files from your cache or clear "
    "the cache in Options > Clear Cache. Do you want to continue?";
constexpr const char* kLowDiskCheckBox = "Do not warn me again";
constexpr const char* kCancelButton = "Cancel";
constexpr const char* kContinueButton = "Continue";

std::string Setting(const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kConversionSettingsSection, name, "", value);
    return value;
}

// A flag that is on unless it begins with "0".
bool CachingOn()
{
    return Setting(kSettingCacheYesNo).rfind('0', 0) != 0;
}

// "CachePath", else the user's cache folder: the copies can be made again,
// so they belong where a Linux user looks for what may be removed, and they
// outlive a quit.
std::string CacheFolder()
{
    std::string folder = Setting(kSettingCachePath);
    if (folder.empty()) {
        char cache[kMaxPathBytes];
        LFile::GetUserCacheFolderApp(cache);
        folder = cache;
    }
    return folder;
}

// The folder copies go to when caching is off (or has no folder).
std::string TempFolder()
{
    char folder[kMaxPathBytes];
    LFile::GetUserDataFolderAppSubFolder(kTempFolderName, folder);
    LFile::CreateFolderTree(folder);
    return folder;
}

// folder + "/" + name + "-" + the path's hash + ".wav", the name cut so the
// whole fits in 260 bytes.
void JoinCached(char* out, const std::string& folder, const char* name, const char* path)
{
    char hash[kHashChars + 2];
    // The hash covers the whole path, so files of the same name in different folders get different
    // copies. Zero padding fixes its length at 16 digits, which with the dash and the terminator
    // fills the buffer exactly.
    std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(LHashText64(path)));
    std::string joined = folder;
    if (joined.empty() || (joined.back() != '/' && joined.back() != '\\'))
        joined += '/';
    const size_t fixed = joined.size() + std::strlen(hash) + std::strlen(kCacheExtension);
    std::string base = name;
    // Only the name is shortened, so the hash and extension survive: with 100 fixed bytes it may
    // keep 159 of the 260, one being left for the terminator. If the fixed part alone is too long,
    // the name goes and snprintf cuts the end.
    if (fixed + base.size() > kMaxPathBytes - 1)
        base.resize(fixed < kMaxPathBytes - 1 ? kMaxPathBytes - 1 - fixed : 0);
    joined += base + hash + kCacheExtension;
    std::snprintf(out, kMaxPathBytes, "%s", joined.c_str());
}

// Builds the name used with caching on, whatever the setting says now, so IsCachePath still
// recognises cached copies after caching was switched off.
void CachedPathInCache(char* out, const char* path)
{
    std::string folder = CacheFolder();
    if (folder.empty())
        folder = TempFolder();
    char name[kMaxPathBytes];
    LFile::_GetFileNameFromPath(name, path);
    JoinCached(out, folder, name, path);
}

std::string LowerExtension(const char* path)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    std::string lower = extension;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

long long FileSize(const char* path)
{
    struct stat info {};
    // A missing file gives 0, the same as an empty one.
    return stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// A name of its own in the cache file's folder for the copy being written.
std::string PartialPath(const char* cachePath)
{
    static std::atomic<unsigned> counter{0};
    char folder[kMaxPathBytes];
    LFile::_GetFolderFromPath(folder, cachePath);
    // The process id and the counter keep simultaneous conversions from sharing a partial file.
    // Staying in the target's folder keeps the final rename within one file system.
    return std::string(folder) + "/.converting-" + std::to_string(getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".wav";
}

} // namespace

FileConversion::FileConversion(const char* path)
{
    // A null path becomes an empty one, and a path too long for the buffer is cut.
    std::snprintf(sourcePath, sizeof sourcePath, "%s", path ? path : "");
    MakeCachedPath(cachePath, sourcePath);
}

void FileConversion::GetCacheFolder(char* out)
{
    std::snprintf(out, kMaxPathBytes, "%s", CacheFolder().c_str());
}


void FileConversion::MakeCachedPath(char* out, const char* path)
{
    CachedPathMaker().Make(out, path);
}

// Reads the settings once, so one maker can name a whole list of files in the same folder. With
// caching off, folder is still empty here and the temporary folder is taken.
FileConversion::CachedPathMaker::CachedPathMaker() : caching(CachingOn())
{
    if (caching)
        folder = CacheFolder();
    if (folder.empty())
        folder = TempFolder();
}

void FileConversion::CachedPathMaker::Make(char* out, const char* path) const
{
    // In the cache the copy drops the extension; a temporary one keeps it.
    char name[kMaxPathBytes];
    if (caching)
        LFile::_GetFileNameFromPath(name, path);
    else
        LFile::_GetFileFromPath(name, path);
    JoinCached(out, folder, name, path);
}

bool FileConversion::IsCachePath(const char* candidate, const char* path)
{
    if (!candidate || !path || !*candidate || !*path)
        return false;
    char cached[kMaxPathBytes];
    CachedPathInCache(cached, path);
    // A byte comparison: another spelling of the same file's path does not match.
    return std::strcmp(candidate, cached) == 0;
}

bool FileConversion::NeedConvert(const char* path)
{
    // The lower-case form lets .WAV and .wav count alike. These two types are tried by opening
    // them; other extensions ask for conversion without a look at the file.
    const std::string extension = LowerExtension(path);
    if (extension == ".wav")
        return LWaveFile::OpenSource(path).Error();
    if (extension == ".mp3")
        return LMP3File::OpenSource(path, true).Error();
    return true;
}

bool FileConversion::AlreadyCached() const
{
    if (!LFile::Exists(cachePath))
        return false;
    // The file may still be growing under another writer, so this waits until two readings agree,
    // for at most kStableSizeMaxReadings waits. The caller's thread sleeps at least once when the
    // file exists.
    long long size = FileSize(cachePath);
    for (int reading = 0; reading < kStableSizeMaxReadings; ++reading) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStableSizeWaitMs));
        const long long again = FileSize(cachePath);
        if (again == size)
            break;
        size = again;
    }
    return true;
}

// True means the copy is there. False asks for a conversion, unless cancelled is set, which means
// the user declined at the warning.
bool FileConversion::CheckCache(LWindow* window, bool& cancelled)
{
    cancelled = false;
    if (AlreadyCached()) {
        ConversionComplete(kProcessDone);
        return true;
    }
    if (!CachingOn())
        return false;
    std::string folder = CacheFolder();
    // statvfs needs a path that exists, so the root volume is measured when the cache folder has
    // not been created yet.
    if (folder.empty() || !LFile::Exists(folder.c_str()))
        folder = std::string(1, '/'); // (GCC 12 misreads assigning a literal as an overlapping copy)
    struct statvfs volume {};
    // Multiplied in 64 bits: 262144 available blocks of 4096 bytes make 1024 MB. A failed query
    // counts as no free space and so leans towards the warning.
    const std::uint64_t freeMB = statvfs(folder.c_str(), &volume) == 0
                                     ? std::uint64_t(volume.f_bavail) * volume.f_frsize / kBytesPerMB
                                     : 0;
    const std::string remain = Setting(kSettingRemainMB);
    const long long limit = remain.empty() ? kDefaultRemainMB : std::strtoll(remain.c_str(), nullptr, 10);
    const std::string warn = Setting(kSettingWarnWhenDiskLow);
    // Here an empty setting means no warning, unlike the caching flag, where empty means on.
    if (static_cast<long long>(freeMB) >= limit || warn.empty() || warn[0] == '0')
        return false;
    bool dontWarn = false;
    const int button = FileConversionUI::Get().RunAlert(window, kLowDiskTitle, kLowDiskMessage, kLowDiskCheckBox,
                                                        kCancelButton, kContinueButton, dontWarn);
    // Any answer other than Continue cancels. The check box is stored in either case.
    cancelled = button != FileConversionUI::kAlertContinue;
    LUserSettingSetString(kConversionSettingsSection, kSettingWarnWhenDiskLow, dontWarn ? "0" : "1");
    return false;
}

void FileConversion::ConversionComplete(LProcessResult) {}

LProcessResult FileConversion::Convert()
{
    LSoundSource source;
    LProcessResult result = PrepareSoundSource(source);
    if (result == kProcessDone) {
        // Peaks are limited before the samples reach the 16-bit ceiling's file; a source already
        // at that ceiling skips the stage.
        if (source.GetPeakCeiling() != kPeakCeiling16Bit) {
            LSPPeakLimit limit {kPeakCeiling16Bit};
            source = limit.OpenSource(source);
        }
        char folder[kMaxPathBytes];
        LFile::_GetFolderFromPath(folder, cachePath);
        LFile::CreateFolderTree(folder);
        const std::string partial = PartialPath(cachePath);
        LWaveFileFormat format;
        format.formatTag = 1;
        format.channels = kCacheChannels;
        format.samplesPerSec = kCacheRate;
        format.bitsPerSample = kCacheBits;
        // The two derived fields must agree with the rest: two channels of 16 bits would give 4
        // bytes a frame, and at 44100 Hz 176400 bytes a second.
        format.blockAlign = kCacheChannels * kCacheBits / 8;
        format.avgBytesPerSec = kCacheRate * format.blockAlign;
        format.extraSize = 0;
        char name[kMaxPathBytes];
        LFile::_GetFileFromPath(name, sourcePath);
        LPRSourceToSink job;
        job.statusText = name;
        job.source = source;
        job.sink = LWaveFile::OpenSink(partial.c_str(), format);
        // Dropped now so that the handles in job are the last ones when they are closed below.
        source.Close();
        result = ProcessSourceToSink(job);
        // Asked before the sink is closed; a run that reached its end over a failing sink is
        // turned into a failure below.
        const bool written = !job.sink.Error();
        // The last handles finish the file.
        job.sink.Close();
        job.source.Close();
        if (result == kProcessDone && !written)
            result = kProcessFailed;
        // Comes after the sink is closed, so the final name appears only for a finished file.
        if (result == kProcessDone && !LAtomicFileWriter::SyncAndRename(partial.c_str(), cachePath))
            result = kProcessFailed;
        // A stop and a failure alike remove the partial file, including when the rename was what
        // failed.
        if (result != kProcessDone)
            unlink(partial.c_str());
    }
    // Reached also when PrepareSoundSource did not succeed, so each call reports its result once.
    ConversionComplete(result);
    return result;
}
