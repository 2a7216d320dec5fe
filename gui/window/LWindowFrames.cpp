#include "LWindowFrames.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#endif

#include <cstdlib>
#include <string_view>

namespace {

#ifdef GDK_WINDOWING_X11

bool gInstalled = false;
cairo_font_options_t* gServerFontOptions = nullptr;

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

// The font options a surface of the server's would have had (from the X
// resources), read once.
const cairo_font_options_t* ServerFontOptions(GdkScreen* screen)
{
    if (gServerFontOptions != nullptr)
        return gServerFontOptions;
    Display* display = GDK_SCREEN_XDISPLAY(screen);
    Screen* xscreen = gdk_x11_screen_get_xscreen(screen);
    cairo_surface_t* probe = cairo_xlib_surface_create(display, RootWindowOfScreen(xscreen),
                                                       DefaultVisualOfScreen(xscreen), 1, 1);
    gServerFontOptions = cairo_font_options_create();
    cairo_surface_get_font_options(probe, gServerFontOptions);
    cairo_surface_destroy(probe);
    return gServerFontOptions;
}

// The screen's font options: what the desktop sets, the X resources' for
// the rest. Again whenever the toolkit sets them anew.
void FillScreenFontOptions(GdkScreen* screen)
{
    cairo_font_options_t* options = cairo_font_options_copy(ServerFontOptions(screen));
    if (const cairo_font_options_t* set = gdk_screen_get_font_options(screen))
        cairo_font_options_merge(options, set);
    const cairo_font_options_t* now = gdk_screen_get_font_options(screen);
    if (now == nullptr || !cairo_font_options_equal(options, now))
        gdk_screen_set_font_options(screen, options);
    cairo_font_options_destroy(options);
}

void OnFontOptionsSet(GdkScreen* screen, GParamSpec*, gpointer)
{
    FillScreenFontOptions(screen);
}

bool RendersImages()
{
    const char* rendering = std::getenv("GDK_RENDERING");
    return rendering != nullptr && std::string_view(rendering) == "image";
}

#endif

} // namespace

void LWindowFramesPrepare()
{
#ifdef GDK_WINDOWING_X11
    setenv("GDK_RENDERING", "image", 0);
#endif
}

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
    if (RendersImages()) {
        FillScreenFontOptions(screen);
        g_signal_connect(screen, "notify::font-options", G_CALLBACK(OnFontOptionsSet), nullptr);
    }
#endif
}
