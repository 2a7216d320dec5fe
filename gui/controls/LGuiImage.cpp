/*
 * Holds a cairo surface, with a shown size that may differ from its pixels, and paints it into a
 * paint context. Copies share the surface through cairo's reference count: an image owns one
 * reference, taken over in SetSurface and given back in Release. The drawing methods end in
 * DrawPart, which works in the picture's own pixels. LGuiJPG looks for picture files in the
 * resources folder and keeps the first one that decodes.
 */
#include "LGuiImage.h"

#include "LAppFolder.h"
#include "LPlatformImageReader.h"
#include "LPaintContext.h"

#include <cairo.h>

#include <unistd.h>

LGuiImage::LGuiImage(const LGuiImage& other)
    : iDisplayWidth(other.iDisplayWidth), iDisplayHeight(other.iDisplayHeight),
      pSurface(other.pSurface ? cairo_surface_reference(other.pSurface) : nullptr)
{
}

LGuiImage& LGuiImage::operator=(const LGuiImage& other)
{
    // The new reference is taken before SetSurface releases the old one, so assigning between two
    // images that share a surface cannot free it midway.
    if (this != &other)
        SetSurface(other.pSurface ? cairo_surface_reference(other.pSurface) : nullptr, other.iDisplayWidth,
                   other.iDisplayHeight);
    return *this;
}

LGuiImage::~LGuiImage()
{
    Release();
}

void LGuiImage::Release()
{
    // The shown size is left alone, so GetWidth and GetHeight can still report it without a
    // surface.
    if (pSurface)
        cairo_surface_destroy(pSurface);
    pSurface = nullptr;
}

void LGuiImage::SetSurface(cairo_surface_t* surface, int displayWidth, int displayHeight)
{
    // The caller's reference passes to this image. Handing in the surface already held needs an
    // extra reference, because the old one is released first.
    Release();
    pSurface = surface;
    iDisplayWidth = displayWidth;
    iDisplayHeight = displayHeight;
}

int LGuiImage::GetWidth() const
{
    if (iDisplayWidth > 0 || !pSurface)
        return iDisplayWidth;
    return cairo_image_surface_get_width(pSurface);
}

int LGuiImage::GetHeight() const
{
    if (iDisplayHeight > 0 || !pSurface)
        return iDisplayHeight;
    return cairo_image_surface_get_height(pSurface);
}

// The source rectangle (sx, sy, sw, sh) of the picture's pixels into the
// pixels x .. x + width - 1, y .. y + height - 1.
static void DrawPart(LPaintContext& context, cairo_surface_t* surface, int x, int y, int width, int height, double sx,
                     double sy, double sw, double sh, double alpha)
{
    cairo_t* cr = context.pContext;
    // Written as !(sw > 0) so that NaN is refused as well; DrawSubImage gets one from 0 / 0 when
    // the picture has no pixels and no shown size.
    if (!cr || !surface || width < 1 || height < 1 || !(sw > 0) || !(sh > 0))
        return;
    // Keeps the clip and the transformation away from the caller. The current path is not part of
    // the saved state, so a path the caller had begun is lost.
    cairo_save(cr);
    cairo_translate(cr, -0.5, -0.5); // pixel corners, not centres
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // From here one unit is one picture pixel: 50 source pixels across 100 scale by 2, and the
    // offset -sx puts source column sx at the left edge. The clip cuts off the rest of the
    // picture.
    cairo_scale(cr, width / sw, height / sh);
    cairo_set_source_surface(cr, surface, -sx, -sy);
    cairo_paint_with_alpha(cr, alpha * context.fAlpha);
    cairo_restore(cr);
}

void LGuiImage::Draw(LPaintContext& context, int x, int y, int width, int height) const
{
    if (!pSurface)
        return;
    DrawPart(context, pSurface, x, y, width, height, 0, 0, cairo_image_surface_get_width(pSurface),
             cairo_image_surface_get_height(pSurface), 1.0);
}

void LGuiImage::DrawSubImage(LPaintContext& context, int x, int y, int width, int height, int sx, int sy, int sw,
                             int sh) const
{
    if (!pSurface)
        return;
    if (sx == 0 && sy == 0 && sw == GetWidth() && sh == GetHeight()) {
        Draw(context, x, y, width, height);
        return;
    }
    // The part is given in shown units; map it to the picture's pixels.
    const double toPixelsX = double(cairo_image_surface_get_width(pSurface)) / GetWidth();
    const double toPixelsY = double(cairo_image_surface_get_height(pSurface)) / GetHeight();
    // A picture 200 pixels wide but shown as 100 has a factor of 2, so a part at 10 that is 50
    // wide becomes 20 and 100.
    DrawPart(context, pSurface, x, y, width, height, sx * toPixelsX, sy * toPixelsY, sw * toPixelsX, sh * toPixelsY,
             1.0);
}

void LGuiImage::DrawTransparent(LPaintContext& context, int x, int y, int width, int height, float alpha) const
{
    if (!pSurface)
        return;
    // An alpha of 1 or more draws at full strength; DrawPart still multiplies it by the context's
    // fAlpha.
    DrawPart(context, pSurface, x, y, width, height, 0, 0, cairo_image_surface_get_width(pSurface),
             cairo_image_surface_get_height(pSurface), alpha < 1 ? alpha : 1.0);
}

bool LGuiImage::SetFromImageBuffer(const LImageBuffer& buffer, bool ignoreAlpha)
{
    cairo_surface_t* surface = LPlatformImageReader().CreateImageRefFromImageBuffer(buffer, ignoreAlpha);
    // The current picture stays when the buffer cannot be converted.
    if (!surface)
        return false;
    SetSurface(surface);
    return true;
}

std::string LGuiJPG::ResourcePath(const char* subFolder, const std::string& fileName)
{
    char folder[260];
    LGetInstalledApplicationDUDResourcesFolder(folder);
    if (!folder[0] || fileName.empty())
        return {};
    const std::string path = std::string(folder) + "/" + subFolder + "/" + fileName;
    // Testing for the file here lets callers take an empty string to mean that it is missing.
    return access(path.c_str(), F_OK) == 0 ? path : std::string();
}

bool LGuiJPG::LoadFromResource(const char* name)
{
    if (!name || !*name)
        return false;
    // The folder name doubles as the extension: "12" tries cur/12.cur, then png/12.png, then
    // jpg/12.jpg.
    static const char* const kSubFolders[] = {"cur", "png", "jpg"};
    bool found = false;
    for (const char* sub : kSubFolders) {
        const std::string path = ResourcePath(sub, std::string(name) + "." + sub);
        if (path.empty())
            continue;
        found = true;
        // A cursor file holds the hot spot for a picture the image decoders
        // may not read: the next sub-folder's picture then serves.
        if (cairo_surface_t* surface = LPlatformImageReader().LoadImageRefFromFile(path.c_str())) {
            SetSurface(surface);
            return true;
        }
    }
    // When files were there but none decoded, the old picture is dropped; when there was no file
    // at all, it stays. Both cases return false.
    if (found)
        Release();
    return false;
}
