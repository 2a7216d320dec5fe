/*
 * Keeps the rows of the sample list and stands between them and the parent window. The rows form a
 * singly linked list from pFirst that this class owns, and a row's iClipId is its position,
 * renumbered by RefreshSoundClipList after a removal or move. Row messages arrive in
 * EvInterWinMessage, which updates the selection or applies the safe live mode and then tells the
 * parent; play and stop from the parent come in the same way and only change the row's look.
 * Changes of the rows or the search end in EvUpdateLayout, which sizes the content and places the
 * visible rows.
 */
#include "VSoundClipGUI.h"

#include "LKey.h"
#include "LMenu.h"
#include "SoundClip.h"

#include <string>

namespace {


// ASCII letters folded; the search boxes are typed in for titles of files.
std::string Lowered(const char* text)
{
    // Bytes outside A to Z stay as they are, so accented letters match only in the same case. The
    // text must not be null.
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The first entry for the command wins; a null table or a command without an entry gives an empty
// key.
LKey KeyOf(const LKeyToCommandMap* keys, unsigned long count, int command)
{
    for (unsigned long i = 0; keys != nullptr && i < count; ++i)
        if (keys[i].command == command)
            return keys[i].key;
    return LKey();
}

} // namespace

// Shared by all instances: it picks the dock or undock item in the context menu of every list, not
// just of one.
bool VSoundClipGUI::bIsFloating = false;

VSoundClipGUI::VSoundClipGUI() : LEmbeddedWindow(false, true) { }

VSoundClipGUI::~VSoundClipGUI()
{
    // The rows go first, while the window they were created in still exists.
    ClearAllClips();
    Destroy();
}

bool VSoundClipGUI::Init(LWindow& parent)
{
    // The scroll view's own wheel handling is off because ScrollByWheel does the scrolling, both
    // for the list and for wheel messages from the rows.
    GetScrollView().bWheelScrolling = false;
    return LEmbeddedWindow::Init(parent);
}

void VSoundClipGUI::InitDialog()
{
    PaintBackgroundInit(*this);
    MouseHandlerInit(*this);
    // The VSoundClipItem ids come from the rows, the plain ones from outside. A case added to
    // EvInterWinMessage needs its id here as well.
    for (int id : { VSoundClipItem::kMessagePlay, VSoundClipItem::kMessageStop, VSoundClipItem::kMessageVolume,
                    VSoundClipItem::kMessageLoop, VSoundClipItem::kMessageSelect, VSoundClipItem::kMessageSync,
                    VSoundClipItem::kMessagePitch, VSoundClipItem::kMessageToggleSelect,
                    VSoundClipItem::kMessageRangeSelect, kMessagePlay, kMessageStop, kMessageAdd, kMessageAddClip,
                    VSoundClipItem::kMessageWheel })
        HandleInterWinMessage(*this, id);
}

void VSoundClipGUI::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
    MouseHandlerDestroy();
    PaintBackgroundDestroy();
}

// ---- rows -----------------------------------------------------------------

