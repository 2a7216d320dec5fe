// The audio library of the main window: "library.xml" read at start-up and
// written at the save points (never over a file that could not be read), the
// items' attributes edited from the list, rows moved and sorted with the
// decks' rows following their items, tracks removed and the library cleared.
#include "MainDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "MainDuplicateCheck.h"
#include "MainTrackProbes.h"

#include "DJAddToLibrary.h"
#include "LPlayListText.h"
#include "VLibraryDeckHooks.h"
#include "VLibraryRows.h"
#include "VPlayCountDlg.h"
#include "VPlayListWebFetcher.h"

#include "LDesktopOpen.h"
#include "LFreeBehind.h"
#include "LFile.h"
#include "LProcessInterfaceRelay.h"
#include "LProcessInterfaceVoid.h"
#include "LProcessThread.h"
#include "LSettingsDomainFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "VBPMDatabase.h"

#include "LAlert.h"
#include "LListView.h"
#include "LListViewHandlers.h"
#include "LTextCopy.h"
#include "LTextEdit.h"

namespace {

constexpr int kMessageComment = 14;
constexpr int kMessagePlayCount = 38;
constexpr int kMessageRowsDropped = 39;
constexpr int kMessageSearchChanged = 46;
constexpr int kMessageSortCompleted = 64;

constexpr const char* kNotWarnRemovingTracks = "NotWarnWhenRemovingTracks";
constexpr const char* kRemoveOneTrackText = "Remove the selected track from the library? Its cue points, loops, BPM "
                                            "edit and play count go with it; the file stays on the disk.";
constexpr const char* kRemoveTracksFormat = "Remove the %zu selected tracks from the library? Their cue points, "
                                            "loops, BPM edits and play counts go with them; the files stay on the "
                                            "disk.";

bool SettingOn(const char* name)
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", name, "", value);
    return value[0] && value[0] != '0';
}

bool FileExists(const char* path)
{
    return path && path[0] && access(path, F_OK) == 0;
}

// Another program's list read on a worker: a list of 50,000 entries took a
// quarter of a second, which the window would not have answered in.
struct ListRead {
    LPlayList* list = nullptr;
    const char* path = nullptr;
    std::string error;
    bool read = false;
};

LProcessResult Process(LProcessInterface& job, ListRead& reading)
{
    reading.read = reading.list->Load(job, reading.path, reading.error);
    return reading.read ? kProcessDone : kProcessFailed;
}

// Passes a list's per-entry reports on to job at most every kReportInterval:
// showing each of tens of thousands of entries would cost more than adding
// them. Everything else goes through at once.
class SparseReports : public LProcessInterfaceRelay {
public:
    static constexpr auto kReportInterval = std::chrono::milliseconds(50);
    explicit SparseReports(LProcessInterface& job) : LProcessInterfaceRelay(job) { }
    void SetStatus(const char* text, int line) override
    {
        if (Due(line))
            inner.SetStatus(text, line);
    }
    void SetProgress(double fraction) override
    {
        if (Due(2) || fraction >= 1)
            inner.SetProgress(fraction);
    }

private:
    // Whether report kind (status line 0 or 1, 2 the bar) is to be shown now.
    bool Due(int kind)
    {
        const auto now = std::chrono::steady_clock::now();
        auto& last = shown[std::clamp(kind, 0, 2)];
        if (now - last < kReportInterval)
            return false;
        last = now;
        return true;
    }

    std::chrono::steady_clock::time_point shown[3] {};
};

} // namespace

// ---- panels

VAudioLibraryGui& MainDialog::GetVisibleLibraryGui()
{
    if (GetFloatingPlaylist().HasWindow() && GetFloatingPlaylist().IsWindowVisible())
        if (auto* floating = dynamic_cast<VAudioLibraryGui*>(&GetFloatingPlaylist().GetPanel()))
            return *floating;
    return m_audioLibraryGui;
}

long MainDialog::FirstSelectedLibraryRow() const
{
    return m_libraryView != nullptr ? m_libraryView->FirstSelectedRow() : -1;
}

namespace {

// The list the commands act on: the visible library panel.
class PanelLibraryView : public MainLibraryView {
public:
    explicit PanelLibraryView(MainDialog& main) : m_main(main) { }
    long ItemCount() const override { return long(m_main.GetAudioLibrary().GetCount()); }
    long SelectedCount() const override
    {
        const LListView* list = m_main.GetVisibleLibraryGui().GetList();
        return list ? list->GetSelCount() : 0;
    }
    long FirstSelectedRow() const override
    {
        const LListView* list = m_main.GetVisibleLibraryGui().GetList();
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (list->GetSel(i))
                return i;
        return -1;
    }
    long ItemIdOfRow(long row) const override
    {
        const LListView* list = m_main.GetVisibleLibraryGui().GetList();
        const LListRow* r = list ? list->RowAt(int(row)) : nullptr;
        return r ? long(int32_t(r->ItemData())) : -1;
    }
    bool ItemFileExists(long itemId) const override
    {
        const LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(int(itemId));
        if (!item)
            return false;
        if (item->Attributes().GetBool("filepathvalid", true) && FileExists(item->GetPath()))
            return true;
        return FileExists(item->Attributes().GetParm("originalfilepath", ""));
    }
    void UpdateDeckColumn(long itemId, int deck, bool on) override
    {
        m_main.GetVisibleLibraryGui().UpdateDeckColumn(int(itemId), deck, on);
    }

private:
    MainDialog& m_main;
};

} // namespace

