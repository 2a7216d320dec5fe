/*
 * Shows the library as a list above a search panel and passes drops, messages and most commands to
 * the parent window. A refresh filters the tracks by the search text and gives each row its
 * track's order as value; cells are formatted when read. The selection lives apart from the rows,
 * in a vector indexed by order that the windows of this class share: changes in the list are
 * written to it and a refresh reads it back. ResizeTrackSelectionVector must size it first, since
 * orders outside it are ignored.
 */
#include "VAudioLibraryGui.h"

#include "LListView.h"
#include "LPlayList.h"
#include "LTextCopy.h"
#include "VBottomPanelButtons.h"
#include "VLibraryRows.h"

#include <cstdio>

namespace {

std::vector<uint8_t>& Selection()
{
    static std::vector<uint8_t> selection;
    return selection;
}

libraryrows::SearchIndex& LibrarySearchIndex()
{
    static libraryrows::SearchIndex index;
    return index;
}

// Empty until SetKeyTextLookup gives it a function, so it must be tested before use: calling an
// empty std::function throws.
std::function<std::string(int)>& KeyTextLookup()
{
    static std::function<std::string(int)> lookup;
    return lookup;
}

constexpr int kCmdAddMusicFiles = 1397;
constexpr int kMessageSelectedRow = 59;

} // namespace

VAudioLibraryGui::VAudioLibraryGui(int listId, const char* section)
    : LEmbeddedWindow(false, false), iListId(listId), sSection(section ? section : "")
{
}

VAudioLibraryGui::~VAudioLibraryGui()
{
    DestroyPanel();
}

bool VAudioLibraryGui::Init(LWindow& parent, LPlayList& library)
{
    SetPlaylist(&library);
    return LEmbeddedWindow::Init(parent);
}

void VAudioLibraryGui::DestroyPanel()
{
    if (GetRootView() != nullptr)
        Destroy();
}

void VAudioLibraryGui::BindPlaylist(LWindow&, LPlayList& playlist)
{
    SetPlaylist(&playlist);
    // Bound after the panel was made: the list is made now.
    if (GetRootView() != nullptr && GetList() == nullptr) {
        InitAudioPlaylistHandler(sSection.c_str(), this, iListId, this, &playlist);
        UpdateDefaultListviewText();
        RelayoutWindow();
        RefreshLibraryList();
    }
}

// The panel comes first because the empty text depends on the search box in it. The two flags
// record what was made, so that DestroyDialog undoes only that.
void VAudioLibraryGui::InitDialog()
{
    bBottomPanelMade = bottomPanel.Init(*this);
    InitAudioPlaylistHandler(sSection.c_str(), this, iListId, this, nullptr);
    UpdateDefaultListviewText();
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);
    bDropsTaken = DragDropInit(*this);
}

void VAudioLibraryGui::EvDropFiles(LDroppedFileData& data)
{
    if (LWindow* parent = GetParentWindow())
        parent->SendInterWinMessage(kMessageFilesDropped, reinterpret_cast<long>(&data), 0);
}

// Takes things down in the reverse of InitDialog's order and clears the flags, so a second run
// does not release the panel or the drops again.
void VAudioLibraryGui::DestroyDialog()
{
    if (bDropsTaken)
        DragDropDestroy(*this);
    bDropsTaken = false;
    InterWinMessageHandlerDestroy();
    DestroyListViewPlaylistHandler();
    if (bBottomPanelMade)
        bottomPanel.Destroy();
    bBottomPanelMade = false;
}

// The list takes the height the panel leaves. In a window no higher than the panel it gets 0 and
// the panel sits at the top. The strip stays free even if the panel was not made.
void VAudioLibraryGui::LayoutControls(int, int, int width, int height)
{
    const int listHeight = height > kBottomPanelPixels ? height - kBottomPanelPixels : 0;
    if (bBottomPanelMade)
        bottomPanel.MovePixels(0, listHeight, width, kBottomPanelPixels);
    MoveListViewPixels(0, 0, width, listHeight);
}

void VAudioLibraryGui::EnableControls()
{
    if (!bBottomPanelMade)
        return;
    LListView* list = GetList();
    bottomPanel.bHasSelection = list && list->GetSelCount() > 0;
    bottomPanel.bHasRows = list && list->GetCount() > 0;
    bottomPanel.EnableControls();
}

