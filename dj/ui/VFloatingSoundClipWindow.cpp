/*
 * Puts a list of sound clips above a button strip in a floating window. Commands and messages from
 * either are relayed first, and the strip's enabling is refreshed afterwards. The search text
 * lives in the strip and is copied to the list on request.
 */
#include "VFloatingSoundClipWindow.h"

#include "LDragDropHandler.h"
#include "VBottomPanelButtons.h"

VFloatingSoundClipWindow::~VFloatingSoundClipWindow()
{
    // Done here while both panes are still alive, as members go before the base destructor.
    CloseFloatingWindow();
}

void VFloatingSoundClipWindow::InitDialog()
{
    VFloatingWindow::InitDialog();
    SetCaption("Loops and Samples");
    soundClipList.Init(*this);
    bottomPanel.Init(*this);
    DragDropInit(*this);
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);
}

void VFloatingSoundClipWindow::DestroyDialog()
{
    DragDropDestroy(*this);
    // The panes go with the window, so that opening it again embeds them anew.
    bottomPanel.Destroy();
    soundClipList.Destroy();
    VFloatingWindow::DestroyDialog();
}

void VFloatingSoundClipWindow::EnableControls()
{
    bottomPanel.EnableControls();
}

void VFloatingSoundClipWindow::Command(int id, int)
{
    RelayCommand(id);
    // Comes after the relay because the command may have changed what the strip's buttons depend
    // on.
    EnableControls();
}

void VFloatingSoundClipWindow::LayoutControls(int width, int height)
{
    const int innerWidth = width - 2 * kMarginPixels;
    bottomPanel.MovePixels(kMarginPixels, height - kStripBottomPixels, innerWidth, kStripHeightPixels);
    // Starting one margin down, the list ends at height - kStripBottomPixels, exactly where the
    // strip begins.
    soundClipList.MovePixels(kMarginPixels, kMarginPixels, innerWidth,
                             height - kStripBottomPixels - kMarginPixels);
    // The list's own rule, so that its layout and this one agree.
    const int contentHeight = VSoundClipGUI::ContentHeightFor(soundClipList.GetVisibleClipAmount());
    int currentWidth = 0, currentHeight = 0;
    soundClipList.GetContentSize(currentWidth, currentHeight);
    // The content size is left alone while its height already fits the visible clips.
    if (currentHeight != contentHeight)
        soundClipList.SetContentSize(innerWidth, contentHeight);
}

void VFloatingSoundClipWindow::EvInterWinMessage(int id, long a, long b)
{
    RelayMessage(id, a, b);
    EnableControls();
}

void VFloatingSoundClipWindow::EvDropFiles(LDroppedFileData& files)
{
    SendDroppedFiles(kMessageDropFiles, files);
}

void VFloatingSoundClipWindow::UpdateToolTips()
{
    bottomPanel.UpdateToolTips();
}

void VFloatingSoundClipWindow::EvRefreshSearch()
{
    char text[VBottomPanel::kSearchBytes] = {};
    bottomPanel.GetSearchString(text);
    soundClipList.EvRefreshSearch(text);
}
