// How the tab bar draws itself: a dark strip, flat tabs outlined in grey, the
// selected tab open towards the strip, light captions, close crosses, and
// gradient scroll buttons at the ends while the strip can scroll there.

#include "LTabBar.h"

#include "LGuiBrush.h"
#include "LPaintSurface.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr LGuiColor Grey(uint16_t g)
{
    return { g, g, g };
}

// The bar's ground behind the tabs. kStrip serves both the band along the bottom and enabled tabs
// at rest, so these tabs merge with the band.
const LGuiColor kBackground = Grey(0x5a00);
const LGuiColor kStrip = Grey(0x3c00);
const LGuiColor kOutline = Grey(0x8300);
const LGuiColor kTextLight = Grey(0xbf00);
const LGuiColor kTextDisabled = Grey(0x8000);
const LGuiColor kBlack = Grey(0);
const LGuiColor kClosePressed = { 0xff00, 0x8000, 0 };
const LGuiColor kCloseHovered = { 0xf000, 0x3200, 0x3200 };
const LGuiColor kScrollHovered = { 0xa300, 0xc900, 0xf800 };
// The desktop's button face and focus highlight in our dark theme.
const LGuiColor kScrollFace = Grey(0x6e00);
const LGuiColor kArrowHovered = { 0x3500, 0x8400, 0xe400 };
constexpr float kCloseStrokeWidth = 2.0f;
constexpr float kArrowSizeOfHeight = 0.45f;

LGuiColorAlpha Opaque(LGuiColor c)
{
    return LGuiColorAlpha::FromColor(c);
}

// Joins the points in order and does not close the shape: four points give three lines, and fewer
// than two give none.
void AddPolyline(LGraphicsPath& path, std::initializer_list<LPointTemplate<float>> points)
{
    const LPointTemplate<float>* p = points.begin();
    for (size_t i = 1; i < points.size(); ++i)
        path.AddLine(p[i - 1], p[i]);
}

} // namespace

// The order makes the overlaps right. The strip goes over the unselected tabs, the selected tab
// over the strip so that its outline can break the line there, and the scroll buttons over
// whatever tabs lie beneath them.
void LTabBar::Prepaint(LPaintContext& context)
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    LPaintSurface::FillRect(context, LGuiSolidBrush(kBackground), context.fAreaX - 0.5f, context.fAreaY - 0.5f,
                            context.fAreaWidth, context.fAreaHeight);
    for (const auto& tab : mTabs)
        if (tab.get() != pSelected)
            DrawTab(context, *tab);
    LPaintSurface::FillRect(context, LGuiSolidBrush(kStrip), 0, iHeight - m.edge, iWidth, m.edge);
    DrawSelectedTab(context);
    if (GetTotalWidth() > GetAvailableWidth())
        DrawScrollButtons(context);
}

// Three sides only, open at the bottom, so that stroking draws no line between tab and strip. The
// sides end at the strip's upper edge and not at box.bottom: at height 40 the selected tab's box
// ends at 32, but its outline goes down to 36. The inset moves left, right and top by one pixel
// and leaves the bottom where it is.
void LTabBar::GetTabOutline(LGraphicsPath& path, const LTab& tab, bool inset) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const float bottom = float(iHeight - m.edge);
    const float left = float(tab.box.left + (inset ? 1 : 0));
    const float right = float(tab.box.right - (inset ? 1 : 0));
    const float top = float(tab.box.top + (inset ? 1 : 0));
    AddPolyline(path, { { left, bottom }, { left, top }, { right, top }, { right, bottom } });
}

// The first match decides: pressed, selected, hovered, then enabled or not. A hovered tab
// therefore looks the same on a disabled bar. GetTabBottomColor tests in the same order, which
// keeps both ends of the gradient in one state.
LGuiColor LTabBar::GetTabTopColor(const LTab& tab) const
{
    const bool enabled = IsBarEnabled();
    if (&tab == pPressed)
        return kStrip;
    if (&tab == pSelected)
        return enabled ? kStrip : Grey(0xd200);
    if (&tab == pHovered)
        return Grey(0x5a00);
    return enabled ? kStrip : Grey(0x8000);
}

// On an enabled bar only a hovered tab gets a visible gradient, from 0x5a00 to 0x6400; in the
// other states both ends are kStrip.
LGuiColor LTabBar::GetTabBottomColor(const LTab& tab) const
{
    const bool enabled = IsBarEnabled();
    if (&tab == pPressed)
        return kStrip;
    if (&tab == pSelected)
        return enabled ? kStrip : LGuiColor { 0xe300, 0xee00, 0xfb00 };
    if (&tab == pHovered)
        return Grey(0x6400);
    return enabled ? kStrip : Grey(0x8000);
}

