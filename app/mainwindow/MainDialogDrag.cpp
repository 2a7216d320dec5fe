// Drags and drops on the main window: library rows onto a deck's waveforms
// (lighting the targets while they move), rows onto the sample pads, files
// from the file manager onto a deck or onto the list the window shows.
#include "MainDialog.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "MainDialogVideo.h"
#include "MainSampleList.h"

#include "LDragDropHandler.h"
#include "LGenSourceSupport.h"

#include "LPointerWarp.h"

#include "LListView.h"
#include "LScreenGeometry.h"

namespace {

// Message numbers for the deck panels' EvInterWinMessage, sent with 1 to switch a look on and 0 to
// switch it off.
constexpr int kDeckDropTargets = 6, kDetailedHighlight = 4, kOverviewHighlight = 10;
constexpr const char* kSelectTrackText = "Please select a track in the list";
constexpr const char* kSelectTrackCaption = "Add track to deck";

// Hands the window's drags to the window.
class DropRelay : public LDragDropHandler {
public:
    explicit DropRelay(MainDialog& main) : m_main(main) { }
    // Any file drag is let in; where the files go is decided at the drop.
    bool EvDragStarted(LDroppedFileData&) override { return true; }
    bool EvDragStarted(LDroppedListViewElement element) override { return m_main.EvDragStarted(element); }
    // The answer is kept in bAccepting, so it changes with each move as the pointer enters and
    // leaves a waveform.
    void EvDragging(LDroppedListViewElement element) override { bAccepting = m_main.EvDragging(element); }
    void EvDropFiles(LDroppedFileData& files) override { m_main.EvDropFiles(files); }
    void EvDropListViewElement(LDroppedListViewElement& element) override { m_main.EvDropListViewElement(element); }
    void EvDragStopped() override { m_main.EvDragStopped(); }

private:
    // A plain reference: the relay must not outlive the window. The window owns it through
    // m_loading.
    MainDialog& m_main;
};

// Asks for the window first, so visibility is queried only on one that exists.
bool Shown(VFloatingWindow& window)
{
    return window.HasWindow() && window.IsWindowVisible();
}

} // namespace

namespace trackloading {

// A list that floats has its own window, so files dropped on the main window go to a list that is
// still in it. This is a pure function of its three arguments.
DropList RouteFileDrop(bool libraryFloating, bool samplesFloating, int selectedTab)
{
    if (libraryFloating && samplesFloating)
        return selectedTab == MainTabs::kVideo ? DropList::kVideo : DropList::kNone;
    // The selected tab does not matter when just one list floats: with the samples floating, even
    // the video tab sends files to the library.
    if (samplesFloating)
        return DropList::kLibrary;
    if (libraryFloating)
        return DropList::kSamples;
    switch (selectedTab) {
    case MainTabs::kLibrary: return DropList::kLibrary;
    case MainTabs::kSamples: return DropList::kSamples;
    case MainTabs::kVideo: return DropList::kVideo;
    default: return DropList::kNone;
    }
}

} // namespace trackloading

void MainDialog::InitDropTargets()
{
    // The relay is created before DragDropInit ties it to this window; it stays alive as long as
    // m_loading holds it.
    m_loading.dropRelay = std::make_unique<DropRelay>(*this);
    m_loading.dropRelay->DragDropInit(*this);
}

void MainDialog::GetGlobalMouse(int& x, int& y)
{
    LPointerWarp::GetScreenPosition(x, y);
}

// Whether one of the floating windows is shown over the point, in front of
// the main window.
static bool CoveredByFloating(std::initializer_list<VFloatingWindow*> windows, const LWindow& main, int x, int y)
{
    for (VFloatingWindow* floating : windows) {
        LScreenRect frame;
        // All four conditions are needed: a floating window that lies behind the main window does
        // not hide what is under the point.
        if (Shown(*floating) && LScreenRectOfWindowFrame(*floating, frame) && frame.Contains(x, y) &&
            LWindowIsInFrontOf(*floating, main))
            return true;
    }
    return false;
}

