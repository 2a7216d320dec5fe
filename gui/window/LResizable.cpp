/*
 * Lays a window out again when its size changes. ResizableInit connects two signals: size-allocate
 * leads to Relayout, where the window places its bars and LayoutControls gets the rest, while
 * configure-event only leads to EvBoundsChanged. The window is looked up by handle on each
 * notification.
 */
#include "LResizable.h"

#include <gtk/gtk.h>

namespace {

void OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    static_cast<LResizable*>(data)->OnSizeAllocate(allocation->width, allocation->height);
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data)
{
    static_cast<LResizable*>(data)->OnBoundsChanged();
    return FALSE;
}

} // namespace

LResizable::~LResizable()
{
    ResizableDestroy();
}

void LResizable::ResizableInit(LWindow& window)
{
    ResizableDestroy();
    GtkWidget* top = window.GetGtkWindow();
    if (top == nullptr || !window.bOwnsWindow)
        return;
    watched = window.GetHandle();
    watchedWidget = top;
    lastWidth = lastHeight = 0;
    // The leading :: picks the trampoline above, since the member of the same name would hide it.
    signalIds[0] = g_signal_connect(top, "size-allocate", G_CALLBACK(::OnSizeAllocate), this);
    signalIds[1] = g_signal_connect(top, "configure-event", G_CALLBACK(OnConfigure), this);
}

void LResizable::ResizableDestroy()
{
    LWindow* w = LWindow::FromHandle(watched);
    // Handler ids mean something only on the widget they came from, so a window that is gone or
    // has another widget is left alone.
    if (w != nullptr && w->GetGtkWindow() == watchedWidget && watchedWidget != nullptr)
        for (unsigned long id : signalIds)
            if (id != 0)
                g_signal_handler_disconnect(watchedWidget, id);
    signalIds[0] = signalIds[1] = 0;
    watched = 0;
    watchedWidget = nullptr;
}

LWindow* LResizable::GetResizableWindow() const
{
    return LWindow::FromHandle(watched);
}

void LResizable::Relayout()
{
    LWindow* w = GetResizableWindow();
    if (w == nullptr || !w->bOpen)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    w->_LayoutBase(x, y, width, height);
    LayoutControls(width, height);
}

void LResizable::OnSizeAllocate(int width, int height)
{

    LWindow* w = GetResizableWindow();
    if (w == nullptr)
        return;
    // GTK also allocates without a size change: 440x120 after 440x120 stops here, 440x148 goes on.
    if (width == lastWidth && height == lastHeight)
        return;
    if (w->bOpen) {
        Relayout();
        // The children were placed before this handler ran: the root view
        // places them again at their new rectangles now, as a resize queued
        // from inside an allocation would be lost.
        if (GtkWidget* root = w->GetRootView(); root != nullptr && gtk_widget_get_visible(root)) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(root, &allocation);
            gtk_widget_size_allocate(root, &allocation);
        }
    }
    // Recorded even while the window is not open, so opening it at this same size needs an
    // explicit Relayout.
    lastWidth = width;
    lastHeight = height;
}

void LResizable::OnBoundsChanged()
{
    if (GetResizableWindow() != nullptr)
        EvBoundsChanged();
}
