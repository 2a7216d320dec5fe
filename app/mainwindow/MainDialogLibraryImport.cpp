// Bringing tracks into the audio library and taking the library out: music
// files, a music folder, a playlist file, files dropped on the list and a
// playlist of an iTunes library, each under a progress dialog; the export
// as XML, M3U, PLS or WPL; one file added with its tags; Feed To choices.
#include "MainDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "MainDuplicateCheck.h"
#include "MainTrackProbes.h"

#include "DJAddToLibrary.h"
#include "LPlayListText.h"
#include "VITunesDialog.h"
#include "VITunesLibrary.h"
#include "VLibraryDeckHooks.h"
#include "VLibraryRows.h"

#include "LAudioTagData.h"

#include "LGenSourceOpenInterfaceProcess.h"
#include "ProcessGenSourceOpenSource.h"

#include "EventLoop.h"
#include "LAtomicFileWriter.h"
#include "LFreeBehind.h"
#include "LFile.h"
#include "LFileNavigationDialog.h"
#include "LUserSetting.h"

#include "FileConversion.h"
#include "FileConverter.h"

#include "LAlert.h"
#include "LDragDropHandler.h"
#include "LListView.h"
#include "LProgressDialog.h"
#include "LTextCopy.h"

// Defined in this file because the state owns the window's adder and tag reader through smart
// pointers, and destroying those needs the complete types that the includes above bring in.
MainLibraryImportState::MainLibraryImportState() = default;
MainLibraryImportState::~MainLibraryImportState() = default;

namespace {

constexpr const char* kAddingCaption = "Adding Files...";
// Room for a tag text with its terminator, so what Tag copies into its buffer is at most 259 bytes
// long.
constexpr std::size_t kTagBytes = 260;
// Tags read in the background are shown in slices of the main loop's time.
constexpr unsigned kTagShowGapMs = 20;
// About 8 ms of work and then a gap of 20 ms leave the main loop roughly 20 of every 28 ms for
// painting and input. The limit is tested between tracks, so one slow track can overrun it.
constexpr auto kTagShowSlice = std::chrono::milliseconds(8);
// While they are read, the info bar counts them, changed at most this often.
constexpr auto kTagCountEvery = std::chrono::milliseconds(500);
// The same text goes in with the info bar note and later withdraws it, so both places must use
// this constant.
constexpr const char* kReadingTagsCause = "reading tags";

// Filters as the file dialogs take them: label, NUL, patterns, NUL; an empty
// label ends the list.
constexpr char kAudioFilter[] =
    "Audio Files\0*.wav;*.mp3;*.oga;*.ogg;*.wma;*.aif;*.aiff;*.aifc;*.au;*.ra;*.ram;*.rm;*.rmj;*.flac;*.aac;*.caf;"
    "*.gsm;*.3ga;*.vox;*.raw;*.ds2;*.dct;*.m4a;*.mp4;*.m4b;*.m4r;*.mov;*.mp2;*.mpc;*.mpga;*.shn;*.amr;*.ape;*.spx;"
    "*.wv;*.mid;*.smf;*.voc;*.moh\0"
    "CD Audio Tracks (*.cda)\0*.cda\0"
    "Video Files\0*.avi;*.mov;*.mp4;*.wmv;*.mpg;*.mpeg;*.3gp;*.asf;*.flv;*.mod;*.swf;*.dv\0"
    "Wave Files (*.wav)\0*.wav\0"
    "MPEG Layer-3 Files (*.mp3, *.mp2, *.mpga)\0*.mp3;*.mp2;*.mpga\0"
    "Ogg Vorbis Files (*.oga, *.ogg)\0*.oga;*.ogg\0"
    "Windows Media Audio Files (*.wma)\0*.wma\0"
    "Apple AIFF Files (*.aif, *.aiff, *.aifc)\0*.aif;*.aiff;*.aifc\0"
    "Sun AU Files (*.au)\0*.au\0"
    "Real Audio Files (*.ra, *.ram, *.rm, *.rmj)\0*.ra;*.ram;*.rm;*.rmj\0"
    "FLAC Files (*.flac)\0*.flac\0"
    "AAC Files (*.aac, *.m4a)\0*.aac;*.m4a\0"
    "iPhone Ringtone Files (*.m4r)\0*.m4r\0"
    "ALAC Files (*.caf)\0*.caf\0"
    "GSM Files (*.gsm)\0*.gsm\0"
    "3GA Files (*.3ga)\0*.3ga\0"
    "Voc Files (*.voc)\0*.voc\0"
    "Dialogic Vox Files (*.vox)\0*.vox\0"
    "Qualcomm PureVoice Files (*.qcp)\0*.qcp\0"
    "Raw Audio Files (*.raw)\0*.raw\0"
    "MIDI Files (*.mid, *.smf)\0*.mid;*.smf\0"
    "DS2 Files (*.ds2)\0*.ds2\0"
    "Dictation Files (*.dct)\0*.dct\0"
    "Record Files (*.act, *.rcd, *.rec)\0*.act;*.rcd;*.rec\0"
    "Shorten Files (*.shn)\0*.shn\0"
    "AMR Narrowband Audio Files (*.amr)\0*.amr\0"
    "PC Dart Files (*.dart)\0*.dart\0"
    "MOH Dictation Files (*.moh)\0*.moh\0"
    "Musepack Files (*.mpc)\0*.mpc\0"
    "Monkey's Audio Codec (*.ape)\0*.ape\0"
    "Speex Audio Files (*.spx)\0*.spx\0"
    "WavPack Audio Files (*.wv)\0*.wv\0"
    "Windows Media Video Files (*.wmv, *.asf)\0*.wmv;*.asf\0"
    "MPEG Video Files (*.mpg, *.mpeg)\0*.mpg;*.mpeg\0"
    "Audio Video Interleave Files (*.avi)\0*.avi\0"
    "QuickTime Audio Files (*.mov)\0*.mov\0"
    "Playlist Files\0*.m3u;*.m3u8;*.pls;*.xml\0"
    "All Files\0*.*\0";

// The adjacent literals join into one. The last written NUL ends the last pattern list, and the
// literal's own terminator right after it is the empty label that ends the filter.
constexpr char kPlaylistFilter[] = "Playlist Files (*.pls;*.m3u;*.xml;*.wpl)\0*.pls;*.m3u;*.m3u8;*.xml;*.wpl\0"
                                   "Vorn DJ XML (*.xml)\0*.xml\0"
                                   "Playlist (*.pls)\0*.pls\0"
                                   "Windows Media Player Playlist (*.wpl)\0*.wpl\0"
                                   "M3U (*.m3u)\0*.m3u;*.m3u8\0";

constexpr char kExportFilter[] = "Vorn DJ XML (*.xml)\0*.xml\0"
                                 "Playlist (*.pls)\0*.pls\0"
                                 "Windows Media Player Playlist (*.wpl)\0*.wpl\0"
                                 "M3U (*.m3u)\0*.m3u;*.m3u8\0"
                                 // Without it a typed name always took one of the above.
                                 "All Files\0*.*\0";

constexpr char kITunesFilter[] = "iTunes Library Files (*.xml)\0*.xml\0";

// Null and empty paths count as absent. F_OK asks for existence alone, so a folder passes, and so
// does a file that may not be read.
bool Exists(const char* path)
{
    return path && path[0] && access(path, F_OK) == 0;
}

std::string Setting(const char* name, const char* fallback = "")
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", name, fallback, value);
    return value;
}

