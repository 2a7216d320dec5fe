// The sample list file at start-up and after every change, and the ways
// files become sound clips: one file, chosen files, a folder, a sample list
// and dropped files, each under its progress dialog, with the 32-clip limit.
#include "MainSampleList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InfoBarQueue.h"
#include "MainCommandIds.h"

#include "LPlayList.h"
#include "LPlayListText.h"

#include "LGenSourceOpenInterfaceProcess.h"
#include "ProcessGenSourceOpenSource.h"

#include "LFile.h"
#include "LProcessInterfaceVoid.h"
#include "LProduct.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "FileConversion.h"
#include "FileConverter.h"
#include "SoundClip.h"

#include "VFloatingSoundClipWindow.h"
#include "VSoundClipBottomPanel.h"
#include "VSoundClipGUI.h"

#include "LAlert.h"
#include "LDragDropHandler.h"
#include "LProgressDialog.h"
#include "LKey.h"
#include "LTextCopy.h"

#include "VKeyCommands.h"

namespace {

constexpr const char* kAddingSamples = "Adding Samples...";
constexpr const char* kLimitCaption = "Limit Reached";
constexpr const char* kInvalidExtensionText =
    "On or more files are not added due to an invalid sample extension.Currently only.wav, .mp3, .aif, .aiff and"
    ".aifc extensions are valid.";

// Each row is a label and its patterns, both ended by a zero byte; the literal's own closing zero
// makes the double zero that ends the list. The chosen row's number is kept in the settings, so a
// new order of rows changes what a stored number selects.
constexpr char kAddFilter[] = "All Supported files (*.wav, *.mp3, *.aif, *.aiff, *.aifc)\0*.wav;*.mp3;*.aif;*.aiff;*.aifc;\0"
                              "Wave Files (*.wav)\0*.wav\0"
                              "MPEG Layer-3 Files (*.mp3)\0*.mp3\0"
                              "Apple AIFF Files (*.aif, *.aiff, *.aifc)\0*.aif;*.aiff;*.aifc;\0";
constexpr char kImportFilter[] = "Sample Playlist Files (*.pls;*.m3u;*.xml;*.wpl)\0*.pls;*.m3u;*.xml;*.wpl\0"
                                 "Vorn DJ Sample XML (*.xml)\0*.xml\0"
                                 "Playlist (*.pls)\0*.pls\0"
                                 "Windows Media Player Playlist (*.wpl)\0*.wpl\0"
                                 "M3U (*.m3u)\0*.m3u\0";
constexpr char kExportFilter[] = "Vorn DJ Sample XML (*.xml)\0*.xml\0"
                                 "Playlist (*.pls)\0*.pls\0"
                                 "Windows Media Player Playlist (*.wpl)\0*.wpl\0"
                                 "M3U (*.m3u)\0*.m3u\0";

// Null and empty paths give false. Only existence is tested, so a folder counts and an unreadable
// file does too.
bool Exists(const char* path)
{
    return path != nullptr && path[0] != 0 && access(path, F_OK) == 0;
}

std::string Setting(const char* name, const char* fallback = "")
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", name, fallback, value);
    return value;
}

// An empty setting counts as unset and falls back to the user's music folder, so the browse
// dialogs have a folder to start from.
std::string MusicFolderSetting(const char* name)
{
    std::string folder = Setting(name);
    if (folder.empty()) {
        char music[kMaxPathBytes] = "";
        LFile::GetUserMusicFolder(music);
        folder = music;
    }
    return folder;
}

std::string NameWithoutExtension(const char* path)
{
    return playlisttext::NameWithoutExtension(path);
}

// ---- the job records

struct VAddClip {
    MainSampleList* owner = nullptr;
    std::string path;
};

// The two flags are filled by the job and read by the caller once the dialog has closed, so a
// batch reports once and not once per file.
struct VAddMultiClips {
    MainSampleList* owner = nullptr;
    std::vector<std::string> paths;
    bool duplicate = false;
    bool invalidExtension = false;
};

// handled counts the files tried, duplicates and failures included, and takes in those of nested
// folders. It drives the progress bar and is no count of clips added.
struct VAddClipFolder {
    MainSampleList* owner = nullptr;
    std::string folder;
    int handled = 0;
    bool duplicate = false;
    bool invalidExtension = false;
    int GetFileCount() const { return samplelist::CountClipFiles(folder); }
};

struct VAddClipList {
    MainSampleList* owner = nullptr;
    std::string path;
    int count = 0;
    // Reads the list once just to learn its length; the job reads it again to add the clips. A
    // playlist that fails to load counts as 0.
    int GetFileCount() const
    {
        if (samplelist::HasExtension(path.c_str(), ".xml")) {
            std::vector<samplelist::Entry> entries;
            std::string error;
            samplelist::Read(path.c_str(), entries, error);
            return int(entries.size());
        }
        LPlayList list;
        LProcessInterfaceVoid quiet;
        std::string error;
        return list.Load(quiet, path.c_str(), error) ? int(list.GetCount()) : 0;
    }
};

