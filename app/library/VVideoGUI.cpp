/*
 * Joins a transport strip, a list of videos and a button strip into one panel that mirrors a play
 * list it does not own. InitDialog builds the parts, CmRefreshList fills the rows from the play
 * list, and Command and EvInterWinMessage hand user actions up to the parent. Each row's item data
 * is the order index of its item, and that id, not the row number, is what goes to the parent as
 * the selection. The Show methods keep bPlaying, bLoaded and the strip's buttons in step, and the
 * context menu reads both flags.
 */
#include "VVideoGUI.h"

#include "LListView.h"
#include "LMenu.h"
#include "LPlayList.h"
#include "VVideoLibrary.h"

VVideoGUI::VVideoGUI() : LEmbeddedWindow(false, false) { }

// The window is taken down here, while this class and its members still exist; in a base
// destructor the virtual DestroyDialog would no longer reach this class.
VVideoGUI::~VVideoGUI()
{
    if (GetRootView() != nullptr)
        Destroy();
}

bool VVideoGUI::Init(LWindow& parent, LPlayList& list)
{
    // Stored before the base makes the window, because InitDialog hands pList to the list handler
    // and fills the rows from it.
    pList = &list;
    return LEmbeddedWindow::Init(parent);
}

void VVideoGUI::InitDialog()
{
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kPanelFace));
    PaintBackgroundInit(*this);
    DragDropInit(*this);
    mControls.Init(*this);
    // This panel is both the list's window and its notify window, so the list's messages arrive
    // here and EvInterWinMessage passes them on.
    InitVideoPlaylistHandler(kColumnSettings, this, kListId, this, pList);
    mBottom.Init(*this);
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);
    // From here on DestroyDialog has something to undo. The refresh comes last because it needs
    // the list and also updates the bottom strip.
    bMade = true;
    CmRefreshList();
}

void VVideoGUI::DestroyDialog()
{
    // Makes a second call, or one before InitDialog has finished, do nothing.
    if (!bMade)
        return;
    bMade = false;
    InterWinMessageHandlerDestroy();
    DestroyListViewPlaylistHandler();
    DragDropDestroy(*this);
    mControls.Destroy();
    mBottom.Destroy();
    PaintBackgroundDestroy();
}

void VVideoGUI::LayoutControls(int x, int y, int width, int height)
{
    mControls.MovePixels(x, y, width, kStripHeight);
    mBottom.MovePixels(x, height - kBottomHeight, width, kBottomHeight);
    // The list gets what the two strips leave: a height of 400 gives 400 - 36 - 28 = 336 pixels.
    MoveListViewPixels(x, y + kStripHeight, width, height - kStripHeight - kBottomHeight);
    UpdateIfResized();
}

// Call this after any change to the rows or the selection; the bottom strip learns of both only
// through these two flags.
void VVideoGUI::EnableControls()
{
    mBottom.bHasSelection = GetSelectedPlaylistId() >= 0;
    mBottom.bHasRows = GetRowCount() > 0;
    mBottom.EnableControls();
}

int VVideoGUI::GetRowCount() const
{
    const LListView* list = GetList();
    return list != nullptr ? list->GetCount() : 0;
}

void VVideoGUI::Command(int id, int value)
{
    switch (id) {
    case kCmdContextClick: CmContextMenu(); break;
    case kCmdDoubleClick: SendParentCommand(VideoCommand::kCmdPlaySelectedVideo); break;
    case kCmdSelectionChanged: EnableControls(); break;
    // The list control's own id stops here; the default branch would otherwise send it to the
    // parent as a command.
    case kListId: break;
    case VideoCommand::kCmdShowSelectedVideo:
        // The message carries the order index of the first selected row, or -1 when there are rows
        // but none is selected.
        if (GetRowCount() > 0)
            SendParentInterWinMessage(kMessagePlayRow, GetSelectedPlaylistId(), 0);
        break;
    default:
        SendParentCommand(id);
        (void)value;
        break;
    }
}

void VVideoGUI::EvInterWinMessage(int id, long a, long b)
{
    SendParentInterWinMessage(id, a, b);
}

void VVideoGUI::EvDropFiles(LDroppedFileData& files)
{
    // The address of the drop data travels as the message's first number, so the receiver has to
    // cast it back to LDroppedFileData.
    SendParentInterWinMessage(kMessageDropped, reinterpret_cast<long>(&files), 0);
}

// Rebuilds every row from the play list. Call it after items are added, removed or renumbered,
// since the ids in the rows are order indexes and go stale. Does nothing until both the list and
// the play list are there.
void VVideoGUI::CmRefreshList()
{
    LListView* list = GetList();
    if (list == nullptr || pList == nullptr)
        return;
    list->SuspendRedraw();
    list->RemoveAll();
    videolibrary::Cells cells;
    for (const LPlayItem* item = pList->GetFirst(); item != nullptr; item = item->next) {
        videolibrary::FormatRow(*item, cells);
        const int index = list->AddString(cells[0].c_str());
        LListRow* row = list->RowAt(index);
        if (row == nullptr)
            continue;
        row->SetItemData(uint32_t(item->GetOrder()));
        // Column 0 was already set by AddString.
        for (int c = 1; c < 4; ++c)
            row->SetText(c, cells[size_t(c)].c_str());
    }
    list->ResumeRedraw();
    EnableControls();
}

