/*
 * Sets up a library or video list in a window and turns what the user does there into messages for
 * another window. The Init call creates the list, its sorter and drag support and restores the
 * saved sort arrow; until it has succeeded, moving and relayout do nothing. Events then arrive
 * through the EvLV methods and SortCompleted, which look the list up again and pass rows, item
 * values or screen points to Notify. The audio and video classes differ in column tables, numeric
 * and editable columns and message numbers, and set these before the shared Init.
 */
#include "VListViewPlaylistHandler.h"

#include "LControlFlags.h"
#include "LListView.h"
#include "LUserSetting.h"
#include "LWindow.h"
#include "VLibraryRows.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The order must match libraryrows::Column, whose values are used as column numbers here: Play
// Count is 5, Feed To is 8. The entry with a null title closes the table.
constexpr LVColDynamicGlobal kAudioColumns[] = {
    { "Title", 20, 1, true },    { "Comment", 20, 1, false }, { "Artist", 19, 1, false },
    { "Album", 19, 1, false },   { "Length", 10, 1, false },  { "Play Count", 10, 1, false },
    { "BPM", 9, 1, false },      { "Deck", 7, 1, false },     { "Feed To", 7, 1, false },
    { nullptr, 0, 0, false },
};
// Columns 1 and 5 are the ones InitAudioPlaylistHandler makes editable, 8 is the Feed To
// drop-down; keep them in step with the table above.
constexpr LVExtCol kAudioCellKinds[] = { { 1, 4 }, { 5, 4 }, { 8, 2 }, { -1, 0 } };

// Video columns have numbers of their own: Play Count is 3 here, not 5, so libraryrows::Column
// must not be used for them.
constexpr LVColDynamicGlobal kVideoColumns[] = {
    { "Title", 20, 1, true }, { "Comment", 20, 1, false }, { "Length", 10, 1, false },
    { "Play Count", 10, 1, false }, { nullptr, 0, 0, false },
};
constexpr LVExtCol kVideoCellKinds[] = { { 1, 4 }, { 3, 4 }, { -1, 0 } };

// The docked and the floating library lists show one library in one order:
// they keep one sort, in the docked list's section. Other lists keep theirs
// in their own section.
const char* SortSection(const LVColDynamicGlobal* columns, const std::string& section)
{
    // The table's address decides, not its content. Otherwise the result points into section, so
    // it is valid only while that string lives unchanged.
    return columns == kAudioColumns ? "LVAudioPlaylist" : section.c_str();
}

bool SettingOn(const char* name)
{
    char value[260] = "";
    _LUserSettingGetString("Settings", name, "", value);
    // Only an empty value or one that starts with '0' is off; any other text is on.
    return value[0] && value[0] != '0';
}

} // namespace

// Without a list the column is -1, which neither the audio nor the video setup lists as numeric,
// so the texts are compared.
int VListViewSorterNumeric::LVCompareFunc(LListViewSorter*, const char* a, const char* b)
{
    const int column = pListView ? pListView->GetSortColumn() : -1;
    for (int numeric : numericColumns)
        if (numeric == column)
            return libraryrows::CompareNumeric(a, b);
    return libraryrows::CompareText(a, b);
}

// Must choose as LVCompareFunc does for the same column, or sorting by keys and sorting by
// comparison would give different orders.
LListKeyKind VListViewSorterNumeric::LVSortKeyKind(int column) const
{
    for (int numeric : numericColumns)
        if (numeric == column)
            return LListKeyKind::kNumber; // CompareNumeric's order
    return LListKeyKind::kText;           // CompareText's order
}

int64_t VListViewSorterNumeric::LVSortNumber(const char* text) const
{
    // The same reading CompareNumeric uses, so the keys order the rows as it would.
    return libraryrows::ReadDigits(text);
}

VListViewPlaylistHandler::~VListViewPlaylistHandler() = default;

