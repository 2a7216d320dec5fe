#include "LPaintSurfaceTextLayoutManager.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tags and file names are the usual source of bytes that are not UTF-8;
// Pango refuses such text whole, so they become U+FFFD.
std::string ValidUTF8(const char* text)
{
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string result = valid;
    g_free(valid);
    return result;
}

void SetSource(const LPaintContext& context, const LGuiColorAlpha& colour, bool opaque = false)
{
    cairo_set_source_rgba(context.pContext, LGuiChannel(colour.red), LGuiChannel(colour.green),
                          LGuiChannel(colour.blue), (opaque ? 1.0 : LGuiAlpha(colour.alpha)) * context.fAlpha);
}

// Layouts are made per call; the Pango context they are made in is kept (on
// the main thread, where all drawing happens) and brought up to date with
// the Cairo context each time, as making one costs more than the layout.
// The screen's font options go over the surface's, as for the toolkit's own
// texts: a picture's text looks as the screen's does.
PangoLayout* NewLayout(cairo_t* cr)
{
    static PangoContext* const shared = pango_font_map_create_context(pango_cairo_font_map_get_default());
    if (cr) {
        if (GdkScreen* screen = gdk_screen_get_default())
            pango_cairo_context_set_font_options(shared, gdk_screen_get_font_options(screen));
        pango_cairo_update_context(cr, shared);
    }
    return pango_layout_new(shared);
}

double Flush(LAlignmentX align)
{
    switch (align) {
    case kAlignCentreX: return 0.5;
    case kAlignRight: return 1.0;
    default: return 0.0;
    }
}

// Blurs premultiplied ARGB32 pixels in place with a box of 2 * radius + 1,
// across then down.
void BoxBlur(uint8_t* data, int width, int height, int stride, int radius)
{
    std::vector<uint8_t> line(size_t(std::max(width, height)) * 4);
    auto pass = [&](int count, int lines, auto pixel) {
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < count; ++i)
                std::memcpy(&line[size_t(i) * 4], pixel(l, i), 4);
            for (int i = 0; i < count; ++i) {
                int sum[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const int j = std::clamp(i + k, 0, count - 1);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += line[size_t(j) * 4 + size_t(c)];
                }
                uint8_t* out = pixel(l, i);
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t(sum[c] / (2 * radius + 1));
            }
        }
    };
    pass(width, height, [&](int row, int i) { return data + row * stride + i * 4; });
    pass(height, width, [&](int column, int i) { return data + i * stride + column * 4; });
}

} // namespace

LPaintSurfaceTextLayoutManager::LPaintSurfaceTextLayoutManager(LPaintContext& context, const char* text)
    : mContext(context), mText(text ? ValidUTF8(text) : std::string())
{
}

LPaintSurfaceTextLayoutManager::~LPaintSurfaceTextLayoutManager()
{
    if (pLayout)
        g_object_unref(pLayout);
}

int LPaintSurfaceTextLayoutManager::GetLineCount() const
{
    if (mRun.glyphs)
        return 1;
    return pLayout ? pango_layout_get_line_count(pLayout) : 0;
}

int LPaintSurfaceTextLayoutManager::GetUnknownGlyphCount() const
{
    return pLayout ? pango_layout_get_unknown_glyphs_count(pLayout) : 0;
}

bool LPaintSurfaceTextLayoutManager::Create(float boxWidth, float boxHeight, LAlignmentX alignX, LAlignmentY alignY,
                                            LTextWrapping wrapping, LTextTrimming trimming)
{
    fBoxWidth = boxWidth, fBoxHeight = boxHeight;
    eAlignX = alignX, eAlignY = alignY, eWrapping = wrapping, eTrimming = trimming;
    const LGuiFont& font = mContext.mFont;
    if (!font.GetStyle())
        return false;
    if (Compose())
        return true;

    // The style, ten times larger for the smallest sizes.
    PangoFontDescription* style = pango_font_description_copy(font.GetStyle());
    if (font.GetStoredSize() <= kSmallSizePixels) {
        fGlyphScale = kSmallSizeScale;
        pango_font_description_set_absolute_size(style, font.GetStoredSize() / kSmallSizeScale * PANGO_SCALE);
    }

    // One run over the whole text.
    pLayout = NewLayout(mContext.pContext);
    pango_layout_set_font_description(pLayout, style);
    pango_font_description_free(style);
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.IsUnderlined())
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.IsStrikeThrough())
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(pLayout, attributes);
    pango_attr_list_unref(attributes);

    // Hard breaks count unless the last row is trimmed, which keeps the
    // text on one row.
    if (!IsTrimming()) {
        bHardBreak = mText.find_first_of("\r\n") != std::string::npos;
    } else if (eWrapping != kWrapAtWidth) {
        std::replace(mText.begin(), mText.end(), '\r', ' ');
        std::replace(mText.begin(), mText.end(), '\n', ' ');
    }
    pango_layout_set_text(pLayout, mText.c_str(), int(mText.size()));

    // 5, 6. Widths, breaks and the ellipsis.
    BreakLines();
    // Line metrics, taken from the fonts the text really uses.
    ReadLineMetrics();
    // Broken text keeps the rows that fit the box, the last one cut.
    if (IsTrimming() && fBoxWidth > 0 && (eWrapping == kWrapAtWidth || bHardBreak))
        pango_layout_set_height(pLayout, -RowsToDraw());
    Measure();
    return true;
}