int VSoundClipGUI::GetRowCount() const
{
    int n = 0;
    for (const VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        ++n;
    return n;
}

// Walking the links instead of the rows makes the empty list no special case: tail then still
// points at pFirst.
bool VSoundClipGUI::AppendRow(VSoundClipItem* row)
{
    VSoundClipItem** tail = &pFirst;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = row;
    row->Repaint();
    EvUpdateLayout();
    return true;
}

// The new id is the row count, which fits as long as the ids run from 0 without gaps: with rows 0,
// 1 and 2 the new one is 3. The row is not in the list until AppendRow links it, so a caller that
// gives up before that has to delete it. Null when the list is full, has no window, or the row's
// Init fails.
VSoundClipItem* VSoundClipGUI::NewRow()
{
    const int count = GetRowCount();
    if (count >= kMaxClips || GetRootView() == nullptr)
        return nullptr;
    auto* row = new VSoundClipItem(unsigned(count));
    if (!row->Init(*this)) {
        delete row;
        return nullptr;
    }
    return row;
}

bool VSoundClipGUI::AddSoundClip(const char* title)
{
    VSoundClipItem* row = NewRow();
    if (row == nullptr)
        return false;
    // A null or empty title leaves the row with the title it was created with.
    if (title != nullptr && title[0] != 0)
        row->SetTitle(title);
    return AppendRow(row);
}

bool VSoundClipGUI::AddSoundClip(const SoundClip* clip)
{
    if (clip == nullptr)
        return false;
    VSoundClipItem* row = NewRow();
    if (row == nullptr)
        return false;
    if (!clip->title.empty())
        row->SetTitle(clip->title.c_str());
    // Only title, loop and volume come from the clip; a clip added this way is not marked as
    // playing.
    row->bLoop = clip->loop;
    row->SetVolumeLevel(clip->volume);
    return AppendRow(row);
}

// Copies the play, loop, sync and pitch lock states too, so a row can be mirrored from another
// list while it plays. The selection is left out; CmUpdateSelection brings it over.
bool VSoundClipGUI::AddSoundClip(const VSoundClipItem* other)
{
    if (other == nullptr)
        return false;
    VSoundClipItem* row = NewRow();
    if (row == nullptr)
        return false;
    row->bPlaying = other->bPlaying;
    row->bStopped = other->bStopped;
    row->bLoop = other->bLoop;
    row->bSync = other->bSync;
    row->bPitchLock = other->bPitchLock;
    row->SetVolumeLevel(other->GetVolumeLevel());
    if (other->GetTitle()[0] != 0)
        row->SetTitle(other->GetTitle());
    return AppendRow(row);
}

// The caller has to unlink the row first, as its next pointer is gone afterwards.
void VSoundClipGUI::DeleteRow(VSoundClipItem* row)
{
    row->Destroy();
    delete row;
}

// Empties the list without telling the parent, unlike RemoveAllClips, and also takes playing rows
// in safe live mode.
void VSoundClipGUI::ClearAllClips()
{
    while (pFirst != nullptr) {
        VSoundClipItem* row = pFirst;
        pFirst = row->next;
        DeleteRow(row);
    }
    // The destructor may come here when there is no window, and then there is nothing to lay out.
    if (GetRootView() != nullptr)
        EvUpdateLayout();
}

// Makes id and position agree again. After row 1 of 0, 1, 2 is removed, the old row 2 becomes 1,
// so an id or range kept from before may now mean another row.
void VSoundClipGUI::RefreshSoundClipList()
{
    unsigned id = 0;
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next) {
        row->iClipId = id++;
        row->Repaint();
    }
    EvUpdateLayout();
}

// The scroll bar takes its pixels only when the content is taller than the page, so the result
// depends on the content height set last.
int VSoundClipGUI::LayoutWidth() const
{
    auto& view = const_cast<VSoundClipGUI*>(this)->GetScrollView();
    int width = view.GetPageWidthPixels();
    if (view.iContentHeight > view.GetPageHeightPixels())
        width -= kScrollBarPixels;
    return width;
}

void VSoundClipGUI::EvUpdateLayout()
{
    // Hidden rows take no height, so a search shortens the scroll range.
    const int height = ContentHeightFor(GetVisibleClipAmount());
    int contentWidth = 0, contentHeight = 0;
    GetContentSize(contentWidth, contentHeight);
    if (contentHeight != height)
        SetContentSize(LayoutWidth(), height);
    // The width is asked for again, because the new content height may have brought or removed the
    // scroll bar.
    LayoutControls(0, 0, LayoutWidth(), GetScrollView().GetPageHeightPixels());
    LPaintBackground::Update();
}

void VSoundClipGUI::LayoutControls(int x, int y, int width, int)
{
    // Not placed yet: the owner's first move lays the rows out.
    if (width <= 2)
        return;
    // Counts visible rows only, so they close up. At x 0, y 0 and width 300 the third visible row
    // gets x 1, width 298 and y 1 + 2 * kRowHeight.
    int k = 0;
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next) {
        if (!row->bVisible)
            continue; // a hidden row keeps its place
        row->iPlacedX = x + 1;
        row->iPlacedY = y + 1 + kRowHeight * k;
        row->iPlacedWidth = width - 2;
        row->iPlacedHeight = kRowHeight;
        row->MovePixels(row->iPlacedX, row->iPlacedY, row->iPlacedWidth, row->iPlacedHeight);
        ++k;
    }
    LPaintBackground::UpdateIfResized();
}

