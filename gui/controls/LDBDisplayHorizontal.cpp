/*
 * Draws a sound level meter as stacked rows and repaints little more than what changed. SetLevel
 * stores new levels and asks for the span of columns they touch; Paint then rebuilds the tables
 * and the ramp picture when the size has changed, and DrawLevelBar uncovers the left part of that
 * picture for each row. Painting also changes state: a level that reaches its hold mark is passed
 * to TakePeak there, and drawnRight records how far right marks were drawn so that the next
 * SetLevel can cover them.
 */
#include "LDBDisplayHorizontal.h"

#include "LPaintSurface.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace {

constexpr double kHalfPixel = 0.5;
const LGuiColor kDisabledGrey = LGuiColor::FromRGB(128, 128, 128);
const LGuiColor kBlack = LGuiColor::FromRGB(0, 0, 0);
const LGuiColor kWhite = LGuiColor::FromRGB(255, 255, 255);

int HighestLevel(const LDBDisplayBase::Levels& levels)
{
    int highest = LDBDisplayBase::kNoLevelDB;
    for (int c = 0; c < levels.GetCount(); ++c)
        highest = std::max(highest, int(levels[c].Get()));
    return highest;
}

int LowestLevel(const LDBDisplayBase::Levels& levels)
{
    // 127 is the largest signed char value, so a real level can only lower it or equal it; with no
    // channels it comes back unchanged.
    int lowest = 127;
    for (int c = 0; c < levels.GetCount(); ++c)
        lowest = std::min(lowest, int(levels[c].Get()));
    return lowest;
}

bool SameLevels(const LDBDisplayBase::Levels& a, const LDBDisplayBase::Levels& b)
{
    // The counts must agree first, because the loop indexes b by the count of a.
    if (a.GetCount() != b.GetCount())
        return false;
    for (int c = 0; c < a.GetCount(); ++c)
        if (!(a[c] == b[c]))
            return false;
    return true;
}

} // namespace

void LDBDisplayHorizontal::LayoutRow(int channel, int channels, int height, int& top, int& rowHeight)
{
    const int gap = channels <= 2 ? 1 : 0;
    int remaining = height - (channels - 1) * gap;
    top = 0;
    rowHeight = 0;
    // Rows are worked out from the first one on, since each height depends on what the earlier
    // rows left over.
    for (int c = 0; c <= channel && c < channels; ++c) {
        if (c > 0)
            top += rowHeight + gap;
        // Dividing what remains by the rows still to come hands out the odd pixels: 10 pixels for
        // 3 channels give heights 3, 3 and 4 at tops 0, 3 and 6.
        rowHeight = remaining / (channels - c);
        remaining -= rowHeight;
    }
}

void LDBDisplayHorizontal::SetLevel(const Levels& levels)
{
    if (SameLevels(levels, mLevels))
        return;
    // The columns between the old and new extremes.
    const int hi = std::max(LevelToPixel(HighestLevel(levels)), LevelToPixel(HighestLevel(mLevels)));
    const int lo = std::min(LevelToPixel(LowestLevel(levels)), LevelToPixel(LowestLevel(mLevels)));
    int spanStart = iMarginLeft + std::min(hi, lo);
    int spanEnd = iMarginLeft + std::max(hi, lo);
    // Hold marks drawn since the last change, wherever they fell to.
    for (int c = 0; c < mLevels.GetCount(); ++c) {
        ChannelMarks& m = marks[c];
        spanEnd = std::max(spanEnd, m.drawnRight);
        // The record restarts at the mark's present place, because that mark still has to be
        // covered by the next change.
        m.drawnRight = m.hold != 0 ? iMarginLeft + m.hold : 0;
    }
    mLevels = levels;
    // Both ends are inclusive, hence the + 1. With a left margin of 2, lowest pixels 30 and 35,
    // highest 40 and 60 and no marks, columns 32 to 62 are repainted, 31 in all.
    RepaintRect(spanStart, 0, spanEnd - spanStart + 1, iHeight);
}

void LDBDisplayHorizontal::Recalculate()
{
    const int length = GetBarLength();
    // The colours come first: CreateLevelBitmap reads them and makes no picture when the table
    // length differs from the bar length.
    CalculateColours(length);
    CreateLevelBitmap(length, iHeight - iMarginTop - iMarginBottom);
    bRecalculate = false;
}

