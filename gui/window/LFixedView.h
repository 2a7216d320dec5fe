#pragma once
// The root view of every window: a container that places each child at a
// pixel rectangle of its own, off view (negative coordinates) included, and
// paints the window's background. Toolkit layer only (includes GTK).

#include <gtk/gtk.h>

GtkWidget* LFixedViewNew();
// Adds child at the rectangle (the view keeps a reference).
void LFixedViewPut(GtkWidget* view, GtkWidget* child, int x, int y, int width, int height);
void LFixedViewMove(GtkWidget* view, GtkWidget* child, int x, int y, int width, int height);
// The child's rectangle; false when it is not a child of the view.
bool LFixedViewGetRect(GtkWidget* view, GtkWidget* child, GdkRectangle& rect);
bool LFixedViewIsFixedView(GtkWidget* widget);