bool MainDialog::InitAudioLibraryPanel(LWindow& host)
{
    if (!m_ownLibraryView)
        m_ownLibraryView = std::make_unique<PanelLibraryView>(*this);
    if (m_libraryView == nullptr)
        SetLibraryView(m_ownLibraryView.get());
    if (!m_audioLibraryGui.Init(host, m_audioLibrary))
        return false;
    m_audioLibraryGui.RefreshLibraryList();
    return true;
}

LWindow* MainDialog::GetAlertParent()
{
    VFloatingPlaylistWindow& floating = GetFloatingPlaylist();
    if (floating.HasWindow() && floating.IsWindowVisible())
        return &floating;
    return this;
}

bool MainDialog::IsLibraryOnScreen()
{
    VFloatingPlaylistWindow& floating = GetFloatingPlaylist();
    if (floating.HasWindow() && floating.IsWindowVisible())
        return true;
    return m_audioLibraryGui.GetRootView() != nullptr && m_audioLibraryGui.IsWindowVisible();
}

void MainDialog::ShowAudioLibraryTab()
{
    // The tab bar belongs to the layout; the docked panel is shown with it.
}

bool MainDialog::HandleAudioLibraryMessage(int id, long a, long b)
{
    // The list's own messages are the audio library feature's rows.
    switch (id) {
    case kMessageComment:
    case kMessagePlayCount:
    case kMessageRowsDropped:
    case kMessageSearchChanged:
    case kMessageSortCompleted:
        return m_commandTable.Deliver(id, a, b);
    default:
        return false;
    }
}

// ---- the library file

std::string MainDialog::GetLibraryFilePath()
{
    char folder[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "LibraryPath", "", folder);
    std::string path = folder;
    if (path.empty()) {
        char data[kMaxPathBytes] = "";
        LFile::GetUserDataFolderApp(data);
        path = std::string(data) + "/Library";
    }
    if (path.back() != '/')
        path += '/';
    return path + "library.xml";
}

std::string MainDialog::RecoveryPathOf(const char* name)
{
    const std::string settings = LSettingsDomainFile(kUserSettingsDomain).Path();
    return playlisttext::FolderOf(settings) + "/" + name;
}

std::string MainDialog::GetLibraryRecoveryPath()
{
    return RecoveryPathOf("library-recovery.xml");
}

void MainDialog::LoadDJLibrary(LProcessInterface& job)
{
    const std::string path = GetLibraryFilePath();
    m_audioLibraryLoaded = false;
    if (!FileExists(path.c_str())) {
        m_audioLibraryLoaded = true; // nothing to keep: the first save makes it
    } else {
        m_audioLibraryLoaded = LoadPlayList(job, path.c_str(), false);
        if (!m_audioLibraryLoaded && m_audioLibrary.IsEmpty()) {
            // An empty library file reads as no items but is sound.
            LPlayList probe;
            std::string error;
            m_audioLibraryLoaded = probe.Load(job, path.c_str(), error) && probe.IsEmpty();
        }
    }
    if (m_audioLibraryLoaded)
        RestoreLibraryRecovery(job);
    m_import.addedFrom = MainLibraryImportState::kNone; // read, not added
    VAudioLibraryGui::ResizeTrackSelectionVector(m_audioLibrary.GetCount());
    m_libraryHooks->LibraryCountChanged(m_audioLibrary.IsEmpty());
    RefreshAudioLibrary();
}

void MainDialog::RestoreLibraryRecovery(LProcessInterface& job)
{
    const std::string recovery = GetLibraryRecoveryPath();
    if (!FileExists(recovery.c_str()))
        return;
    const std::size_t before = m_audioLibrary.GetCount();
    LoadPlayList(job, recovery.c_str(), false);
    const std::size_t added = m_audioLibrary.GetCount() - before;
    if (added > 0)
        m_libraryHooks->StartBPMCalculation(before);
    // Used once the library holding its tracks is on disk; until then it
    // stays to be offered again.
    std::string kept = recovery;
    std::string saveError;
    if (SaveDJLibrary(&saveError)) {
        kept = recovery + ".restored";
        rename(recovery.c_str(), kept.c_str());
    }
    const std::string message = std::string(kLibraryRestoredText) + "; " +
                                std::to_string(added) + " track(s) kept then in \"" + kept +
                                "\" were added back" + (saveError.empty() ? "." : " (" + saveError + ").");
    TellInInfoBar(message, kLibraryRestoredText);
}