void VAudioLibraryGui::Command(int id, int)
{
    if (id == iListId)
        return;
    if (id == kCmdSelectionChanged) {
        UpdatePlayitemSelection();
    } else if (LWindow* parent = GetParentWindow()) {
        parent->SendCommand(id);
    }
    EnableControls();
}

void VAudioLibraryGui::EvInterWinMessage(int id, long a, long b)
{
    LWindow* parent = GetParentWindow();
    if (!parent)
        return;
    // Only the empty text changes here, not the rows; the message still goes on to the parent
    // below.
    if (id == kMessageSearchChanged)
        UpdateDefaultListviewText();
    // b is a row index, which changes its meaning when rows are filtered or sorted, so the parent
    // gets the track's order instead, or -1 when there is no such row.
    if (id == kMessageSelectedRow) {
        LListView* list = GetList();
        const LListRow* row = list ? list->RowAt(int(b)) : nullptr;
        parent->SendInterWinMessage(id, a, row ? long(int32_t(row->ItemData())) : -1);
        return;
    }
    parent->SendInterWinMessage(id, a, b);
}

std::string VAudioLibraryGui::GetSearchText() const
{
    if (!bBottomPanelMade)
        return std::string();
    char text[VBottomPanel::kSearchBytes] = "";
    bottomPanel.GetText(VBottomPanel::kSearchInputId, text, sizeof text);
    std::string search = text;
    const std::size_t first = search.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return search.substr(first, search.find_last_not_of(" \t") - first + 1);
}

void VAudioLibraryGui::SetSearchText(const char* text)
{
    if (bBottomPanelMade)
        bottomPanel.SetText(VBottomPanel::kSearchInputId, text ? text : "");
}

void VAudioLibraryGui::RefreshLibraryList()
{
    LListView* list = GetList();
    LPlayList* library = GetPlaylist();
    if (!list || !library)
        return;
    // Many new rows (an import's end, a search cleared on a big library)
    // reach the view over several turns of the loop, so the window answers
    // keys and draws meanwhile.
    list->SetRowsHandedInParts(true);
    list->BeginRefill();
    // Held during the refill: a selection change reported meanwhile would otherwise make
    // UpdatePlayitemSelection overwrite the remembered selection from a half-filled list.
    bRefreshing = true;
    const std::string search = libraryrows::FoldCase(GetSearchText());
    // The cells are made as the view first reads them: a key typed in the
    // search box of a 500,000-track library would otherwise format every
    // row again. A row's value is its track's order, which sorts keep true.
    // The source only reads the library (FindByOrder's index is built by its
    // first call), so a sort may make a column's cells on several threads.
    list->SetCellSource(
        [this](const LListRow& row, int column, std::string& text) {
            // The playlist is asked for at each cell, not captured, because cells can be read
            // after this function has returned. When the track is not found, text is left as it
            // was.
            const LPlayList* shown = GetPlaylist();
            if (const LPlayItem* item = shown != nullptr ? shown->FindByOrder(int32_t(row.ItemData())) : nullptr)
                libraryrows::FormatCell(*item, column, text);
        },
        true);
    const std::vector<bool> found = LibrarySearchIndex().Matches(*library, search);
    std::vector<bool> selected; // by row index
    // Row index and order differ as soon as the search hides a track: with matches at orders 1 and
    // 4, row 1 is order 4. Each added row must push exactly one entry, or the selection lands on
    // the wrong rows.
    const auto add = [&](int32_t order) {
        list->AddRowMadeLater(uint32_t(order));
        selected.push_back(IsTrackSelected(order));
    };
    if (library->ItemsInOrderIfChainIs() != nullptr) {
        // The chain holds orders 0 to n-1 in turn: no item is read.
        for (std::size_t at = 0; at < found.size(); ++at)
            if (found[at])
                add(int32_t(at));
    } else {
        std::size_t at = 0;
        for (const LPlayItem* item = library->GetFirst(); item; item = item->next)
            if (found[at++])
                add(item->GetOrder());
    }
    // Selected as the view takes the rows, in one change: rows it keeps
    // selected cost nothing.
    list->EndRefill([&selected](int i) { return selected[std::size_t(i)]; });
    bRefreshing = false;
    UpdateDefaultListviewText();
    EnableControls();
}