// Shows the rows whose title contains the text: "bass" finds "Deep BASS loop". An empty text is
// found in each title and so shows all rows again, while null leaves the filter as it is.
// Selection is untouched, so a selected row that gets hidden still counts as selected and is still
// removed by RemoveSelectedClips.
void VSoundClipGUI::EvRefreshSearch(const char* text)
{
    if (text == nullptr)
        return;
    const std::string wanted = Lowered(text);
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next) {
        row->bVisible = Lowered(row->GetTitle()).find(wanted) != std::string::npos;
        row->ShowWindow(row->bVisible);
    }
    EvUpdateLayout();
}

int VSoundClipGUI::GetVisibleClipAmount() const
{
    int n = 0;
    for (const VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        n += row->bVisible ? 1 : 0;
    return n;
}

int VSoundClipGUI::GetSelectedClipAmount() const
{
    int n = 0;
    for (const VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        n += row->bSelected ? 1 : 0;
    return n;
}

// Finds a row by its current id, hidden or not; null when no row has it. The methods below rely on
// this to ignore unknown ids.
VSoundClipItem* VSoundClipGUI::GetSoundClip(unsigned id) const
{
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        if (row->iClipId == id)
            return row;
    return nullptr;
}

int VSoundClipGUI::GetFirstSelectedClipID() const
{
    for (const VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        if (row->bSelected)
            return int(row->iClipId);
    return -1;
}

bool VSoundClipGUI::IsClipPlaying(unsigned id) const
{
    const VSoundClipItem* row = GetSoundClip(id);
    return row != nullptr && row->bPlaying;
}

// ---- row states -------------------------------------------------------------

void VSoundClipGUI::SetPlay(unsigned id)
{
    // Changes the row only and sends nothing, so a play message from the parent is not echoed back
    // to it.
    if (id >= unsigned(kMaxClips))
        return;
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bPlaying = true;
        row->bStopped = false;
        row->EnableControls();
    }
}

void VSoundClipGUI::SetStop(unsigned id)
{
    if (id >= unsigned(kMaxClips))
        return;
    StopClip(id);
}

void VSoundClipGUI::StopClip(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bPlaying = false;
        row->bStopped = true;
        row->EnableControls();
    }
}

void VSoundClipGUI::StopAllPlayingClips()
{
    // Unlike StopClip this reports each stopped row to the parent. The row is marked stopped
    // before the send, so the receiver already finds it in its new state.
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next) {
        if (!row->bPlaying)
            continue;
        row->bPlaying = false;
        row->bStopped = true;
        row->EnableControls();
        SendParentInterWinMessage(kMessageStop, long(row->iClipId), 0);
    }
}

void VSoundClipGUI::ResetSync(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bSync = false;
        row->bPitchLock = false;
        row->Repaint();
    }
}

// Flips the flag instead of setting it, so two calls cancel out. EvInterWinMessage uses this and
// RevertClipPitch when safe live mode refuses a change.
void VSoundClipGUI::RevertClipSync(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bSync = !row->bSync;
        row->EnableControls();
    }
}

void VSoundClipGUI::RevertClipPitch(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bPitchLock = !row->bPitchLock;
        row->EnableControls();
    }
}

void VSoundClipGUI::RevertClipLoop(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->bLoop = !row->bLoop;
        row->EnableControls();
    }
}

void VSoundClipGUI::EvSyncAlert(unsigned id, SoundClipList::SyncResult result)
{
    if (VSoundClipItem* row = GetSoundClip(id)) {
        BubbleTipHide();
        row->EvSyncAlert(result);
    }
}

void VSoundClipGUI::CmSoundClipInvalidAlert(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id))
        row->CmSoundClipInvalidPopup();
}

void VSoundClipGUI::SetSoundClipTitle(unsigned id, const char* title)
{
    // An empty title is ignored, so a row cannot lose its title this way.
    if (title == nullptr || title[0] == 0)
        return;
    if (VSoundClipItem* row = GetSoundClip(id)) {
        row->SetTitle(title);
        row->Repaint();
    }
}