// A setting that is absent or does not start with a number gives 0, because atoi reports no error.
int SettingNumber(const char* name)
{
    return std::atoi(Setting(name, "0").c_str());
}

void SetSettingNumber(const char* name, int value)
{
    LUserSettingSetString("Settings", name, std::to_string(value).c_str());
}

// The remembered folder of the add and export dialogs, the user's Music
// folder at first.
void LoadFromFolder(char* folder)
{
    std::string remembered = Setting("LoadFromFolder");
    if (remembered.empty()) {
        char music[kMaxPathBytes] = "";
        LFile::GetUserMusicFolder(music);
        remembered = music;
    }
    // The caller's buffer must hold kMaxPathBytes: the function receives a bare pointer and cannot
    // check the size.
    CopyOnCharacterBoundary(folder, kMaxPathBytes, remembered.c_str());
}

// Picks the tag, or the fallback when the tag is empty, and cuts it to kTagBytes. For example, an
// empty album with the fallback "Unknown" gives "Unknown". Neither argument may be null: the first
// byte of the tag is read untested, and a null fallback cannot become a string.
std::string Tag(const char* tagged, const char* fallback)
{
    char value[kTagBytes];
    CopyOnCharacterBoundary(value, sizeof value, tagged[0] ? tagged : fallback);
    return value[0] ? value : fallback;
}

// Runs a job over the data under the "Adding Files..." dialog.
template <class T>
LProcessResult RunAddJob(LWindow* parent, T& data)
{
    // A named local lasts until the function returns and so covers the whole run of the dialog. An
    // unnamed temporary would end on this line, before the first file.
    const MainDuplicateCheck::Batch oneSettingsRead;
    LProcessDialog<T> dialog(kAddingCaption, data);
    // A dialog that does not open is told as a failed job, so callers have one value to test.
    if (!dialog.Open(parent))
        return kProcessFailed;
    return dialog.result;
}

// What the add jobs ask of the window.
class WindowAdder : public DJLibraryAdder {
public:
    // Holds a reference to the window and no state of its own. The window keeps the adder in
    // m_import, and jobs reach the loading methods through it without knowing MainDialog.
    explicit WindowAdder(MainDialog& main) : m_main(main) { }
    LProcessResult LoadSingleFile(LProcessInterface& job, const char* path) override
    {
        return m_main.LoadSingleFile(job, path);
    }
    bool LoadPlayList(LProcessInterface& job, const char* path, bool alert) override
    {
        return m_main.LoadPlayList(job, path, alert);
    }
    LProcessResult LoadPlayListItem(LProcessInterface& job, LPlayItem& item) override
    {
        return m_main.LoadPlayListItem(job, item);
    }

private:
    MainDialog& m_main;
};

