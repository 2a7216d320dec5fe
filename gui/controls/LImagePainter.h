#pragma once

#include "LGuiImage.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

// Draws off screen into a new transparent picture of width x height that
// the target image receives when the painter goes. Top-left origin, integer
// coordinates on pixel centres, anti-aliasing off. Without memory for the
// picture the context draws nothing and the target ends up empty.
class LImagePainter : public LPaintSurface {
public:
    LImagePainter(LGuiImage& target, int width, int height);
    ~LImagePainter() override;
    LImagePainter(const LImagePainter&) = delete;
    LImagePainter& operator=(const LImagePainter&) = delete;

    LPaintContext& GetContext() { return *mContext; }

private:
    LGuiImage& mTarget;
    cairo_surface_t* pSurface = nullptr;
    std::unique_ptr<LPaintContext> mContext;
};