void LDBDisplayHorizontal::CreateLevelBitmap(int length, int height)
{
    // Released before the checks, so an early return leaves no picture instead of one of the old
    // size.
    mLevelPicture.Release();
    if (length <= 0 || height <= 0 || iTableLength != length)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, length, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not a null pointer, so it is still
        // destroyed.
        cairo_surface_destroy(surface);
        return;
    }
    // One column per pixel of the bar in that pixel's colour.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto* first = reinterpret_cast<uint32_t*>(data);
    for (int x = 0; x < length; ++x) {
        const LGuiColorRef& c = mColours[size_t(x)];
        // The 16-bit colour channels are cut to their high bytes and packed with red in bits 16 to
        // 23, as this cairo format expects.
        first[x] = 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }
    for (int y = 1; y < height; ++y)
        std::copy(first, first + length, reinterpret_cast<uint32_t*>(data + y * stride));
    cairo_surface_mark_dirty(surface);
    mLevelPicture.SetSurface(surface);
}

void LDBDisplayHorizontal::Paint(LPaintContext& context)
{
    // The length test also catches side margins that were changed without a size event.
    if (bRecalculate || iTableLength != GetBarLength())
        Recalculate();
    if (context.pView == nullptr && context.pContext != nullptr) {
        cairo_t* cr = context.pContext;
        cairo_save(cr);
        // CLEAR makes the area transparent whatever the source colour; the save and restore keep
        // that operator away from the drawing that follows.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, context.fAreaX - kHalfPixel, context.fAreaY - kHalfPixel, context.fAreaWidth,
                        context.fAreaHeight);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    DrawLevelBar(context);
}

void LDBDisplayHorizontal::DrawLevelBar(LPaintContext& context)
{
    const int length = GetBarLength();
    const int height = iHeight - iMarginTop - iMarginBottom;
    if (length <= 0 || height <= 0)
        return;
    if (!IsControlEnabled()) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(kDisabledGrey), iMarginLeft, iMarginTop, length, iHeight);
        return;
    }
    LPaintSurface::FillRect(context, LGuiSolidBrush(kBlack), iMarginLeft, iMarginTop, length, iHeight);
    const int channels = mLevels.GetCount();
    for (int c = 0; c < channels; ++c) {
        int top = 0, rowHeight = 0;
        LayoutRow(c, channels, height, top, rowHeight);
        const int y = iMarginTop + top;
        const int level = std::min(int(mLevels[c].Get()), kHighestDB);
        const int px = LevelToPixel(level);
        ChannelMarks& m = marks[c];
        // The test for px > 0 keeps a silent channel, whose mark may be 0 too, from counting as a
        // peak at each paint.
        if (px > 0 && px >= m.hold)
            TakePeak(c, px, level);
        // The source starts at column 0 and is not scaled, so a given column shows the same colour
        // whatever the level.
        if (px > 0)
            mLevelPicture.DrawSubImage(context, iMarginLeft, y, px, rowHeight, 0, 0, px, rowHeight);
        if (m.maximum != 0)
            LPaintSurface::DrawLine(context, mMaximumPen, iMarginLeft + m.maximum, y, iMarginLeft + m.maximum,
                                    y + rowHeight);
        // Drawn after the maximum mark, so white covers red where the two coincide.
        if (m.hold != 0) {
            LPaintSurface::DrawLine(context, LGuiPen { false, kWhite, 1 }, iMarginLeft + m.hold, y,
                                    iMarginLeft + m.hold, y + rowHeight);
            // The mark falls between level changes, so the furthest position of several paints is
            // kept.
            m.drawnRight = std::max(m.drawnRight, iMarginLeft + m.hold);
        }
    }
}

void LDBDisplayHorizontal::EvMouseHover(int, int y)
{
    if (pView == nullptr)
        return;
    if (y < 0 || y > iHeight) {
        gtk_widget_set_has_tooltip(pView, FALSE);
        return;
    }
    char tip[64];
    FormatPeakTip(tip, sizeof tip);
    // Setting a text also turns the tooltip back on after the branch above has switched it off.
    gtk_widget_set_tooltip_text(pView, tip);
}
