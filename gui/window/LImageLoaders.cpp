/*
 * Looks for "svg" among the formats gdk-pixbuf reports and words its absence as a message, empty
 * when the loader is present.
 */
#include "LImageLoaders.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

bool LCanLoadSvgImages()
{
    GSList* formats = gdk_pixbuf_get_formats();
    bool found = false;
    for (GSList* item = formats; item && !found; item = item->next) {
        gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(item->data));
        found = name && strcmp(name, "svg") == 0;
        g_free(name);
    }
    // Frees the list alone: the formats belong to gdk-pixbuf.
    g_slist_free(formats);
    return found;
}

std::string LSvgLoaderProblem()
{
    if (LCanLoadSvgImages())
        return {};
    return "Check boxes show no marks: the SVG image loader is missing (install librsvg2-common)";
}
