#include "LErrorNotice.h"

#include "EventLoop.h"
#include "LMainWindow.h"
#include "LMenu.h"
#include "LProcessEventQueue.h"
#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

constexpr uint32_t kLoopSliceMs = 33;

void OnResponse(GtkDialog*, int, gpointer answered)
{
    *static_cast<bool*>(answered) = true;
}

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
    LMenusHeld held;
    GtkWidget* notice = gtk_message_dialog_new(LNoticeParent(parent), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text != nullptr ? text : "");
    gtk_window_set_title(GTK_WINDOW(notice), g_get_application_name());
    bool answered = false;
    g_signal_connect(notice, "response", G_CALLBACK(OnResponse), &answered);
    gtk_widget_show(notice);
    LServeLoopUntil(answered);
    gtk_widget_destroy(notice);
}
