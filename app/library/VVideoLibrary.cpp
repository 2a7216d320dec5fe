/*
 * Keeps the video library as an LPlayList: formats its rows, reorders it, loads and saves it as
 * XML, and adds files through jobs. An item's order number is its position in the list and serves
 * as its id elsewhere, so code that adds or moves items must leave the numbers matching the
 * positions and carry the loaded video's id along. The multiple and dropped jobs send each video
 * through AddOne to the single-file job, which opens it, reads its length and appends an item.
 * Problems with single files are gathered as flags, while a stop ends the whole job.
 */
#include "VVideoLibrary.h"

#include "LFile.h"
#include "LProcessInterfaceVoid.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

namespace videolibrary {

// Hours, minutes, seconds and tenths, cut and not rounded: 3723456 ms gives "1:02:03.4". Negative
// lengths show as zero.
std::string LengthText(int ms)
{
    if (ms < 0)
        ms = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%d:%.2d:%.2d.%.1d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms / 100 % 10);
    return text;
}

void FormatRow(const LPlayItem& item, Cells& cells)
{
    const LItemAttributes& keys = item.Attributes();
    cells[0] = keys.GetParm("title", "");
    cells[1] = keys.GetParm("comment", "");
    cells[2] = LengthText(keys.GetInt("length", 0));
    cells[3] = std::to_string(keys.GetInt("playtimes", 0));
}

// Moves the selected items as a block to row to, in the order selectedRows lists them. from only
// takes part in the range check and sets the direction. loadedId is updated to follow its item,
// and movedRows receives the new positions so the caller can select them again. False means
// nothing was moved.
bool SwapPositions(LPlayList& library, const std::vector<int>& selectedRows, int from, int to, int& loadedId,
                   std::vector<int>& movedRows)
{
    movedRows.clear();
    const int count = int(library.GetCount());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    // Pointers are collected before the first move, because each move changes order numbers and a
    // later FindByOrder would find other items.
    std::vector<LPlayItem*> moving;
    for (int row : selectedRows)
        if (LPlayItem* item = library.FindByOrder(row))
            moving.push_back(item);
    // A drop onto a row that is itself being moved has no clear target and is refused.
    for (const LPlayItem* item : moving)
        if (item->GetOrder() == to)
            return false;
    LPlayItem* loaded = loadedId >= 0 ? library.FindByOrder(loadedId) : nullptr;
    // Moving up, the target advances past each placed item: rows 3 and 5 dropped on 1 end at 1 and
    // 2. Moving down, the target stays fixed, since the items above it close up as each one is
    // taken out.
    if (to < from) {
        for (LPlayItem* item : moving) {
            library.MoveSingleItem(item->GetOrder(), to);
            to = item->GetOrder() + 1;
        }
    } else {
        for (LPlayItem* item : moving)
            library.MoveSingleItem(item->GetOrder(), to);
    }
    if (loaded != nullptr)
        loadedId = loaded->GetOrder();
    for (const LPlayItem* item : moving)
        movedRows.push_back(item->GetOrder());
    return !moving.empty();
}

// Makes the library follow a list the user has sorted. rowItemData holds the old order index of
// each row from the top: with {2, 0, 1} the item numbered 2 becomes 0, 0 becomes 1 and 1 becomes
// 2, and a loadedId of 0 becomes 1. Afterwards the ids stored in the rows are out of date.
void RenumberAfterSort(LPlayList& library, const std::vector<int>& rowItemData, int& loadedId)
{
    const int count = int(library.GetCount());
    // New positions are collected first and applied later; renumbering inside the loop would make
    // FindByOrder return items already changed.
    std::map<LPlayItem*, int> positions;
    for (size_t i = 0; i < rowItemData.size(); ++i) {
        const int data = rowItemData[i];
        if (data < 0 || data >= count)
            continue;
        if (LPlayItem* item = library.FindByOrder(data))
            positions[item] = int(i);
    }
    if (loadedId >= 0 && loadedId < int(rowItemData.size())) {
        for (size_t i = 0; i < rowItemData.size(); ++i)
            if (rowItemData[i] == loadedId) {
                loadedId = int(i);
                // Needed because loadedId now holds the new number, which a later row could match
                // as its old one.
                break;
            }
    }
    for (auto& [item, position] : positions)
        item->SetOrder(position);
    library.Sort();
}

