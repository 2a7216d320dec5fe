/*
 * Runs the jobs that bring files, folders, drops and playlists into the library. The Process
 * overloads for groups break their input into single items and pass these to the overloads for one
 * file or one playlist item, which hand them to the owner to load. Folders and drops are counted
 * first, so that progress can be given as a share of a total. A group counts as done if at least
 * one item was added; a stop request is looked for between items and passed up as kProcessStopped.
 */
#include "DJAddToLibrary.h"

#include "LDragDropHandler.h"
#include "LGenSourceSupport.h"
#include "LPlayList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace {

// The entries a folder walk visits: every name but hidden ones and the
// resource folders of archives made on other systems.
bool IsWalkedName(const char* name)
{
    // The dot test also drops "." and "..", which would lead the walk back into the folder itself
    // and up to its parent.
    return name[0] != '.' && std::strncmp(name, "__MACOSX", 8) != 0;
}

struct Entry {
    std::string path;
    bool folder = false;
    struct stat info = {};
};

// The folder's walked entries; false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<Entry>& entries)
{
    DIR* stream = opendir(folder.c_str());
    if (!stream)
        return false;
    while (const dirent* d = readdir(stream)) {
        if (!IsWalkedName(d->d_name))
            continue;
        Entry entry;
        entry.path = folder;
        if (entry.path.empty() || entry.path.back() != '/')
            entry.path += '/';
        entry.path += d->d_name;
        // Links are followed: a linked folder is walked as a folder.
        if (stat(entry.path.c_str(), &entry.info) != 0)
            continue;
        entry.folder = S_ISDIR(entry.info.st_mode);
        entries.push_back(std::move(entry));
    }
    closedir(stream);
    return true;
}

// Marks the folder entered; false when this walk was there already.
bool Enter(DJAddFolder::Visited& visited, const struct stat& info)
{
    // An inode number is unique only within its device, so both make up the key. stat has followed
    // links, so a link and its target give the same pair.
    return visited.insert({ info.st_dev, info.st_ino }).second;
}

bool EnterFolder(DJAddFolder& data)
{
    // The outermost folder makes the set and nested ones arrive with the same pointer, so one
    // record covers the whole walk.
    if (!data.visited)
        data.visited = std::make_shared<DJAddFolder::Visited>();
    struct stat info = {};
    if (stat(data.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return Enter(*data.visited, info);
}

bool IsAudioCDTrack(const char* path)
{
    std::string extension = LPlayList::GetExtension(path);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".cda";
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Counts the supported files below folder, depth first. ListFolder has closed its stream before
// the recursion starts, so a deep tree does not hold one open per level. A stop request sets
// stopped and returns the partial count, which the outer levels pass on; an unreadable folder
// counts as 0.
int CountFolder(LProcessInterface& job, const std::string& folder, DJAddFolder::Visited& visited, bool& stopped)
{
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries))
        return 0;
    int total = 0;
    for (const Entry& entry : entries) {
        if (job.IsToStop()) {
            stopped = true;
            return total;
        }
        if (entry.folder) {
            if (Enter(visited, entry.info))
                total += CountFolder(job, entry.path, visited, stopped);
            if (stopped)
                return total;
        } else if (DJIsSupportedSoundFile(entry.path.c_str())) {
            ++total;
        }
    }
    return total;
}

} // namespace

bool DJIsSupportedSoundFile(const char* path)
{
    const std::string extension = LPlayList::GetExtension(path);
    return !extension.empty() && LGenSourceIsSupported(extension.c_str());
}

LProcessResult Process(LProcessInterface& job, DJAddFile& data)
{
    if (!data.owner || data.path.empty())
        return kProcessFailed;
    if (LPlayList::IsPlayListFile(data.path.c_str()))
        return data.owner->LoadPlayList(job, data.path.c_str(), true) ? kProcessDone : kProcessFailed;
    if (!DJIsSupportedSoundFile(data.path.c_str())) {
        data.unsupported = true;
        return kProcessFailed;
    }
    job.SetStatusF(0, "Adding %s", data.path.c_str());
    job.SetStatus(FileName(data.path).c_str(), 1);
    return data.owner->LoadSingleFile(job, data.path.c_str());
}

