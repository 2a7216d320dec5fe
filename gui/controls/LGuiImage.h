#pragma once

#include <cstdint>
#include <string>

class LImageBuffer;
class LPaintContext;
typedef struct _cairo_surface cairo_surface_t;

// One decoded picture (a Cairo image surface, owned) and the size it is shown
// at (0 x 0: its own size).
class LGuiImage {
public:
    LGuiImage() = default;
    LGuiImage(const LGuiImage& other);
    LGuiImage& operator=(const LGuiImage& other);
    virtual ~LGuiImage();

    // Draws the picture scaled to cover the pixels x .. x + width - 1 and
    // y .. y + height - 1; nothing for an empty image.
    void Draw(LPaintContext& context, int x, int y, int width, int height) const;
    // The part (sx, sy, sw, sh) of the picture into the rectangle, clipped to it.
    void DrawSubImage(LPaintContext& context, int x, int y, int width, int height, int sx, int sy, int sw,
                      int sh) const;
    void DrawTransparent(LPaintContext& context, int x, int y, int width, int height, float alpha) const;

    bool SetFromImageBuffer(const LImageBuffer& buffer, bool ignoreAlpha);
    // Takes the surface over (a reference the caller gave up).
    void SetSurface(cairo_surface_t* surface, int displayWidth = 0, int displayHeight = 0);
    void Release();

    bool IsEmpty() const { return pSurface == nullptr; }
    cairo_surface_t* GetSurface() const { return pSurface; }
    // The shown size: the display size when set, else the pixel size.
    int GetWidth() const;
    int GetHeight() const;

    int iDisplayWidth = 0;
    int iDisplayHeight = 0;

protected:
    cairo_surface_t* pSurface = nullptr;
};

// A picture loaded from the program's resources.
class LGuiJPG : public LGuiImage {
public:
    // Looks for name in the resource sub-folders "cur", "png" and "jpg" (the
    // sub-folder's name is the extension), takes the first file that exists
    // and decodes it in place of the held picture. False, keeping the old
    // picture, when none exists; false, empty, when it does not decode.
    bool LoadFromResource(const char* name);

    // "<resources>/<subFolder>/<fileName>" when that file exists, else empty.
    static std::string ResourcePath(const char* subFolder, const std::string& fileName);
};
