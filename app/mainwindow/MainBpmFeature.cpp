/*
 * Carries out what the BPM front end asks, over the library's items, the BPM queue with its
 * database, the two decks and the window's dialogs. Tracks travel as item ids or as file paths: an
 * id is looked up again when a call needs its item, and one that no longer resolves leaves the
 * library untouched. A tempo lives in several places (item attributes, list cell, deck, database),
 * and separate methods write them, so the caller decides which are brought in step. Rescan and
 * ForgetStoredResult cover more than one of these places in a single call.
 */
#include "MainBpmFeature.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "MainBpmShell.h"
#include "MainShellPorts.h"
#include "MainTimers.h"
#include "MainTrackLoading.h"

#include "VLibraryRows.h"

#include "LFile.h"
#include "LPlayList.h"
#include "LUserSetting.h"

#include "DJDeck.h"
#include "FileConversion.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

namespace {

// The comparison is byte for byte and case-sensitive, and stops after kMaxPathBytes, so paths that
// differ only beyond that length count as the same.
bool SameTrackPath(const char* a, const char* b)
{
    return std::strncmp(a, b, kMaxPathBytes) == 0;
}

bool IsDeckIndex(int deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

int MainBpmFeature::SelectedTrack()
{
    return m_library.SelectedLibraryItemId();
}

std::vector<int> MainBpmFeature::SelectedTracks()
{
    std::vector<int> ids;
    for (const LPlayItem* item : m_library.GetSelectedLibraryItems())
        ids.push_back(item->GetOrder());
    return ids;
}

int MainBpmFeature::DeckTrack(int deck)
{
    // The text completes the info bar's message when the deck's track has left the library;
    // LoadedTrack reads the command state instead and tells nothing.
    return int(m_library.DeckLibraryId(deck, "its BPM was"));
}

int MainBpmFeature::LoadedTrack(int deck) const
{
    // The index check keeps a bad deck number from reading outside loadedItem.
    return IsDeckIndex(deck) ? int(m_state.loadedItem[deck]) : -1;
}

int MainBpmFeature::FileTrack(const std::string& path)
{
    return m_library.FindTrackInLibrary(path.c_str(), nullptr);
}

int MainBpmFeature::TrackAt(const std::string& path)
{
    const LPlayItem* item = m_library.GetAudioLibrary().FindByPath(path.c_str());
    return item != nullptr ? item->GetOrder() : -1;
}

// On false the three outputs are untouched. A missing tempo, or text that doesn't start with a
// number, comes back as 0, while "128.5" gives 128.5.
bool MainBpmFeature::TrackTempo(int id, std::string& path, double& bpm, int& offset)
{
    LPlayItem* item = id < 0 ? nullptr : m_library.GetAudioLibrary().FindByOrder(id);
    if (item == nullptr)
        return false;
    LItemAttributes& attributes = item->Attributes();
    path = item->GetPath();
    bpm = std::strtod(attributes.GetParm("bpm", "0"), nullptr);
    offset = attributes.GetInt("beatoffset", 0);
    return true;
}

void MainBpmFeature::SetTempo(int id, double bpm, int offset)
{
    LPlayItem* item = id < 0 ? nullptr : m_library.GetAudioLibrary().FindByOrder(id);
    if (item == nullptr)
        return;
    item->Attributes().SetInt("beatoffset", offset);
    // The tempo is kept as text, which TrackTempo parses back with strtod.
    item->Attributes().SetString("bpm", trackloading::BpmAttributeText(bpm).c_str());
}

// With asStored the cell gets the very text SetTempo writes into the item; otherwise the column
// formats the number its own way.
void MainBpmFeature::ShowTempo(int id, double bpm, bool asStored)
{
    if (asStored)
        m_library.SetLibraryCell(id, libraryrows::kBPM, trackloading::BpmAttributeText(bpm).c_str());
    else
        m_library.ShowBPMColumn(id, bpm);
}

// Both decks are checked without stopping at the first match, since the same file may be loaded in
// both.
void MainBpmFeature::ApplyToDecks(const std::string& path, double bpm, int offset)
{
    for (int deck = 0; deck < 2; ++deck) {
        const DJDeck* engineDeck = m_decks.EngineDeck(deck);
        if (engineDeck != nullptr && SameTrackPath(engineDeck->GetSourcePath(), path.c_str()))
            m_queue.ApplyDeckBPM(deck, bpm, offset);
    }
}

void MainBpmFeature::StoreUserTempo(const std::string& path, double bpm, int offset)
{
    m_queue.GetBPMQueue().EditBPM(path.c_str(), bpm, offset);
}

void MainBpmFeature::Unqueue(const std::string& path)
{
    m_queue.GetBPMQueue().DeleteFromBPMQueue(path.c_str());
}

// The outputs are written only once a record was found, so on false the caller's values stand.
bool MainBpmFeature::StoredTempo(const std::string& path, double& bpm, int& offset)
{
    LProcessBPMDetectionData stored;
    if (!RetrieveBPMDataFromLibrary(stored, path.c_str(), true))
        return false;
    bpm = stored.bpm;
    offset = stored.offset;
    return true;
}

bool MainBpmFeature::DetectedTempo(const std::string& path, double& bpm, int& offset)
{
    return m_queue.GetBPMQueue().GetCalculatedBPM(path.c_str(), bpm, offset);
}

void MainBpmFeature::ClearUserMark(const std::string& path)
{
    m_queue.GetBPMQueue().SetUserBPMFlag(path.c_str(), false);
}

// Prefers the converted copy when its path could be made and the file exists, else takes the
// item's own path. An unknown id gives an empty string, which HasStoredResult answers with false.
std::string MainBpmFeature::ScanPath(int id)
{
    const LPlayItem* item = id < 0 ? nullptr : m_library.GetAudioLibrary().FindByOrder(id);
    if (item == nullptr)
        return {};
    char cached[kMaxPathBytes] = {};
    FileConversion::MakeCachedPath(cached, item->GetPath());
    return cached[0] != 0 && access(cached, F_OK) == 0 ? cached : item->GetPath();
}

bool MainBpmFeature::HasStoredResult(const std::string& scanPath)
{
    return !scanPath.empty() && m_queue.GetBPMQueue().DoesDataRecordExist(scanPath.c_str());
}

void MainBpmFeature::ForgetStoredResult(int id, const std::string& scanPath)
{
    {
        // The lock covers only the database delete and is released before the library and the
        // decks are touched.
        LRecursiveMutexLocker lock(mtxBPMFileData);
        BPMDatabaseOpen().Delete(scanPath.c_str());
    }
    if (LPlayItem* item = id < 0 ? nullptr : m_library.GetAudioLibrary().FindByOrder(id)) {
        item->Attributes().DeleteField("bpm");
        item->Attributes().DeleteField("beatoffset");
    }
    for (int deck = 0; deck < 2; ++deck) {
        DJDeck* engineDeck = m_decks.EngineDeck(deck);
        // Decks are matched against the scanned path, so a deck whose source path is a different
        // file keeps its tempo.
        if (engineDeck == nullptr || !SameTrackPath(engineDeck->GetSourcePath(), scanPath.c_str()))
            continue;
        engineDeck->ClearBPM();
        if (DJDeckGUI* panel = m_decks.DeckPanel(deck)) {
            panel->GetInfoWindow().StartBpmFlash();
            panel->UpdateBPM();
        }
    }
}

void MainBpmFeature::Rescan(int id)
{
    LPlayItem* item = id < 0 ? nullptr : m_library.GetAudioLibrary().FindByOrder(id);
    if (item == nullptr)
        return;
    VBPMManager& queue = m_queue.GetBPMQueue();
    const std::string path = item->GetPath();
    // The user's mark is cleared before queueing, so the track is no longer flagged as hand-edited
    // when the scan is asked for.
    queue.SetUserBPMFlag(path.c_str(), false);
    LProcessBPMDetectionData record;
    // A return of 1 is taken as a result already at hand in record: it is published at once, and
    // neither the reset to 0.0 nor the progress timer below is reached.
    if (queue.AddToBPMQueue(path.c_str(), record, &m_queue.GetLoadNotifyHandler(), MainBpmQueue::kBPMPriorityUser,
                            true, false) == 1) {
        m_queue.fcntfBPMDone(record.bpm, record.offset, record.sampleRate, path.c_str(), -1);
        return;
    }
    // From here the result is still to come, so the old tempo is taken out of the item and its
    // row, and the timer starts to follow the scan.
    item->Attributes().SetString("bpm", "0.0");
    m_library.ShowBPMColumn(id, 0);
    m_timers.StartTimer(MainTimers::kTimerBPMProgress, MainBpmQueue::kBPMProgressMs);
}

// The tip is shown only when the action is refused. Without a command strip nothing is refused.
bool MainBpmFeature::RefusesUnsafeDeck(int deck)
{
    DJConsoleGUI* strip = m_decks.CommandStrip();
    if (strip == nullptr || !strip->IsSafeMode() || !strip->IsDeckActionUnsafe(deck))
        return false;
    strip->CmShowSafeModeBubbleTip();
    return true;
}

bool MainBpmFeature::RefusesWhileAutoplay()
{
    return m_guards.RefusedByAutoplay(true);
}

bool MainBpmFeature::RunEditDialog(BpmDialogParent parent, const std::string& path, double& bpm, int& offset)
{
    LWindow* over = parent == BpmDialogParent::kLibraryWindow ? m_status.AlertParent() : &m_queue.DialogWindow();
    return m_queue.RunBPMEditDialog(over, path.c_str(), bpm, offset);
}

// Cancelling returns false and leaves path as it was.
bool MainBpmFeature::ChooseTrackFile(std::string& path)
{
    char chosen[kMaxPathBytes] = "";
    char folder[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(&m_queue.DialogWindow(), chosen, "Edit BPM of a Track", folder, nullptr, nullptr,
                                   nullptr))
        return false;
    path = chosen;
    return true;
}

bool MainBpmFeature::AskDeleteStoredResults(bool& dontAskAgain)
{
    LAlertWithButtonTextAndCheckBox alert;
    alert.headline = "Cached Data Found";
    alert.text = "One or more files have already been scanned. Would you like to delete the previously "
                 "scanned data and re-scan the file or use the cached data?";
    alert.checkText = "Don't show this again";
    alert.okText = "Delete data";
    alert.cancelText = "Use Cache";
    m_queue.RunCheckBoxAlert(alert, m_status.AlertParent());
    dontAskAgain = alert.bChecked;
    // Only result 1 means delete; any other way out keeps the cached data. The check box has been
    // handed back by then in either case.
    return alert.result == 1;
}

bool MainBpmFeature::StoredResultsChoiceKept()
{
    return trackloading::SettingOn("NotWarnUserForExistingBPMData");
}

bool MainBpmFeature::KeptChoiceDeletes()
{
    return trackloading::SettingOn("DeletExistingBPMData");
}

// One key silences the question and the other holds its answer. Both are read back by
// StoredResultsChoiceKept and KeptChoiceDeletes, so the spelling must stay the same in reader and
// writer or a kept choice is lost.
void MainBpmFeature::KeepStoredResultsChoice(bool deletes)
{
    LUserSettingSetString("Settings", "NotWarnUserForExistingBPMData", "1");
    LUserSettingSetString("Settings", "DeletExistingBPMData", deletes ? "1" : "0");
}
