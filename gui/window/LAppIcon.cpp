/*
 * Draws the program's icon with cairo and delivers it as default window icons, as a GtkImage's
 * picture, or as PNG and SVG files. PaintIcon holds the whole drawing, with lengths given as
 * fractions of the requested size, so the outputs show the same picture. Windows and images
 * receive it through a GdkPixbuf; the file writers draw to a temporary name that Publish then
 * renames or removes.
 */
#include "LAppIcon.h"

#include <cairo-svg.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kIconSizes[] = { 16, 32, 48, 128 };

// The path must be empty on entry, or cairo_arc would join the circle to what is left of it. The
// preserving fill keeps the circle for the rim, half of whose width falls outside r.
void DrawPlatter(cairo_t* cr, double cx, double cy, double r)
{
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.08, 0.09, 0.11);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.95, 0.55, 0.15);
    cairo_set_line_width(cr, r * 0.16);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.30, 0.75, 0.95);
    cairo_fill(cr);
}

// At size 100 the left disc spans 8 to 52 and the right one 48 to 92, so the right, drawn second,
// covers the overlap.
void PaintIcon(cairo_t* cr, int size)
{
    const double s = size;
    const double radius = s * 0.18;
    cairo_new_sub_path(cr);
    cairo_arc(cr, s - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, s - radius, s - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, radius, s - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.20);
    cairo_fill(cr);
    DrawPlatter(cr, s * 0.30, s * 0.5, s * 0.22);
    DrawPlatter(cr, s * 0.70, s * 0.5, s * 0.22);
}

// The caller owns the pixbuf and must unref it; it can be null, which callers test.
GdkPixbuf* DrawIcon(int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    PaintIcon(cr, size);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    return pixbuf;
}

// Renamed into place once whole, so a reader never sees half a file.
bool Publish(const std::string& temporary, const char* path, bool written)
{
    if (written && std::rename(temporary.c_str(), path) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace

void LAppIconInstallAsDefault()
{
    GList* icons = nullptr;
    for (int size : kIconSizes)
        if (GdkPixbuf* icon = DrawIcon(size))
            icons = g_list_append(icons, icon);
    gtk_window_set_default_icon_list(icons);
    // GTK holds its own references to the icons, so ours are dropped with the list.
    g_list_free_full(icons, g_object_unref);
}

void LAppIconSetImage(GtkWidget* image, int size)
{
    if (image == nullptr || !GTK_IS_IMAGE(image) || size <= 0)
        return;
    if (GdkPixbuf* icon = DrawIcon(size)) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon);
        g_object_unref(icon);
    }
}

bool LAppIconWritePNG(const char* path, int size)
{
    if (path == nullptr || size <= 0)
        return false;
    const std::string temporary = std::string(path) + ".part";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    PaintIcon(cr, size);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return Publish(temporary, path, written);
}

bool LAppIconWriteSVG(const char* path, int size)
{
    if (path == nullptr || size <= 0)
        return false;
    // The same directory as the target, so the rename stays within one file system.
    const std::string temporary = std::string(path) + ".part";
    cairo_surface_t* surface = cairo_svg_surface_create(temporary.c_str(), size, size);
    cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    PaintIcon(cr, size);
    cairo_destroy(cr);
    cairo_surface_finish(surface); // the document is complete once finished
    // Cairo reports a failed create, draw or write through the surface's status, so one test here
    // covers them.
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return Publish(temporary, path, written);
}
