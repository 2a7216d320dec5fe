/*
 * Shows an error alert, and gives choosers what they need while they are up: a guard that holds
 * menus and quitting, a loop that serves events until a flag turns true, and a parent window.
 */
#include "LErrorNotice.h"

#include "LAlert.h"
#include "EventLoop.h"
#include "LMainWindow.h"
#include "LMenu.h"
#include "LProcessEventQueue.h"
#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

constexpr uint32_t kLoopSliceMs = 33;

} // namespace

LMenusHeld::LMenusHeld()
{
    LMainMenu::DisableMenus();
    ++LMainWindow::iDontQuitCounter;
}

LMenusHeld::~LMenusHeld()
{
    --LMainWindow::iDontQuitCounter;
    LMainMenu::EnableMenus();
}

void LServeLoopUntil(const bool& done)
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    // Handlers run from here set done, so it is read again after each slice. A quit request can
    // end the loop with done still false, which the caller has to check.
    while (!done && !loop.IsQuitRequested()) {
        platform::LoopEvent event;
        if (loop.TakeNext(event, kLoopSliceMs))
            LProcessDispatchTaken(event);
    }
}

_GtkWindow* LNoticeParent(LWindow* parent)
{
    if (parent == nullptr || !parent->HasWindow())
        parent = LWindow::FrontmostModalWindow();
    return parent != nullptr && parent->HasWindow() ? GTK_WINDOW(parent->GetGtkWindow()) : nullptr;
}

void LErrorNoticeShow(LWindow* parent, const char* text)
{
    // The program's own stop alert: literal text, menus held, quitting refused.
    if (parent == nullptr || !parent->HasWindow())
        parent = LWindow::FrontmostModalWindow();
    PopupBoxError(parent, text != nullptr ? text : "");
}
