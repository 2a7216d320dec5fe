/*
 * Fills an icon from the resources, from one image file or from the desktop's icon theme, and
 * picks the picture that suits a drawing size. The list mPictures has to stay ordered from largest
 * to smallest, because its front is taken as the largest and the search by size depends on the
 * order. The loaders touch the list only once they have a picture, so a failed call keeps the old
 * icon.
 */
#include "LGuiIcon.h"

#include "LPlatformImageReader.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

LGuiIcon::LGuiIcon(int id)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", id);
    LoadIcon(name);
}

LGuiIcon::LGuiIcon(const char* name)
{
    LoadIcon(name);
}

bool LGuiIcon::LoadIcon(const char* name)
{
    if (!name || !*name)
        return false;
    std::vector<Picture> found;
    // kSizes runs downwards, which gives the list its order. Sizes that are missing or cannot be
    // decoded are skipped, and the size recorded is the one in the file name, not a measured one.
    for (int size : kSizes) {
        const std::string path = LGuiJPG::ResourcePath("icns", std::string(name) + "-" + std::to_string(size) + ".png");
        if (path.empty())
            continue;
        if (cairo_surface_t* surface = LPlatformImageReader().LoadImageRefFromFile(path.c_str())) {
            found.push_back({size, {}});
            // SetSurface takes over the reader's reference, so no destroy follows.
            found.back().image.SetSurface(surface);
        }
    }
    if (found.empty())
        return false;
    mPictures = std::move(found);
    return true;
}

bool LGuiIcon::LoadFromFilePath(const char* path)
{
    if (!path || access(path, F_OK) != 0)
        return false;
    cairo_surface_t* surface = LPlatformImageReader().LoadImageRefFromFile(path);
    if (!surface)
        return false;
    mPictures.clear();
    // The longer side stands for the size: a 200 x 120 picture is listed as 200.
    mPictures.push_back({std::max(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)), {}});
    mPictures.back().image.SetSurface(surface);
    return true;
}

bool LGuiIcon::LoadFromFileInfo(const char* path)
{
    if (!path || !*path || !gdk_screen_get_default())
        return false;
    GIcon* icon = nullptr;
    GFile* file = g_file_new_for_path(path);
    if (GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr,
                                            nullptr)) {
        // The file info only lends its icon, so a reference is taken to outlive it.
        // g_content_type_get_icon below returns a reference already, and the single unref at the
        // end serves both cases.
        if (GIcon* own = g_file_info_get_icon(info))
            icon = G_ICON(g_object_ref(own));
        g_object_unref(info);
    }
    g_object_unref(file);
    if (!icon) { // no such file: the icon of its type, by extension
        gchar* type = g_content_type_guess(path, nullptr, 0, nullptr);
        icon = g_content_type_get_icon(type);
        g_free(type);
    }
    bool loaded = false;
    GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, kFileIconSize,
                                                       GTK_ICON_LOOKUP_FORCE_SIZE);
    if (info) {
        if (GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr)) {
            cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
            mPictures.clear();
            mPictures.push_back({kFileIconSize, {}});
            mPictures.back().image.SetSurface(surface);
            loaded = true;
            g_object_unref(pixbuf);
        }
        g_object_unref(info);
    }
    g_object_unref(icon);
    return loaded;
}

LGuiImage LGuiIcon::CreateImage() const
{
    return mPictures.empty() ? LGuiImage() : mPictures.front().image;
}

LGuiImage LGuiIcon::CreateImageWithSpecificSize(int size) const
{
    // With the full set, 40 accepts 1024 down to 48 and keeps 48. For 2000 nothing qualifies, and
    // the largest picture is used.
    const Picture* best = nullptr;
    for (const Picture& p : mPictures)
        if (p.size >= size)
            best = &p; // largest first: the last one that still covers the size
    if (!best && !mPictures.empty())
        best = &mPictures.front();
    return best ? best->image : LGuiImage();
}

int LGuiIcon::GetLargestSize() const
{
    return mPictures.empty() ? 0 : mPictures.front().size;
}

void LGuiIcon::Draw(LPaintContext& context, int x, int y, int width, int height) const
{
    // The longer side chooses the picture: 20 x 30 asks for 30 and gets 32 from a full set. An
    // empty icon yields an image without a surface, whose Draw returns at once.
    CreateImageWithSpecificSize(std::max(width, height)).Draw(context, x, y, width, height);
}