// The full shape is filled first and the smaller one over it, which leaves a rim of kStrip one
// pixel wide at the sides and the top.
void LTabBar::FillTabBackground(LPaintContext& context, const LTab& tab) const
{
    LGraphicsPath outline;
    GetTabOutline(outline, tab, false);
    LPaintSurface::FillPath(context, kStrip, outline);
    LGraphicsPath inset;
    GetTabOutline(inset, tab, true);
    const LGuiBrushGradientLinear brush(0, float(tab.box.top), 0, float(tab.box.bottom), Opaque(GetTabTopColor(tab)),
                                        Opaque(GetTabBottomColor(tab)));
    LPaintSurface::FillPath(context, brush, inset);
}

void LTabBar::DrawTab(LPaintContext& context, const LTab& tab) const
{
    FillTabBackground(context, tab);
    LGraphicsPath outline;
    GetTabOutline(outline, tab, false);
    // Stroked after the fill, which would otherwise cover the inner half of the line.
    LPaintSurface::DrawPath(context, kOutline, outline, 1.0f);
    DrawTabTexts(context, tab);
    if (bShowCloseButtons && tab.bClosable)
        DrawTabCloseButton(context, tab);
}

void LTabBar::DrawSelectedTab(LPaintContext& context) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const float line = float(iHeight - m.edge);
    const float w = float(iWidth);
    LGraphicsPath path;
    // Without a selection the line above the strip runs through unbroken.
    if (pSelected == nullptr) {
        path.AddLine(0, line, w, line);
        LPaintSurface::DrawPath(context, kOutline, path, 1.0f);
        return;
    }
    const LTab& tab = *pSelected;
    FillTabBackground(context, tab);
    const float left = float(tab.box.left), right = float(tab.box.right), top = float(tab.box.top);
    // One line runs down the bar's left edge, along the strip, around the tab and on to the right
    // end. With width 400, height 40 and a tab from 20 to 120 it passes (0,36), (20,36), (20,1),
    // (120,1), (120,36) and (400,36); nothing is drawn from 20 to 120 at 36, which opens the tab
    // towards the strip.
    AddPolyline(path, { { 0, 0 }, { 0, line }, { left, line }, { left, top }, { right, top }, { right, line },
                        { w, line } });
    LPaintSurface::DrawPath(context, kOutline, path, 1.0f);
    DrawTabTexts(context, tab);
    if (bShowCloseButtons && tab.bClosable)
        DrawTabCloseButton(context, tab);
}

void LTabBar::DrawTabTexts(LPaintContext& context, const LTab& tab) const
{
    const bool enabled = IsBarEnabled();
    LGuiColor caption = enabled ? kTextLight : kTextDisabled;
    // Pressed and selected tabs keep the light caption even on a disabled bar, and both go before
    // hovered.
    if (&tab == pPressed || &tab == pSelected)
        caption = kTextLight;
    else if (&tab == pHovered)
        caption = kBlack;
    // Font and colour are copied and put back at the end, so that a caller drawing on with this
    // context finds its own settings.
    const LGuiFont previous = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    // Has to be the face and size that LayoutTabs measures with, or the texts would not fit their
    // boxes.
    LGuiFont font(kFontSize, false, false, false, kFontFace);
    context.SelectFont(font);
    context.SetTextColour(caption);
    LPaintSurface::DrawText(context, tab.szCaption, tab.captionBox.left, tab.captionBox.top, 0, 0, kAlignLeft,
                            kAlignTop, kWrapNone, kTrimNone);
    if (tab.szSecondText[0] != '\0') {
        // The second text follows only the enabled state, so under the pointer it stays light
        // while the caption turns black.
        context.SetTextColour(enabled ? kTextLight : kTextDisabled);
        LPaintSurface::DrawText(context, tab.szSecondText, tab.secondBox.left, tab.secondBox.top, 0, 0, kAlignLeft,
                                kAlignTop, kWrapNone, kTrimNone);
    }
    context.SelectFont(previous);
    context.mTextColour = previousColour;
}

void LTabBar::DrawTabCloseButton(LPaintContext& context, const LTab& tab) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const float cx = float(tab.closeBox.left + tab.closeBox.right) / 2.0f;
    const float cy = float(tab.closeBox.top + tab.closeBox.bottom) / 2.0f;
    // The arms come from closeSize alone, so the cross stays square in a box taller than wide. At
    // height 40 closeSize is 16 and d about 5.3, a cross of some 10.7 pixels.
    const float d = float(m.closeSize) / 3.0f;
    LGuiColor colour = IsBarEnabled() ? Grey(0x9600) : Grey(0xbe00);
    // The pressed colour stays until the button is released, even with the pointer elsewhere,
    // because pPressedClose is cleared only then.
    if (&tab == pPressedClose)
        colour = kClosePressed;
    else if (&tab == pHoveredClose)
        colour = kCloseHovered;
    LGraphicsPath first, second;
    first.AddLine(cx - d, cy - d, cx + d, cy + d);
    second.AddLine(cx - d, cy + d, cx + d, cy - d);
    LPaintSurface::DrawPath(context, colour, first, kCloseStrokeWidth);
    LPaintSurface::DrawPath(context, colour, second, kCloseStrokeWidth);
}