// Accepts digits only, without sign or spaces. At most nine of them keeps the value at 999999999
// or less, which fits an int, so atoi cannot overflow. On false the item is unchanged.
bool SetPlayCountText(LPlayItem& item, const char* text)
{
    if (text == nullptr || text[0] == 0 || std::strlen(text) > 9)
        return false;
    for (const char* p = text; *p != 0; ++p)
        if (*p < '0' || *p > '9')
            return false;
    item.Attributes().SetInt("playtimes", std::atoi(text));
    return true;
}

// Finds the loaded video's id again by its path, for use after changes that make the old number
// meaningless; -1 when nothing is loaded or the path is not in the library.
int FindLoadedId(const LPlayList& library, const char* loadedPath)
{
    if (loadedPath == nullptr || loadedPath[0] == 0)
        return -1;
    const LPlayItem* item = library.FindByPath(loadedPath);
    return item != nullptr ? item->GetOrder() : -1;
}

bool HasPathIgnoringCase(const LPlayList& library, const char* path)
{
    for (const LPlayItem* item = library.GetFirst(); item != nullptr; item = item->next)
        if (strcasecmp(item->GetPath(), path) == 0)
            return true;
    return false;
}

namespace {

bool IsVideoPath(const char* path)
{
    char extension[32];
    VVideoLowerExtension(path, extension, sizeof extension);
    return VVidSourceIsSupported(extension);
}

std::string LibraryPath(const char* folder)
{
    return std::string(folder) + "/" + kFileName;
}

} // namespace

// Appends the playlist's entries whose extension is a supported video; others are dropped
// silently. Reading goes into a separate list, so a failed or stopped read adds nothing to list.
// An unsupported playlist type returns false without setting error.
bool LoadPlaylistInto(LProcessInterface& job, LPlayList& list, const char* path, std::string& error)
{
    if (!IsVideoPlaylistFileSupported(path))
        return false;
    LPlayList read;
    if (!read.LoadXml(job, path, error))
        return false;
    if (read.IsEmpty() || job.IsToStop())
        return true;
    for (const LPlayItem* item = read.GetFirst(); item != nullptr; item = item->next)
        if (IsVideoPath(item->GetPath()))
            list.AddItem(*item).SetOrder(int(list.GetCount()) - 1);
    return true;
}

bool LoadLibraryFile(LProcessInterface& job, LPlayList& library, const char* folder, std::string& error)
{
    const std::string path = LibraryPath(folder);
    // No library file yet is a normal start with an empty library, not an error.
    if (!LFile::Exists(path.c_str()))
        return true;
    return LoadPlaylistInto(job, library, path.c_str(), error);
}

bool SaveLibraryFile(const LPlayList& library, const char* folder, std::string& error)
{
    struct stat info {};
    if (stat(folder, &info) != 0)
        LFile::CreateFolderTree(folder);
    LProcessInterfaceVoid never;
    return library.SaveToXml(never, LibraryPath(folder).c_str(), error, true);
}

// Collects the new videos of an XML playlist in out and leaves the library alone, so the caller
// can decide before AppendAll. Entries the library already has, compared without regard to letter
// case, are left out and reported through duplicates. A file with another extension returns false
// with error untouched.
bool ReadImportPlaylist(const LPlayList& library, LPlayList& out, const char* path, bool& duplicates,
                        std::string& error)
{
    duplicates = false;
    char extension[32];
    VVideoLowerExtension(path, extension, sizeof extension);
    if (std::strcmp(extension, ".xml") != 0)
        return false;
    LProcessInterfaceVoid quiet;
    LPlayList read;
    if (!read.LoadXml(quiet, path, error))
        return false;
    for (const LPlayItem* item = read.GetFirst(); item != nullptr; item = item->next) {
        if (!IsVideoPath(item->GetPath()))
            continue;
        if (HasPathIgnoringCase(library, item->GetPath())) {
            duplicates = true;
            continue;
        }
        out.AddItem(*item).SetOrder(int(out.GetCount()) - 1);
    }
    return true;
}

void AppendAll(LPlayList& library, const LPlayList& from)
{
    for (const LPlayItem* item = from.GetFirst(); item != nullptr; item = item->next)
        library.AddItem(*item);
    // One renumbering at the end replaces a SetOrder for each added item.
    library.ReOrder();
}

} // namespace videolibrary

using namespace videolibrary;

namespace {

// The single-file job for one path of a multiple job, its flags ORed in.
LProcessResult AddOne(LProcessInterface& job, VVideoLoadingError& data, LPlayList* list, const std::string& path)
{
    // A fresh record for each path starts with clear flags; UpdateLoadingFlags then merges them,
    // so one good file does not wipe out an earlier problem.
    VAddSingleVideoFile file;
    file.window = data.window;
    file.list = list;
    std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
    const LProcessResult result = Process(job, file);
    data.UpdateLoadingFlags(file);
    return result;
}

} // namespace