// Holds the dropped files by reference, so they must outlive the dialog that runs this job.
struct VAddDroppedClipData {
    VAddDroppedClipData(MainSampleList* owner, LDroppedFileData& files) : owner(owner), files(files) { }
    MainSampleList* owner;
    LDroppedFileData& files;
    bool invalidExtension = false;
};

// A full list returns done and not failed, because LimitReached has already told the user and the
// batch jobs take a failure as a file to report.
LProcessResult Process(LProcessInterface& job, VAddClip& data)
{
    if (data.owner->LimitReached())
        return kProcessDone;
    char status[kMaxPathBytes + 16];
    std::snprintf(status, sizeof status, "Adding... %s", NameWithoutExtension(data.path.c_str()).c_str());
    job.SetStatus(status, 0);
    return data.owner->AddClip(job, data.path.c_str());
}

// Adds the chosen files one by one until the list is full or the user stops. With 30 clips present
// and 10 files chosen, free is 2 and each file moves the bar by a half; once two are added, the
// third pass meets the limit, shows the alert and ends as done.
LProcessResult Process(LProcessInterface& job, VAddMultiClips& data)
{
    const int free = samplelist::kMaxClips - data.owner->ClipCount();
    if (free <= 0) {
        data.owner->LimitReached();
        return kProcessDone;
    }
    if (data.paths.empty())
        return kProcessDone;
    const double step = 1.0 / double(std::min<std::size_t>(std::size_t(free), data.paths.size()));
    double progress = 0;
    for (const std::string& path : data.paths) {
        if (job.IsToStop())
            return kProcessStopped;
        if (data.owner->LimitReached())
            return kProcessDone;
        if (data.owner->IsDuplicate(path.c_str())) {
            data.duplicate = true;
        } else {
            VAddClip one{ data.owner, path };
            const LProcessResult result = Process(job, one);
            // A failed file is noted and the loop goes on with the next one; only a stop or a full
            // list ends the batch early.
            if (result == kProcessFailed)
                data.invalidExtension = true;
            if (result == kProcessStopped)
                return kProcessStopped;
        }
        progress += step;
        // Duplicates move the bar without using up a free place, so the sum can pass 1.0 and is
        // capped. With a step of a half, two duplicates already fill the bar.
        job.SetProgress(std::min(progress, 1.0));
    }
    return kProcessDone;
}

// Walks a folder and calls itself for each folder inside it. The lambda's return value only says
// whether to go on, so the reason for ending early is kept in result, outside it.
LProcessResult Process(LProcessInterface& job, VAddClipFolder& data)
{
    const int free = samplelist::kMaxClips - data.owner->ClipCount();
    if (free <= 0) {
        data.owner->LimitReached();
        return kProcessDone;
    }
    const int files = data.GetFileCount();
    if (files == 0)
        return kProcessDone;
    LProcessResult result = kProcessDone;
    samplelist::ForEachEntry(data.folder, [&](const std::string& path, bool isFolder) {
        if (data.owner->ClipCount() >= samplelist::kMaxClips) {
            data.owner->LimitReached();
            return false;
        }
        // A nested folder gets a record of its own, with its own free places and file count; its
        // tried files are then added to this one's. A stop inside must be passed on, or the outer
        // walk would carry on after the user ended the job.
        if (isFolder) {
            VAddClipFolder nested;
            nested.owner = data.owner;
            nested.folder = path;
            const LProcessResult inner = Process(job, nested);
            data.invalidExtension = data.invalidExtension || nested.invalidExtension;
            data.handled += nested.handled;
            if (inner == kProcessStopped) {
                result = kProcessStopped;
                return false;
            }
            return true;
        }
        if (job.IsToStop()) {
            result = kProcessStopped;
            return false;
        }
        if (data.owner->IsDuplicate(path.c_str())) {
            data.duplicate = true;
        } else {
            VAddClip one{ data.owner, path };
            const LProcessResult r = Process(job, one);
            if (r == kProcessFailed)
                data.invalidExtension = true;
            if (r == kProcessStopped) {
                result = kProcessStopped;
                return false;
            }
        }
        ++data.handled;
        // The divisor is the smaller of the free places and the files, both above zero after the
        // early returns. With 20 clips present and 40 files it is 12, so six files tried show one
        // half.
        job.SetProgress(std::min(1.0, double(data.handled) / double(std::min(free, files))));
        return true;
    });
    return result;
}

LProcessResult Process(LProcessInterface& job, VAddClipList& data)
{
    return data.owner->LoadClipPlaylist(job, data.path.c_str(), data.count);
}