void VListViewPlaylistHandler::InitListViewPlaylistHandler(const LVColDynamicGlobal* columns,
                                                           const LVExtCol* cellKinds, int, const char* section,
                                                           LWindow* window, int listId, LWindow* notifyWindow,
                                                           LPlayList* playlist)
{
    iListId = listId;
    pWindow = window;
    // A null notifyWindow or playlist keeps the one given before.
    if (notifyWindow)
        pNotify = notifyWindow;
    if (playlist)
        pPlaylist = playlist;
    // All three are needed to create the list. Once it exists, a further call only replaces the
    // stored id and pointers.
    if (!pNotify || !pPlaylist || !pWindow || bCreated)
        return;
    pColumns = columns;
    sSection = section ? section : "";
    LListFlags flags;
    flags.sortable = 1;
    pWindow->AddList(listId, 0, 0, 100, 100, flags);
    pWindow->LVInit(listId, columns, sSection.c_str(), this, cellKinds, false);
    if (LListView* list = GetList())
        list->SetRowsInShownOrder(true); // the rows' order is the playlist's order
    LVSorterInit(*pWindow, listId);
    if (LListView* list = GetList()) {
        list->SetSortable(true);
        // The list comes back in the order it was saved in, which is the
        // order of the last sort: the header says so again.
        char column[kSettingValueBytes] = "", order[kSettingValueBytes] = "";
        // SortCompleted writes these two values to the same section. Only "1" and "2" count as a
        // saved order; anything else is treated as unsorted.
        _LUserSettingGetString(SortSection(pColumns, sSection), kSortColumnSetting, "", column);
        _LUserSettingGetString(SortSection(pColumns, sSection), kSortOrderSetting, "", order);
        // Without one the rows are in the order they were added: no arrow,
        // and a first click sorts ascending.
        if (column[0] != 0 && (std::strcmp(order, "1") == 0 || std::strcmp(order, "2") == 0))
            list->SetSortState(std::atoi(column), order[0] == '1');
        else
            list->SetSortState(-1, true);
    }
    LVDragInit(*pWindow, listId);
    pWindow->HandleControlEvent(uint32_t(LFourChar("LVdc")), listId, kCmdDoubleClick);
    pWindow->HandleControlEvent(uint32_t(LFourChar("LVrc")), listId, kCmdContextClick);
    pWindow->HandleControlEvent(uint32_t(LFourChar("LVsc")), listId, kCmdSelectionChanged);
    // Set last: MoveListViewPixels, both relayout methods and the destroy method return at once
    // while it is false.
    bCreated = true;
}

void VListViewPlaylistHandler::DestroyListViewPlaylistHandler()
{
    if (!bCreated || !pWindow)
        return;
    // Drag support goes before the list it was set up on. With bCreated cleared, a second call
    // does nothing and a later Init can create the list again.
    LVDragDestroy(*pWindow, iListId);
    pWindow->LVDestroy(iListId, sSection.c_str());
    bCreated = false;
}

LListView* VListViewPlaylistHandler::GetList() const
{
    // Looked up on each call, not kept, so callers must test for null.
    return pWindow ? LListView::GetListView(*pWindow, iListId) : nullptr;
}

void VListViewPlaylistHandler::MoveListViewPixels(int x, int y, int width, int height)
{
    if (!bCreated)
        return;
    char saved[260] = "";
    _LUserSettingGetString(sSection.c_str(), "Col1", "", saved);
    // The section is passed on only when its Col1 is set and not negative; otherwise the list is
    // laid out from the column table alone.
    if (saved[0] && std::atoi(saved) >= 0)
        pWindow->LVMovePixels(iListId, pColumns, x, y, width, height, sSection.c_str());
    else
        pWindow->LVMovePixels(iListId, pColumns, x, y, width, height);
}

void VListViewPlaylistHandler::RelayoutListView()
{
    if (!bCreated)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    pWindow->GetControlPixels(iListId, x, y, width, height);
    // Moves the list to the rectangle it already has, for the layout alone. The section is passed
    // here without looking at Col1, unlike in MoveListViewPixels.
    pWindow->LVMovePixels(iListId, pColumns, x, y, width, height, sSection.c_str());
}

void VListViewPlaylistHandler::RelayoutListViewAndUpdateColumns()
{
    if (!bCreated)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    pWindow->GetControlPixels(iListId, x, y, width, height);
    MoveListViewPixels(x, y, width, height);
}

void VListViewPlaylistHandler::Notify(int id, long a, long b)
{
    if (pNotify)
        pNotify->SendInterWinMessage(id, a, b);
}

void VListViewPlaylistHandler::EvLVDragStart(int)
{
    Notify(kMessageDragStart, 0, 0);
}

void VListViewPlaylistHandler::EvLVDragMove(int, int screenX, int screenY)
{
    Notify(kMessageDragMove, screenX, screenY);
}

void VListViewPlaylistHandler::EvLVDragEnd(int, int screenX, int screenY, bool droppedOrCancelled)
{
    // Rows another target took, or a cancelled drag, must not load twice.
    if (droppedOrCancelled)
        Notify(kMessageDragEnd, kNoDropPoint, kNoDropPoint);
    else
        Notify(kMessageDragEnd, screenX, screenY);
}

void VListViewPlaylistHandler::EvLVButtonDown(int)
{
    if (pNotify)
        pNotify->SendCommand(kCmdButtonDown);
}

void VListViewPlaylistHandler::EvLVButtonUp(int)
{
    if (pNotify)
        pNotify->SendCommand(kCmdButtonUp);
}

void VListViewPlaylistHandler::SortCompleted()
{
    // A list without a section saves no sort, not even the audio one that has a shared section,
    // but its sort message is still sent below.
    if (LListView* list = GetList(); list && !sSection.empty()) {
        LUserSettingBatch both;
        const char* section = SortSection(pColumns, sSection);
        LUserSettingSetString(section, kSortColumnSetting, std::to_string(list->GetSortColumn()).c_str());
        LUserSettingSetString(section, kSortOrderSetting, std::to_string(list->GetSortOrder()).c_str());
    }
    // A sort during an edit makes the editor's row number stale; EvLVEditTextChanged reads this
    // flag to find the row again.
    if (bEditing)
        bSortedWhileEditing = true;
    Notify(iSortMessage, 0, 0);
}