LProcessResult Process(LProcessInterface& job, DJAddMultiFiles& data)
{
    if (!data.paths || data.paths->empty())
        return kProcessFailed;
    int added = 0;
    std::size_t done = 0;
    for (const std::string& path : *data.paths) {
        if (job.IsToStop())
            return kProcessStopped;
        DJAddFile one;
        one.owner = data.owner;
        one.path = path;
        const LProcessResult result = Process(job, one);
        if (result == kProcessStopped)
            return kProcessStopped;
        if (result == kProcessDone)
            ++added;
        else if (one.unsupported)
            data.unsupported = true;
        // Failed files move the progress on too. With three paths of which one fails, it goes
        // through 1/3, 2/3 and 1, and the result is still done because two were added.
        job.SetProgress(double(++done) / double(data.paths->size()));
    }
    return added > 0 ? kProcessDone : kProcessFailed;
}

int DJAddFolder::CountFiles(LProcessInterface& job)
{
    // The count keeps its own set, apart from the member visited. If it filled that one, the walk
    // that follows would find its folders already entered and add nothing.
    DJAddFolder::Visited seen;
    struct stat info = {};
    if (stat(folder.c_str(), &info) == 0)
        Enter(seen, info);
    bool stopped = false;
    const int count = CountFolder(job, folder, seen, stopped);
    total += count;
    if (stopped)
        return total;
    // Set only after a complete count: callers take false to mean that the count was stopped.
    counted = true;
    return total;
}