// A plain row of readout characters that is not cut takes the kept glyphs:
// the glyphs and places its layout would give, without laying it out.
bool LPaintSurfaceTextLayoutManager::Compose()
{
    const LGuiFont& font = mContext.mFont;
    if (eWrapping == kWrapAtWidth || font.GetStoredSize() <= kSmallSizePixels || font.IsUnderlined() ||
        font.IsStrikeThrough() || font.bOutline || mContext.fTextShadowX > 0 || mContext.fTextShadowY > 0)
        return false;
    LTextGlyphCache::Run run{};
    if (!LTextGlyphCache::Compose(mContext, mText.c_str(), run))
        return false;
    int width = 0;
    for (int i = 0; i < run.glyphs->num_glyphs; ++i)
        width += run.glyphs->glyphs[i].geometry.width;
    // Pango cuts a row that does not fit (this leaves it a row that just fits).
    if (IsTrimming() && fBoxWidth > 0 && double(width) >= double(fBoxWidth) * PANGO_SCALE)
        return false;
    mRun = run;
    fAscent = run.ascent;
    fLineHeight = run.lineHeight;
    fDescent = fLineHeight - fAscent;
    fWidest = float(double(width) / PANGO_SCALE * fGlyphScale);
    fLeft = 0;
    fRight = fWidest;
    fTotalHeight = fLineHeight;
    return true;
}

void LPaintSurfaceTextLayoutManager::ReadLineMetrics()
{
    PangoLayoutIter* iter = pango_layout_get_iter(pLayout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    fAscent = float(double(baseline - logical.y) / PANGO_SCALE * fGlyphScale);
    fLineHeight = float(double(logical.height) / PANGO_SCALE * fGlyphScale);
    fDescent = fLineHeight - fAscent;
}

void LPaintSurfaceTextLayoutManager::BreakLines()
{
    const bool breaking = eWrapping == kWrapAtWidth || bHardBreak;
    float width = -1;
    if (breaking && fBoxWidth >= 0)
        width = fBoxWidth > 0 ? fBoxWidth : kUnboundedWidthPixels;
    else if (IsTrimming() && fBoxWidth > 0)
        width = fBoxWidth;
    if (width > 0) {
        pango_layout_set_width(pLayout, int(width / fGlyphScale * PANGO_SCALE));
        pango_layout_set_wrap(pLayout, PANGO_WRAP_WORD_CHAR);
    }
    // Unbroken text stays one row, cut at the box's end.
    if (IsTrimming() && fBoxWidth > 0)
        pango_layout_set_ellipsize(pLayout, PANGO_ELLIPSIZE_END);
}

// Rows drawn in a box: all that start inside it, the last one partly; one
// when a row is as high as the box. A box without height limits nothing.
int LPaintSurfaceTextLayoutManager::RowsToDraw() const
{
    if (!(fBoxHeight > 0) || !(fLineHeight > 0))
        return std::max(1, GetLineCount());
    if (fLineHeight >= fBoxHeight)
        return 1;
    return std::max(2, int(std::ceil(fBoxHeight / fLineHeight)));
}

float LPaintSurfaceTextLayoutManager::LineWidth(PangoLayoutLine* line) const
{
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    return float(double(logical.width) / PANGO_SCALE * fGlyphScale);
}

void LPaintSurfaceTextLayoutManager::Measure()
{
    fWidest = fTotalHeight = fLeft = fRight = 0;
    const int lines = GetLineCount();
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(pLayout, i);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const float left = float(double(logical.x) / PANGO_SCALE * fGlyphScale);
        const float width = float(double(logical.width) / PANGO_SCALE * fGlyphScale);
        if (width > fWidest)
            fWidest = width, fLeft = left, fRight = left + width;
        fTotalHeight += fLineHeight;
    }
}