// Works in two passes over the dropped items: the first counts the usable files to scale the bar
// and notes unusable ones, the second adds them. Folders, list files and single sounds can be
// mixed in one drop.
LProcessResult Process(LProcessInterface& job, VAddDroppedClipData& data)
{
    const int free = samplelist::kMaxClips - data.owner->ClipCount();
    if (free <= 0) {
        data.owner->LimitReached();
        return kProcessDone;
    }
    job.SetProgress(0);
    int count = 0;
    // Counting ends once 32 files are found. The total is capped by the free places, which are at
    // most 32, so a higher count would change nothing.
    for (LDroppedFilesIterator it(data.files); !it.Done() && count <= samplelist::kMaxClips - 1; it.Next()) {
        struct stat info {};
        if (stat(it.path, &info) == 0 && S_ISDIR(info.st_mode))
            count += samplelist::CountClipFiles(it.path);
        else if (samplelist::IsListFile(it.path))
            count += VAddClipList{ data.owner, it.path, 0 }.GetFileCount();
        else if (samplelist::IsClipFile(it.path))
            ++count;
        else
            data.invalidExtension = true;
    }
    // Failing here tells EvFilesDroppedOnSoundCliplist that nothing was usable, so it skips the
    // refresh and the save and shows the extension alert if the flag is set. It also keeps total
    // above zero for the division below.
    if (count == 0)
        return kProcessFailed;
    const int total = std::min(free, count);
    int added = 0;
    for (LDroppedFilesIterator it(data.files); !it.Done(); it.Next()) {
        if (job.IsToStop())
            return kProcessStopped;
        if (data.owner->ClipCount() >= samplelist::kMaxClips)
            return kProcessDone;
        struct stat info {};
        if (stat(it.path, &info) == 0 && S_ISDIR(info.st_mode)) {
            VAddClipFolder folder;
            folder.owner = data.owner;
            folder.folder = it.path;
            const LProcessResult r = Process(job, folder);
            added += folder.handled;
            if (r == kProcessStopped)
                return kProcessStopped;
            if (r == kProcessFailed || folder.invalidExtension)
                data.invalidExtension = true;
        } else if (samplelist::IsListFile(it.path)) {
            VAddClipList list{ data.owner, it.path, 0 };
            Process(job, list);
        } else if (samplelist::IsClipFile(it.path)) {
            VAddClip one{ data.owner, it.path };
            const LProcessResult r = Process(job, one);
            if (r == kProcessStopped)
                return kProcessStopped;
            if (r != kProcessDone)
                data.invalidExtension = true;
            else
                ++added;
        }
        job.SetProgress(std::min(1.0, double(added) / double(total)));
    }
    return kProcessDone;
}

// The pads whose tips name their toggle keys.
constexpr int kTooltipPads = 8;
// The toggle commands of the first eight pads must have consecutive numbers, because
// UpdateSoundClipTooltips finds pad i's key at this base plus i.
constexpr int kToggleCommandBase = MainCommand::kFirstTogglePlaySample;

} // namespace

// ---- helpers

int MainSampleList::ClipCount() const
{
    return m_console.GetSoundClips().Count();
}

// A converted sound is held under the path of its cached file, not the path the user chose. An
// .mp3 that was added before is therefore missed by the first lookup and found by the second,
// under its cached path. A .wav needs only the first.
bool MainSampleList::IsDuplicate(const char* path) const
{
    const SoundClipList& clips = m_console.GetSoundClips();
    if (clips.Get(path) != nullptr)
        return true;
    if (samplelist::HasExtension(path, ".wav"))
        return false;
    char cached[kMaxPathBytes] = "";
    FileConversion::MakeCachedPath(cached, path);
    return cached[0] != 0 && clips.Get(cached) != nullptr;
}

// HasWindow is asked first, so visibility is only asked of a floating window that exists.
bool MainSampleList::IsSamplesFloating() const
{
    VFloatingSoundClipWindow& floating = m_panels.floating;
    return floating.HasWindow() && floating.IsWindowVisible();
}

// There are two sets of pads, docked and floating, over the console's one list of clips. Added,
// renamed and stopped clips are passed to the set in use only, so the other falls behind until
// RefreshClipList rebuilds it.
VSoundClipGUI& MainSampleList::VisiblePads() const
{
    return IsSamplesFloating() ? m_panels.floating.GetSoundClipList() : m_panels.docked;
}

VSoundClipBottomPanel& MainSampleList::VisibleBottomPanel() const
{
    return IsSamplesFloating() ? m_panels.floating.GetBottomPanel() : m_panels.dockedStrip;
}

LWindow* MainSampleList::DialogParent() const
{
    if (IsSamplesFloating())
        return &m_panels.floating;
    return &m_panels.window;
}