void VSoundClipGUI::UpdateTooltips(unsigned id, const char* playTip, const char* stopTip)
{
    if (VSoundClipItem* row = GetSoundClip(id))
        row->UpdateTooltips(playTip, stopTip);
}

// Moves only the first selected row. With A, B, C and C selected the order becomes C, A, B,
// renumbered 0, 1, 2. The parent is not told, so the caller has to reorder whatever else follows
// these ids.
void VSoundClipGUI::MoveSelectedClipToTop()
{
    VSoundClipItem** link = &pFirst;
    while (*link != nullptr && !(*link)->bSelected)
        link = &(*link)->next;
    if (*link == nullptr)
        return;
    VSoundClipItem* row = *link;
    *link = row->next;
    // Read after the unlinking: if the row was already first, pFirst is by now its successor, and
    // the row simply goes back in front of it.
    row->next = pFirst;
    pFirst = row;
    RefreshSoundClipList();
}

// Unlinks and deletes the selected rows, then reports their ids in ascending order. With 1 and 3
// of five rows selected the array starts 1, 3, -1. In safe live mode a playing row stays,
// selected, and each one kept sends its own refusal. True means that something was selected, even
// if every such row was refused.
bool VSoundClipGUI::RemoveSelectedClips()
{
    if (!IsAnyClipsSelected())
        return false;
    // The receiver reads the ids up to the first -1; the array lives on
    // this stack for the synchronous send only.
    int removed[kMaxClips];
    for (int& id : removed)
        id = -1;
    int count = 0;
    VSoundClipItem** link = &pFirst;
    while (*link != nullptr) {
        VSoundClipItem* row = *link;
        if (!row->bSelected) {
            // The link moves on only past a row that stays; after a removal it already points at
            // the next row.
            link = &row->next;
            continue;
        }
        if (bSafeLiveMode && row->bPlaying) {
            SendParentInterWinMessage(kMessageSafeRefused, 0, 0);
            link = &row->next;
            continue;
        }
        if (count < kMaxClips)
            removed[count++] = int(row->iClipId);
        *link = row->next;
        DeleteRow(row);
    }
    // Sent before the renumbering: the ids are those from before the removal, which the receiver
    // needs to find the same clips on its side.
    SendParentInterWinMessage(kMessageClipsRemoved, reinterpret_cast<long>(removed), 0);
    RefreshSoundClipList();
    return true;
}

// Selects the hidden rows as well, so a search does not limit what is removed. False for an empty
// list; in safe live mode the playing rows remain.
bool VSoundClipGUI::RemoveAllClips()
{
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        SetSelected(*row, true);
    return RemoveSelectedClips();
}

// ---- selection -------------------------------------------------------------

void VSoundClipGUI::SetSelected(VSoundClipItem& row, bool selected)
{
    // Repaints on a real change only, which keeps selecting over a long list cheap.
    if (row.bSelected == selected)
        return;
    row.bSelected = selected;
    row.Repaint();
}

// An id that no row has clears the selection. The anchor is the fixed end of a later range
// selection.
void VSoundClipGUI::EvSingleSelection(unsigned id)
{
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        SetSelected(*row, row->iClipId == id);
    iAnchor = id;
}

void VSoundClipGUI::EvTargetSelection(unsigned id)
{
    if (VSoundClipItem* row = GetSoundClip(id))
        SetSelected(*row, !row->bSelected);
    iAnchor = id;
}

// Replaces the selection with all rows between the anchor and id, in either direction. With the
// anchor at 2, id 5 selects 2 to 5, and id 0 after that selects 0 to 2, because the anchor does
// not move. With nothing selected the row is toggled on and becomes the anchor.
void VSoundClipGUI::EvRangeSelection(unsigned id)
{
    if (!IsAnyClipsSelected()) {
        EvTargetSelection(id);
        return;
    }
    const unsigned low = id < iAnchor ? id : iAnchor;
    const unsigned high = id < iAnchor ? iAnchor : id;
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        SetSelected(*row, row->iClipId >= low && row->iClipId <= high);
}

void VSoundClipGUI::CmSelectAll()
{
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        SetSelected(*row, true);
}

