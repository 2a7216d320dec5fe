// Importing audio CD tracks into the library: the ripper dialog rips the
// chosen tracks into cut lists; each becomes "Track%02d.wav" in a new
// "AudioCD <date> <time>" folder of the program's folder in the user's music
// folder (never the cache, which Clear Cache empties) and a library item.

#include "MainDialog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "LAudioCutTank.h"
#include "LCDRip.h"
#include "LCDRipperDlg.h"
#include "VLibraryDeckHooks.h"

#include "LFile.h"

#include "FileConversion.h"

#include "LAlert.h"
#include "LProgressDialog.h"

void MainDialog::CmAddCD()
{
    // The ripped audio waits in the tank's own folder; what an interrupted
    // earlier run left there goes first.
    char tank[kMaxPathBytes];
    LFile::GetUserDataFolderAppSubFolder(kAudioCutTankSubfolder, tank);
    // The tank has to know its folder before the cleanup on the next line, which works on that
    // folder.
    gLAudioCutTank.SetWorkingFolder(tank);
    gLAudioCutTank.DeleteUnreferencedFiles();
    {
        // The inner block ends the lists and the dialog before the second cleanup, so that they no
        // longer hold on to ripped audio when it runs.
        std::vector<LCutListAudio> lists;
        std::vector<std::string> titles;
        LCDRipperDlg dialog(lists, titles);
        if (dialog.Open(GetAlertParent()))
            ImportRippedCDTracks(lists, titles, dialog.GetDisc());
    }
    gLAudioCutTank.DeleteUnreferencedFiles();
}

void MainDialog::ImportRippedCDTracks(const std::vector<LCutListAudio>& lists, const std::vector<std::string>& titles,
                                      const LCDDBInfo& disc)
{
    // Lists and titles are parallel: entry i of one belongs to entry i of the other. The loop
    // below indexes both by the same i, so unequal sizes must stop the import here.
    if (lists.size() != titles.size()) {
        LAlert alert(GetAlertParent(), "Cannot load CD, unexpected error found.", "Load CD");
        alert.type = LAlert::kStop;
        RunAlert(alert);
        return;
    }
    // Leaving before any folder is made keeps an import without tracks from creating an empty one.
    if (lists.empty())
        return;
    const std::string base = CDImportFolder();
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. 5 March 2024 at 14:07:09
    // gives "AudioCD 2024-03-05 14-07-09".
    std::snprintf(name, sizeof name, "AudioCD %.4d-%.2d-%.2d %.2d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string folder = base + "/" + name;
    // mkdir makes a single level, so the base folder must be there first; if that fails, mkdir
    // isn't tried. An existing folder is accepted, which lets a second import within the same
    // second use it too.
    if ((!LFile::Exists(base.c_str()) && !LFile::CreateFolderTree(base.c_str(), 0755)) || (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)) {
        char text[LAlert::kTextBytes];
        std::snprintf(text, sizeof text, "Cannot create folder \"%s\" for Audio CD.", folder.c_str());
        LAlert alert(GetAlertParent(), text, "Add Audio CD");
        alert.type = LAlert::kStop;
        RunAlert(alert);
        return;
    }
    // The tab is switched only when this window itself is the alert parent and there is more than
    // one tab. EvTabChanged is called by hand to carry out the change.
    if (GetAlertParent() == this && GetTabBar().GetTabCount() > 1) {
        GetTabBar().SelectTabWithDataTag(0);
        EvTabChanged();
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        const std::string file = LCDTrackFileName(lists[i].trackNumber);
        const std::string path = folder + "/" + file;
        // A duplicate drops this track alone, and the loop goes on with the next.
        if (IsFileDuplicateWithAlert(m_audioLibrary, path.c_str(), true))
            continue;
        LProcessDialogRunInterface job("Converting");
        if (!job.DirectOpen(GetAlertParent()))
            continue;
        const LProcessResult written = LCDWriteCutListWav(job, lists[i], path.c_str(), file.c_str());
        job.DirectClose();
        // Only a completely written file becomes a library item. After a failed or stopped one the
        // loop still tries the remaining tracks.
        if (written == kProcessDone)
            LoadSingleCDTrack(lists[i], titles[i].c_str(), path.c_str(), &disc);
    }
    // Called once for the whole import rather than per track, and also when no track was added.
    AfterTracksAdded(false);
}

// Only puts the path together; ImportRippedCDTracks creates the folder when it is absent.
std::string MainDialog::CDImportFolder()
{
    char music[kMaxPathBytes] = {};
    LFile::GetUserMusicFolder(music);
    return std::string(music) + "/Vorn";
}

void MainDialog::LoadSingleCDTrack(const LCutListAudio& list, const char* title, const char* path,
                                   const LCDDBInfo* disc)
{
    LSoundSource source = list.OpenSource();
    LPlayItem fresh(path);
    LItemAttributes& a = fresh.Attributes();
    a.SetString("originalfilepath", "");
    // Unnamed as every other row of the library is: "Unknown", never blank.
    std::string artist = disc ? disc->artist : "";
    // A track's own artist wins over the disc's. Tracks are matched by number, not by index,
    // because the chosen tracks may be a subset: the first list can be track 3.
    if (disc)
        for (const LCDDBInfoTrack& t : disc->tracks)
            if (t.number == list.trackNumber && !t.artist.empty())
                artist = t.artist;
    // The returned pointer leads into the argument, which may be a temporary that dies at the end
    // of the statement. Use the result within the same call, as below, and never store it.
    const auto named = [](const std::string& text) { return text.empty() ? "Unknown" : text.c_str(); };
    a.SetString("title", title && *title ? title : "Unknown");
    a.SetString("album", named(disc ? disc->album : std::string()));
    a.SetString("artist", named(artist));
    a.SetString("bpm", "--");
    a.SetString("comment", "");
    // The decks alternate by the number of items before this one is added: with 0 items it is
    // "Deck B", with 1 "Deck A", with 2 "Deck B" again.
    a.SetString("feedto", m_audioLibrary.GetCount() % 2 == 1 ? "Deck A" : "Deck B");
    a.SetString("playtimes", "0");
    a.SetString("version", "1");
    // The length is kept in samples, not seconds, so it is read together with the sample rate
    // stored next.
    a.SetString("length", std::to_string(source.GetEndSample()).c_str());
    a.SetString("samplerate", std::to_string(source.GetSampleRate()).c_str());
    a.SetString("beatoffset", "0");
    a.SetString("filepathvalid", "1");
    // Must come after the placeholders for "bpm" and "beatoffset", which would otherwise overwrite
    // a stored tempo.
    m_libraryHooks->UpdateWithStoredBPM(path, a);
    NoteTrackAdded(m_audioLibrary.AddItem(fresh));
}