// Reads the iTunes library under its dialog.
struct VGetItunesPlaylists {
    VITunesLibrary* library = nullptr;
    std::string path;
    std::string error;
};

// The caller must set library first, as it is used without a test. A failed read leaves its reason
// in data.error, which CmBrowseItunesPlaylists adds to its message when no playlist came out.
LProcessResult Process(LProcessInterface& job, VGetItunesPlaylists& data)
{
    job.SetStatus("Loading iTunes Music Library...", 0);
    job.SetProgressIndeterminateOn();
    const bool read = data.library->Load(job, data.path.c_str(), data.error);
    job.SetProgressIndeterminateOff();
    // A stop outranks the result of the read: even a library that loaded is dropped, and the
    // command then ends without a message.
    if (job.IsToStop())
        return kProcessStopped;
    job.SetStatusF(0, "Found %lu Playlist(s)...", static_cast<unsigned long>(data.library->Playlists().size()));
    return read ? kProcessDone : kProcessFailed;
}

} // namespace

// Made on the first call and then kept. Jobs store the bare address of this object, so it has to
// outlive them.
DJLibraryAdder& MainDialog::GetLibraryAdder()
{
    if (!m_import.adder)
        m_import.adder = std::make_unique<WindowAdder>(*this);
    return *m_import.adder;
}

// ---- one file

bool MainDialog::IsFileDuplicateWithAlert(const LPlayList& list, const char* path, bool audio)
{
    if (!IsFileDuplicate(list, path))
        return false;
    // Audio and video duplicates are silenced separately, each under its own setting.
    const char* setting = audio ? "DontShowDuplicateAudioFileWarning" : "DontShowDuplicateVideoFileWarning";
    const std::string quiet = Setting(setting);
    // A value that does not begin with '0' silences the alert, such as the "1" stored below; an
    // empty value or "0" shows it. The answer stays true either way, so a silenced duplicate is
    // still skipped.
    if (!quiet.empty() && quiet[0] != '0')
        return true;
    LAlertWithButtonTextAndCheckBox alert;
    char text[LAlert::kTextBytes * 2];
    std::snprintf(text, sizeof text, "The file \"%s\" is already in the playlist.", path);
    alert.headline = "File is a duplicate";
    alert.text = text;
    alert.checkText = "Do not warn me in the future.";
    alert.okText = "OK";
    alert.Run(GetAlertParent());
    if (alert.bChecked)
        LUserSettingSetString("Settings", setting, "1");
    return true;
}

// Works in two ways, chosen by m_import.tally. Under a command that set a tally, results are
// counted and no alert interrupts the run; without one, duplicates and failures are told file by
// file.
LProcessResult MainDialog::LoadSingleFile(LProcessInterface& job, const char* path)
{
    if (m_import.tally != nullptr) {
        // Counted and told with the rest when the job ends.
        if (IsFileDuplicate(m_audioLibrary, path)) {
            ++m_import.tally->duplicates;
            // A duplicate is reported as done, not as failed, so the job does not take it for an
            // error.
            return kProcessDone;
        }
        // Of the outcomes of this call, only success is counted here. LoadSingleTrackToLibrary
        // itself counts missing and unreadable files, and counting them here too would double
        // them.
        const LProcessResult result = LoadSingleTrackToLibrary(job, path);
        if (result == kProcessDone)
            ++m_import.tally->added;
        return result;
    }
    if (IsFileDuplicateWithAlert(m_audioLibrary, path, true))
        return kProcessDone;
    return LoadSingleTrackToLibrary(job, path);
}

// Builds one sentence for each kind of result that occurred; the added count is told even when it
// is 0. With 3 added, 1 duplicate and 7 missing, the text says that 3 tracks were added, 1 was
// skipped and 7 were not found, followed by five paths and a line of dots.
std::string MainDialog::AddTallyText(const AddTally& tally)
{
    char text[LAlert::kTextBytes];
    std::snprintf(text, sizeof text, tally.added == 1 ? "%d track was added to the audio library." :
                                                        "%d tracks were added to the audio library.", tally.added);
    std::string out = text;
    if (tally.duplicates > 0) {
        std::snprintf(text, sizeof text,
                      tally.duplicates == 1 ? " %d was already in the library and was skipped." :
                                              " %d were already in the library and were skipped.",
                      tally.duplicates);
        out += text;
    }
    if (tally.unreadable > 0) {
        std::snprintf(text, sizeof text, " %d could not be read (an unsupported format or a damaged file).",
                      tally.unreadable);
        out += text;
    }
    if (!tally.missing.empty()) {
        // The first few by name, so the user knows what to look for.
        constexpr std::size_t kNamed = 5;
        std::snprintf(text, sizeof text,
                      tally.missing.size() == 1 ? " %zu was not found (moved, renamed or deleted):" :
                                                  " %zu were not found (moved, renamed or deleted):",
                      tally.missing.size());
        out += text;
        // Paths go straight into the string and not through the fixed buffer, so a long one is not
        // cut.
        for (std::size_t i = 0; i < tally.missing.size() && i < kNamed; ++i)
            out += "\n" + tally.missing[i];
        if (tally.missing.size() > kNamed)
            out += "\n...";
    }
    return out;
}