// Changes one cell in place, which keeps the selection and scroll position that a full refresh
// would lose. The row is looked up by its item data, because id is an order index and the rows may
// stand in another order.
void VVideoGUI::UpdatePlayCount(unsigned id, int count)
{
    LListView* list = GetList();
    if (list == nullptr)
        return;
    const int row = list->FindItemData(id);
    if (row >= 0)
        list->SetColumnString(row, 3, std::to_string(count).c_str());
}

// Gives the order index of the topmost selected row, not its row number, and -1 without a list or
// a selection.
int VVideoGUI::GetSelectedPlaylistId() const
{
    const LListView* list = GetList();
    if (list == nullptr)
        return -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetSel(i))
            return int(list->RowAt(i)->ItemData());
    return -1;
}

std::vector<int> VVideoGUI::GetSelectedRows() const
{
    std::vector<int> rows;
    if (const LListView* list = GetList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i))
                rows.push_back(i);
    return rows;
}

// Lists the order indexes from top to bottom as the rows now stand, the form in which
// RenumberAfterSort takes a sorted list.
std::vector<int> VVideoGUI::GetRowItemData() const
{
    std::vector<int> data;
    if (const LListView* list = GetList())
        for (int i = 0; i < list->GetCount(); ++i)
            data.push_back(int(list->RowAt(i)->ItemData()));
    return data;
}

void VVideoGUI::SelectRows(const std::vector<int>& rows)
{
    LListView* list = GetList();
    if (list == nullptr)
        return;
    // The old selection is cleared first, so the result is just the given rows; numbers outside
    // the list are skipped.
    for (int i = 0; i < list->GetCount(); ++i)
        list->SetSel(i, false);
    for (int row : rows)
        if (row >= 0 && row < list->GetCount())
            list->SetSel(row, true);
    if (!rows.empty())
        list->EnsureVisible(rows.front());
}

void VVideoGUI::ShowPlaying()
{
    bPlaying = true;
    mControls.bPlayDown = true;
    mControls.bPauseDown = false;
    mControls.EnableControls();
    bLoaded = true;
}

// bLoaded stays as it is, so Stop remains available in the menu while paused.
void VVideoGUI::ShowPaused()
{
    bPlaying = false;
    mControls.bPlayDown = false;
    mControls.bPauseDown = true;
    mControls.EnableControls();
}

void VVideoGUI::ShowStopped()
{
    bPlaying = false;
    mControls.bPlayDown = false;
    mControls.bPauseDown = false;
    // Set directly on the slider, so a stop returns it to 0 even during a drag, unlike
    // SetSliderPosition.
    mControls.GetSlider().SetPosition(0);
    mControls.EnableControls();
    bLoaded = false;
}

void VVideoGUI::SetSliderPosition(int percent)
{
    VHorizontalSlider& slider = mControls.GetSlider();
    // While the user holds the slider, playback updates must not pull it away.
    if (!slider.IsDragging())
        slider.SetPosition(percent);
}

void VVideoGUI::CmContextMenu()
{
    const std::vector<int> selected = GetSelectedRows();
    const bool rows = GetRowCount() > 0;
    const int id = GetSelectedPlaylistId();
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, VideoCommand::kCmdEnableVideo, "Turn off Video Display");
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, VideoCommand::kCmdAddVideos, "Add Video(s)");
    LMenu::AddItem(menu, VideoCommand::kCmdDeleteVideos, "Delete Video(s)");
    LMenu::AddItem(menu, VideoCommand::kCmdClearVideos, "Clear Videos");
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, VideoCommand::kCmdPlaySelectedVideo, "Play Selected Video");
    LMenu::AddItem(menu, VideoCommand::kCmdPauseVideo, "Pause Video");
    LMenu::AddItem(menu, VideoCommand::kCmdStopVideo, "Stop Video");
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, VideoCommand::kCmdImportVideoPlaylist, "Import Video Playlist");
    LMenu::AddItem(menu, VideoCommand::kCmdExportVideoPlaylist, "Export Video Playlist");
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, VideoCommand::kCmdRefreshVideoLocations, "Refresh video locations");
    LMenu::AddItem(menu, VideoCommand::kCmdSetVideoFilePath, "Set file path for selected video");
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, VideoCommand::kCmdUndockVideo, "Dock/Undock Video Controls");
    LMenu::EnableItem(menu, VideoCommand::kCmdDeleteVideos, !selected.empty());
    LMenu::EnableItem(menu, VideoCommand::kCmdClearVideos, rows);
    // Play is off only when the topmost selected video is the one now running. With iLoadedId 3
    // and row id 3 selected it is greyed while playing, and comes back after ShowPaused clears
    // bPlaying.
    LMenu::EnableItem(menu, VideoCommand::kCmdPlaySelectedVideo, !selected.empty() && !(id == iLoadedId && bPlaying));
    LMenu::EnableItem(menu, VideoCommand::kCmdPauseVideo, bPlaying);
    LMenu::EnableItem(menu, VideoCommand::kCmdStopVideo, bLoaded);
    LMenu::EnableItem(menu, VideoCommand::kCmdExportVideoPlaylist, rows);
    LMenu::EnableItem(menu, VideoCommand::kCmdSetVideoFilePath, selected.size() == 1);
    LMenu::Popup(*this, menu);
}
