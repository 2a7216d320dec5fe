#pragma once
// One conversion of a track that decks cannot read directly into a cached
// 44,100 Hz 16-bit stereo WAV file. Cached names carry a hash of the track's
// full path, so same-named tracks in different folders never share a copy;
// the copy is written under a temporary name and renamed when complete, so
// the cache never holds a partial file.

#include "FileConversionUI.h"
#include "LFile.h"
#include "LPRSourceToSink.h"
#include "LProcessInterface.h"
#include "LSoundSource.h"

#include <cstdint>
#include <string>

constexpr const char* kConversionSettingsSection = "Settings";
constexpr const char* kSettingCachePath = "CachePath";
constexpr const char* kSettingCacheYesNo = "CacheYesNo";
constexpr const char* kSettingRemainMB = "RemainMB";
constexpr const char* kSettingWarnWhenDiskLow = "WarnWhenDiskLow";

class FileConversion {
public:
    static constexpr int kDefaultRemainMB = 100;
    static constexpr int kCacheRate = 44100;
    static constexpr int kCacheChannels = 2;
    static constexpr int kCacheBits = 16;
    static constexpr unsigned kStableSizeWaitMs = 20;
    // A cache file still growing after this many readings is taken as it is.
    static constexpr int kStableSizeMaxReadings = 250;

    explicit FileConversion(const char* path);
    virtual ~FileConversion() = default;
    FileConversion(const FileConversion&) = delete;
    FileConversion& operator=(const FileConversion&) = delete;

    // out: the "CachePath" setting (260 bytes).
    static void GetCacheFolder(char* out);
    // out: where the converted copy of path goes (260 bytes).
    static void MakeCachedPath(char* out, const char* path);
    // The same for many paths, with the cache settings read once when made.
    class CachedPathMaker {
    public:
        CachedPathMaker();
        void Make(char* out, const char* path) const;

    private:
        bool caching;
        std::string folder;
    };
    // True when candidate is the cache-folder copy of path.
    static bool IsCachePath(const char* candidate, const char* path);
    // False for WAV and MP3 files the system's own readers open.
    static bool NeedConvert(const char* path);

    // True when the cached copy exists (once its size stands still).
    bool AlreadyCached() const;
    // True when the job is already done (the copy exists; completion is
    // reported). Warns once when the cache's disk runs low; cancelled tells
    // whether the user then chose "Cancel".
    bool CheckCache(LWindow* window, bool& cancelled);
    // Opens, converts and writes the copy; reports and returns the result.
    LProcessResult Convert();

    const char* GetSourcePath() const { return sourcePath; }
    const char* GetCachePath() const { return cachePath; }

    virtual void ConversionComplete(LProcessResult result);

protected:
    // Opens the file to convert.
    virtual LProcessResult PrepareSoundSource(LSoundSource& source) = 0;
    // Runs the copy.
    virtual LProcessResult ProcessSourceToSink(LPRSourceToSink& job) = 0;

    char sourcePath[kMaxPathBytes] = {};
    char cachePath[kMaxPathBytes] = {};
};
