#pragma once
// The sample list file ("samplelibrary.xml", its exact layout), the tests of
// file names, folder walks and moving a downloaded file: the parts of the
// sample list that touch only files.

#include <functional>
#include <string>
#include <vector>

class SoundClipList;

namespace samplelist {

constexpr int kMaxClips = 32;
constexpr const char* kFileName = "samplelibrary.xml";

// The file's text for the clips in list order (no XML declaration).
std::string Text(const SoundClipList& clips);
// Text written through a temporary file renamed over path; false with the
// reason (the old file intact) when it could not be written.
bool Write(const char* path, const SoundClipList& clips, std::string& error);

// One "samplebankitem" as read.
struct Entry {
    std::string path;
    std::string name;
    bool hasName = false;
    bool loop = false;
    signed char volume = 0;
    double bpm = 0;
    int offset = 0;
};
enum class ReadResult { kRead, kNoList, kDamaged };
// Reads a sample list file; kDamaged (error says why) for a file that cannot
// be read, is malformed or truncated, or declares its own DOCTYPE; kNoList
// for a sound file without a "samplelist" element.
ReadResult Read(const char* path, std::vector<Entry>& entries, std::string& error);

// Lower-case extension tests of a path's file name.
bool IsClipFile(const char* path);     // .wav .mp3 .aif .aiff .aifc
bool IsListFile(const char* path);     // .pls .m3u .xml .wpl
bool HasExtension(const char* path, const char* lowerExtension);

// The entries of a folder a walk visits: names beginning with '.' or
// "__MACOSX" are skipped, and so are links to folders (no loops, no walks
// out of the tree). isFolder tells a real subfolder.
void ForEachEntry(const std::string& folder, const std::function<bool(const std::string& path, bool isFolder)>& each);
// Clip files under folder (subfolders too), stopping above 31.
int CountClipFiles(const std::string& folder);

// The name a downloaded file keeps: its base name; empty for an empty name,
// ".", ".." or a name with a '/' or a '\\' in it.
std::string SafeBaseName(const std::string& name);
// Moves a file; across file systems it is copied, synced, renamed into place
// and the source deleted. False with the reason; nothing half-written stays.
bool MoveFile(const char* from, const char* to, std::string& error);
// Tests replace the rename (e.g. to report EXDEV); null restores it.
using RenameFunction = int (*)(const char*, const char*);
void SetRenameFunction(RenameFunction rename);

} // namespace samplelist