bool MainDialog::LoadPlayList(LProcessInterface& job, const char* path, bool alert)
{
    if (!LPlayList::IsPlayListFile(path))
        return false;
    // Freed behind the window's thread when done with: a list of 50,000
    // entries held it for a tenth of a second at the add's end.
    auto owned = std::make_unique<LPlayList>();
    if (!m_import.freeBehind)
        m_import.freeBehind = std::make_unique<LFreeBehind>();
    struct FreeOnReturn {
        LFreeBehind& behind;
        std::unique_ptr<LPlayList>& list;
        ~FreeOnReturn() { behind.Free(std::move(list)); }
    } freeOnReturn { *m_import.freeBehind, owned };
    LPlayList& list = *owned;
    std::string error;
    // Web entries are fetched only when the user chose the list (and agrees).
    VPlayListWebFetcher fetcher(GetAlertParent());
    const bool library = path == GetLibraryFilePath();
    bool read = false;
    if (library) {
        read = list.Load(job, path, error);
    } else {
        ListRead reading { &list, path, {}, false };
        LProcessThreadData<ListRead> offThisThread { &reading };
        Process(job, offThisThread);
        read = reading.read;
        error = reading.error;
        // The fetcher asks the user on this thread: a list naming web
        // entries is read again here with it.
        if (read && alert && !list.WebEntries().empty()) {
            list.Clear();
            read = list.Load(job, path, error, &fetcher);
        }
    }
    if (!read && library) {
        // Never a silent empty library: say why and keep the file as it is.
        TellInInfoBar("The audio library could not be read and will not be saved over: " + error);
        return false;
    }
    if (list.IsEmpty()) {
        // A read that was stopped (its box cancelled, or the program quit
        // meanwhile) found nothing to tell about: an alert would hold a quit
        // up until someone answered it.
        if (alert && !job.IsToStop()) {
            LAlert note(GetAlertParent(), "No tracks were found in the selected file. The file was either empty or was "
                                          "not a valid playlist file.", "No Tracks were Found");
            note.type = LAlert::kNote;
            note._Run();
        }
        return false;
    }
    // Library files keep what their items were read with; the entries of
    // other programs' lists are added as new files.
    DJAddPlayList add;
    add.owner = &GetLibraryAdder();
    add.playlist = &list;
    add.withAttributes = libraryrows::FoldCase(LPlayList::GetExtension(path)) == ".xml";
    const std::size_t before = m_audioLibrary.GetCount();
    // One read of the cache settings for the whole list, not one per entry.
    const MainDuplicateCheck::Batch oneSettingsRead;
    const MainBulkAdd oneScanSettingRead(m_import);
    // Another program's list: its files are looked at ahead, off this thread.
    const bool probing = !add.withAttributes && !m_import.probes;
    if (probing) {
        std::vector<std::string> paths;
        paths.reserve(list.GetCount());
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
            paths.emplace_back(item->Path());
        m_import.probes = std::make_unique<MainTrackProbes>(std::move(paths));
    }
    SparseReports reports(job);
    const LProcessResult result = Process(reports, add);
    if (probing)
        m_import.probes.reset();
    VAudioLibraryGui::ResizeTrackSelectionVector(m_audioLibrary.GetCount());
    // The tracks go to the background scan when the add ends (AfterTracksAdded).
    if (!library && m_librariesLoaded)
        StartReadingTags();
    if (library)
        return result != kProcessFailed || !job.IsToStop();
    // Entries that were all in the library already add nothing: the caller
    // leaves the views and settings alone.
    return result != kProcessFailed && m_audioLibrary.GetCount() > before;
}

LProcessResult MainDialog::LoadPlayListItem(LProcessInterface& job, LPlayItem& item)
{
    if (job.IsToStop())
        return kProcessStopped;
    if (IsFileDuplicate(m_audioLibrary, item.GetPath()))
        return kProcessFailed;
    LPlayItem& added = m_audioLibrary.AddItem(item);
    NoteTrackAdded(added);
    LItemAttributes& attributes = added.Attributes();
    // An item read from another program's list gets the library's attributes.
    if (!attributes.GetParm("originalfilepath", nullptr)) {
        const std::string name = playlisttext::NameWithoutExtension(item.GetPath());
        attributes.SetString("originalfilepath", item.GetPath());
        attributes.SetString("title", name.c_str());
        attributes.SetString("album", "Unknown");
        attributes.SetString("artist", "Unknown");
        attributes.SetString("bpm", "--");
        attributes.SetString("comment", "");
        attributes.SetString("playtimes", "0");
        attributes.SetString("version", "1");
        attributes.SetString("beatoffset", "0");
        attributes.SetString("feedto", added.GetOrder() % 2 == 0 ? "Deck A" : "Deck B");
        // Kept with the item until its tags were read, so a quit before
        // then leaves them to the next start.
        attributes.SetString(kTagsUnreadKey, "1");
    }
    if (attributes.GetParm(kTagsUnreadKey, nullptr) != nullptr)
        m_import.untagged.emplace_back(item.GetPath());
    const bool exists = FileExists(item.GetPath());
    attributes.SetString("filepathvalid", exists ? "1" : "0");
    // Tracks with a tempo are passed over before the queue looks them up.
    if (exists && std::strtod(attributes.GetParm("bpm", "0"), nullptr) < 1)
        m_libraryHooks->QueueForBPM(added.GetPath());
    return kProcessDone;
}

