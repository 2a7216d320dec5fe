// The bubble-tip services of a window: each reaches the tip of the top-level
// window the window lives in (an embedded pane walks up to its host).
#include "LWindow.h"

#include "LBubbleTip.h"

#include <gtk/gtk.h>

bool LWindow::bIsUsingPopupMenu = false;
int LWindow::idPopupMenuItemSelected = 0;

// Made on first use and owned by the top-level window, so a window and its embedded panes share
// one tip.
LBubbleTip& LWindow::GetBubbleTip()
{
    LWindow* top = TopLevelWindow();
    if (!top->bubbleTip)
        top->bubbleTip = std::make_unique<LBubbleTip>();
    return *top->bubbleTip;
}

void LWindow::BubbleTipRun(GtkWidget* control, const char* text, int x, int y, int, const char* title)
{
    _BubbleTipRun(control, text, x, y, title);
}

void LWindow::_BubbleTipRun(GtkWidget* control, const char* text, int x, int y, const char* title)
{
    // The control's own window decides where the tip goes; this window stands in when there is no
    // control or no parent is found.
    LWindow* owner = control != nullptr ? GetControlParent(control) : nullptr;
    LWindow* top = (owner != nullptr ? owner : this)->TopLevelWindow();
    // One negative coordinate is enough to mean "no position": (10, -1) goes by the control, while
    // (0, 0) is a real position.
    if (x < 0 || y < 0)
        top->GetBubbleTip().Show(*top, control, title, text);
    else
        top->GetBubbleTip().Show(*top, x, y, title, text);
}

void LWindow::BubbleTipHide()
{
    LWindow* top = TopLevelWindow();
    // Tests the member directly, because GetBubbleTip would create a tip just to hide it.
    if (top->bubbleTip)
        top->bubbleTip->Hide(true);
}

void LWindow::_BubbleTipHideAndClearFocus()
{
    BubbleTipHide();
    LWindow* top = TopLevelWindow();
    if (top->window != nullptr && GTK_IS_WINDOW(top->window))
        gtk_window_set_focus(GTK_WINDOW(top->window), nullptr);
}

bool LWindow::BubbleTipHasActiveBubble()
{
    LWindow* top = TopLevelWindow();
    return top->bubbleTip && top->bubbleTip->IsShown();
}

void LWindow::BubbleTipSetText(const char* text)
{
    GetBubbleTip().SetText(text);
}

void LWindow::BubbleTipMove(int x, int y)
{
    LWindow* top = TopLevelWindow();
    top->GetBubbleTip().Move(*top, x, y);
}
