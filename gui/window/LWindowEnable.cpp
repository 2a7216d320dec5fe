/*
 * Sets and reads GTK widget sensitivity by control id.
 */
#include "LWindow.h"

#include <gtk/gtk.h>

void LWindow::EnableControl(int id, bool enable)
{
    if (GtkWidget* control = FindControl(id))
        gtk_widget_set_sensitive(control, enable);
}

bool LWindow::IsControlEnabled(int id) const
{
    GtkWidget* control = FindControl(id);
    // Also false while a parent widget is insensitive, even after EnableControl(id, true).
    return control != nullptr && gtk_widget_is_sensitive(control);
}
