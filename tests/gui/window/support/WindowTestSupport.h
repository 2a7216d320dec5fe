#pragma once
// What the window tests share: GTK brought up once on the shared loop under
// the test display, running the loop until a condition holds (bounded, never
// a fixed sleep), and pictures of what a test built.

#include "EventLoop.h"
#include "LGuiInit.h"
#include "LProcessEventQueue.h"
#include "LWindow.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

// A window's menu bar as packed in it, found without asking the menu layer
// (which makes every waiting item for whoever asks it for the bar); null
// when the window has none.
inline GtkWidget* RawMenuBar(LWindow& window)
{
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(window.GetGtkWindow()));
    if (column == nullptr || !GTK_IS_CONTAINER(column))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(column));
    GtkWidget* bar = children != nullptr && GTK_IS_MENU_BAR(children->data) ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    return bar;
}

// A test display with the settings that keep runs alike.
inline bool BringUpGui()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GTK_THEME", "Adwaita:dark", 1); // the variant the program asks for
    return LGuiInit();
}

#define REQUIRE_GUI()                                                                                               \
    do {                                                                                                            \
        if (!BringUpGui())                                                                                          \
            GTEST_SKIP() << "no display (run under xvfb-run)";                                                      \
    } while (0)

inline int64_t MonotonicMs()
{
    return g_get_monotonic_time() / 1000;
}

// Serves the shared loop, its queue included (also from inside a queued
// event), until done() holds or limitMs passed; whether it held.
inline bool RunLoopUntil(const std::function<bool()> &done, int limitMs = 5000)
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    const int64_t deadline = MonotonicMs() + limitMs;
    bool held = done();
    while (!held && MonotonicMs() < deadline) {
        platform::LoopEvent event;
        if (loop.TakeNext(event, 20))
            LProcessDispatchTaken(event);
        held = done();
    }
    return held;
}

// Draws a widget (a toplevel too) into an image of width x height (its allocation when 0):
// the caller probes its pixels.
inline cairo_surface_t* RenderWidget(GtkWidget* widget, int width = 0, int height = 0)
{
    // A size asked for since the last frame is given first, as the next frame
    // would: the toolkit draws nothing that still waits for its allocation.
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_WINDOW(top) && gtk_widget_get_visible(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    // A part of a window whose labels changed since the last frame may still
    // wait for its allocation (the window's own waits for the server): give
    // it its present place again, as the next frame would.
    if (!gtk_widget_is_toplevel(widget) && gtk_widget_get_visible(widget)) {
        GtkAllocation place;
        gtk_widget_get_allocation(widget, &place);
        gtk_widget_get_preferred_size(widget, nullptr, nullptr);
        if (place.width > 0 && place.height > 0)
            gtk_widget_size_allocate(widget, &place);
    }
    const int w = width > 0 ? width : std::max(gtk_widget_get_allocated_width(widget), 1);
    const int h = height > 0 ? height : std::max(gtk_widget_get_allocated_height(widget), 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// What an alert on screen explains (its secondary text; the headline when it
// has none).
inline std::string AlertMessage(GtkWidget* alert)
{
    gchar* secondary = nullptr;
    gchar* headline = nullptr;
    g_object_get(alert, "secondary-text", &secondary, "text", &headline, nullptr);
    std::string text = secondary != nullptr && *secondary != 0 ? secondary : (headline != nullptr ? headline : "");
    g_free(secondary);
    g_free(headline);
    return text;
}

// Draws the window's root view into an image.
inline cairo_surface_t* RenderRootView(LWindow& window)
{
    return RenderWidget(window.GetRootView());
}

inline uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}

// One PNG per view, to look at after a run (see Screenshot.h).
inline void SaveScreenshot(cairo_surface_t* surface, const std::string& name)
{
    WriteScreenshot(name, surface);
}