bool MainDialog::SaveDJLibrary(std::string* error) const
{
    std::string failure;
    if (!m_audioLibraryLoaded) {
        failure = "The audio library was not read at start-up; \"library.xml\" is kept as it was.";
    } else {
        const std::string path = GetLibraryFilePath();
        const std::string folder = playlisttext::FolderOf(path);
        if (!FileExists(folder.c_str()))
            LFile::CreateFolderTree(folder.c_str());
        LProcessInterfaceVoid quiet;
        if (m_audioLibrary.SaveToXml(quiet, path.c_str(), failure, true))
            return true;
        // At the quit nothing is left to retry: the state goes where it can.
        if (m_destroyed) {
            const std::string recovery = GetLibraryRecoveryPath();
            std::string kept;
            if (m_audioLibrary.SaveToXml(quiet, recovery.c_str(), kept, true))
                failure += "; its last state is kept in \"" + recovery + "\" and added back at the next start";
        }
    }
    if (error)
        *error = failure;
    std::fprintf(stderr, "vorndj: %s\n", failure.c_str());
    return false;
}

// ---- lookups

bool MainDialog::IsFileDuplicate(const LPlayList& list, const char* path) const
{
    return MainDuplicateCheck::Contains(list, path);
}

int MainDialog::FindTrackInLibrary(const char* path, bool* matchedCachedCopy) const
{
    return MainDuplicateCheck::FindOrder(m_audioLibrary, path, matchedCachedCopy);
}

void MainDialog::CheckPlaylistFilesValid(LPlayList& list)
{
    for (LPlayItem* item = list.GetFirst(); item; item = item->next)
        item->Attributes().SetString("filepathvalid", FileExists(item->GetPath()) ? "1" : "0");
}

LPlayItem* MainDialog::LibraryItemOfRow(VAudioLibraryGui& gui, int row)
{
    LListView* list = gui.GetList();
    const LListRow* r = list ? list->RowAt(row) : nullptr;
    if (!r || int32_t(r->ItemData()) < 0)
        return nullptr;
    return m_audioLibrary.FindByOrder(int32_t(r->ItemData()));
}

// ---- comments and play counts

void MainDialog::CmSetTrackComment(int row, const char* text)
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LPlayItem* item = LibraryItemOfRow(gui, row);
    if (!item)
        return;
    item->Attributes().SetString("comment", text ? text : "");
    if (LListView* list = gui.GetList())
        list->SetColumnString(row, libraryrows::kComment, text ? text : "");
}

void MainDialog::CmSetTrackPlaycount(int row, const char* text)
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LPlayItem* item = LibraryItemOfRow(gui, row);
    if (!item)
        return;
    int value = item->Attributes().GetInt("playtimes", 0);
    if (!libraryrows::ParsePlayCount(text, value))
        m_libraryHooks->StartTimer(kTimerPlayCountRefused, kPlayCountRefusedMs);
    item->Attributes().SetInt("playtimes", value);
    if (LListView* list = gui.GetList())
        list->SetColumnString(row, libraryrows::kPlayCount, std::to_string(value).c_str());
}

void MainDialog::IncreasePlayCount(int row)
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    LPlayItem* item = LibraryItemOfRow(gui, row);
    if (!item || !list)
        return;
    const int value = libraryrows::NextPlayCount(list->RowAt(row)->Text(libraryrows::kPlayCount));
    item->Attributes().SetInt("playtimes", value);
    list->SetColumnString(row, libraryrows::kPlayCount, std::to_string(value).c_str());
}

void MainDialog::CmLVEditPlaycountWithDialog(VAudioLibraryGui& gui, int row)
{
    LListView* list = gui.GetList();
    if (!list)
        return;
    const LListRow* r = list->RowAt(row);
    char caption[LListView::kTextBytes];
    std::snprintf(caption, sizeof caption, "Play Count for \"%s\"", r ? r->Text(libraryrows::kTitle) : "");
    int value = r ? int(libraryrows::ReadDigits(r->Text(libraryrows::kPlayCount))) : -1;
    if (!VOpenPlayCountDialog(this, caption, kMaxPlayCount, value))
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (!list->GetSel(i))
            continue;
        if (LPlayItem* item = LibraryItemOfRow(gui, i)) {
            item->Attributes().SetInt("playtimes", value);
            list->SetColumnString(i, libraryrows::kPlayCount, std::to_string(value).c_str());
        }
    }
}