// A null button text leaves the alert's own label in place. Labels are cut to the buffer at a
// character boundary, so a long one does not end in half a character. The result is what RunAlert
// returns.
short MainSampleList::Alert(const char* text, const char* caption, short type, const char* first, const char* second)
{
    LAlert alert(DialogParent(), text, caption);
    alert.type = type;
    if (first != nullptr)
        CopyOnCharacterBoundary(alert.buttonText[0], sizeof alert.buttonText[0], first);
    if (second != nullptr)
        CopyOnCharacterBoundary(alert.buttonText[1], sizeof alert.buttonText[1], second);
    return m_status.RunAlert(alert);
}

// This is more than a test: at 32 clips it also shows the alert, while at 31 it returns false
// silently. Code that must not disturb the user compares ClipCount itself.
bool MainSampleList::LimitReached()
{
    if (ClipCount() < samplelist::kMaxClips)
        return false;
    char text[LAlert::kTextBytes];
    std::snprintf(text, sizeof text, "You have reached the maximum of %d samples.", samplelist::kMaxClips);
    Alert(text, kLimitCaption, LAlert::kNote);
    return true;
}

void MainSampleList::ShowInvalidExtensionAlert()
{
    LAlert alert(m_status.AlertParent(), kInvalidExtensionText, LProductName());
    alert.type = LAlert::kCaution;
    m_status.RunAlert(alert);
}

void MainSampleList::ShowSamplesTab()
{
    m_tabs.ShowTab(1);
}

// Clears the search field and also runs the search again with the empty text, so that the field
// and the rows shown agree. Which pair is reset depends on where the samples are shown.
void MainSampleList::ClearSampleSearch()
{
    if (IsSamplesFloating()) {
        m_panels.floating.GetBottomPanel().ClearSearchString();
        m_panels.floating.EvRefreshSearch();
    } else {
        m_panels.dockedStrip.ClearSearchString();
        m_panels.docked.EvRefreshSearch("");
    }
}

// ---- the list file

std::string MainSampleList::GetSampleLibraryPath() const
{
    std::string folder = Setting("SampleLibraryPath");
    if (folder.empty()) {
        char data[kMaxPathBytes] = "";
        LFile::GetUserDataFolderApp(data);
        folder = std::string(data) + "/Library";
    }
    // The folder has a last character here, since an empty setting was replaced above. The slash
    // is added only when missing, so "/a" and "/a/" lead to the same file.
    if (folder.back() != '/')
        folder += '/';
    return folder + samplelist::kFileName;
}

// Decides whether the list file may be written for the rest of the run. A file that does not exist
// leaves m_writable true, so a first list can be saved. One that is damaged, holds no list or was
// stopped part way sets it to false, and SaveSoundClipLibrary then leaves the file as it is.
bool MainSampleList::LoadSoundClipLibrary(LProcessInterface& job)
{
    const std::string path = GetSampleLibraryPath();
    m_writable = true;
    if (!Exists(path.c_str()))
        return true;
    int count = 0;
    m_writable = LoadSoundClipXml(path.c_str(), count, &job, true);
    EvClipGUIUpdate();
    UpdateSoundClipTooltips();
    return m_writable;
}

bool MainSampleList::SaveSoundClipLibrary()
{
    TimerReset(kTimerSave);
    if (!m_writable)
        return false;
    const std::string path = GetSampleLibraryPath();
    const std::string folder = playlisttext::FolderOf(path);
    if (!Exists(folder.c_str()))
        LFile::CreateFolderTree(folder.c_str());
    std::string error;
    if (samplelist::Write(path.c_str(), m_console.GetSoundClips(), error)) {
        // Forgetting the cause after a good write lets the same error be told again if it returns
        // later.
        m_lastWriteError.clear();
        return true;
    }
    // Told once per cause, not at every change.
    if (error != m_lastWriteError) {
        m_status.TellInInfoBar("The sample list could not be saved: " + error, "sample list not saved");
    }
    m_lastWriteError = error;
    return false;
}

// A timer that fires after m_tempos is destroyed must not start a save.
void MainSampleList::EvTimer(int id)
{
    if (id == kTimerSave && !m_tempos.IsDestroyed())
        SaveSoundClipLibrary();
}