void VListViewPlaylistHandler::EvLVEditInitData(int, int, int)
{
    bEditing = true;
    // 0 tells that an edit began; EvLVEditTextChanged sends 1 when it ends.
    Notify(kMessageEditState, 0, 0);
}

bool VListViewPlaylistHandler::EvLVEditTextChanged(int, int row, int column, const char* text)
{
    bEditing = false;
    LListView* list = GetList();
    if (bSortedWhileEditing) {
        // The rows moved under the editor: the edited row is the selected one.
        bSortedWhileEditing = false;
        row = list ? list->GetCurSel() : -1;
    }
    const LListRow* r = list && row >= 0 ? list->RowAt(row) : nullptr;
    // A row that is gone, or whose item value is negative, gets no edit message, but the end of
    // the edit is still reported.
    if (r && int32_t(r->ItemData()) >= 0) {
        // Each editable column has its own message; a slot holding a negative column is unused.
        // The message carries the row, not the item value.
        for (int k = 0; k < 2; ++k)
            if (iEditColumn[k] == column && iEditColumn[k] >= 0)
                Notify(iEditMessage[k], row, reinterpret_cast<long>(text));
    }
    Notify(kMessageEditState, 1, 0);
    return true;
}

void VListViewPlaylistHandler::EvLVDropDownInitData(int, int column, int)
{
    if (column != libraryrows::kFeedTo)
        return;
    // EvLVDropDownSelectionChanged compares these exact texts, and FormatCell shows the same deck
    // names, so change them together.
    LVDropDownAddString("None");
    LVDropDownAddString("Deck A");
    LVDropDownAddString("Deck B");
}

void VListViewPlaylistHandler::EvLVDropDownSelectionChanged(int, int row, int column, int, const char* text)
{
    LListView* list = GetList();
    if (!list || column != libraryrows::kFeedTo || !list->RowAt(row))
        return;
    list->SetColumnString(row, column, text);
    const std::string value = text ? text : "";
    // "None", a null text and anything unknown all become kFeedToNone. Unlike an edit, this
    // message names the item by its row value, so it does not depend on where the row stands.
    const long deck = value == "Deck A" ? 0 : (value == "Deck B" ? 1 : kFeedToNone);
    Notify(kMessageFeedTo, long(list->RowAt(row)->ItemData()), deck);
}

void VListViewPlaylistHandler::EvLVDragFinish(int, int targetRow)
{
    LListView* list = GetList();
    if (!list || list->GetCount() == 0)
        return;
    int first = -1;
    for (int i = 0; i < list->GetCount() && first < 0; ++i)
        if (list->GetSel(i))
            first = i;
    if (first < 0)
        return;
    // A drop outside the rows counts as one on the last: with 10 rows, targets -1 and 12 both
    // become 9. The list is not empty here, so the result is a real row.
    if (targetRow < 0 || targetRow >= list->GetCount())
        targetRow = list->GetCount() - 1;
    // Only the first selected row is sent, even when several are selected.
    Notify(iDropMessage, first, targetRow);
}

// ---- audio and video column sets

const LVColDynamicGlobal* VAudioPlaylistHandler::Columns()
{
    return kAudioColumns;
}

void VAudioPlaylistHandler::InitAudioPlaylistHandler(const char* section, LWindow* window, int listId,
                                                     LWindow* notifyWindow, LPlayList* playlist)
{
    // Set before the shared Init, so the sorter and the editor find their columns as soon as the
    // list exists.
    numericColumns = { libraryrows::kPlayCount, libraryrows::kBPM };
    iEditColumn[0] = libraryrows::kComment;
    iEditMessage[0] = kMessageComment;
    iEditColumn[1] = libraryrows::kPlayCount;
    iEditMessage[1] = kMessagePlayCount;
    InitListViewPlaylistHandler(kAudioColumns, kAudioCellKinds, 0, section, window, listId, notifyWindow, playlist);
    // GetList is null without a window or a list, so window can be used below.
    if (!GetList())
        return;
    window->LVSetStyleDefaultText(listId, kEmptyText);
    ShowFeedToColumn(SettingOn("FeedTo"));
}

void VAudioPlaylistHandler::ShowFeedToColumn(bool show)
{
    if (LWindow* window = GetListWindow())
        window->LVShowColumn(GetListId(), libraryrows::kFeedTo, show);
}

void VVideoPlaylistHandler::InitVideoPlaylistHandler(const char* section, LWindow* window, int listId,
                                                     LWindow* notifyWindow, LPlayList* playlist)
{
    // Plain numbers from kVideoColumns: 3 is Play Count, 1 is Comment. The sort and drop messages
    // are replaced too, which the audio setup leaves as they are.
    numericColumns = { 3 };
    iEditColumn[0] = 1;
    iEditMessage[0] = 49;
    iEditColumn[1] = 3;
    iEditMessage[1] = 56;
    iSortMessage = 71;
    iDropMessage = 68;
    InitListViewPlaylistHandler(kVideoColumns, kVideoCellKinds, 0, section, window, listId, notifyWindow, playlist);
}