void MainDialog::CmLVEditCommentWithDialog(VAudioLibraryGui& gui, int row)
{
    LListView* list = gui.GetList();
    const LListRow* r = list ? list->RowAt(row) : nullptr;
    if (!r)
        return;
    char caption[LListView::kTextBytes];
    std::snprintf(caption, sizeof caption, "Comment for \"%s\"", r->Text(libraryrows::kTitle));
    char text[LListView::kTextBytes];
    CopyOnCharacterBoundary(text, sizeof text, r->Text(libraryrows::kComment));
    if (!LTextEdit(text, caption, &gui, "Enter Comment:"))
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (!list->GetSel(i))
            continue;
        if (LPlayItem* item = LibraryItemOfRow(gui, i)) {
            item->Attributes().SetString("comment", text);
            list->SetColumnString(i, libraryrows::kComment, text);
        }
    }
}

void MainDialog::CmOpenTrackLocation()
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    if (!list)
        return;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetSel(i)) {
            if (int32_t(list->RowAt(i)->ItemData()) < 0)
                return;
            const LPlayItem* item = LibraryItemOfRow(gui, i);
            LRevealInFileManager(item ? item->GetPath() : "");
            return;
        }
}

bool MainDialog::ResolveFilePath(LPlayItem& item, const char* filter)
{
    char prompt[LAlert::kTextBytes * 2];
    std::snprintf(prompt, sizeof prompt, "Select a new file path for the file: %s",
                  item.Attributes().GetParm("title", "Unknown"));
    char path[kMaxPathBytes] = "";
    char folder[kMaxPathBytes] = "";
    CopyOnCharacterBoundary(folder, sizeof folder, playlisttext::FolderOf(item.GetPath()).c_str());
    if (!LFile::BrowseReadFilePath(GetAlertParent(), path, prompt, folder, filter, "", nullptr))
        return false;
    AddBPMDataToLibraryFromSpecifiedRecord(item.GetPath(), path);
    item.SetPath(path);
    item.Attributes().SetString("filepathvalid", "1");
    return true;
}

void MainDialog::CmResolveSelectedFilePaths(LWindow& window, int listId, LPlayList& list, const char* filter)
{
    LListView* view = LListView::GetListView(window, listId);
    if (!view || view->GetSelCount() == 0)
        return;
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->GetSel(i))
            continue;
        LPlayItem* item = list.FindByOrder(int32_t(view->RowAt(i)->ItemData()));
        if (!item)
            continue;
        if (item->Attributes().GetBool("filepathvalid", true) && FileExists(item->GetPath())) {
            bool change = true;
            if (SettingOn("DontWarnWhenChangingValidFilePath")) {
                char remembered[kSettingValueBytes] = "";
                _LUserSettingGetString("Settings", "ChangeFilePathIfValid", "", remembered);
                change = remembered[0] != '0';
            } else {
                LAlertWithButtonTextAndCheckBox question;
                question.headline = "File Path is valid";
                question.text = "The selected file has a valid file path. Do you wish to change it?";
                question.checkText = "Don't show this again.";
                question.cancelText = "Skip";
                question.okText = "Change File Path";
                question.Run(&window);
                change = question.result == 1;
                if (question.bChecked) {
                    LUserSettingSetString("Settings", "DontWarnWhenChangingValidFilePath", "1");
                    LUserSettingSetString("Settings", "ChangeFilePathIfValid", change ? "1" : "0");
                }
            }
            if (!change)
                continue;
        }
        if (!ResolveFilePath(*item, filter))
            return;
    }
}

// ---- views, moves and sorts

void MainDialog::SetDeckRow(int deck, int row)
{
    if (deck != 0 && deck != 1)
        return;
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    long& loaded = m_commandState.loadedItem[deck];
    if (loaded >= 0)
        gui.UpdateDeckColumn(int(loaded), deck, false);
    loaded = row;
    m_deckTrackLeft[deck] = false;
    if (row >= 0)
        gui.UpdateDeckColumn(row, deck, true);
}

void MainDialog::DeckTrackLeftLibrary(int deck)
{
    m_commandState.loadedItem[deck] = -1;
    // Only a deck that still holds the track has anything to refuse.
    const DJDeck* engineDeck = m_console ? m_console->GetDeck(DJDeckPosition(deck)) : nullptr;
    m_deckTrackLeft[deck] = engineDeck != nullptr && (engineDeck->IsLoaded() || engineDeck->IsLoadPending());
}