// Takes screen coordinates. A floating window in front wins over the waveform beneath it, so a
// drop meant for that window does not load a deck.
bool MainDialog::OverDeckControl(DJDeckGUI& panel, int control, int x, int y)
{
    if (CoveredByFloating({ &m_floatingPlaylist, &m_floatingSamples, &m_floatingEffects }, *this, x, y))
        return false;
    LScreenRect rect;
    return LScreenRectOfControl(panel, control, rect) && rect.ContainsStrictly(x, y);
}

// The floating samples window is missing from the covering list because it is the target itself.
// While it floats its whole frame counts; otherwise the pads count only when their tab is
// selected.
bool MainDialog::IsOverSoundClipList(int x, int y)
{
    if (CoveredByFloating({ &m_floatingPlaylist, &m_floatingEffects }, *this, x, y))
        return false;
    LScreenRect rect;
    if (Shown(m_floatingSamples)) {
        // The floating window's own pads.
        return LScreenRectOfWindowFrame(m_floatingSamples, rect) && rect.Contains(x, y);
    }
    return SelectedTag() == MainTabs::kSamples && LScreenRectOfView(m_soundClips, rect) && rect.Contains(x, y);
}

// Checks both waveforms of each deck and gives kDeckNone when the point is over none of them.
int MainDialog::DeckUnderPoint(int x, int y)
{
    for (int deck = kDeckA; deck <= kDeckB; ++deck)
        for (int control : { kDetailedWaveId, kOverviewWaveId })
            if (OverDeckControl(m_deckPanels[deck], control, x, y))
                return deck;
    return kDeckNone;
}

void MainDialog::SetDragLook(bool on)
{
    for (DJDeckGUI& panel : m_deckPanels)
        panel.EvInterWinMessage(kDeckDropTargets, on ? 1 : 0, 0);
}

// Writes every highlight on each call, the off ones too, so moving to another waveform clears the
// previous one. Passing kDeckNone with 0 puts all of them out.
void MainDialog::SetDeckHighlights(int deck, int control)
{
    for (int d = kDeckA; d <= kDeckB; ++d) {
        m_deckPanels[d].EvInterWinMessage(kDetailedHighlight, d == deck && control == kDetailedWaveId ? 1 : 0, 0);
        m_deckPanels[d].EvInterWinMessage(kOverviewHighlight, d == deck && control == kOverviewWaveId ? 1 : 0, 0);
    }
}

bool MainDialog::EvDragStarted(LDroppedListViewElement element)
{
    // Only rows of the library list now in view may be dragged to a deck; a drag from another list
    // is refused.
    if (element.pListView == nullptr || element.pListView != GetVisibleLibraryGui().GetList())
        return false;
    SetDragLook(true);
    return true;
}

bool MainDialog::EvDragging(LDroppedListViewElement element)
{
    if (element.pListView == nullptr || element.pListView != GetVisibleLibraryGui().GetList())
        return false;
    SetDragLook(true);
    int ox = 0, oy = 0;
    LScreenOriginOfWindow(*this, ox, oy);
    // The element's coordinates are relative to the window and the hit test wants screen ones: a
    // window at 200, 100 and an element at 30, 40 give 230, 140.
    const int x = ox + element.x, y = oy + element.y;
    for (int deck = kDeckA; deck <= kDeckB; ++deck)
        for (int control : { kDetailedWaveId, kOverviewWaveId })
            if (OverDeckControl(m_deckPanels[deck], control, x, y)) {
                SetDeckHighlights(deck, control);
                return true;
            }
    // Off the waveforms the highlights go out, but the general drag look stays on until
    // EvDragStopped.
    SetDeckHighlights(kDeckNone, 0);
    return false;
}

void MainDialog::EvDragStopped()
{
    SetDeckHighlights(kDeckNone, 0);
    SetDragLook(false);
}