// Opens the file to check it and read its length, then appends an item with its starting
// attributes. A failure sets bNotAdded, but a stop does not. A video of length 0 is still added
// and only flagged as corrupt.
LProcessResult Process(LProcessInterface& job, VAddSingleVideoFile& file)
{
    job.SetStatusF(0, "Adding %.260s", file.path);
    const char* slash = std::strrchr(file.path, '/');
    const char* name = slash != nullptr ? slash + 1 : file.path;
    job.SetStatus(name, 1);
    VLoadVideoSource record;
    std::snprintf(record.path, sizeof record.path, "%s", file.path);
    record.buildIndex = true;
    record.window = file.window;
    const LProcessResult result = Process(job, record);
    // Only the path and length are needed from here on, so the opened source is replaced by an
    // empty one.
    record.source = LVideoSource();
    if (result != kProcessDone) {
        if (result == kProcessFailed)
            file.bNotAdded = true;
        return result;
    }
    if (record.length == 0)
        file.bCorruptFound = true;
    std::string title = name;
    // Cuts the last extension only: "a.b.mp4" becomes "a.b". A name whose only dot comes first,
    // like ".mp4", is kept whole.
    if (const size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0)
        title.resize(dot);
    LPlayItem item(record.path);
    LItemAttributes& keys = item.Attributes();
    keys.SetString("title", title.c_str());
    keys.SetString("comment", "");
    keys.SetString("version", "1");
    keys.SetInt("playtimes", 0);
    keys.SetInt("length", record.length);
    keys.SetInt("filepathvalid", 1);
    // Read before AddItem, so the count is the index the new item will get.
    item.SetOrder(int(file.list->GetCount()));
    file.list->AddItem(item);
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, VAddMultipleVideoFiles& data)
{
    const size_t n = data.paths.size();
    size_t done = 0;
    for (const std::string& path : data.paths) {
        if (job.IsToStop())
            return kProcessStopped;
        // The check runs against the growing list, so a path that occurs twice in one batch is
        // skipped the second time.
        if (HasPathIgnoringCase(*data.list, path.c_str())) {
            data.bDuplicatesSkipped = true;
            continue;
        }
        // Only a stop ends the loop; a file that failed has left its flag in data and the next one
        // is tried.
        if (AddOne(job, data, data.list, path) == kProcessStopped)
            return kProcessStopped;
        ++done;
        job.SetProgress(double(done) / double(n));
    }
    return kProcessDone;
}

// Goes over the files twice: first to count the usable ones for the progress scale, then to load
// them. With four files of which one is unsupported, progress runs 1/3, 2/3, 1. Both passes must
// use the same tests, or the progress would not end at 1.
LProcessResult Process(LProcessInterface& job, VAddDroppedVideoData& data)
{
    job.SetProgressIndeterminateOn();
    job.SetStatus("Calculating amount of files...", 1);
    size_t count = 0;
    for (const std::string& file : data.files) {
        if (job.IsToStop())
            return kProcessStopped;
        char extension[32];
        VVideoLowerExtension(file.c_str(), extension, sizeof extension);
        if (VVidSourceIsSupported(extension) || IsExtensionValidVideoPlaylist(extension))
            ++count;
    }
    job.SetProgressIndeterminateOff();
    job.SetProgress(0);
    job.SetStatus("Loading Video Files...", 1);
    size_t done = 0;
    for (const std::string& file : data.files) {
        if (job.IsToStop())
            return kProcessStopped;
        char extension[32];
        VVideoLowerExtension(file.c_str(), extension, sizeof extension);
        if (VVidSourceIsSupported(extension)) {
            if (AddOne(job, data, data.list, file) == kProcessStopped)
                return kProcessStopped;
            ++done;
        } else if (IsExtensionValidVideoPlaylist(extension)) {
            job.SetStatus("Loading Files from Playlist...", 1);
            std::string error;
            LPlayList read;
            // A playlist that cannot be read adds nothing, yet counts as done so the progress
            // keeps moving.
            if (read.Load(job, file.c_str(), error))
                AppendAll(*data.list, read);
            ++done;
        } else {
            continue;
        }
        if (count > 0)
            job.SetProgress(double(done) / double(count));
    }
    return kProcessDone;
}
