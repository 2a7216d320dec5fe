// The main window's info-bar rows and the first-run tutorial's hints.
#include "MainDialog.h"

#include "VDeckInfoWindow.h"

namespace {

const char* OrNull(const char* caption)
{
    return caption != nullptr && caption[0] != 0 ? caption : nullptr;
}

constexpr const char* kBeatStateHint =
    "This button shows how the deck follows the beat: Strict keeps cue points and loops on the beat,\n"
    "FreeStyle lets them fall anywhere. Click it to switch.";

} // namespace

void MainDialog::InfoBarShow(const InfoBarMessage& message)
{
    m_infoBar.Show(message.text, OrNull(message.button1), message.button1Command, OrNull(message.button2),
                   message.button2Command, message.closeCommand);
}

void MainDialog::InfoBarHide()
{
    m_infoBar.Hide();
}

bool MainDialog::InfoBarIsShown() const
{
    return m_infoBar.IsShown();
}

void MainDialog::HideTutorialBubbles()
{
    // The panels share the tip of the window they live in.
    if (BubbleTipHasActiveBubble())
        BubbleTipHide();
    if (IsFloatingShown(MainTabs::kLibrary) && m_floatingPlaylist.BubbleTipHasActiveBubble())
        m_floatingPlaylist.BubbleTipHide();
}

void MainDialog::ShowBeatStatePopup()
{
    VDeckInfoWindow& info = m_deckPanels[0].GetInfoWindow();
    if (info.GetRootView() == nullptr)
        return;
    info.BubbleTipRun(info.FindControl(VDeckInfoWindow::kIdBeatState), kBeatStateHint, -1, -1, 0);
}
