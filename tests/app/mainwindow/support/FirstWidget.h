#pragma once
// The first widget of a type in a widget tree, depth first: the library's
// list inside its panel, for instance.
#include <gtk/gtk.h>

inline GtkWidget* FirstWidgetOfType(GtkWidget* widget, GType type, bool mappedOnly = false)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && (!mappedOnly || gtk_widget_get_mapped(widget)))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next)
        found = FirstWidgetOfType(GTK_WIDGET(l->data), type, mappedOnly);
    g_list_free(children);
    return found;
}
