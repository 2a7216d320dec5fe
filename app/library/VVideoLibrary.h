#pragma once
// The video library's own rules on its LPlayList: the rows the list shows,
// moving and renumbering items with the loaded video's id carried along,
// play-count edits, the library file and video playlists, and the jobs that
// add videos. Main thread only.

#include "LPlayList.h"
#include "VVideoLoading.h"

#include <array>
#include <string>
#include <vector>

struct LDroppedFileData;

namespace videolibrary {

constexpr const char* kFileName = "videolibrary.xml";

using Cells = std::array<std::string, 4>;
// Title, comment, length ("%d:%.2d:%.2d.%.1d") and play count.
void FormatRow(const LPlayItem& item, Cells& cells);
std::string LengthText(int milliseconds);

// Moves the items of the selected rows (row = order index) to the drop row;
// false when nothing moved. loadedId follows its item.
bool SwapPositions(LPlayList& library, const std::vector<int>& selectedRows, int from, int to, int& loadedId,
                   std::vector<int>& movedRows);
// Gives each item the position its row has after a sort; rowItemData: the
// rows' item data in displayed order.
void RenumberAfterSort(LPlayList& library, const std::vector<int>& rowItemData, int& loadedId);
// Only whole decimal digits replace the count; false keeps the old one.
bool SetPlayCountText(LPlayItem& item, const char* text);
// The order index the loaded path has now, -1 when gone.
int FindLoadedId(const LPlayList& library, const char* loadedPath);
// An item of library has path, ignoring letter case.
bool HasPathIgnoringCase(const LPlayList& library, const char* path);

// "videolibrary.xml" in folder: read when it exists (false: it exists but
// could not be read, error says why; the library is then left empty).
bool LoadLibraryFile(LProcessInterface& job, LPlayList& library, const char* folder, std::string& error);
// Written through a temporary file renamed over the old one: a failed save
// keeps the old library. The folder is made when missing.
bool SaveLibraryFile(const LPlayList& library, const char* folder, std::string& error);
// The video items of an ".xml" playlist appended to list (no duplicate check).
bool LoadPlaylistInto(LProcessInterface& job, LPlayList& list, const char* path, std::string& error);
// Import: the playlist's video items not in library (ignoring case) go to
// out; duplicates tells whether any was left out as already there.
bool ReadImportPlaylist(const LPlayList& library, LPlayList& out, const char* path, bool& duplicates,
                        std::string& error);
// Appends the items of from to library and renumbers it.
void AppendAll(LPlayList& library, const LPlayList& from);

// ---- add jobs
struct VAddSingleVideoFile : VVideoLoadingError {
    char path[kVideoPathBytes] = {};
    LPlayList* list = nullptr;
};
struct VAddMultipleVideoFiles : VVideoLoadingErrorMultiple {
    std::vector<std::string> paths;
    LPlayList* list = nullptr;
};
struct VAddDroppedVideoData : VVideoLoadingErrorMultiple {
    std::vector<std::string> files;
    LPlayList* list = nullptr;
};

} // namespace videolibrary

LProcessResult Process(LProcessInterface& job, videolibrary::VAddSingleVideoFile& file);
LProcessResult Process(LProcessInterface& job, videolibrary::VAddMultipleVideoFiles& data);
LProcessResult Process(LProcessInterface& job, videolibrary::VAddDroppedVideoData& data);
