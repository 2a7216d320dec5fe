#include "LWindowFrames.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

#ifdef GDK_WINDOWING_X11

bool gInstalled = false;

// Whether the window manager of the moment tells when a frame reached the
// screen; without one, the answer costs a wait for the server.
bool ManagerAnswersFrames(GdkScreen* screen)
{
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN"));
}

void PaceWindow(GtkWidget* widget, bool answered)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window != nullptr && GDK_IS_X11_WINDOW(window))
        gdk_x11_window_set_frame_sync_enabled(window, answered);
}

void OnManagerChanged(GdkScreen* screen, gpointer)
{
    const bool answered = ManagerAnswersFrames(screen);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (gtk_widget_get_realized(GTK_WIDGET(w->data)) && gtk_widget_get_screen(GTK_WIDGET(w->data)) == screen)
            PaceWindow(GTK_WIDGET(w->data), answered);
    g_list_free(windows);
}

// Every widget's "map": a top-level window is realised by now.
gboolean OnMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (object == nullptr || !GTK_IS_WINDOW(object))
        return TRUE;
    GtkWidget* widget = GTK_WIDGET(object);
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return TRUE;
    PaceWindow(widget, ManagerAnswersFrames(screen));
    return TRUE; // stays installed
}

#endif

} // namespace

void LWindowFramesInstall()
{
#ifdef GDK_WINDOWING_X11
    if (gInstalled)
        return;
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return;
    gInstalled = true;
    g_signal_connect(screen, "window-manager-changed", G_CALLBACK(OnManagerChanged), nullptr);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMapped, nullptr, nullptr);
#endif
}