// Tries the cheapest way first: a result the workers already made, then the file itself or its
// cached conversion, opened here. Both ways fill the same probe and end in AddTrackToLibrary. A
// stop is returned without a message or a count.
LProcessResult MainDialog::LoadSingleTrackToLibrary(LProcessInterface& job, const char* path)
{
    // Shared by the conversion and the opening step, so both report alike: a count under a tally,
    // otherwise an alert naming the original file and not the cached copy.
    const auto loadFailed = [&] {
        if (m_import.tally != nullptr) {
            ++m_import.tally->unreadable;
            return;
        }
        char text[LAlert::kTextBytes * 2];
        std::snprintf(text, sizeof text,
                      "Vorn DJ was unable to load %s. It may be in an unsupported format or a corrupted file.", path);
        LAlert alert(GetAlertParent(), text, "Load File");
        alert.type = LAlert::kStop;
        RunAlert(alert);
    };
    // A list's file its workers looked at already: nothing to open here.
    MainTrackProbes::Probe probe;
    // Lets Take wait for a worker while the dialog stays responsive; false tells it that the user
    // stopped the job.
    const auto wait = [&job](unsigned ms) { return job.ProcessWait(ms) != kWaitStopped; };
    // A probe that is not usable falls through to the full path below, which can convert the file
    // and find out why it cannot be opened.
    if (m_import.probes && m_import.probes->Take(path, probe, wait) && probe.usable) {
        AddTrackToLibrary(path, path, probe);
        return kProcessDone;
    }
    // The wait above may have ended through a stop. Without this test the stopped job would go on
    // to open the file or report it missing.
    if (job.IsToStop())
        return kProcessStopped;
    if (!Exists(path)) {
        // A list's entry for a file that has gone is not a damaged file.
        if (m_import.tally != nullptr) {
            m_import.tally->missing.emplace_back(path);
            // Returns without loadFailed, so the file is counted as missing and not as unreadable
            // as well.
            return kProcessFailed;
        }
        char text[LAlert::kTextBytes * 2];
        std::snprintf(text, sizeof text, "%s was not found. It may have been moved, renamed or deleted.", path);
        LAlert alert(GetAlertParent(), text, "Load File");
        alert.type = LAlert::kStop;
        RunAlert(alert);
        return kProcessFailed;
    }
    std::string itemPath = path;
    if (FileConversion::NeedConvert(path)) {
        char cached[kMaxPathBytes] = "";
        FileConversion::MakeCachedPath(cached, path);
        // A conversion left from an earlier load is used again, so the slow step runs only when
        // the cached file is absent.
        if (!Exists(cached)) {
            const LProcessResult converted =
                FileConverter::ConvertWithProgressDialog(GetAlertParent(), path, &job);
            if (converted == kProcessFailed)
                loadFailed();
            if (converted != kProcessDone)
                return converted;
        }
        // From here on two paths are in play: itemPath is the file that is opened and played, path
        // the user's own file.
        itemPath = cached;
    }
    LSoundSource source;
    LGenSourceOpenInterfaceProcess open(job);
    const LProcessResult opened = ProcessGenSourceOpenSource(source, itemPath.c_str(), open, true, "");
    if (opened == kProcessFailed)
        loadFailed();
    if (opened != kProcessDone)
        return opened;
    LAudioTagData tags;
    // Tags come from the user's own file, since a converted copy need not carry them, while length
    // and sample rate below come from the source that was really opened.
    tags.ReadTags(path, LAudioTagData::kWavKindAll);
    probe.endSample = source.GetEndSample();
    probe.sampleRate = source.GetSampleRate();
    probe.title = tags.GetParm("TITLE", "");
    probe.album = tags.GetParm("ALBUM", "");
    probe.artist = tags.GetParm("ARTIST", "");
    AddTrackToLibrary(path, itemPath.c_str(), probe);
    return kProcessDone;
}

// Here path is the user's file and itemPath the one the item plays from; they differ only for a
// converted track. The original is kept in an attribute so that CmExportAudioPlaylist can write it
// in place of the cached copy.
void MainDialog::AddTrackToLibrary(const char* path, const char* itemPath, const MainTrackProbe& found)
{
    LPlayItem fresh(itemPath);
    LItemAttributes& a = fresh.Attributes();
    a.SetString("originalfilepath", path);
    // An untagged track is listed under its file name; album and artist have no such substitute
    // and become "Unknown".
    a.SetString("title", Tag(found.title.c_str(), playlisttext::NameWithoutExtension(path).c_str()).c_str());
    a.SetString("album", Tag(found.album.c_str(), "Unknown").c_str());
    a.SetString("artist", Tag(found.artist.c_str(), "Unknown").c_str());
    a.SetString("bpm", "--");
    a.SetString("comment", "");
    a.SetString("playtimes", "0");
    a.SetString("version", "1");
    // Stored in samples, not seconds, so it means a duration only together with the sample rate:
    // 1323000 samples at 44100 per second are 30 seconds.
    a.SetString("length", std::to_string(found.endSample).c_str());
    a.SetString("samplerate", std::to_string(found.sampleRate).c_str());
    a.SetString("beatoffset", "0");
    a.SetString("filepathvalid", "1");
    // Alternates by the count before the add: into an empty library the first track gets Deck A (0
    // is even) and the second Deck B (1 is odd).
    a.SetString("feedto", m_audioLibrary.GetCount() % 2 == 0 ? "Deck A" : "Deck B");
    // Has to come before AddItem, so that a stored tempo is already among the attributes when the
    // item enters the list. With the background scan on, the window's hook only queues the path
    // and the tempo arrives later.
    m_libraryHooks->UpdateWithStoredBPM(itemPath, a);
    NoteTrackAdded(m_audioLibrary.AddItem(fresh));
}

