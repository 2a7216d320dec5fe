#pragma once
// What the list benches share: the toolkit brought up on X as the program
// brings it up, and one full draw of a widget after the loop has done what
// waits (the rows' layout and the scroll range).

#include "LGuiInit.h"

#include <cairo.h>
#include <cstdlib>
#include <gtk/gtk.h>

namespace benchlist {

inline bool BringUp()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return LGuiInit();
}

// Serves the loop until nothing waits, then draws widget once into a
// width x height image.
inline void DrawOnce(GtkWidget* widget, int width, int height)
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A top-level window of width x height holding a fixed-height-mode tree
// view in a scrolled window, not shown yet: the bare toolkit list the
// benches set beside ours. Its view.
inline GtkWidget* NewBareListWindow(int width, int height, GtkWidget*& window)
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_tree_view_new();
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    gtk_container_add(GTK_CONTAINER(window), scroll);
    return view;
}

} // namespace benchlist
