// The main window's info-bar rows and the first-run tutorial's hints.
#include "MainDialog.h"

#include "VDeckInfoWindow.h"

#include <utility>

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
    // The bar was free: a note that was on it was put away.
    m_notes.Settle();
    m_infoBar.Show(message.text, OrNull(message.button1), message.button1Command, OrNull(message.button2),
                   message.button2Command, message.closeCommand);
}

void MainDialog::InfoBarHide()
{
    // A row's time-out never hides a note that took the bar after the row
    // was clicked away.
    if (!m_notes.IsOnBar())
        m_infoBar.Hide();
}

bool MainDialog::InfoBarIsShown() const
{
    return m_infoBar.IsShown();
}

void MainDialog::TellInInfoBar(const std::string& text, const char* cause)
{
    InfoBarNote note;
    note.cause = cause != nullptr ? cause : text;
    note.text = text;
    m_notes.Post(std::move(note));
}

void MainDialog::NoteShow(const InfoBarNote& note)
{
    m_infoBar.Show(note.text.c_str(), OrNull(note.button1.c_str()), note.command1, OrNull(note.button2.c_str()),
                   note.command2, note.closeCommand);
}

bool MainDialog::NoteBarReady() const
{
    return HasWindow() && !m_destroyed;
}

void MainDialog::NoteServeSoon()
{
    if (!m_destroyed)
        TimerSet(kTimerInfoNotes, 0);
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
