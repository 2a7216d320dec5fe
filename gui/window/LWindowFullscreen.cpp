#include "LWindowFullscreen.h"

#include "LWindow.h"

#include <gtk/gtk.h>

void LWindowSetFullscreen(LWindow& window, bool on)
{
    GtkWidget* toplevel = window.GetGtkWindow();
    if (toplevel == nullptr || !GTK_IS_WINDOW(toplevel))
        return;
    if (on)
        gtk_window_fullscreen(GTK_WINDOW(toplevel));
    else
        gtk_window_unfullscreen(GTK_WINDOW(toplevel));
}