void LPaintSurfaceTextLayoutManager::DrawText(float x, float y, bool noBackground)
{
    cairo_t* cr = mContext.pContext;
    if (!cr || (!pLayout && !mRun.glyphs))
        return;
    // The top of the block.
    float top = y;
    if (eAlignY == kAlignCentreY)
        top = y + (fBoxHeight - fTotalHeight) / 2;
    else if (eAlignY == kAlignBottom)
        top = y + (fBoxHeight - fTotalHeight);

    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // The box clips; glyphs reaching out of it on the aligned side move in.
    if (fBoxWidth > 0) {
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, fBoxWidth, fBoxHeight);
        cairo_clip(cr);
        if (eAlignX == kAlignLeft && fLeft < 0)
            x -= fLeft;
        else if (eAlignX == kAlignRight && fRight > fBoxWidth)
            x -= fRight - fBoxWidth;
        if (!noBackground)
            DrawBackground(x, top);
    }

    // 4, 5. Rows at one line height each, aligned in the box.
    const int rows = std::min(GetLineCount(), RowsToDraw());
    for (int row = 0; row < rows; ++row) {
        PangoLayoutLine* line = pLayout ? pango_layout_get_line_readonly(pLayout, row) : nullptr;
        float rowX = x;
        if (fBoxWidth > 0)
            rowX += float(Flush(eAlignX) * (fBoxWidth - (line ? LineWidth(line) : fWidest)));
        DrawRow(line, rowX, top + fAscent + float(row) * fLineHeight);
    }
    cairo_restore(cr);
}

void LPaintSurfaceTextLayoutManager::DrawBackground(float x, float top)
{
    const LGuiFont& font = mContext.mFont;
    cairo_t* cr = mContext.pContext;
    cairo_new_path(cr);
    cairo_rectangle(cr, std::trunc(x + fLeft) - 1 - 0.5, std::trunc(top) - 1 - 0.5, std::ceil(fWidest) + 2,
                    std::ceil(fTotalHeight) + 2);
    SetSource(mContext, font.mBackgroundColour);
    cairo_fill(cr);
}

void LPaintSurfaceTextLayoutManager::DrawRow(PangoLayoutLine* line, float x, float baseline)
{
    cairo_t* cr = mContext.pContext;
    const LGuiFont& font = mContext.mFont;
    const bool shadow = mContext.fTextShadowX > 0 || mContext.fTextShadowY > 0;
    if (shadow && line)
        DrawShadow(line, x, baseline);

    cairo_save(cr);
    cairo_translate(cr, x, baseline);
    cairo_scale(cr, fGlyphScale, fGlyphScale);
    SetSource(mContext, font.GetColor());
    if (!line) { // composed: plain glyphs only
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_glyph_string(cr, mRun.font, mRun.glyphs);
        cairo_restore(cr);
        return;
    }
    if (!font.bOutline) {
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout_line(cr, line); // through the glyph cache
        cairo_restore(cr);
        return;
    }
    cairo_new_path(cr);
    pango_cairo_layout_line_path(cr, line);
    cairo_fill_preserve(cr);
    cairo_restore(cr); // the outline's width is in pixels whatever the glyph scale
    cairo_save(cr);
    SetSource(mContext, font.mOutlineColour);
    cairo_set_line_width(cr, font.fOutlineWidth);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The row filled in the shadow colour (opaque), blurred on a small surface of
// its own and laid under the text at the shadow's whole-pixel offset.
void LPaintSurfaceTextLayoutManager::DrawShadow(PangoLayoutLine* line, float x, float baseline)
{
    PangoRectangle ink;
    pango_layout_line_get_pixel_extents(line, &ink, nullptr);
    const int margin = kShadowBlurPixels * 2;
    const double scale = fGlyphScale;
    const int width = int(std::ceil(ink.width * scale)) + 2 * margin;
    const int height = int(std::ceil(ink.height * scale)) + 2 * margin;
    if (ink.width <= 0 || ink.height <= 0 || width > 8192 || height > 8192)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* shadow = cairo_create(surface);
    const double originX = margin - ink.x * scale, originY = margin - ink.y * scale;
    cairo_translate(shadow, originX, originY);
    cairo_scale(shadow, scale, scale);
    pango_cairo_layout_line_path(shadow, line);
    const LGuiColorAlpha& c = mContext.mTextShadowColour;
    cairo_set_source_rgb(shadow, LGuiChannel(c.red), LGuiChannel(c.green), LGuiChannel(c.blue));
    cairo_fill(shadow);
    cairo_destroy(shadow);
    cairo_surface_flush(surface);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        BoxBlur(cairo_image_surface_get_data(surface), width, height, cairo_image_surface_get_stride(surface),
                kShadowBlurPixels);
        cairo_surface_mark_dirty(surface);
        cairo_t* cr = mContext.pContext;
        cairo_save(cr);
        cairo_set_source_surface(cr, surface, x - originX + std::trunc(mContext.fTextShadowX),
                                 baseline - originY + std::trunc(mContext.fTextShadowY));
        cairo_paint_with_alpha(cr, mContext.fAlpha);
        cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
}
