#pragma once
// Controls are found by the integer id a window gives them (widget data
// "orvs"), and find the window that owns them through the nearest view that
// carries one ("Thiw"). Toolkit layer only.

#include <gtk/gtk.h>

class LWindow;

// The first widget below root (root itself included) that carries id.
GtkWidget* LFindControlById(GtkWidget* root, int id);
// The id a widget carries, or -1 when it has none.
int LControlIdOf(GtkWidget* widget);
void LSetControlId(GtkWidget* widget, int id);
// The window whose view holds widget, or null.
LWindow* LControlOwner(GtkWidget* widget);