// Reads the whole file before touching the clips, so a file without a list or a damaged one adds
// nothing and leaves count as the caller set it. Otherwise count is the number of entries reached,
// duplicates included. At start-up a damaged file is told in the info bar, so that no alert holds
// up the window; an import gets an alert.
bool MainSampleList::LoadSoundClipXml(const char* path, int& count, LProcessInterface* job, bool atStartUp)
{
    std::vector<samplelist::Entry> entries;
    std::string error;
    const samplelist::ReadResult read = samplelist::Read(path, entries, error);
    if (read == samplelist::ReadResult::kNoList) {
        Alert("A list of samples was not found in the provided XML file.", "Sample Playlist Not Found", LAlert::kNote);
        return false;
    }
    if (read == samplelist::ReadResult::kDamaged) {
        std::string message = "The sample list could not be read";
        message += atStartUp ? " and will not be saved over: " : ": ";
        message += error;
        if (atStartUp)
            m_status.TellInInfoBar(message);
        else
            Alert(message.c_str(), "Sample Playlist Not Found", LAlert::kNote);
        return false;
    }
    count = 0;
    bool duplicate = false;
    for (const samplelist::Entry& entry : entries) {
        ++count;
        // The progress dialog keeps the window answering between clips. A
        // list read in part is never written back over the whole file.
        if (job != nullptr && job->IsToStop())
            return false;
        // The clip belongs to this loop until AddClip takes it over; a duplicate has to be deleted
        // here.
        auto* clip = new SoundClip;
        if (!entry.path.empty())
            clip->SetSoundClip(entry.path.c_str());
        // hasName tells an entry without a name, which keeps the clip's own title, from one whose
        // name is empty, which clears it.
        if (entry.hasName)
            clip->title = entry.name;
        clip->loop = entry.loop;
        clip->volume = LdB<signed char>(entry.volume);
        // Entries without a path are left out of the duplicate test, so several of them can stand
        // in one list.
        if (!clip->path.empty() && m_console.GetSoundClips().Get(clip->path.c_str()) != nullptr) {
            delete clip;
            duplicate = true;
            continue;
        }
        // The tempo has to be set before AddClip, which offers a clip whose bpm is 0 for
        // measuring. Set afterwards, a tempo already stored in the list would be worked out again.
        clip->SetBPM(entry.bpm, entry.offset);
        AddClip(clip);
    }
    if (duplicate)
        m_infoRows.Toggle(8, true);
    return true;
}

// ---- adding

void MainSampleList::OfferToBPMQueue(SoundClip& clip, const char* givenPath)
{
    (void)givenPath;
    double bpm = 0;
    int offset = 0, sampleRate = 0;
    // The clip's own file is measured: the result finds the clip by it.
    if (m_tempos.MeasureClipTempo(clip.path.c_str(), bpm, offset, sampleRate)) {
        // The offset is counted in samples at the rate the tempo was recorded at, and is scaled to
        // the clip rate. If the clip rate is 44100, an offset of 48000 at 48000 Hz becomes 44100,
        // one second in both. A missing rate counts as the clip rate, which also avoids dividing
        // by zero. The product is taken in 64 bits: 96000 times 44100 is past the range of a
        // 32-bit int.
        const int clipRate = SoundClip::kClipRateHz;
        const int recordRate = sampleRate > 0 ? sampleRate : clipRate;
        clip.SetBPM(bpm, int(int64_t(offset) * clipRate / recordRate));
    }
}

// Takes ownership of the clip: it is deleted if the list is full or the console refuses it, so the
// caller must not use the pointer afterwards. The console gets the clip before the pads do, and
// both in the same order, because one index addresses a clip and its pad.
void MainSampleList::AddClip(SoundClip* clip)
{
    if (clip == nullptr)
        return;
    if (LimitReached() || !m_console.GetSoundClips().Add(clip)) {
        delete clip;
        return;
    }
    VisiblePads().AddSoundClip(clip);
    if (clip->bpm == 0 && !clip->path.empty())
        OfferToBPMQueue(*clip, clip->path.c_str());
}

// Adds one sound for a batch job: converts it if needed, tries to open it, then enters it in the
// console and the pads. A full list or another file type fails without an alert, and nothing is
// saved here; the caller refreshes and saves once for the whole batch.
LProcessResult MainSampleList::AddClip(LProcessInterface& job, const char* path)
{
    if (ClipCount() >= samplelist::kMaxClips || !samplelist::IsClipFile(path))
        return kProcessFailed;
    std::string use = path;
    if (FileConversion::NeedConvert(path)) {
        job.SetStatus("Converting Sample", 0);
        char cached[kMaxPathBytes] = "";
        FileConversion::MakeCachedPath(cached, path);
        // A cached file from an earlier conversion is used again, which saves converting the same
        // sound twice.
        if (!Exists(cached)) {
            const LProcessResult converted = FileConverter::ConvertWithProgressDialog(
                DialogParent(), path, &job);
            // Only a real failure is told; a conversion the user stopped needs no alert.
            if (converted == kProcessFailed) {
                char text[LAlert::kTextBytes * 2];
                std::snprintf(text, sizeof text,
                              "Vorn DJ was unable to load %s. It may be in an unsupported format or a corrupted file.",
                              path);
                Alert(text, "Load File", LAlert::kStop);
            }
            if (converted != kProcessDone)
                return kProcessFailed;
        }
        use = cached;
    }
    // Opening is a trial that the sound can be read, made before the list takes it: source is used
    // for nothing else, and the console gets only the path. A stop or failure is handed back as it
    // is, so the batch can tell the two apart.
    LSoundSource source;
    LGenSourceOpenInterfaceProcess open(job);
    const LProcessResult opened = ProcessGenSourceOpenSource(source, use.c_str(), open, true, "");
    if (opened != kProcessDone)
        return opened;
    SoundClipList& clips = m_console.GetSoundClips();
    if (!clips.Add(use.c_str()))
        return kProcessFailed;
    SoundClip* clip = clips.Get(use.c_str());
    // The title comes from the given path and not from the cached file, so a converted "kick.mp3"
    // is shown as "kick" whatever its cached file is called. The pad below gets the same text.
    if (clip != nullptr)
        clip->title = NameWithoutExtension(path);
    VisiblePads().AddSoundClip(NameWithoutExtension(path).c_str());
    if (clip != nullptr)
        OfferToBPMQueue(*clip, path);
    return kProcessDone;
}

