#include "LSuitePictures.h"

#include "LGraphicsPath.h"
#include "LGuiPen.h"
#include "LSuiteLists.h"
#include "LWindow.h"

namespace {

constexpr LGuiColor kAccent = LGuiColor::FromRGB(120, 170, 255);
constexpr LGuiColor kWarm = LGuiColor::FromRGB(240, 180, 80);

void Outline(LPaintContext& context, const LGuiColor& colour, int width)
{
    LGuiPen pen;
    pen.mColour = colour;
    pen.iWidth = width;
    LPaintSurface::ApplyPen(context, pen);
}

} // namespace

bool LSuitePicture::Init(LWindow& window, int id, Kind pictureKind, int clickCommand)
{
    kind = pictureKind;
    pWindow = &window;
    iClickCommand = clickCommand;
    return LPaintControl::Init(window, id);
}

void LSuitePicture::Prepaint(LPaintContext& context)
{
    const int w = GetWidth(), h = GetHeight();
    FillRect(context, LGuiSolidBrush(LSuiteColours::kBackground), 0, 0, w, h);
    const float s = float(std::min(w, h)) / 32.0f;
    switch (kind) {
    case kSoftware:
        // Four program tiles.
        for (int i = 0; i < 4; ++i)
            FillRectAA(context, i == 3 ? kWarm : kAccent, (4 + (i % 2) * 13) * s, (4 + (i / 2) * 13) * s, 11 * s,
                       11 * s);
        break;
    case kNewsletter: {
        Outline(context, kAccent, 2);
        StrokeRect(context, 3 * s, 8 * s, 26 * s, 17 * s);
        LGraphicsPath flap;
        flap.AddLine(3 * s, 8 * s, 16 * s, 18 * s);
        flap.AddLine(16 * s, 18 * s, 29 * s, 8 * s);
        DrawPath(context, kAccent, flap, 2 * s);
        break;
    }
    case kDiscounts: {
        LGraphicsPath tag;
        tag.AddLine(4 * s, 4 * s, 17 * s, 4 * s);
        tag.AddLine(17 * s, 4 * s, 29 * s, 16 * s);
        tag.AddLine(29 * s, 16 * s, 16 * s, 29 * s);
        tag.AddLine(16 * s, 29 * s, 4 * s, 17 * s);
        tag.AddClose();
        FillPath(context, kWarm, tag);
        DrawEllipseAA(context, LSuiteColours::kBackground, 8 * s, 8 * s, 12 * s, 12 * s, 2 * s);
        break;
    }
    case kMark: {
        // A disc with a sound wave: the maker's mark in the program's colours.
        DrawEllipseAA(context, kAccent, 2 * s, 2 * s, 30 * s, 30 * s, 2 * s);
        // Each bar of the wave on its own: joined into one zigzag, the sharp
        // corners' mitres would reach out past the ring to the picture's edges.
        const float mid = 16 * s;
        const float heights[] = { 3, 7, 11, 6, 9, 4 };
        for (int i = 0; i < 6; ++i) {
            const float x = (7 + i * 3.6f) * s;
            LGraphicsPath bar;
            bar.AddLine(x, mid - heights[i] * s, x, mid + heights[i] * s);
            DrawPath(context, kWarm, bar, 2 * s);
        }
        break;
    }
    }
}

void LSuitePicture::EvLButtonDown(int, int)
{
    if (pWindow != nullptr && iClickCommand != 0)
        pWindow->PostCommand(iClickCommand);
}