// At height 40 the top side runs from 0 to 36 and the slanted side from (36,1) to (48,36). The
// foot beyond 36 is only drawn: IsPointOverScrollButtonLeft stops before it. The filled form goes
// one pixel below the strip's upper edge; the other form has no bottom line, so the outline stays
// open towards the strip.
void LTabBar::GetScrollButtonPathLeft(LGraphicsPath& path, bool filled) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const float hb = float(iHeight - m.edge);
    const float top = float(m.selectedTop);
    const float along = float(m.scrollButton);
    const float slant = float(std::lround(1.2 * iHeight));
    if (filled)
        AddPolyline(path, { { 0, 0 }, { 0, hb }, { 0, top }, { along, top }, { slant, hb }, { slant, hb + 1 },
                            { 0, hb + 1 } });
    else
        AddPolyline(path, { { 0, 0 }, { 0, float(iHeight) }, { 0, top }, { along, top }, { slant, hb } });
}

// The left shape turned round, measured from the last pixel column. With width 400 and height 40
// the top side runs from 363 to 399 and the slant meets the strip at 351.
void LTabBar::GetScrollButtonPathRight(LGraphicsPath& path, bool filled) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const float hb = float(iHeight - m.edge);
    const float top = float(m.selectedTop);
    const float last = float(iWidth - 1);
    const float along = float(iWidth - m.scrollButton - 1);
    const float slant = float(iWidth - std::lround(1.2 * iHeight));
    if (filled)
        AddPolyline(path, { { last, hb + 1 }, { slant - 1, hb + 1 }, { slant - 1, hb }, { along, top }, { last, top },
                            { last, hb } });
    else
        AddPolyline(path, { { slant, hb }, { slant - 1, hb }, { along, top }, { last, top }, { last, float(iHeight) } });
}

// A triangle half as wide as it is high, centred on x and y, with its tip to the right or,
// mirrored, to the left. Size 18 at (18,18) mirrored puts the tip at 13.5 and the base at 22.5,
// from 9 to 27 in height. The closing line forms the base.
void LTabBar::GetScrollArrowPath(LGraphicsPath& path, float size, float x, float y, bool mirrored) const
{
    const float sx = mirrored ? -1.0f : 1.0f;
    path.AddLine(sx * -0.25f * size + x, -0.5f * size + y, sx * 0.25f * size + x, y);
    path.AddLine(sx * 0.25f * size + x, y, sx * -0.25f * size + x, 0.5f * size + y);
    path.AddClose();
}

void LTabBar::DrawScrollButtons(LPaintContext& context) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    const bool enabled = IsBarEnabled();
    const float hb = float(iHeight - m.edge);
    const float arrowY = hb * 0.5f;
    const float arrowSize = kArrowSizeOfHeight * float(iHeight);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        // A side with nothing left to scroll to gets no button, so at offset 0 only the right one
        // appears.
        if (left ? !IsScrollButtonLeftActive() : !IsScrollButtonRightActive())
            continue;
        const bool hovered = left ? bHoverScrollLeft : bHoverScrollRight;
        LGraphicsPath shape;
        left ? GetScrollButtonPathLeft(shape, true) : GetScrollButtonPathRight(shape, true);
        // Hovered goes before disabled, here and for the arrow.
        const LGuiColor face = hovered ? kScrollHovered : enabled ? kScrollFace : Grey(0x8000);
        // The gradient ends in the strip's colour at hb + 1, the lower end of the filled shape, so
        // the button fades into the strip.
        const LGuiBrushGradientLinear brush(0, 0, 0, hb + 1, Opaque(face), Opaque(kStrip));
        LPaintSurface::FillPath(context, brush, shape);
        LGraphicsPath arrow;
        const float arrowX = left ? float(m.scrollButton) / 2.0f : float(iWidth) - float(m.scrollButton) / 2.0f;
        GetScrollArrowPath(arrow, arrowSize, arrowX, arrowY, left);
        const LGuiColor arrowColour = hovered ? kArrowHovered : enabled ? Grey(0xbe00) : Grey(0x8000);
        LPaintSurface::FillPath(context, arrowColour, arrow);
        LGraphicsPath outline;
        // The open form is stroked last, over the edge of the fill.
        left ? GetScrollButtonPathLeft(outline, false) : GetScrollButtonPathRight(outline, false);
        LPaintSurface::DrawPath(context, kOutline, outline, 1.0f);
    }
}