// Adds a single sound under its own progress dialog. The inner braces end the dialog's life before
// the pads are refreshed and the list is saved. A path already in the list shows the duplicate row
// and returns false.
bool MainSampleList::AddClip(const char* path)
{
    if (path == nullptr)
        return false;
    bool added = false;
    {
        LProcessDialogRunInterface dialog("Converting Sample");
        dialog.DirectOpen(DialogParent());
        if (m_console.GetSoundClips().Get(path) != nullptr)
            m_infoRows.Toggle(8, true);
        else
            added = AddClip(dialog, path) != kProcessFailed;
    }
    if (added) {
        EvClipGUIUpdate();
        UpdateSoundClipTooltips();
        SaveSoundClipLibrary();
    }
    return added;
}

// The clip is found by its path and only the first match is renamed. An empty name is stored as
// the title but leaves the pad's text alone. If no clip has the path, nothing changes and nothing
// is saved.
void MainSampleList::CmSetClipName(const char* path, const char* name)
{
    if (path == nullptr || name == nullptr)
        return;
    SoundClipList& clips = m_console.GetSoundClips();
    for (int id = 0; id < clips.Count(); ++id) {
        SoundClip* clip = clips.Get(static_cast<unsigned long>(id));
        if (clip == nullptr || clip->path != path)
            continue;
        clip->title = std::string(name).substr(0, kMaxPathBytes - 1);
        if (name[0] != 0)
            VisiblePads().SetSoundClipTitle(unsigned(id), clip->title.c_str());
        SaveSoundClipLibrary();
        return;
    }
}

// An .xml list always returns done, because LoadSoundClipXml has already told its own errors. For
// the other formats count is the number of items in the list, not of clips added; an item that
// fails is passed over, and a list without items returns failed.
LProcessResult MainSampleList::LoadClipPlaylist(LProcessInterface& job, const char* path, int& count)
{
    if (samplelist::HasExtension(path, ".xml")) {
        LoadSoundClipXml(path, count, &job);
        job.SetProgressIndeterminateOff();
        return kProcessDone;
    }
    job.SetProgressIndeterminateOn();
    job.SetStatus("Loading Cliplist", 0);
    job.SetStatus(path, 1);
    LPlayList list;
    std::string error;
    list.Load(job, path, error);
    count = int(list.GetCount());
    for (LPlayItem* item = list.GetFirst(); item != nullptr; item = item->next)
        if (AddClip(job, item->GetPath()) == kProcessStopped)
            return kProcessStopped;
    job.SetProgressIndeterminateOff();
    return count == 0 ? kProcessFailed : kProcessDone;
}

// A name without a list extension is ignored without a message. Saving and refreshing are left to
// the caller.
void MainSampleList::LoadClipPlaylist(const char* path)
{
    if (!samplelist::IsListFile(path))
        return;
    VAddClipList data{ this, path, 0 };
    LProcessDialog<VAddClipList> dialog(kAddingSamples, data);
    dialog.Open(DialogParent());
}

// The common end of browsing, loading a folder and importing. The search is cleared before the
// refresh, so that an old search text does not hide the new clips, and the list is written once
// for the whole batch.
void MainSampleList::AfterClipsAdded(bool duplicate, bool invalidExtension)
{
    if (duplicate)
        m_infoRows.Toggle(8, true);
    if (invalidExtension)
        ShowInvalidExtensionAlert();
    ClearSampleSearch();
    EvClipGUIUpdate();
    UpdateSoundClipTooltips();
    SaveSoundClipLibrary();
}