void MainDialog::NoteTrackAdded(const LPlayItem& item)
{
    // Keeps the lowest order added since the last AfterTracksAdded: tracks landing at 120, 121 and
    // 122 leave 120. This works because the starting value kNone lies above any real order.
    m_import.addedFrom = std::min(m_import.addedFrom, std::size_t(item.GetOrder()));
}

// ---- tags read in the background

void MainDialog::StartReadingTags()
{
    // One reader runs at a time. Paths that gather while it works stay in untagged until
    // ShowReadTags finishes and calls this method again.
    if (m_import.tagging || m_import.untagged.empty() || m_destroyed)
        return;
    m_import.tagging = std::make_unique<MainTrackProbes>(std::move(m_import.untagged));
    // A moved-from container may hold anything, so it is emptied explicitly before new paths are
    // collected in it.
    m_import.untagged.clear();
    // Serves both as the index of the next result to show and as the number done, so it must
    // restart with each new reader.
    m_import.tagged = 0;
    TellTagsRead();
    m_import.tagTimer = platform::EventLoop::Main().AddTimer(kTagShowGapMs, [this] {
        // Cleared before the call, because ShowReadTags may store the id of the next timer here.
        // Clearing it afterwards would lose that id, and StopReadingTags could no longer remove
        // the timer.
        m_import.tagTimer = 0;
        ShowReadTags();
    });
}

void MainDialog::TellTagsRead()
{
    // Needs a live reader: call it only while m_import.tagging is set.
    const MainTrackProbes& tagging = *m_import.tagging;
    // Restarts the interval that ShowReadTags measures before it changes the count again.
    m_import.tagsToldAt = std::chrono::steady_clock::now();
    TellInInfoBar("Reading the tags of " + std::to_string(tagging.Count()) + " tracks added without them: " +
                      std::to_string(m_import.tagged) + " done.",
                  kReadingTagsCause);
}

// Shows finished results for one time slice, then sets a timer for the next slice or, when all are
// shown, closes the reader. Results are taken strictly in list order, so one that is not ready
// holds back later ones until the next slice.
void MainDialog::ShowReadTags()
{
    MainTrackProbes& tagging = *m_import.tagging;
    const auto end = std::chrono::steady_clock::now() + kTagShowSlice;
    while (m_import.tagged < tagging.Count() && std::chrono::steady_clock::now() < end) {
        MainTrackProbe found;
        if (!tagging.TakeIfMade(m_import.tagged, found))
            break;
        // The index moves on before the item is looked up, so a track passed over below still
        // counts as done and is not tried again.
        const std::string& path = tagging.PathAt(m_import.tagged++);
        // Looked up by path each time, since items can be removed or change their order while the
        // workers read.
        LPlayItem* item = found.usable ? m_audioLibrary.FindByPath(path.c_str()) : nullptr;
        if (item == nullptr)
            continue; // not readable as it is (its first load tells why), or removed meanwhile
        LItemAttributes& a = item->Attributes();
        const int id = item->GetOrder();
        const struct {
            const char* name;
            const std::string& value;
            int column;
        } texts[] = { { "title", found.title, libraryrows::kTitle },
                      { "artist", found.artist, libraryrows::kArtist },
                      { "album", found.album, libraryrows::kAlbum } };
        // An empty tag leaves the text the track already has. The others go both into the item and
        // into the visible cell, which spares a refresh of the whole list.
        for (const auto& t : texts)
            if (!t.value.empty()) {
                const std::string text = Tag(t.value.c_str(), "");
                a.SetString(t.name, text.c_str());
                SetLibraryCell(id, t.column, text.c_str());
            }
        // The track no longer counts as unread once its texts are in.
        a.DeleteField(kTagsUnreadKey);
        a.SetString("length", std::to_string(found.endSample).c_str());
        a.SetString("samplerate", std::to_string(found.sampleRate).c_str());
        SetLibraryCell(id, libraryrows::kLength,
                       libraryrows::LengthText(a.GetParm("length", "0"), a.GetParm("samplerate", "0")).c_str());
    }
    if (m_import.tagged < tagging.Count()) {
        if (std::chrono::steady_clock::now() - m_import.tagsToldAt >= kTagCountEvery)
            TellTagsRead();
        m_import.tagTimer = platform::EventLoop::Main().AddTimer(kTagShowGapMs, [this] {
            m_import.tagTimer = 0;
            ShowReadTags();
        });
        return;
    }
    // The reader must go before StartReadingTags runs, which returns at once while one exists. The
    // local reference to it is dead from here on.
    m_import.tagging.reset();
    m_notes.Withdraw(kReadingTagsCause);
    StartReadingTags(); // tracks read without tags meanwhile
}