// Gives the first selected row in list order; further selected rows are ignored. Without a list, a
// selection or row data the result is -1.
int MainDialog::SelectedLibraryItemId()
{
    LListView* list = GetVisibleLibraryGui().GetList();
    if (list == nullptr)
        return -1;
    for (int row = 0; row < list->GetCount(); ++row)
        if (list->GetSel(row)) {
            const LListRow* data = list->RowAt(row);
            // Ids are stored as unsigned row data; the signed cast turns a stored -1 back into -1,
            // so callers can test for less than zero.
            return data != nullptr ? int32_t(data->ItemData()) : -1;
        }
    return -1;
}

// Loads the selected row rather than anything carried by the drop, so the selection must still
// stand when the drop arrives.
void MainDialog::LoadDroppedRows(int deck)
{
    const int id = SelectedLibraryItemId();
    if (id < 0) {
        LAlert alert(this, kSelectTrackText, kSelectTrackCaption);
        RunAlert(alert);
        return;
    }
    CmAddTrackToDeck(deck, id);
}

// Handles drops on a waveform only; a drop elsewhere does nothing here. Rows for the sample pads
// are taken in EvTrackDragFinish.
void MainDialog::EvDropListViewElement(LDroppedListViewElement& element)
{
    if (element.pListView == nullptr || element.pListView != GetVisibleLibraryGui().GetList())
        return;
    int ox = 0, oy = 0;
    LScreenOriginOfWindow(*this, ox, oy);
    const int deck = DeckUnderPoint(ox + element.x, oy + element.y);
    if (deck != kDeckNone)
        LoadDroppedRows(deck);
}

void MainDialog::EvTrackDragging(int x, int y)
{
    // All hover marks are cleared first, so at most one waveform is marked when this returns.
    for (DJDeckGUI& panel : m_deckPanels) {
        panel.EvDetailedHovering(false);
        panel.EvPreviewHovering(false);
    }
    for (int deck = kDeckA; deck <= kDeckB; ++deck)
        for (int control : { kDetailedWaveId, kOverviewWaveId })
            if (OverDeckControl(m_deckPanels[deck], control, x, y)) {
                control == kDetailedWaveId ? m_deckPanels[deck].EvDetailedHovering(true)
                                           : m_deckPanels[deck].EvPreviewHovering(true);
                return;
            }
}

// Ends a track drag: clears the drag and hover marks, then tries the decks, and after them the
// sample pads.
void MainDialog::EvTrackDragFinish(int x, int y)
{
    for (DJDeckGUI& panel : m_deckPanels) {
        panel.EvDragging(false);
        panel.EvDetailedHovering(false);
        panel.EvPreviewHovering(false);
    }
    bool overDeck = false;
    for (int deck = kDeckA; deck <= kDeckB; ++deck) {
        if (!OverDeckControl(m_deckPanels[deck], kDetailedWaveId, x, y) &&
            !OverDeckControl(m_deckPanels[deck], kOverviewWaveId, x, y))
            continue;
        // Set before the safety check, so a drop refused on an unsafe deck still counts as a deck
        // drop and does not fall through to the pads.
        overDeck = true;
        // In safe mode a deck that must not be touched gets a message to the window in place of a
        // load.
        if (m_consoleStrip.IsSafeMode() && m_consoleStrip.IsDeckActionUnsafe(deck)) {
            EvInterWinMessage(36, 0, 0);
            continue;
        }
        LoadDroppedRows(deck);
        return;
    }
    if (overDeck || !IsOverSoundClipList(x, y))
        return;
    // Unlike a deck, the pads take every selected item.
    for (LPlayItem* item : GetSelectedLibraryItems()) {
        const std::string path = item->GetPath();
        const std::string title = item->Attributes().GetParm("title", "Unknown");
        // The title is set only for a clip that was accepted. An item without a title is named
        // "Unknown".
        if (m_loading.clipAdder->AddClip(path.c_str()))
            m_loading.clipAdder->CmSetClipName(path.c_str(), title.c_str());
    }
}

