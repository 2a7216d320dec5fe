/*
 * Puts a drawn view inside a scroll view under one control id and keeps the scroll range in step
 * with what the derived class draws. PaintScrolled serves both ends: MeasureContent runs it
 * without a Cairo context to learn a size, Prepaint runs it to draw. Scrolling itself only asks
 * for a redraw.
 */
#include "LPaintControlPrePaintScrollable.h"

#include "LControlLookup.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

bool LPaintControlPrePaintScrollable::Init(LWindow& window, int id)
{
    GtkWidget* root = window.GetRootView();
    GtkWidget* view = LFindControlById(root, id);
    if (view == nullptr)
        return false;
    int inner = id + kInnerIdOffset;
    while (LFindControlById(root, inner) != nullptr)
        ++inner;
    // The view gives up its id before the scroll view takes it, so that the two do not share one.
    LSetControlId(view, inner);
    iControlId = id;
    iInnerId = inner;
    if (!LScrollView::Init(window, id) || !EmbedSubControl(inner))
        return false;
    if (!InitOnView(window, view))
        return false;
    int w = 0, h = 0;
    if (MeasureContent(w, h))
        SetContentSize(w, h);
    return true;
}

bool LPaintControlPrePaintScrollable::MeasureContent(int& width, int& height)
{
    width = height = 0;
    LPaintContext context(nullptr, nullptr, 0, 0, 0, 0);
    PaintScrolled(context, height, width, true);
    return width > 0 && height > 0;
}

void LPaintControlPrePaintScrollable::UpdateContent()
{
    int w = 0, h = 0;
    // Never less than the page: content of 80 by 50 in a page of 200 by 100 becomes 200 by 100.
    if (MeasureContent(w, h))
        SetContentSize(std::max(w, GetPageWidthPixels()), std::max(h, GetPageHeightPixels()));
    LPaintControl::Update();
}

void LPaintControlPrePaintScrollable::MoveControlPixels(int x, int y, int width, int height)
{
    MoveScrollViewPixels(x, y, width, height);
    int w = 0, h = 0;
    if (MeasureContent(w, h))
        SetContentSize(std::max(w, width), std::max(h, height));
}

// The scrolled view moves the content; the mouse follows it.
void LPaintControlPrePaintScrollable::UpdateScroll()
{
    LPaintControl::Update();
}

void LPaintControlPrePaintScrollable::Prepaint(LPaintContext& context)
{
    int height = iContentHeight;
    int width = iContentWidth;
    PaintScrolled(context, height, width, false);
}
