#pragma once
// GTK, opened at run time by the clipboard and the monitors: programs and
// libraries that link platform/desktop (the core and everything above it) do
// not load GTK and its hundred libraries until a display is first asked for.
// The headers give the types; every call goes through this table.

#include <gtk/gtk.h>

namespace platform {

#define VORN_GTK_FUNCTIONS(X)                                                                                   \
    X(gtk_init_check) X(gtk_clipboard_get) X(gtk_clipboard_set_with_data) X(gtk_clipboard_wait_for_targets)     \
    X(gtk_clipboard_wait_for_contents) X(gtk_selection_data_set) X(gtk_selection_data_get_target)                \
    X(gtk_selection_data_get_length) X(gtk_selection_data_get_data) X(gtk_selection_data_free)                   \
    X(gdk_atom_intern) X(gdk_atom_name) X(gdk_display_get_default) X(gdk_display_get_primary_monitor)           \
    X(gdk_display_get_n_monitors) X(gdk_display_get_monitor) X(gdk_monitor_get_geometry) X(g_free)

struct GtkFunctions {
#define VORN_GTK_MEMBER(name) decltype(&::name) name = nullptr;
    VORN_GTK_FUNCTIONS(VORN_GTK_MEMBER)
#undef VORN_GTK_MEMBER

    // The process's table, loaded on first use (the main thread, as GTK wants);
    // null when GTK 3 is not installed or lacks one of the functions.
    static const GtkFunctions* Get();
};

} // namespace platform
