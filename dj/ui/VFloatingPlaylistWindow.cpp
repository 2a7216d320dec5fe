/*
 * Wraps an audio library panel, which it owns, in a floating window that also accepts dropped
 * files. The playlist is bound before the window first opens; the panel and the drop handling are
 * then set up in InitDialog and undone in DestroyDialog.
 */
#include "VFloatingPlaylistWindow.h"

VFloatingPlaylistWindow::VFloatingPlaylistWindow(std::unique_ptr<VFloatingLibraryPanel> panel)
    : pPanel(std::move(panel))
{
}

VFloatingPlaylistWindow::~VFloatingPlaylistWindow()
{
    // Must happen while pPanel still exists; members are destroyed before the base destructor
    // runs.
    CloseFloatingWindow();
}

void VFloatingPlaylistWindow::Open(LWindow* parent, const char* section, LWindow& window, LPlayList& playlist,
                                   int command)
{
    if (!bOpened)
        pPanel->BindPlaylist(window, playlist);
    VFloatingWindow::Open(parent, section, command);
}

void VFloatingPlaylistWindow::InitDialog()
{
    VFloatingWindow::InitDialog();
    SetCaption("Audio Library");
    pPanel->InitPanel(*this);
    DragDropInit(*this);
    // Each id the panel sends needs its own registration, so a new one belongs in kMessages.
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);
    pPanel->UpdateToolTips();
}

void VFloatingPlaylistWindow::DestroyDialog()
{
    pPanel->DestroyPanel();
    DragDropDestroy(*this);
    VFloatingWindow::DestroyDialog();
}

void VFloatingPlaylistWindow::Command(int id, int)
{
    RelayCommand(id);
}

void VFloatingPlaylistWindow::LayoutControls(int width, int height)
{
    pPanel->MovePanel(0, 0, width, height);
}

void VFloatingPlaylistWindow::EvInterWinMessage(int id, long a, long b)
{
    RelayMessage(id, a, b);
}

void VFloatingPlaylistWindow::EvDropFiles(LDroppedFileData& files)
{
    SendDroppedFiles(kMessageDropFiles, files);
}