// Ends the reading and drops both unshown results and paths still waiting. The timer is removed
// first, because its callback uses the reader without testing that it exists.
void MainDialog::StopReadingTags()
{
    if (m_import.tagTimer != 0)
        platform::EventLoop::Main().RemoveSource(m_import.tagTimer);
    m_import.tagTimer = 0;
    m_import.tagging.reset();
    m_import.untagged.clear();
}

// ---- after an add

void MainDialog::AfterTracksAdded(bool clearSearch)
{
    // Follows the new track count before the list is refreshed and its selection reordered.
    VAudioLibraryGui::ResizeTrackSelectionVector(m_audioLibrary.GetCount());
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    ShowAudioLibraryTab();
    if (clearSearch)
        gui.SetSearchText("");
    RefreshAudioLibrary();
    gui.CmReorderTrackSelection();
    // Set here as well as by the window's own hook, since SetLibraryDeckHooks may have put other
    // hooks in its place.
    m_libraryEmpty = m_audioLibrary.IsEmpty();
    m_libraryHooks->LibraryCountChanged(m_audioLibrary.IsEmpty());
    if (!m_audioLibrary.IsEmpty())
        EvTutorialEvents(2);
    // Only what this add appended: a walk of the whole library per add made
    // adding in many steps quadratic.
    const std::size_t first = std::exchange(m_import.addedFrom, MainLibraryImportState::kNone);
    // When nothing was added, first is still kNone, which is not below the count, so no tempo work
    // starts. The exchange has already reset the mark for the next add.
    if (first < m_audioLibrary.GetCount())
        m_libraryHooks->StartBPMCalculation(first);
    EnableControls();
    LibraryChanged();
}

// ---- the commands

void MainDialog::CmBrowseLoadFiles()
{
    char folder[kMaxPathBytes];
    LoadFromFolder(folder);
    int filter = SettingNumber("SelectedAudioType");
    LFile::BrowseMultiplePaths paths;
    if (!LFile::BrowseMultipleReadFiles(GetAlertParent(), paths, "Locate Audio File(s)", folder, kAudioFilter, "",
                                        nullptr, &filter))
        return;
    // No tally is set for picked files, so a duplicate or a failure among them is told at once.
    DJAddMultiFiles job;
    job.owner = &GetLibraryAdder();
    job.paths = &paths;
    const LProcessResult result = RunAddJob(GetAlertParent(), job);
    // Shown before the result is tested, so that a failed job still tells about files of an
    // unsupported type.
    if (job.unsupported)
        InfoBarToggleMessageDisplay(kInfoRowUnsupported, true);
    // Only a failure ends here. After a stop the tracks added so far stay in the library, and the
    // list must be brought up to date for them.
    if (result == kProcessFailed)
        return;
    LUserSettingSetString("Settings", "LoadFromFolder", folder);
    SetSettingNumber("SelectedAudioType", filter);
    AfterTracksAdded(true);
}

void MainDialog::CmBrowseLoadFolder()
{
    char folder[kMaxPathBytes];
    LoadFromFolder(folder);
    if (!LFile::BrowseFolder(GetAlertParent(), folder, "Find Music Folder", "Load"))
        return;
    ShowAudioLibraryTab();
    DJAddFolder job;
    job.owner = &GetLibraryAdder();
    job.folder = folder;
    // Lives to the end of the method. The hooks' ScanOn takes the remembered m_import.bulkScan
    // while m_import.bulk is above zero, so a large folder does not read the settings file for
    // each track.
    const MainBulkAdd oneScanSettingRead(m_import);
    AddTally tally;
    // Points at a local, so it must be set back to null before this method returns; LoadSingleFile
    // would otherwise count into a dead object.
    m_import.tally = &tally;
    const std::string unfinished = UnfinishedImportPath();
    std::error_code ignored; // without the folder there is only no notice
    std::filesystem::create_directories(playlisttext::FolderOf(unfinished.c_str()), ignored);
    // Leaves a marker holding the folder's path for the time of the job. If the program ends
    // before the unlink below, ReportUnfinishedImport finds the file and names that folder. A
    // marker that cannot be written does not hold up the import.
    const bool marked = LAtomicFileWriter::WriteWholeFile(unfinished.c_str(), folder, std::strlen(folder));
    const LProcessResult result = RunAddJob(GetAlertParent(), job);
    // Removed whatever the result, a stop by the user included: only an end of the program in
    // mid-job should leave it behind.
    if (marked)
        unlink(unfinished.c_str());
    m_import.tally = nullptr;
    if (job.unsupported)
        InfoBarToggleMessageDisplay(kInfoRowUnsupported, true);
    // One report for the whole folder, however many files it held.
    if (result != kProcessStopped || tally.added + tally.duplicates + tally.unreadable > 0) {
        // A job stopped before it added, skipped or failed to read a file gets no report; one
        // stopped later still tells what it did.
        LAlert report(GetAlertParent(), AddTallyText(tally).c_str(), "Add Music Folder");
        report.type = tally.unreadable > 0 ? LAlert::kCaution : LAlert::kNote;
        RunAlert(report);
    }
    // With nothing added there is nothing to refresh, and the folder is not remembered as the
    // starting point for next time.
    if (tally.added == 0)
        return;
    LUserSettingSetString("Settings", "LoadFromFolder", folder);
    // Written at the next save point, not now.
    AfterTracksAdded(true);
}

