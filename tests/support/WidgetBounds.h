#pragma once
// Where a widget lies in its toplevel, and whether the toplevel shows all
// of it: a control drawn partly past the window's edge is cut off.
#include <gtk/gtk.h>

#include <sstream>
#include <string>

struct WidgetBox {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
};

// The widget's allocation in the coordinates of its toplevel's content.
inline WidgetBox BoxInToplevel(GtkWidget* widget)
{
    WidgetBox box;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gtk_widget_translate_coordinates(widget, top, 0, 0, &box.x, &box.y);
    box.width = gtk_widget_get_allocated_width(widget);
    box.height = gtk_widget_get_allocated_height(widget);
    return box;
}

// Empty when the toplevel shows the whole widget; otherwise where it ends
// and where the window does.
inline std::string CutOffBy(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    const WidgetBox box = BoxInToplevel(widget);
    const int width = gtk_widget_get_allocated_width(top), height = gtk_widget_get_allocated_height(top);
    if (box.x >= 0 && box.y >= 0 && box.Right() <= width && box.Bottom() <= height)
        return "";
    std::ostringstream out;
    out << "at " << box.x << "," << box.y << " " << box.width << "x" << box.height << " in a " << width << "x"
        << height << " window";
    return out.str();
}
