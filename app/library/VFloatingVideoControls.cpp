#include "VFloatingVideoControls.h"

VFloatingVideoControls::~VFloatingVideoControls()
{
    CloseFloatingWindow();
}

void VFloatingVideoControls::Open(LWindow* parent, const char* section, int command, LPlayList& library)
{
    if (pLibrary == nullptr)
        pLibrary = &library;
    VFloatingWindow::Open(parent, section, command);
}

void VFloatingVideoControls::InitDialog()
{
    VFloatingWindow::InitDialog();
    SetCaption("Video Controls");
    if (pLibrary != nullptr)
        mPanel.Init(*this, *pLibrary);
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);
}

void VFloatingVideoControls::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
    mPanel.Destroy();
    VFloatingWindow::DestroyDialog();
}

void VFloatingVideoControls::Command(int id, int)
{
    RelayCommand(id);
}

void VFloatingVideoControls::LayoutControls(int, int)
{
    int width = 0, height = 0;
    GetClientSizeMinusToolbarMinusStatusBar(width, height);
    mPanel.MovePixels(0, 0, width, height);
}

void VFloatingVideoControls::EvInterWinMessage(int id, long a, long b)
{
    RelayMessage(id, a, b);
}
