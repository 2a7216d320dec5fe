#pragma once
// The program's own icon, drawn in code: two platters on a dark tile.

// Makes it the icon of every window.
void LAppIconInstallAsDefault();

struct _GtkWidget;
// Shows the icon at size x size pixels in image (a GtkImage).
void LAppIconSetImage(_GtkWidget* image, int size);
