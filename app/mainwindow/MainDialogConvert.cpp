// The track cache: timer 49 re-creates missing cached copies of library
// tracks one at a time in the background, "Cache selected tracks" makes them
// at once, and the temporary copies made while caching is off go at exit.
#include "MainDialog.h"

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LFile.h"
#include "LUserSetting.h"

#include "FileConverter.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include "LProgressDialog.h"

namespace {

// A timer-49 run gives the main loop back after this long.
constexpr auto kCachingSliceBudget = std::chrono::milliseconds(8);

bool FileExists(const std::string& path)
{
    // This tests existence only: a folder passes too, and a file that can't be read still counts
    // as there.
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool CachingOn()
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kConversionSettingsSection, kSettingCacheYesNo, "", value);
    // Only the exact text "0" turns caching off; an empty value leaves it on, unlike the FeedTo
    // setting.
    return std::strcmp(value, "0") != 0;
}

std::string CachedPathOf(const std::string& original)
{
    char cached[kMaxPathBytes] = {};
    // The buffer starts zeroed, so if no path is written into it the result is empty, which
    // CacheFile checks for.
    FileConversion::MakeCachedPath(cached, original.c_str());
    return cached;
}

} // namespace

// Does one slice of the pass and returns the wait before the next: the busy wait while a
// conversion runs, the slice wait when the budget ran out, the idle wait once the end is reached.
// The cursor carries the place from run to run.
unsigned MainDialog::StartBackGroundConverting()
{
    MainDeckConverter& background = *m_loading.converters[kConverterBackground];
    if (background.IsBusy())
        return kCachingBusyMs;
    const std::size_t count = m_audioLibrary.GetCount();
    // The library may have shrunk since the last run, so a cursor past its end starts over.
    if (m_loading.cachingCursor >= count)
        m_loading.cachingCursor = 0;
    // The place is kept as an index and walked to again each time, since a kept item pointer could
    // dangle once its track is removed between runs.
    LPlayItem* item = m_audioLibrary.GetFirst();
    for (std::size_t i = 0; item != nullptr && i < m_loading.cachingCursor; ++i)
        item = item->next;

    // The pass goes on in slices, so a large library never holds the loop.
    const auto start = std::chrono::steady_clock::now();
    std::size_t visited = 0;
    for (; item != nullptr; item = item->next, ++m_loading.cachingCursor) {
        // The check comes before the item is handled, so the cursor still names this item and the
        // next run begins with it.
        if (++visited > kCachingSliceItems || std::chrono::steady_clock::now() - start > kCachingSliceBudget)
            return kCachingSliceMs;
        LItemAttributes& attributes = item->Attributes();
        const std::string path = item->GetPath();
        const std::string original = attributes.GetParm("originalfilepath", "");
        // Both are needed: the flag is set to "0" below when a conversion is started, and such a
        // track doesn't count as present even if a file is already at its path. Without the
        // attribute the flag counts as true.
        const bool present = attributes.GetBool("filepathvalid", true) && FileExists(path);
        // Tracks played from their own file, and copies that are there, need
        // nothing; only the rest are opened to see whether a deck reads them.
        if (present && (original.empty() || original == path || FileConversion::IsCachePath(path.c_str(), original.c_str()) ||
                        !FileConversion::NeedConvert(path.c_str())))
            continue;
        // Without a separate original that still exists there is nothing to make a copy from.
        if (original.empty() || original == path || !FileExists(original))
            continue;
        // A copy made meanwhile (another run, "Cache selected tracks"): point
        // the item at it without a conversion.
        if (const std::string cached = CachedPathOf(original); FileExists(cached)) {
            // Path and flag change together; with the flag left at "0", the next pass would look
            // at this item again.
            item->SetPath(cached.c_str());
            attributes.SetString("filepathvalid", "1");
            continue;
        }
        background.ConvertFileForDeck(original.c_str(), *m_loading.notify, kDeckNone, item->GetOrder(), this);
        // Marks the item as having no usable file yet.
        attributes.SetString("filepathvalid", "0");
        // With no cache path the converter is taken to have no job running, so this run goes on to
        // the next item instead of waiting.
        if (background.GetCachePath().empty())
            continue;
        // Returning skips the loop's own increment, so the cursor is advanced by hand; otherwise
        // the next run would meet the same item. With 10 tracks, index 9 becomes 10, which gives
        // the idle wait, and the next run wraps to 0.
        ++m_loading.cachingCursor;
        return m_loading.cachingCursor < count ? kCachingBusyMs : kCachingIdleMs;
    }
    m_loading.cachingCursor = 0;
    return kCachingIdleMs;
}