void MainSampleList::CmBrowseAddClip()
{
    if (ClipCount() >= samplelist::kMaxClips)
        return;
    char folder[kMaxPathBytes] = "";
    CopyOnCharacterBoundary(folder, sizeof folder, MusicFolderSetting("LoadFromFolder").c_str());
    int filter = std::atoi(Setting("SelectedSoundClipType", "0").c_str());
    VAddMultiClips data;
    data.owner = this;
    if (!LFile::BrowseMultipleReadFiles(DialogParent(), data.paths, "Select Sample to load", folder, kAddFilter, "",
                                        nullptr, &filter))
        return;
    // The settings are written only after files were chosen, so cancelling keeps the last folder
    // and filter row.
    LUserSettingSetString("Settings", "SelectedSoundClipType", std::to_string(filter).c_str());
    LUserSettingSetString("Settings", "LoadFromFolder", folder);
    ShowSamplesTab();
    LProcessDialog<VAddMultiClips> dialog("Adding Samples", data);
    dialog.Open(DialogParent());
    // The job has filled the flags by the time Open returns, so they are read only here.
    AfterClipsAdded(data.duplicate, data.invalidExtension);
}

void MainSampleList::CmLoadSoundClipFolder()
{
    char folder[kMaxPathBytes] = "";
    CopyOnCharacterBoundary(folder, sizeof folder, MusicFolderSetting("LoadFromFolder").c_str());
    if (!LFile::BrowseFolder(DialogParent(), folder, "Find Sample Folder", "Load"))
        return;
    LUserSettingSetString("Settings", "LoadFromFolder", folder);
    ShowSamplesTab();
    VAddClipFolder data;
    data.owner = this;
    data.folder = folder;
    LProcessDialog<VAddClipFolder> dialog(kAddingSamples, data);
    dialog.Open(DialogParent());
    AfterClipsAdded(data.duplicate, data.invalidExtension);
}

void MainSampleList::CmSCImport()
{
    char folder[kMaxPathBytes] = "";
    CopyOnCharacterBoundary(folder, sizeof folder, MusicFolderSetting("LoadSamplesFromFolder").c_str());
    int filter = std::atoi(Setting("SelectedSoundClipPlaylistType", "0").c_str());
    char path[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(DialogParent(), path, "Load Sample Playlist", folder, kImportFilter, ".xml",
                                   nullptr, &filter))
        return;
    LUserSettingSetString("Settings", "SelectedSoundClipPlaylistType", std::to_string(filter).c_str());
    LUserSettingSetString("Settings", "LoadSamplesFromFolder", folder);
    ShowSamplesTab();
    LoadClipPlaylist(path);
    // Both flags are false because an .xml import shows the duplicate row itself, in
    // LoadSoundClipXml.
    AfterClipsAdded(false, false);
}

void MainSampleList::CmSCExport()
{
    if (ClipCount() == 0)
        return;
    char folder[kMaxPathBytes] = "";
    CopyOnCharacterBoundary(folder, sizeof folder, MusicFolderSetting("LoadSamplesFromFolder").c_str());
    char path[kMaxPathBytes] = "";
    if (!LFile::BrowseSaveFilePathOverwrite(DialogParent(), path, "Export Sample List", folder, kExportFilter, "xml"))
        return;
    // The folder is taken from the chosen path, so the next import or export starts where this
    // file was saved.
    LUserSettingSetString("Settings", "LoadSamplesFromFolder", playlisttext::FolderOf(path).c_str());
    std::string error;
    const bool written = ExportSampleList(path, error);
    if (!written)
        Alert(error.c_str(), "Export Sample List", LAlert::kStop);
}

// An .xml export is written from the clips themselves, by the writer that also saves the sample
// library. The playlist formats are given each clip's path and nothing else, so titles and loop
// settings are not handed to them. On false, error holds the text that CmSCExport shows.
bool MainSampleList::ExportSampleList(const char* path, std::string& error) const
{
    const SoundClipList& clips = m_console.GetSoundClips();
    if (samplelist::HasExtension(path, ".xml"))
        return samplelist::Write(path, clips, error);
    if (!samplelist::IsListFile(path)) {
        // Said, not silently skipped.
        error = std::string("Cannot write \"") + path + "\": the name must end in .xml, .pls, .wpl or .m3u.";
        return false;
    }
    LPlayList list;
    for (int id = 0; id < clips.Count(); ++id)
        if (const SoundClip* clip = clips.Get(static_cast<unsigned long>(id)))
            list.AddSingleTrack(clip->path.c_str());
    LProcessInterfaceVoid quiet;
    return list.Save(quiet, path, false, error);
}

// Clips are added while the dialog runs, and a done result refreshes and saves once for the whole
// drop. A drop without a usable file comes back as failed and leads to the extension alert
// instead.
void MainSampleList::EvFilesDroppedOnSoundCliplist(LDroppedFileData& files)
{
    VAddDroppedClipData data(this, files);
    LProcessDialog<VAddDroppedClipData> dialog(kAddingSamples, data);
    dialog.Open(DialogParent());
    if (dialog.result == kProcessDone) {
        ShowSamplesTab();
        EvClipGUIUpdate();
        UpdateSoundClipTooltips();
        SaveSoundClipLibrary();
    } else if (data.invalidExtension) {
        ShowInvalidExtensionAlert();
    }
}