LPlayItem* MainDialog::DeckLibraryItem(int deck, const char* what)
{
    if (deck != 0 && deck != 1)
        return nullptr;
    long& loaded = m_commandState.loadedItem[deck];
    const DJDeck* engineDeck = m_console ? m_console->GetDeck(DJDeckPosition(deck)) : nullptr;
    const char* source = engineDeck != nullptr ? engineDeck->GetSourcePath() : "";
    const bool knownSource = source != nullptr && source[0] != 0;
    // The deck plays the item's file, or its own file while the cached copy
    // is being made.
    const auto holds = [&](const LPlayItem& candidate) {
        return candidate.Path() == source ||
               std::strcmp(candidate.Attributes().GetParm("originalfilepath", ""), source) == 0;
    };
    LPlayItem* item = loaded >= 0 ? m_audioLibrary.FindByOrder(int(loaded)) : nullptr;
    if (item != nullptr && (!knownSource || holds(*item)))
        return item;
    if (loaded < 0 && !m_deckTrackLeft[deck])
        return nullptr; // not a library track: nothing to keep
    // The id went stale: the deck's own file names its item.
    item = knownSource ? m_audioLibrary.FindByPath(source) : nullptr;
    for (LPlayItem* candidate = m_audioLibrary.GetFirst(); knownSource && !item && candidate;
         candidate = candidate->next)
        if (holds(*candidate))
            item = candidate;
    if (item != nullptr) {
        SetDeckRow(deck, item->GetOrder());
        return item;
    }
    if (loaded >= 0)
        GetVisibleLibraryGui().UpdateDeckColumn(int(loaded), deck, false);
    loaded = -1;
    m_deckTrackLeft[deck] = true;
    char text[LInfoBarBase::kTextBytes];
    std::snprintf(text, sizeof text, "The track in deck %c is no longer in the audio library: %s not saved.",
                  deck == 0 ? 'A' : 'B', what != nullptr ? what : "the change was");
    TellInInfoBar(text);
    return nullptr;
}

long MainDialog::DeckLibraryId(int deck, const char* what)
{
    if (deck != 0 && deck != 1)
        return -1;
    // A deck with nothing loaded has no file to check the id against.
    const DJDeck* engineDeck = m_console ? m_console->GetDeck(DJDeckPosition(deck)) : nullptr;
    if (engineDeck == nullptr || (!engineDeck->IsLoaded() && !engineDeck->IsLoadPending()))
        return m_commandState.loadedItem[deck];
    const LPlayItem* item = DeckLibraryItem(deck, what);
    return item != nullptr ? item->GetOrder() : -1;
}

void MainDialog::RefreshAudioLibrary()
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    gui.RefreshLibraryList();
    gui.UpdateDefaultListviewText();
    for (int deck = 0; deck < 2; ++deck)
        if (m_commandState.loadedItem[deck] >= 0)
            gui.UpdateDeckColumn(int(m_commandState.loadedItem[deck]), deck, true);
}

void MainDialog::MoveAudioPlaylistItems(int from, int to)
{
    if (!IsLibraryOnScreen())
        return;
    m_audioLibrary.MoveSingleItem(from, to);
    GetVisibleLibraryGui().CmResetTrackSelection();
    for (long& d : m_commandState.loadedItem) {
        if (d < 0)
            continue;
        if (d == from)
            d = to;
        else if (from < d && d <= to)
            --d;
        else if (to <= d && d < from)
            ++d;
    }
    RefreshAudioLibrary();
    if (LListView* list = GetVisibleLibraryGui().GetList()) {
        list->SetCurSel(to);
        list->EnsureVisible(to);
    }
}

