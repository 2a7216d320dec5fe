#include "LWindowFirstFrame.h"

#include "LWindow.h"

#include <gtk/gtk.h>

#include <utility>

namespace {

// One wait, from the call until the callback runs or the widget goes.
struct FirstFrameWait {
    GtkWidget* window = nullptr;
    std::function<void()> callback;
    gulong drawHandler = 0;
    gulong destroyHandler = 0;
    guint shownCheck = 0; // a low-priority idle: is the window shown at all?
    guint longestWait = 0;
    guint runSource = 0;
};

void StopWatching(FirstFrameWait& wait)
{
    for (gulong* handler : { &wait.drawHandler, &wait.destroyHandler }) {
        if (*handler != 0)
            g_signal_handler_disconnect(wait.window, *handler);
        *handler = 0;
    }
    for (guint* id : { &wait.shownCheck, &wait.longestWait }) {
        if (*id != 0)
            g_source_remove(*id);
        *id = 0;
    }
}

gboolean OnRun(gpointer data)
{
    auto* wait = static_cast<FirstFrameWait*>(data);
    std::function<void()> work = std::move(wait->callback);
    StopWatching(*wait);
    delete wait;
    if (work)
        work();
    return G_SOURCE_REMOVE;
}

// The frame is drawn (or none is coming): the work runs on the next turn,
// outside the frame's drawing.
void Drawn(FirstFrameWait& wait)
{
    if (wait.drawHandler != 0)
        g_signal_handler_disconnect(wait.window, wait.drawHandler);
    wait.drawHandler = 0;
    if (wait.runSource == 0)
        wait.runSource = g_idle_add_full(G_PRIORITY_DEFAULT, OnRun, &wait, nullptr);
}

gboolean OnDrawAfter(GtkWidget*, cairo_t*, gpointer data)
{
    Drawn(*static_cast<FirstFrameWait*>(data));
    return FALSE;
}

void OnDestroy(GtkWidget*, gpointer data)
{
    auto* wait = static_cast<FirstFrameWait*>(data);
    StopWatching(*wait);
    if (wait->runSource != 0)
        g_source_remove(wait->runSource);
    delete wait;
}

gboolean OnShownCheck(gpointer data)
{
    auto* wait = static_cast<FirstFrameWait*>(data);
    wait->shownCheck = 0;
    // A window that is not shown draws no frame to wait for.
    if (!gtk_widget_get_visible(wait->window))
        Drawn(*wait);
    return G_SOURCE_REMOVE;
}

gboolean OnLongestWait(gpointer data)
{
    auto* wait = static_cast<FirstFrameWait*>(data);
    wait->longestWait = 0;
    Drawn(*wait);
    return G_SOURCE_REMOVE;
}

} // namespace

void LCallAfterFirstFrame(LWindow& window, std::function<void()> callback)
{
    GtkWidget* widget = window.GetGtkWindow();
    if (widget == nullptr)
        return; // no window: nothing to start after
    auto* wait = new FirstFrameWait;
    wait->window = widget;
    wait->callback = std::move(callback);
    wait->drawHandler = g_signal_connect_after(widget, "draw", G_CALLBACK(OnDrawAfter), wait);
    wait->destroyHandler = g_signal_connect(widget, "destroy", G_CALLBACK(OnDestroy), wait);
    // Below the redraw's priority: a window shown by then has its frame on
    // the way.
    wait->shownCheck = g_idle_add_full(G_PRIORITY_LOW, OnShownCheck, wait, nullptr);
    wait->longestWait = g_timeout_add(kFirstFrameWaitMs, OnLongestWait, wait);
}