// Matches rows by position, not by title, so both lists must be in the same order. Rows beyond the
// end of the shorter list keep their selection.
void VSoundClipGUI::CmUpdateSelection(const VSoundClipGUI& other)
{
    const VSoundClipItem* from = other.pFirst;
    for (VSoundClipItem* row = pFirst; row != nullptr && from != nullptr; row = row->next, from = from->next) {
        row->bSelected = from->bSelected;
        row->Repaint();
    }
}

// ---- messages, commands, mouse ----------------------------------------------

void VSoundClipGUI::EvInterWinMessage(int id, long a, long b)
{
    // Holds an id only in the messages about a row. For the two add messages a is a pointer, and
    // for the wheel it is the distance to scroll.
    const auto clipId = unsigned(a);
    switch (id) {
    case VSoundClipItem::kMessagePlay:
        SendParentInterWinMessage(kMessagePlay, a, 0);
        break;
    case VSoundClipItem::kMessageStop:
        SendParentInterWinMessage(kMessageStop, a, 0);
        break;
    case VSoundClipItem::kMessageVolume:
        SendParentInterWinMessage(kMessageVolume, a, b);
        break;
    case VSoundClipItem::kMessageLoop:
        SendParentInterWinMessage(kMessageLoop, a, b);
        break;
    case VSoundClipItem::kMessageSelect:
        // The selection changes before the parent hears of it, since the message carries no ids
        // and the parent has to ask the list.
        EvSingleSelection(clipId);
        SendParentInterWinMessage(kMessageSelection, 0, 0);
        break;
    case VSoundClipItem::kMessageSync:
        if (bSafeLiveMode && IsClipPlaying(clipId)) {
            // The row's flag is flipped back and the parent gets the refusal in place of the sync
            // request; pitch below works alike.
            RevertClipSync(clipId);
            SendParentInterWinMessage(kMessageSafeRefused, 0, 0);
        } else {
            SendParentInterWinMessage(kMessageSync, a, b);
        }
        break;
    case VSoundClipItem::kMessagePitch:
        if (bSafeLiveMode && IsClipPlaying(clipId)) {
            RevertClipPitch(clipId);
            SendParentInterWinMessage(kMessageSafeRefused, 0, 0);
        } else {
            SendParentInterWinMessage(kMessagePitch, a, b);
        }
        break;
    case VSoundClipItem::kMessageToggleSelect:
        EvTargetSelection(clipId);
        SendParentInterWinMessage(kMessageSelection, 0, 0);
        break;
    case VSoundClipItem::kMessageRangeSelect:
        EvRangeSelection(clipId);
        SendParentInterWinMessage(kMessageSelection, 0, 0);
        break;
    case VSoundClipItem::kMessageWheel:
        ScrollByWheel(int(a));
        break;
    case kMessagePlay:
        SetPlay(clipId);
        break;
    case kMessageStop:
        SetStop(clipId);
        break;
    case kMessageAdd:
        AddSoundClip(reinterpret_cast<const char*>(a));
        break;
    case kMessageAddClip:
        AddSoundClip(reinterpret_cast<const SoundClip*>(a));
        break;
    default:
        break;
    }
}

void VSoundClipGUI::Command(int id, int)
{
    switch (id) {
    case kCmdContextMenu: EvContextMenu(); break;
    // Posted, not sent, so the parent acts on it after this handler has returned.
    case kCmdUndock: PostParentCommand(id); break;
    case kCmdAddSamples: SendParentInterWinMessage(kMessageAdd, 0, 0); break;
    case kCmdAddSampleList: SendParentCommand(kCmdParentAddSampleList); break;
    case kCmdClearAll: SendParentInterWinMessage(kMessageClear, 0, 0); break;
    case kCmdRemoveSelected: SendParentInterWinMessage(kMessageRemove, 0, 0); break;
    default: SendParentCommand(id); break;
    }
}

// The right and lower edges are excluded, so a point on the border of two adjacent rows belongs to
// one of them only.
VSoundClipItem* VSoundClipGUI::RowAt(int x, int y) const
{
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next)
        if (x >= row->iPlacedX && x < row->iPlacedX + row->iPlacedWidth && y >= row->iPlacedY &&
            y < row->iPlacedY + row->iPlacedHeight)
            return row;
    return nullptr;
}