namespace {

// Where each library order goes when the whole library is sorted by the
// list's sort column and order (ties keep their order); loaded: the item in
// each deck.
std::vector<int> LibraryOrderSortedAs(const LPlayList& library, const long (&loaded)[2], const LListView& list)
{
    const int count = int(library.GetCount());
    struct Entry {
        int order;
        std::string text;
    };
    const int column = list.GetSortColumn();
    std::vector<Entry> entries;
    entries.reserve(std::size_t(count));
    std::string text;
    for (const LPlayItem* item = library.GetFirst(); item; item = item->next) {
        if (item->GetOrder() < 0 || item->GetOrder() >= count || column < 0 || column >= libraryrows::kColumnCount)
            continue;
        if (column == libraryrows::kDeck) {
            uint32_t decks = 0;
            for (int deck = 0; deck < 2; ++deck)
                if (loaded[deck] == item->GetOrder())
                    decks |= 1u << deck;
            text = libraryrows::DeckCellText(decks);
        } else {
            libraryrows::FormatCell(*item, column, text); // only the sort column is read
        }
        entries.push_back({ item->GetOrder(), text });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    LListViewSorter* sorter = list.sorter;
    const bool ascending = list.GetSortOrder() != 2;
    std::stable_sort(entries.begin(), entries.end(), [sorter, ascending](const Entry& a, const Entry& b) {
        if (sorter == nullptr)
            return false;
        const int r = sorter->LVCompareFunc(sorter, a.text.c_str(), b.text.c_str());
        return ascending ? r < 0 : r > 0;
    });
    std::vector<int> map(std::size_t(count), -1);
    for (std::size_t at = 0; at < entries.size(); ++at)
        map[std::size_t(entries[at].order)] = int(at);
    return map;
}

} // namespace

void MainDialog::CmAudioSortCompleted()
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    const int count = int(m_audioLibrary.GetCount());
    if (!list)
        return;
    std::vector<int> map(std::size_t(count), -1);
    if (list->GetCount() == count) {
        for (int r = 0; r < count; ++r) {
            LListRow* row = list->RowAt(r);
            const int old = int32_t(row->ItemData());
            if (old >= 0 && old < count)
                map[std::size_t(old)] = r;
            row->SetItemData(uint32_t(r));
        }
    } else {
        // The search shows some of the tracks: the whole library takes the
        // order, so that it is still there once the search is cleared.
        map = LibraryOrderSortedAs(m_audioLibrary, m_commandState.loadedItem, *list);
        for (int r = 0; r < list->GetCount(); ++r) {
            LListRow* row = list->RowAt(r);
            const int old = int32_t(row->ItemData());
            if (old >= 0 && old < count && map[std::size_t(old)] >= 0)
                row->SetItemData(uint32_t(map[std::size_t(old)]));
        }
    }
    // The selection memory is indexed by order: it moves with the items.
    std::vector<bool> selected(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        selected[std::size_t(i)] = VAudioLibraryGui::IsTrackSelected(i);
    if (!m_audioLibrary.Renumber(map)) {
        for (LPlayItem* item = m_audioLibrary.GetFirst(); item; item = item->next)
            if (item->GetOrder() >= 0 && item->GetOrder() < count && map[std::size_t(item->GetOrder())] >= 0)
                item->SetOrder(map[std::size_t(item->GetOrder())]);
        m_audioLibrary.Sort();
    }
    for (int i = 0; i < count; ++i)
        if (map[std::size_t(i)] >= 0)
            VAudioLibraryGui::SetTrackSelected(map[std::size_t(i)], selected[std::size_t(i)]);
    for (long& d : m_commandState.loadedItem)
        if (d >= 0 && d < count && map[std::size_t(d)] >= 0)
            d = map[std::size_t(d)];
    gui.CmReorderTrackSelection();
    // The docked and the floating list show the library in one order: the
    // other one's header says so too.
    VAudioLibraryGui* other = &gui != &m_audioLibraryGui
                                  ? &m_audioLibraryGui
                                  : dynamic_cast<VAudioLibraryGui*>(&GetFloatingPlaylist().GetPanel());
    if (LListView* shown = other != nullptr && other != &gui ? other->GetList() : nullptr)
        shown->SetSortState(list->GetSortColumn(), list->GetSortOrder() != 2);
}

// ---- removing

std::vector<LPlayItem*> MainDialog::GetSelectedLibraryItems()
{
    std::vector<LPlayItem*> items;
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    if (!list)
        return items;
    const std::vector<int> rows = list->GetSelectedIndexes();
    items.reserve(rows.size());
    for (const int row : rows)
        if (LPlayItem* item = LibraryItemOfRow(gui, row))
            items.push_back(item);
    return items;
}

int MainDialog::GetSelectedLibraryCount()
{
    LListView* list = GetVisibleLibraryGui().GetList();
    return list ? list->GetSelCount() : 0;
}

bool MainDialog::DeleteTrackFromIterator(LPlayItem*& item, bool& autoplayAffected)
{
    bool noWarn = SettingOn("NotWarnWhileDeleting");
    const int order = item->GetOrder();
    for (int deck = 0; deck < 2; ++deck)
        if (m_libraryHooks->IsDeckActionUnsafe(deck) && m_commandState.loadedItem[deck] == order) {
            m_libraryHooks->ShowSafeModeBubbleTip();
            return false;
        }
    bool clearedA = false;
    for (int deck = 0; deck < 2; ++deck) {
        if (m_commandState.loadedItem[deck] != order && !m_libraryHooks->IsConvertingInDeck(deck, order))
            continue;
        if (!noWarn && m_libraryHooks->IsDeckPlaying(deck) && !(deck == 1 && clearedA)) {
            char text[LAlert::kTextBytes * 2];
            std::snprintf(text, sizeof text,
                          "The track \"%s\" is currently playing. Do you want to stop and delete it?",
                          item->Attributes().GetParm("title", "Unknown"));
            LAlert question(GetAlertParent(), text, "Delete track");
            question.type = LAlert::kCaution;
            std::strcpy(question.buttonText[0], "Delete");
            std::strcpy(question.buttonText[1], "Cancel");
            if (question._Run() != 1)
                return false;
        }
        if (m_libraryHooks->AutoplayMode() != 0) {
            autoplayAffected = true;
            if (m_libraryHooks->AutoplayPrimaryDeck() == deck && m_commandState.loadedItem[1 - deck] != -1)
                m_libraryHooks->AutoplaySkipPlayingDeck();
        }
        m_libraryHooks->ClearDeck(deck);
        // Whoever cleared the deck let go of the track; a deck that still
        // holds it is no longer a library deck.
        DeckTrackLeftLibrary(deck);
        clearedA = clearedA || deck == 0;
    }
    m_libraryHooks->RemoveFromBPMQueue(item->GetPath());
    item = m_audioLibrary.DeleteItem(item);
    return true;
}

void MainDialog::CmRemoveSelectedPlaylistFiles()
{
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    if (!list || list->GetSelCount() == 0 || m_audioLibrary.IsEmpty())
        return;
    ShowAudioLibraryTab();
    // The selected rows' order indexes, ascending, walked with the chain.
    std::vector<int> orders;
    int firstRow = -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetSel(i)) {
            orders.push_back(int32_t(list->RowAt(i)->ItemData()));
            if (firstRow < 0)
                firstRow = i;
        }
    // One key removes what the user prepared for the tracks: asked first.
    if (!SettingOn(kNotWarnRemovingTracks)) {
        char text[LAlert::kTextBytes * 2];
        if (orders.size() == 1)
            std::snprintf(text, sizeof text, "%s", kRemoveOneTrackText);
        else
            std::snprintf(text, sizeof text, kRemoveTracksFormat, orders.size());
        LAlertWithButtonTextAndCheckBox alert;
        alert.headline = "Remove from Library";
        alert.text = text;
        alert.checkText = "Do not warn me again";
        alert.okText = "Remove";
        alert.cancelText = "Cancel";
        alert.result = 2; // an alert that could not be shown removes nothing
        RunCheckBoxAlert(alert, GetAlertParent());
        if (alert.result != 1)
            return;
        if (alert.bChecked)
            LUserSettingSetString("Settings", kNotWarnRemovingTracks, "1");
    }
    // The rows shown stay where they were: the next click lands where the
    // user looks.
    int shownFirst = -1, shownLast = -1;
    const bool shownKnown = list->GetShownDisplayRange(shownFirst, shownLast);
    const double scrolled = list->GetScrollPixels();
    std::sort(orders.begin(), orders.end());
    bool autoplayAffected = false;
    std::size_t next = 0;
    LPlayItem* item = m_audioLibrary.GetFirst();
    while (item && next < orders.size()) {
        if (item->GetOrder() == orders[next]) {
            if (!DeleteTrackFromIterator(item, autoplayAffected))
                item = item->next;
            ++next;
        } else {
            item = item->next;
        }
    }
    UpdateAudioLibraryAfterDelete(false, autoplayAffected);
    // The row below the removed ones (the last row when they were at the
    // end) is selected and shown, so the next click or key acts on the
    // neighbour, not on a row the list jumped to.
    if (LListView* shown = GetVisibleLibraryGui().GetList(); shown && shown->GetCount() > 0) {
        const int neighbour = std::min(firstRow, shown->GetCount() - 1);
        shown->SetCurSel(neighbour);
        if (shownKnown)
            shown->SetScrollPixels(scrolled);
        else
            shown->EnsureVisible(neighbour);
    }
}