LProcessResult Process(LProcessInterface& job, DJAddFolder& data)
{
    if (!data.owner)
        return kProcessFailed;
    if (!data.counted) {
        job.SetProgressIndeterminateOn();
        job.SetStatus("Calculating files to be added. Please wait...", 0);
        data.CountFiles(job);
        job.SetProgressIndeterminateOff();
        if (job.IsToStop() || !data.counted)
            return kProcessStopped;
    }
    job.SetProgress(0);
    // Fails for a folder this walk has already entered. If /a/b links to /a, the link has the
    // device and inode of /a, so the walk turns back here instead of going round the loop.
    if (!EnterFolder(data))
        return data.added > 0 ? kProcessDone : kProcessFailed;
    std::vector<Entry> entries;
    ListFolder(data.folder, entries); // an unreadable folder adds nothing; the walk goes on
    const auto progress = [&] {
        if (data.total > 0)
            job.SetProgress(double(data.processed) / double(data.total));
    };
    for (const Entry& entry : entries) {
        if (job.IsToStop())
            return kProcessStopped;
        if (entry.folder) {
            // The running numbers go down into the subfolder and come back after it. With 4 of 10
            // processed and 3 added, a subfolder of two files of which one fails returns 6 and 4,
            // so progress is 0.6. Since added starts from the outer value, the nested result does
            // not tell whether the subfolder itself added something; only a stop is acted on.
            // counted is set so that the subfolder is not counted again.
            DJAddFolder nested;
            nested.owner = data.owner;
            nested.folder = entry.path;
            nested.processed = data.processed;
            nested.added = data.added;
            nested.total = data.total;
            nested.counted = true;
            nested.visited = data.visited;
            const LProcessResult result = Process(job, nested);
            data.processed = nested.processed;
            data.added = nested.added;
            if (result == kProcessStopped)
                return kProcessStopped;
        } else if (DJIsSupportedSoundFile(entry.path.c_str())) {
            DJAddFile one;
            one.owner = data.owner;
            one.path = entry.path;
            const LProcessResult result = Process(job, one);
            if (result == kProcessStopped)
                return kProcessStopped;
            if (result == kProcessDone)
                ++data.added;
            // Failed files count as well. The same extension test chose the files in CountFolder,
            // so processed reaches total when the folders have not changed in between.
            ++data.processed;
        } else {
            data.unsupported = true;
        }
        progress();
    }
    return data.added > 0 ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, DJAddDroppedFileData& data)
{
    if (!data.owner || !data.files)
        return kProcessFailed;
    job.SetProgress(0);
    // The first pass only counts and notes CD tracks; nothing is added until it is complete. A
    // drop of CD tracks alone ends as kProcessFailed with audioCD set, so the flag has to be read
    // along with the result.
    int total = 0;
    for (LDroppedFilesIterator it(*data.files); !it.Done(); it.Next()) {
        if (job.IsToStop())
            return kProcessStopped;
        struct stat info = {};
        if (stat(it.path, &info) == 0 && S_ISDIR(info.st_mode)) {
            DJAddFolder count;
            count.folder = it.path;
            total += count.CountFiles(job);
            if (!count.counted)
                return kProcessStopped;
            continue;
        }
        if (DJIsSupportedSoundFile(it.path))
            ++total;
        if (IsAudioCDTrack(it.path))
            data.audioCD = true;
    }
    int done = 0;
    int added = 0;
    for (LDroppedFilesIterator it(*data.files); !it.Done(); it.Next()) {
        if (job.IsToStop())
            return kProcessStopped;
        struct stat info = {};
        if (stat(it.path, &info) == 0 && S_ISDIR(info.st_mode)) {
            DJAddFolder folder;
            folder.owner = data.owner;
            folder.folder = it.path;
            const LProcessResult result = Process(job, folder);
            if (result == kProcessStopped)
                return kProcessStopped;
            // total was filled by the count that Process makes for this folder. For a drop of a
            // folder with 6 sound files and two single ones, done becomes 6 of 8 here, or 0.75.
            done += folder.total;
            if (result == kProcessDone)
                added += folder.added;
        } else if (IsAudioCDTrack(it.path)) {
            // A track of an audio CD names no file to read: the caller
            // offers the CD import instead.
            ++done;
        } else {
            DJAddFile one;
            one.owner = data.owner;
            one.path = it.path;
            const LProcessResult result = Process(job, one);
            if (result == kProcessStopped)
                return kProcessStopped;
            ++done;
            if (result == kProcessDone)
                ++added;
        }
        if (total > 0)
            job.SetProgress(double(done) / double(total));
    }
    return added > 0 ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, DJAddPlayList& data)
{
    if (!data.playlist || !data.owner)
        return kProcessFailed;
    job.SetStatus("Adding Files...", 0);
    if (job.IsToStop())
        return kProcessStopped;
    const std::size_t count = data.playlist->GetCount();
    if (count == 0)
        return kProcessFailed;
    int added = 0;
    std::size_t done = 0;
    // next is read after the item has been processed, so the item must stay alive and linked while
    // the owner loads it.
    for (LPlayItem* item = data.playlist->GetFirst(); item; item = item->next) {
        if (job.IsToStop())
            return kProcessStopped;
        LProcessResult result;
        // With attributes the whole item goes to the owner, with no extension test in this code.
        // Without them only its path is used, and DJAddFile applies its playlist and sound-file
        // tests.
        if (data.withAttributes) {
            DJAddPlayListItem one;
            one.owner = data.owner;
            one.item = item;
            result = Process(job, one);
        } else {
            DJAddFile one;
            one.owner = data.owner;
            one.path = item->Path();
            result = Process(job, one);
        }
        if (result == kProcessStopped)
            return kProcessStopped;
        if (result == kProcessDone)
            ++added;
        job.SetProgress(double(++done) / double(count));
    }
    return added > 0 ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, DJAddPlayListItem& data)
{
    if (!data.item || !data.owner)
        return kProcessFailed;
    job.SetStatusF(0, "Adding %s", data.item->GetPath());
    job.SetStatus(FileName(data.item->Path()).c_str(), 1);
    return data.owner->LoadPlayListItem(job, *data.item);
}