void VSoundClipGUI::EvLButtonDown(int x, int y)
{
    if (RowAt(x, y) != nullptr)
        return; // the row itself reports the click
    // A click beside the rows clears the selection; the parent is told only if there was one.
    bool changed = false;
    for (VSoundClipItem* row = pFirst; row != nullptr; row = row->next) {
        changed = changed || row->bSelected;
        SetSelected(*row, false);
    }
    if (changed)
        SendParentInterWinMessage(kMessageSelection, 0, 0);
}

void VSoundClipGUI::EvRButtonDown(int, int)
{
    EvContextMenu();
}

void VSoundClipGUI::EvMouseWheel(int x, int y, int delta)
{
    // Over a shown row the row passes the wheel on (message 33): taking it
    // here as well would scroll twice.
    if (const VSoundClipItem* row = RowAt(x, y); row != nullptr && row->bVisible)
        return;
    ScrollByWheel(delta);
}

void VSoundClipGUI::ScrollByWheel(int delta)
{
    // Content that fits the page does not scroll. Otherwise a positive delta moves up: from 100 a
    // delta of 40 asks for 60.
    LEmbeddedScrollView& view = GetScrollView();
    if (view.iContentHeight > view.GetPageHeightPixels())
        ScrollY(view.iScrollY - delta);
}

_GtkWidget* VSoundClipGUI::CreateContextMenu(const LKeyToCommandMap* keys, unsigned long keyCount) const
{
    const int rows = GetRowCount();
    const int selected = GetSelectedClipAmount();
    const int first = GetFirstSelectedClipID();
    _GtkWidget* menu = LMenu::Create();
    struct Item {
        int command;
        const char* text;
        bool enabled;
        int keyCommand;
    };
    // A command of 0 stands for a separator. The last field names the command whose shortcut is
    // shown, which may differ from the item's own; 0 shows none.
    const Item items[] = {
        { kCmdAddSamples, "Add Sample(s)...", rows < kMaxClips, kCmdKeyAddSamples },
        { kCmdAddSampleList, "Add Sample List...", rows < kMaxClips, 0 },
        { kCmdClearAll, "Clear All Samples", rows > 0, kCmdKeyClear },
        { kCmdRemoveSelected, "Remove Selected Samples", selected > 0, kCmdRemoveSelected },
        { 0, nullptr, true, 0 },
        { kCmdEditBPM, "Edit selected Sample's BPM...", selected == 1, 0 },
        { kCmdMoveToTop, "Move Selected Sample To Top", selected == 1, 0 },
        { kCmdEditWithTovik, "Edit with Tovik...", selected == 1 && !IsClipPlaying(unsigned(first)), 0 },
        { 0, nullptr, true, 0 },
    };
    // The items for one sample need exactly one selected row, so the first selected id, -1 without
    // a selection, is looked up only when it is valid.
    for (const Item& item : items) {
        if (item.command == 0) {
            LMenu::AddSeparator(menu);
            continue;
        }
        const LKey key = item.keyCommand != 0 ? KeyOf(keys, keyCount, item.keyCommand) : LKey();
        LMenu::AddItem(menu, item.command, item.text, key);
        LMenu::EnableItem(menu, item.command, item.enabled);
    }
    if (bIsFloating)
        LMenu::AddItem(menu, kCmdDock, "Dock Samples and Loops");
    else
        LMenu::AddItem(menu, kCmdUndock, "Undock Samples and Loops");
    return menu;
}

void VSoundClipGUI::EvContextMenu()
{
    unsigned long count = 0;
    const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
    LMenu::Popup(*this, CreateContextMenu(keys, count));
}

void VSoundClipGUI::PaintBackground(LPaintContext& context)
{
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    FillRect(context, pTheme->GetBrush(DJBrush::kSamplesFace), 0, 0, width, height);
    // The line takes the last pixel row inside the area: at height 200 it is drawn at y 199, over
    // the face.
    DrawLine(context, pTheme->GetPen(DJPen::kSamplesBottomLine), 0, height - 1, width, height - 1);
}