void MainDialog::UpdateAudioLibraryAfterDelete(bool selectLast, bool autoplayAffected)
{
    // The deck rows follow their items through the renumbering.
    LPlayItem* deckItem[2] = { nullptr, nullptr };
    for (int deck = 0; deck < 2; ++deck)
        if (m_commandState.loadedItem[deck] >= 0)
            deckItem[deck] = m_audioLibrary.FindByOrder(int(m_commandState.loadedItem[deck]));
    m_audioLibrary.ReOrder();
    for (int deck = 0; deck < 2; ++deck)
        if (m_commandState.loadedItem[deck] >= 0)
            m_commandState.loadedItem[deck] = deckItem[deck] ? deckItem[deck]->GetOrder() : -1;
    VAudioLibraryGui::ResizeTrackSelectionVector(m_audioLibrary.GetCount());
    RefreshAudioLibrary();
    LibraryChanged();
    if (m_audioLibrary.IsEmpty())
        m_libraryHooks->SetAutoPlay(false);
    m_libraryHooks->LibraryCountChanged(m_audioLibrary.IsEmpty());
    if (selectLast)
        if (LListView* list = GetVisibleLibraryGui().GetList(); list && list->GetCount() > 0) {
            list->SetCurSel(list->GetCount() - 1);
            list->EnsureVisible(list->GetCount() - 1);
        }
    if (autoplayAffected && m_libraryHooks->AutoplayMode() != 0)
        m_libraryHooks->RepairAutoplayAfterDelete();
}

void MainDialog::CmClearFiles()
{
    if (m_audioLibrary.IsEmpty())
        return;
    LAlert question(GetAlertParent(), "Are you sure you want to remove all the files?", "Confirm Remove");
    question.type = LAlert::kNote;
    std::strcpy(question.buttonText[0], "Remove");
    std::strcpy(question.buttonText[1], "Cancel");
    if (question._Run() != 1)
        return;
    ShowAudioLibraryTab();
    m_libraryHooks->ClearSyncDisplay();
    for (int deck = 0; deck < 2; ++deck) {
        m_libraryHooks->StopConverting(deck);
        if (m_commandState.loadedItem[deck] >= 0)
            m_libraryHooks->ClearDeck(deck);
    }
    if (LListView* list = GetVisibleLibraryGui().GetList())
        list->RemoveAll();
    m_audioLibrary.Clear();
    LibraryChanged();
    for (int deck = 0; deck < 2; ++deck)
        if (m_commandState.loadedItem[deck] >= 0 || m_deckTrackLeft[deck])
            DeckTrackLeftLibrary(deck);
    m_libraryHooks->SetAutoPlay(false);
    m_libraryHooks->ClearBPMQueue();
    VAudioLibraryGui::ResizeTrackSelectionVector(0);
    m_libraryHooks->LibraryCountChanged(true);
    EnableControls();
    GetVisibleLibraryGui().EnableControls();
}