// ---- a clip heard to its end

void MainSampleList::djcntfSoundClipStop(unsigned long id)
{
    // An id past the end of the list is ignored, so a stop for a clip no longer there reaches no
    // pad.
    if (id < unsigned(m_console.GetSoundClips().Count()))
        VisiblePads().StopClip(unsigned(id));
}

// ---- the selected clip

SoundClip* MainSampleList::SelectedClip() const
{
    const int id = VisiblePads().GetFirstSelectedClipID();
    // A negative id means that no pad is selected.
    return id < 0 ? nullptr : m_console.GetSoundClips().Get(static_cast<unsigned long>(id));
}

// Null means either that nothing is selected or that the clip's file is gone; in the second case
// the user has already been told by the info row, so callers can just return.
SoundClip* MainSampleList::SelectedExistingClip()
{
    SoundClip* clip = SelectedClip();
    if (clip != nullptr && access(clip->path.c_str(), F_OK) != 0) {
        m_infoRows.Toggle(9, true);
        return nullptr;
    }
    return clip;
}

// ---- keeping the pads in step

void MainSampleList::EvClipGUIUpdate()
{
    // The pads are refreshed first, because the bottom panel's flags are worked out from their
    // rows and selection.
    VisiblePads().RefreshSoundClipList();
    if (IsSamplesFloating())
        m_panels.floating.EnableControls();
    m_menus.EnableControls();
    EvClipBottomPanelGUIUpdate();
}

// Sets the panel's flags before its controls are enabled from them. With 32 pads bCanAdd is false;
// with none bHasRows is false. While docked, a strip that has no window yet only gets the flags.
void MainSampleList::EvClipBottomPanelGUIUpdate()
{
    VSoundClipBottomPanel& panel = VisibleBottomPanel();
    const int pads = VisiblePads().GetRowCount();
    panel.bCanAdd = pads < samplelist::kMaxClips;
    panel.bHasRows = pads > 0;
    panel.bHasSelection = VisiblePads().IsAnyClipsSelected();
    if (IsSamplesFloating())
        m_panels.floating.EnableControls();
    else if (panel.HasWindow())
        panel.EnableControls();
}

void MainSampleList::EvClipSearchTextChange()
{
    char text[kMaxPathBytes] = "";
    VisibleBottomPanel().GetSearchString(text);
    VisiblePads().EvRefreshSearch(text);
    EvClipGUIUpdate();
}

// Rebuilds the set of pads now in use from the other set, so it has to run after the samples have
// moved between docked and floating. Walking the console's clips keeps pad and clip indices equal.
// A pad the other set has is copied, so that it keeps what that pad holds; a clip without one gets
// a fresh pad.
void MainSampleList::RefreshClipList()
{
    VSoundClipGUI& visible = VisiblePads();
    VSoundClipGUI& other = &visible == &m_panels.docked ? m_panels.floating.GetSoundClipList()
                                                                   : m_panels.docked;
    visible.ClearAllClips();
    const SoundClipList& clips = m_console.GetSoundClips();
    for (int id = 0; id < clips.Count(); ++id) {
        if (const VSoundClipItem* pad = other.GetSoundClip(unsigned(id)))
            visible.AddSoundClip(pad);
        else
            visible.AddSoundClip(clips.Get(static_cast<unsigned long>(id)));
    }
    visible.EvUpdateLayout();
}

void MainSampleList::UpdateSoundClipTooltips()
{
    if (m_panels.dockedStrip.HasWindow())
        m_panels.dockedStrip.UpdateToolTips();
    // With three clips only pads 0 to 2 are given tips; with more than eight, the first eight.
    const int count = std::min(kTooltipPads, m_console.GetSoundClips().Count());
    for (int i = 0; i < count; ++i) {
        std::string play = "Play the sample.", stop = "Stop the sample.";
        const VKeyCommand* bound = VKeyCommandsSingleton::Instance().FindByCommand(kToggleCommandBase + i);
        // A command can have an entry without a key, which code 0 marks; its tip then stays plain.
        // If pad 2's command is bound to F3 and described so, its tip reads "Play the sample.
        // (F3)".
        if (bound != nullptr && bound->key.code != 0) {
            char key[LKey::kDescriptionBytes] = "";
            bound->key.GetDescription(key);
            play += std::string(" (") + key + ")";
            stop += std::string(" (") + key + ")";
        }
        m_panels.docked.UpdateTooltips(unsigned(i), play.c_str(), stop.c_str());
    }
}
