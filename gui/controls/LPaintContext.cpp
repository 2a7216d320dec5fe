/*
 * Keeps the current font in step with the context's text attributes, which are stamped onto it at
 * selection.
 */
#include "LPaintContext.h"

#include <cairo.h>
#include <gtk/gtk.h>

LPaintContext::LPaintContext(cairo_t* context, GtkWidget* view, float x, float y, float width, float height)
    : pContext(context), pView(view), fAreaX(x), fAreaY(y), fAreaWidth(width), fAreaHeight(height)
{
    mFont.mBackgroundColour = LGuiColorAlpha::FromRGBA(255, 255, 255);
}

LPaintContext::~LPaintContext() = default;

void LPaintContext::GetClientAreaDimensions(int& width, int& height) const
{
    // With a view the area may be only the exposed part, so it can't serve as the size.
    if (pView) {
        width = gtk_widget_get_allocated_width(pView);
        height = gtk_widget_get_allocated_height(pView);
        return;
    }
    // The cast drops fractions: 99.9 gives 99.
    width = int(fAreaWidth);
    height = int(fAreaHeight);
}

void LPaintContext::SelectFont(const LGuiFont& font)
{
    // Must precede the overwrite of mFont; only one earlier font is kept.
    mPreviousFont.SetFont(mFont);
    mFont.SetFont(font);
    mFont.SetColor(mTextColour);
    // Later changes to these outline fields reach mFont only at the next SelectFont.
    mFont.mOutlineColour = mTextOutlineColour;
    mFont.fOutlineWidth = fTextOutlineWidth;
    mFont.bOutline = font.bOutline;
}

void LPaintContext::SetTextColour(const LGuiColor& colour)
{
    mTextColour = LGuiColorAlpha::FromColor(colour);
    mFont.SetColor(mTextColour);
}

void LPaintContext::SetAntiAlias(bool on)
{
    bAntiAlias = on;
    if (pContext)
        cairo_set_antialias(pContext, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