// Places the marker beside the library file: "/data/lib.xml" gives "/data/unfinished-import". For
// a name without a slash, rfind gives npos, adding 1 wraps to 0, and the result is a bare file
// name.
std::string MainDialog::UnfinishedImportPath()
{
    const std::string library = GetLibraryFilePath();
    return library.substr(0, library.rfind('/') + 1) + "unfinished-import";
}

void MainDialog::ReportUnfinishedImport()
{
    const std::string path = UnfinishedImportPath();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    // Takes the bytes as they were written, with no line handling. The extra parentheses keep the
    // compiler from reading this as a function declaration.
    const std::string folder((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string text = "Adding the folder \"" + folder +
                             "\" was cut short when Vorn DJ last stopped, so some of its files were not added. "
                             "Choose Add Music Folder again to add the rest: tracks already in the library are "
                             "skipped.";
    TellInInfoBar(text);
    // Deleted once told, so the notice does not come back at the next call.
    unlink(path.c_str());
}

void MainDialog::CmBrowseLoadPlaylist()
{
    char folder[kMaxPathBytes];
    LoadFromFolder(folder);
    int filter = SettingNumber("SelectedAudioPlaylistType");
    char path[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(GetAlertParent(), path, "Load Audio Playlist File", folder, kPlaylistFilter,
                                   ".xml", nullptr, &filter))
        return;
    SetSettingNumber("SelectedAudioPlaylistType", filter);
    ShowAudioLibraryTab();
    bool read = false;
    AddTally tally;
    {
        // The inner block closes the progress dialog before the report below opens.
        LProcessDialogRunInterface dialog(kAddingCaption);
        dialog.DirectOpen(GetAlertParent());
        m_import.tally = &tally;
        read = LoadPlayList(dialog, path, true);
        // Cleared as soon as the list is read, since the tally is a local and later loads must
        // report for themselves again.
        m_import.tally = nullptr;
    }
    // Entries that could not be added are told once, after the import.
    if (!tally.missing.empty() || tally.unreadable > 0) {
        // Duplicates alone do not bring up this report, but they are mentioned in it when
        // something else does.
        LAlert report(GetAlertParent(), AddTallyText(tally).c_str(), "Load Audio Playlist File");
        report.type = LAlert::kCaution;
        RunAlert(report);
    }
    if (!read)
        return;
    LUserSettingSetString("Settings", "LoadFromFolder", playlisttext::FolderOf(path).c_str());
    AfterTracksAdded(true);
    // With autoplay on, the first row is selected after the import, provided the visible view has
    // a list with rows.
    if (m_libraryHooks->AutoplayMode() != 0)
        if (LListView* list = GetVisibleLibraryGui().GetList(); list && list->GetCount() > 0)
            list->SetCurSel(0);
}

void MainDialog::CmExportAudioPlaylist()
{
    char folder[kMaxPathBytes];
    LoadFromFolder(folder);
    char path[kMaxPathBytes] = "";
    // A typed "mix.m3u" is written as M3U whatever the type box shows.
    if (!LBrowseSaveFilePathKeepingType(GetAlertParent(), path, "Export Audio Playlist", folder, kExportFilter, "xml",
                                        nullptr))
        return;
    LUserSettingSetString("Settings", "LoadFromFolder", playlisttext::FolderOf(path).c_str());
    std::string error;
    bool written = false;
    // A name without a known playlist ending is refused before anything is written, and the
    // message at the end lists the endings that work.
    if (LPlayList::IsPlayListFile(path)) {
        LProcessDialogRunInterface dialog("Saving library to file...");
        dialog.DirectOpen(GetAlertParent());
        // Tracks are exported under their own files, never under the
        // program's cached copies, which no other program should be given.
        LPlayList exported;
        for (const LPlayItem* item = m_audioLibrary.GetFirst(); item; item = item->next) {
            // Paths are changed on items of a separate list, so the library itself keeps playing
            // from its cached copies.
            LPlayItem& copy = exported.AddItem(*item);
            const char* own = item->Attributes().GetParm("originalfilepath", "");
            if (own != nullptr && own[0] != 0)
                copy.SetPath(own);
        }
        written = exported.Save(dialog, path, false, error);
    } else {
        error = std::string("Cannot write \"") + path + "\": the name must end in .m3u, .m3u8, .pls, .wpl or .xml.";
    }
    if (written)
        return;
    // A failed or refused export keeps any old file and says why.
    LAlert alert(GetAlertParent(), error.c_str(), "Export Audio Playlist");
    alert.type = LAlert::kStop;
    RunAlert(alert);
}

void MainDialog::EvFilesDroppedOnPlaylist(LDroppedFileData& files)
{
    DJAddDroppedFileData job(files, &GetLibraryAdder());
    LProcessResult result = kProcessFailed;
    {
        // The inner block ends the bulk state before AfterTracksAdded runs, so it covers the
        // adding alone.
        const MainBulkAdd oneScanSettingRead(m_import);
        result = RunAddJob(GetAlertParent(), job);
    }
    // A stopped drop still refreshes the list for what was added. Unlike the browse commands, a
    // drop leaves the search text as it is.
    if (result != kProcessFailed)
        AfterTracksAdded(false);
    // Counted so that the CD hint appears kMaxCDHints times at most; it does not depend on whether
    // the job succeeded.
    if (job.audioCD && m_cdImport.hints < kMaxCDHints) {
        InfoBarToggleMessageDisplay(kInfoRowCDHint, true);
        ++m_cdImport.hints;
    }
}

void MainDialog::CmBrowseItunesPlaylists()
{
    char folder[kMaxPathBytes] = "";
    std::string remembered = Setting("iTunesLibraryLocation");
    if (remembered.empty()) {
        char music[kMaxPathBytes] = "";
        LFile::GetUserMusicFolder(music);
        // With no remembered place, the dialog starts in the iTunes folder inside the user's Music
        // folder.
        remembered = std::string(music) + "/iTunes";
    }
    CopyOnCharacterBoundary(folder, sizeof folder, remembered.c_str());
    char path[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(GetAlertParent(), path, "Select iTunes Library", folder, kITunesFilter, "xml",
                                   nullptr))
        return;
    LUserSettingSetString("Settings", "iTunesLibraryLocation", playlisttext::FolderOf(path).c_str());
    VITunesLibrary library;
    VGetItunesPlaylists reading;
    reading.library = &library;
    reading.path = path;
    LProcessDialog<VGetItunesPlaylists> readDialog("Loading iTunes Playlists...", reading);
    readDialog.Open(GetAlertParent());
    // Only a stop is tested here. A failed read shows itself as an empty playlist list just below,
    // where its reason is added to the message.
    if (readDialog.result == kProcessStopped)
        return;
    if (library.Playlists().empty()) {
        std::string text = "No playlists were found in the iTunes Library.";
        if (!reading.error.empty())
            text += "\n\n" + reading.error;
        LAlert alert(GetAlertParent(), text.c_str(), "No Playlists found");
        alert.type = LAlert::kNote;
        RunAlert(alert);
        return;
    }
    std::string chosen = Setting("iTunes Playlist");
    // The name from the last import goes in through chosen, and the user's choice comes back in
    // the same string.
    if (!VOpenITunesDialog(GetAlertParent(), library.Playlists(), chosen))
        return;
    LUserSettingSetString("Settings", "iTunes Playlist", chosen.c_str());
    std::vector<std::string> paths;
    std::size_t skipped = 0;
    {
        LProcessDialogRunInterface gather("Loading iTunes Playlists...");
        gather.DirectOpen(GetAlertParent());
        gather.SetStatus("Gathering the playlist's tracks...", 0);
        // Only a stop ends the command. When gathering fails for another reason, the import goes
        // on with the paths collected so far.
        if (!library.GatherPaths(gather, chosen, paths, skipped) && gather.IsToStop())
            return;
    }
    // Files moved or deleted since iTunes saw them are passed over.
    std::vector<std::string> present;
    for (const std::string& file : paths)
        if (Exists(file.c_str()))
            present.push_back(file);
    // With 40 paths gathered and 37 still present, 3 are missing. If 2 more entries had no file at
    // all, the message at the end speaks of 5 tracks: 2 without a file here and 3 not found.
    const std::size_t missing = paths.size() - present.size();
    DJAddMultiFiles adding;
    adding.owner = &GetLibraryAdder();
    adding.paths = &present;
    LProcessDialog<DJAddMultiFiles> addDialog("Loading tracks from iTunes playlist into Vorn DJ...", adding);
    // A dialog that did not open counts as a failure, so its result is not looked at.
    const LProcessResult result = addDialog.Open(GetAlertParent()) ? addDialog.result : kProcessFailed;
    if (result == kProcessDone)
        AfterTracksAdded(false);
    if (skipped > 0 || missing > 0) {
        char text[LAlert::kTextBytes];
        std::snprintf(text, sizeof text,
                      "%zu track(s) of the playlist were not added: %zu have no file on this computer (streams or "
                      "cloud items) and %zu files were not found.",
                      skipped + missing, skipped, missing);
        LAlert alert(GetAlertParent(), text, "iTunes Playlist Import");
        alert.type = LAlert::kNote;
        RunAlert(alert);
    }
}

// A new file for each selected track of the list in use.
void MainDialog::CmResolveSelectedLibraryPaths()
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    // Offers the same file types as adding does; the refresh that follows shows the new paths in
    // the list.
    CmResolveSelectedFilePaths(gui, gui.GetListId(), GetAudioLibrary(), kAudioFilter);
    RefreshAudioLibrary();
}
