#pragma once
// A control's whole drawing kept as a picture of the control's size, for a
// control whose content mostly slides sideways (a scrolling waveform): the
// picture's content is moved by whole columns, only the columns that change
// are painted again (through the control's own painter, clipped to them),
// and a draw copies its area from the picture. Pictures hold opaque pixels
// drawn exactly as the painter draws them on screen. Main thread only.

#include <functional>
#include <vector>

class LPaintContext;
typedef struct _cairo_surface cairo_surface_t;

class LPaintCache {
public:
    // Columns [left, right) of the picture.
    struct Span {
        int left, right;
    };
    using Painter = std::function<void(LPaintContext& context)>;

    LPaintCache() = default;
    ~LPaintCache();
    LPaintCache(const LPaintCache&) = delete;
    LPaintCache& operator=(const LPaintCache&) = delete;

    // A picture of width x height whose content is undefined until painted;
    // false (and no picture) without memory or for an empty size.
    bool Resize(int width, int height);
    void Release();
    bool IsEmpty() const { return pSurface == nullptr; }
    int GetWidth() const { return iWidth; }
    int GetHeight() const { return iHeight; }

    // Moves the content dx columns to the left (right when negative); the
    // columns uncovered keep what they held until they are painted.
    void ScrollColumns(int dx);
    // Paints the spans of columns, over the whole height, through paint,
    // once per span: the context's area is the span and drawing is clipped
    // to it. The text is laid out with the font settings of screen (the
    // context a draw of the control received), as it would be there.
    void PaintColumns(const std::vector<Span>& spans, const Painter& paint, const LPaintContext& screen);
    // Copies the context's area from the picture.
    void Draw(LPaintContext& context) const;

    // Sorted, merged spans of columns within [0, width), each widened by
    // margin on both sides.
    static std::vector<Span> Merge(std::vector<Span> spans, int width, int margin);

private:
    cairo_surface_t* pSurface = nullptr;
    int iWidth = 0, iHeight = 0;
};