bool MainDialog::CanAnySelectedTracksBeCached()
{
    if (!CachingOn())
        return false;
    for (LPlayItem* item : GetSelectedLibraryItems()) {
        const char* original = item->Attributes().GetParm("originalfilepath", "");
        if (original[0] == 0)
            continue;
        // One track is enough: it has an original, but either plays from some path other than its
        // cached copy or that copy is gone. CmCacheSelectedFiles skips by the opposite test, so
        // the two should change together.
        if (!FileConversion::IsCachePath(item->GetPath(), original) || !FileExists(item->GetPath()))
            return true;
    }
    return false;
}

void MainDialog::CmCacheSelectedFiles()
{
    if (!CachingOn() || m_audioLibrary.IsEmpty())
        return;
    const std::vector<LPlayItem*> selected = GetSelectedLibraryItems();
    if (selected.empty())
        return;
    LProcessDialogRunInterface progress("Caching Files");
    progress.DirectOpen(LoadAlertParent());
    progress.SetProgressIndeterminateOn();
    bool busyNote = false;
    VBPMManager& queue = GetBPMQueue();
    for (LPlayItem* item : selected) {
        // A running analysis reports its result under the path it was started with. Changing the
        // item's path now would keep that result from finding the item, so the track is left
        // alone.
        if (queue.IsTrackActive(item->GetPath())) {
            busyNote = true;
            continue;
        }
        const char* original = item->Attributes().GetParm("originalfilepath", "");
        if (original[0] == 0)
            continue;
        if (FileConversion::IsCachePath(item->GetPath(), original) && FileExists(item->GetPath()))
            continue;
        // Copied before CacheFile, which changes the item's path; the queue still knows the track
        // by the old one.
        const std::string oldPath = item->GetPath();
        if (!CacheFile(&progress, *item))
            continue;
        // A waiting job is moved to the new path for the same reason: its result is matched to the
        // item by path.
        if (queue.IsTrackWaiting(oldPath.c_str())) {
            queue.DeleteFromBPMQueue(oldPath.c_str());
            LProcessBPMDetectionData record;
            queue.AddToBPMQueue(item->GetPath(), record, m_loading.notify.get(), kBPMPriorityLibrary, true, false);
        } else if (queue.DoesDataRecordExist(oldPath.c_str()) && !queue.DoesDataRecordExist(item->GetPath())) {
            // CacheFile has already made this same call, so it is repeated only if the copy still
            // has no record.
            AddBPMDataToLibraryFromSpecifiedRecord(oldPath.c_str(), item->GetPath());
        }
        item->Attributes().SetString("filepathvalid", "1");
        if (progress.IsToStop())
            break;
    }
    progress.SetProgressIndeterminateOff();
    // Shown once after the loop, however many tracks were skipped.
    if (busyNote)
        ShowLoadAlert("One or more tracks are currently having their BPM calculated so they could not be cached.",
                      "Selected track(s) is having its BPM calculated", LAlert::kNote);
    progress.DirectClose();
}

// Returns true only when the item points at an existing copy, reusing one that is already there.
// On false the item keeps its path; a failed conversion shows an alert, while one that ended
// otherwise without finishing stays silent.
bool MainDialog::CacheFile(LProcessInterface* progress, LPlayItem& item)
{
    const std::string original = item.Attributes().GetParm("originalfilepath", "");
    if (original.empty())
        return false;
    const std::string cached = CachedPathOf(original);
    if (cached.empty())
        return false;
    if (!FileExists(cached)) {
        const LProcessResult result = FileConverter::ConvertWithProgressDialog(
            LoadAlertParent(), original.c_str(), progress);
        if (result == kProcessFailed) {
            ShowLoadAlert("The creation of the cached file failed.", "Load File", LAlert::kStop);
            return false;
        }
        if (result != kProcessDone || !FileExists(cached))
            return false;
    }
    // Must come before SetPath, because GetPath still has to give the old path that the tempo data
    // is copied from.
    AddBPMDataToLibraryFromSpecifiedRecord(item.GetPath(), cached.c_str());
    item.SetPath(cached.c_str());
    return true;
}

void MainDialog::DeleteTmpWavFiles() const
{
    char folder[kMaxPathBytes] = {};
    LFile::GetUserDataFolderAppSubFolder("Temp", folder);
    struct stat info {};
    // With no folder there is nothing to delete, and it isn't created for the purpose.
    if (folder[0] == 0 || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        // The length test keeps the subtraction from pointing before the name. The ending matches
        // in either case: "a.WAV" has length 5 and is compared from offset 1.
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".wav") != 0)
            continue;
        const std::string path = std::string(folder) + "/" + entry->d_name;
        struct stat file {};
        // lstat looks at the entry itself, so a symbolic link named like a copy is kept, as is a
        // folder; only regular files are removed.
        if (lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode))
            unlink(path.c_str());
    }
    closedir(dir);
}
