// The floor for the start-up benchmark: a bare GTK 3 window of the main
// window's size that paints one colour, says when its first frame is drawn
// and quits on SIGTERM.
#include <gtk/gtk.h>
#include <glib-unix.h>

#include <cstdio>

namespace {

gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer)
{
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_paint(cr);
    std::fputs("first frame drawn\n", stdout);
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(Draw), nullptr);
    return FALSE;
}

gboolean Quit(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1056, 595);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect_after(window, "draw", G_CALLBACK(Draw), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, Quit, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
