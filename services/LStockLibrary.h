#pragma once
// The stock sound library: folders and sounds on the stock library server
// ("<stock host>stock/audio/..."), described by "index.csv" files and kept
// in a local cache. Each sound is a preview (MP3) and a full sound (WAV),
// both stored scrambled as ".ns": a header, then the payload with every
// byte XORed with a one-byte mask. The header length and the mask are
// settings beside the stock host ("StockHeaderBytes", "StockMask" in the
// maker services' section) so they can follow the server in use.
//
// Names from an index never leave the cache: a folder or sound name with
// "/", "\", a leading "." (so ".." too) or a control character is refused,
// every component of a folder path is checked, and cache folders are 0700.

#include "LProcessInterface.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kStockDataSection = "StockData";
constexpr const char* kStockCacheLocationName = "CacheLocation";
constexpr unsigned kStockDefaultHeaderBytes = 15;
constexpr unsigned kStockDefaultMask = 0x6D;

struct LStockFormat {
    unsigned headerBytes = kStockDefaultHeaderBytes;
    unsigned char mask = kStockDefaultMask;
};
LStockFormat LStockGetFormat();

// One name from an index (a sound, or one folder component).
bool LStockIsSafeName(const std::string& name);
// A folder path: one or more safe names joined by single "/".
bool LStockIsSafeFolder(const std::string& folder);

// Letters, digits and "-_.!~\/:" stay; every other byte becomes "%XX".
std::string LStockEscapeURL(const std::string& text);

// The cache folder: "StockData"/"CacheLocation", else "<user data>/Stock/Audio".
std::string LStockCacheFolder();

enum class LStockFile { RootIndex, FolderIndex, Preview, Sound };
// The server address of a file (escaped), "" when the stock host is off or a
// name is unsafe. folder and name are used as the kind needs them.
std::string LStockURL(LStockFile kind, const std::string& folder = "", const std::string& name = "");
// The cache path of a file ("" for an unsafe name): the index, the
// downloaded ".ns" of a preview or sound.
std::string LStockCachePath(LStockFile kind, const std::string& folder = "", const std::string& name = "");
// The same inside a cache folder read once (LStockCacheFolder reads the
// settings each time, too slow for a folder's thousands of rows).
std::string LStockCachePathIn(const std::string& cache, LStockFile kind, const std::string& folder = "",
                              const std::string& name = "");
// The playable files: "<folder cache>/preview_<name>.mp3" and "<name>.wav".
std::string LStockPlayablePreviewPath(const std::string& folder, const std::string& name);
std::string LStockPlayableSoundPath(const std::string& folder, const std::string& name);

struct LStockSound {
    std::string name, length, size, composer, publisher;
};
struct LStockIndex {
    std::vector<std::string> folders; // sub-folder names (one component)
    std::vector<LStockSound> sounds;
    int refused = 0;                  // lines with unsafe names, skipped
};
// Reads an index file; false (with error set) when it cannot be read.
bool LStockReadIndex(const std::string& path, LStockIndex& index, std::string& error);

// Makes sure the root index is cached: true at once when it is (and not
// force), else downloads it (at most kHTTPMaxIndexBytes, within the limits'
// requestDeadlineMs); false only when the download failed.
bool LStockDownloadRootIndex(LProcessInterface& job, bool force);
// The same for a folder's index, making its cache folders (0700) level by
// level; false for an unsafe folder or a failed download.
bool LStockDownloadFolderIndex(LProcessInterface& job, const std::string& folder);

// Writes the unscrambled payload of input into output (through a temporary
// file). False, with error set and output untouched, when input is missing,
// unreadable, has no payload, or output cannot be written whole.
bool LStockDecryptFile(const std::string& output, const std::string& input, std::string& error);

// The full-sound download job: status "Downloading <name>..", the URL into
// the destination; the destination is removed on any failure.
struct LDownloadProcessData {
    std::string url, destination, name;
    uint64_t maxBytes = 0; // 0: kStockMaxSoundBytes
};
// A sound, or its preview, may be as large as its listed size in megabytes
// (with room for rounding and the header); without a readable listing,
// kStockMaxSoundBytes.
constexpr uint64_t kStockMaxSoundBytes = uint64_t(256) << 20;
constexpr uint64_t kStockSoundSlackBytes = 64 * 1024;
uint64_t LStockSoundMaxBytes(const std::string& listedMegabytes);
int Process(LProcessInterface& job, LDownloadProcessData& data);

// Appends item to a comma-separated list: quoted, inner quotes doubled,
// control characters turned into blanks.
void LCommaSeparatedListAppend(std::string& list, const char* item);