namespace {

// Files dropped on the window reach the list they were meant for: the
// library's add-files job, the sample pads or the video list.
class WindowDropTargets final : public MainLibraryDropTarget {
public:
    explicit WindowDropTargets(MainDialog& main) : m_main(main) { }
    void EvFilesDroppedOnPlaylist(LDroppedFileData& files) override { m_main.EvFilesDroppedOnPlaylist(files); }
    void EvFilesDroppedOnSoundCliplist(LDroppedFileData& files) override
    {
        m_main.GetSampleList().EvFilesDroppedOnSoundCliplist(files);
    }
    void EvFilesDroppedOnVideoList(LDroppedFileData& files) override
    {
        m_main.GetVideo().EvFilesDroppedOnVideoList(files);
    }

private:
    MainDialog& m_main;
};

} // namespace

void MainDialog::InitWindowDropTargets()
{
    // The object stays owned by m_loading while the library keeps only the pointer passed below,
    // so it must live as long as that target is in use.
    m_loading.windowDrops = std::make_unique<WindowDropTargets>(*this);
    SetLibraryDropTarget(m_loading.windowDrops.get());
}

void MainDialog::AddDroppedFilesToLibrary(LDroppedFileData& files)
{
    // Through the library's own add-files job unless another target was
    // installed: without it a file dropped on a deck would never reach the
    // library and so never load.
    if (!m_loading.HasLibraryDrops())
        EvFilesDroppedOnPlaylist(files);
    else
        m_loading.libraryDrops->EvFilesDroppedOnPlaylist(files);
}

// Adds unknown files to the library first and then loads one track, because CmAddTrackToDeck needs
// a library id.
void MainDialog::DropFilesOnDeck(int deck, LDroppedFileData& files)
{
    // Only what the library does not hold yet is added: a track it holds
    // (opened again from the desktop) just loads, with no duplicate notice.
    std::vector<std::string> fresh;
    size_t count = 0;
    // count covers all dropped files and fresh only those the library lacks; comparing the two
    // picks the case below.
    for (LDroppedFilesIterator it(files); !it.Done(); it.Next(), ++count)
        if (FindTrackInLibrary(it.path, nullptr) < 0)
            fresh.push_back(it.path);
    // With three files, three unknown ones pass the original drop on, one unknown file goes in a
    // new drop of its own, and none at all skips the adding.
    if (fresh.size() == count) {
        AddDroppedFilesToLibrary(files);
    } else if (!fresh.empty()) {
        LDroppedFileData unknown = LDroppedFilesFromPaths(fresh);
        AddDroppedFilesToLibrary(unknown);
    }
    // The first supported file that the library now holds is loaded and ends the search; the
    // others are at most added.
    for (LDroppedFilesIterator it(files); !it.Done(); it.Next()) {
        const char* dot = std::strrchr(it.path, '.');
        // The text from the last dot counts as an extension only if no slash follows it. In
        // "/my.music/track" the dot belongs to the folder, so the file is skipped.
        if (dot == nullptr || std::strchr(dot, '/') != nullptr || !LGenSourceIsSupported(dot))
            continue;
        const int id = FindTrackInLibrary(it.path, nullptr);
        // A file that still has no id after the adding is passed over and the next one is tried.
        if (id >= 0) {
            CmAddTrackToDeck(deck, id);
            return;
        }
    }
}

void MainDialog::EvDropFiles(LDroppedFileData& files)
{
    int x = 0, y = 0;
    GetGlobalMouse(x, y);
    // The decks come first: a drop on a waveform never reaches the lists, whichever tab is
    // selected.
    if (const int deck = DeckUnderPoint(x, y); deck != kDeckNone) {
        DropFilesOnDeck(deck, files);
        return;
    }
    const bool libraryFloating = Shown(m_floatingPlaylist);
    const bool samplesFloating = Shown(m_floatingSamples);
    // The floating state and the selected tab are read at the moment of the drop. kNone ignores
    // the files.
    switch (trackloading::RouteFileDrop(libraryFloating, samplesFloating, SelectedTag())) {
    case trackloading::DropList::kLibrary: AddDroppedFilesToLibrary(files); break;
    case trackloading::DropList::kSamples: m_loading.libraryDrops->EvFilesDroppedOnSoundCliplist(files); break;
    case trackloading::DropList::kVideo: m_loading.libraryDrops->EvFilesDroppedOnVideoList(files); break;
    case trackloading::DropList::kNone: break;
    }
}