void VAudioLibraryGui::UpdateDefaultListviewText()
{
    LListView* list = GetList();
    if (!list)
        return;
    if (!GetSearchText().empty()) {
        list->SetEmptyText(kNoTracksFoundText);
        return;
    }
    const std::string key = KeyTextLookup() ? KeyTextLookup()(kCmdAddMusicFiles) : std::string();
    if (key.empty()) {
        list->SetEmptyText(kEmptyText);
        return;
    }
    char text[LListView::kTextBytes];
    std::snprintf(text, sizeof text, kEmptyTextWithKey, key.c_str());
    list->SetEmptyText(text);
}

// itemId is a track's order, the value its row carries. A track hidden by the search has no row,
// and then nothing is changed.
void VAudioLibraryGui::UpdateDeckColumn(int itemId, int deck, bool add)
{
    LListView* list = GetList();
    if (!list || itemId < 0)
        return;
    // An item is shown in one row at most.
    const int index = list->FindItemData(uint32_t(itemId));
    if (const LListRow* row = list->RowAt(index))
        list->SetColumnString(index, libraryrows::kDeck,
                              libraryrows::UpdateDeckCell(row->Text(libraryrows::kDeck), deck, add).c_str());
}

// Clearing comes before marking. With orders 0 and 2 remembered and a search that shows 2 and 3,
// selecting only 3 clears 2 and 3, then sets 3, and leaves 0 and 3 remembered.
void VAudioLibraryGui::UpdatePlayitemSelection()
{
    LListView* list = GetList();
    LPlayList* library = GetPlaylist();
    if (bRefreshing || !list || !library)
        return;
    // Rows shown now take the list's state; items hidden by the search keep
    // theirs. Without a search every row is shown, so the memory becomes the
    // selection.
    if (GetSearchText().empty()) {
        CmResetTrackSelection();
    } else {
        for (int i = 0; i < list->GetCount(); ++i)
            if (const LListRow* row = list->RowAt(i))
                SetTrackSelected(int32_t(row->ItemData()), false);
    }
    for (const int i : list->GetSelectedIndexes())
        if (const LListRow* row = list->RowAt(i))
            SetTrackSelected(int32_t(row->ItemData()), true);
}

void VAudioLibraryGui::CmResetTrackSelection()
{
    // The entries are zeroed, not removed: in an emptied vector SetTrackSelected would find no
    // place for an order and ignore it.
    std::fill(Selection().begin(), Selection().end(), uint8_t(0));
}

// The opposite direction to UpdatePlayitemSelection: the rows take their state from the remembered
// selection. bRefreshing stops the change from being written back while it is under way.
void VAudioLibraryGui::CmReorderTrackSelection()
{
    LListView* list = GetList();
    if (!list)
        return;
    bRefreshing = true;
    list->SetSelEach([list](int i) {
        const LListRow* row = list->RowAt(i);
        return row && IsTrackSelected(int32_t(row->ItemData()));
    });
    bRefreshing = false;
}

void VAudioLibraryGui::ScrollUp()
{
    if (LListView* list = GetList())
        list->ScrollUp();
}

void VAudioLibraryGui::ScrollDown()
{
    if (LListView* list = GetList())
        list->ScrollDown();
}

void VAudioLibraryGui::ResizeTrackSelectionVector(std::size_t count)
{
    std::vector<uint8_t>& selection = Selection();
    if (selection.size() == count)
        return;
    // A new count clears everything, because an entry belongs to a track only through its order
    // and old marks could fall on other tracks. Orders beyond kMaxSelectionEntries get no entry
    // and read as not selected.
    selection.assign(std::min(count, kMaxSelectionEntries), uint8_t(0));
}

bool VAudioLibraryGui::IsTrackSelected(int order)
{
    const std::vector<uint8_t>& selection = Selection();
    return order >= 0 && std::size_t(order) < selection.size() && selection[std::size_t(order)] != 0;
}

void VAudioLibraryGui::SetTrackSelected(int order, bool selected)
{
    std::vector<uint8_t>& selection = Selection();
    if (order >= 0 && std::size_t(order) < selection.size())
        selection[std::size_t(order)] = selected ? 1 : 0;
}

std::size_t VAudioLibraryGui::TrackSelectionSize()
{
    return Selection().size();
}

// An empty text already on display stays until UpdateDefaultListviewText runs again. Passing an
// empty function brings back the text without a key.
void VAudioLibraryGui::SetKeyTextLookup(std::function<std::string(int command)> lookup)
{
    KeyTextLookup() = std::move(lookup);
}
