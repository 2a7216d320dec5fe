#pragma once
// The program's own icon, drawn in code: two platters on a dark tile.

// Makes it the icon of every window.
void LAppIconInstallAsDefault();

struct _GtkWidget;
// Shows the icon at size x size pixels in image (a GtkImage).
void LAppIconSetImage(_GtkWidget* image, int size);

// The icon as files for the desktop's icon theme, each written under a
// temporary name and renamed: a PNG of size x size pixels, and an SVG
// document of the same drawing (size x size units). False when not written.
bool LAppIconWritePNG(const char* path, int size);
bool LAppIconWriteSVG(const char* path, int size);
