#include "LTextGlyphCache.h"

#include "LPaintContext.h"
#include "LPaintSurfaceTextLayoutManager.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTableSize = 128;

// What a font's glyphs depend on besides its style: Cairo's scale and
// rotation and the font options of the target, of the Cairo context (Pango
// takes them while the screen sets none) and of the screen.
struct Key {
    PangoFontDescription* style = nullptr;
    cairo_font_options_t* surfaceOptions = nullptr;
    cairo_font_options_t* contextOptions = nullptr;
    cairo_font_options_t* screenOptions = nullptr; // null when the screen has none
    double xx = 0, yx = 0, xy = 0, yy = 0;
};

struct Entry {
    Key key;
    PangoFont* font = nullptr;
    bool usable = false;
    float ascent = 0, lineHeight = 0;
    std::array<PangoGlyphInfo, kTableSize> glyphs{};
    std::array<bool, kTableSize> known{};
    unsigned long lastUse = 0;

    void Release()
    {
        if (key.style)
            pango_font_description_free(key.style);
        if (key.surfaceOptions)
            cairo_font_options_destroy(key.surfaceOptions);
        if (key.contextOptions)
            cairo_font_options_destroy(key.contextOptions);
        if (key.screenOptions)
            cairo_font_options_destroy(key.screenOptions);
        if (font)
            g_object_unref(font);
        *this = Entry();
    }
};

// The glyphs of one text laid out in full.
struct Shaped {
    bool ok = false;
    PangoFont* font = nullptr; // a reference of its own
    std::vector<PangoGlyphInfo> glyphs;
    float ascent = 0, lineHeight = 0;

    Shaped() = default;
    Shaped(const Shaped&) = delete;
    Shaped& operator=(const Shaped&) = delete;
    ~Shaped()
    {
        if (font)
            g_object_unref(font);
    }
};

struct State {
    bool enabled = true;
    bool building = false;
    unsigned long uses = 0;
    std::array<Entry, LTextGlyphCache::kFonts> entries;
    cairo_font_options_t* surfaceOptions = nullptr; // read into on each look-up
    cairo_font_options_t* contextOptions = nullptr;
    PangoGlyphString* composed = nullptr;
};

State& TheState()
{
    static State state;
    return state;
}

bool SameOptions(const cairo_font_options_t* a, const cairo_font_options_t* b)
{
    if (!a || !b)
        return a == b;
    return cairo_font_options_equal(a, b);
}

bool Matches(const Key& key, const PangoFontDescription* style, const cairo_matrix_t& m, const State& state,
             const cairo_font_options_t* screenOptions)
{
    return key.style && key.xx == m.xx && key.yx == m.yx && key.xy == m.xy && key.yy == m.yy &&
           SameOptions(key.surfaceOptions, state.surfaceOptions) &&
           SameOptions(key.contextOptions, state.contextOptions) && SameOptions(key.screenOptions, screenOptions) &&
           pango_font_description_equal(key.style, style);
}

bool SameGlyph(const PangoGlyphInfo& a, const PangoGlyphInfo& b)
{
    return a.glyph == b.glyph && a.geometry.width == b.geometry.width && a.geometry.x_offset == b.geometry.x_offset &&
           a.geometry.y_offset == b.geometry.y_offset;
}

// Lays text out as the paint surface does and keeps its glyphs when it is
// one left-to-right run of known glyphs, one per character.
void Shape(LPaintContext& context, const char* text, Shaped& shaped)
{
    LPaintSurfaceTextLayoutManager layout(context, text);
    if (!layout.Create(0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone) || layout.GetLineCount() != 1)
        return;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.GetLayout(), 0);
    if (!line || !line->runs || line->runs->next)
        return;
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    const PangoGlyphString* glyphs = run->glyphs;
    const size_t length = std::strlen(text);
    if (run->item->analysis.level != 0 || run->item->analysis.extra_attrs || !run->item->analysis.font ||
        size_t(glyphs->num_glyphs) != length || size_t(run->item->num_chars) != length)
        return;
    int width = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        if (g.glyph == PANGO_GLYPH_EMPTY || (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyphs->log_clusters[i] != i ||
            !g.attr.is_cluster_start)
            return;
        width += g.geometry.width;
        shaped.glyphs.push_back(g);
    }
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    if (logical.x != 0 || logical.width != width)
        return;
    shaped.font = PANGO_FONT(g_object_ref(run->item->analysis.font));
    shaped.ascent = layout.GetAscent();
    shaped.lineHeight = layout.GetLineHeight();
    shaped.ok = true;
}

bool SameMetrics(const Entry& entry, const Shaped& shaped)
{
    return shaped.ok && shaped.font == entry.font && shaped.ascent == entry.ascent &&
           shaped.lineHeight == entry.lineHeight;
}

// Fills the entry's table with the characters that shape alone to one
// glyph of the font; it is usable only when every pair of those shapes as
// the two alone.
void Build(LPaintContext& context, Entry& entry)
{
    std::string characters;
    for (const char* c = LTextGlyphCache::kCharacters; *c; ++c) {
        const char text[2] = {*c, '\0'};
        Shaped shaped;
        Shape(context, text, shaped);
        if (!shaped.ok)
            continue;
        if (!entry.font) {
            entry.font = PANGO_FONT(g_object_ref(shaped.font));
            entry.ascent = shaped.ascent;
            entry.lineHeight = shaped.lineHeight;
        }
        if (!SameMetrics(entry, shaped))
            continue;
        const auto index = static_cast<unsigned char>(*c);
        entry.glyphs[index] = shaped.glyphs[0];
        entry.known[index] = true;
        characters += *c;
    }
    for (const char first : characters)
        for (const char second : characters) {
            const char text[3] = {first, second, '\0'};
            Shaped shaped;
            Shape(context, text, shaped);
            if (!SameMetrics(entry, shaped) ||
                !SameGlyph(shaped.glyphs[0], entry.glyphs[static_cast<unsigned char>(first)]) ||
                !SameGlyph(shaped.glyphs[1], entry.glyphs[static_cast<unsigned char>(second)]))
                return;
        }
    entry.usable = !characters.empty();
}

Entry& Find(LPaintContext& context, State& state, const PangoFontDescription* style)
{
    cairo_t* cr = context.pContext;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!state.surfaceOptions) {
        state.surfaceOptions = cairo_font_options_create();
        state.contextOptions = cairo_font_options_create();
    }
    cairo_surface_get_font_options(cairo_get_target(cr), state.surfaceOptions);
    cairo_get_font_options(cr, state.contextOptions);
    GdkScreen* screen = gdk_screen_get_default();
    const cairo_font_options_t* screenOptions = screen ? gdk_screen_get_font_options(screen) : nullptr;

    ++state.uses;
    Entry* oldest = &state.entries[0];
    for (Entry& entry : state.entries) {
        if (Matches(entry.key, style, m, state, screenOptions)) {
            entry.lastUse = state.uses;
            return entry;
        }
        if (entry.lastUse < oldest->lastUse)
            oldest = &entry;
    }
    Entry& entry = *oldest;
    entry.Release();
    entry.key.style = pango_font_description_copy(style);
    entry.key.surfaceOptions = cairo_font_options_copy(state.surfaceOptions);
    entry.key.contextOptions = cairo_font_options_copy(state.contextOptions);
    entry.key.screenOptions = screenOptions ? cairo_font_options_copy(screenOptions) : nullptr;
    entry.key.xx = m.xx, entry.key.yx = m.yx, entry.key.xy = m.xy, entry.key.yy = m.yy;
    entry.lastUse = state.uses;
    state.building = true;
    Build(context, entry);
    state.building = false;
    return entry;
}

} // namespace

bool LTextGlyphCache::Compose(LPaintContext& context, const char* text, Run& run)
{
    State& state = TheState();
    const PangoFontDescription* style = context.mFont.GetStyle();
    if (!state.enabled || state.building || !context.pContext || !style || !text)
        return false;
    const size_t length = std::strlen(text);
    if (length == 0 || length > kLongestText)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::strchr(kCharacters, text[i]))
            return false;
    const Entry& entry = Find(context, state, style);
    if (!entry.usable)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!entry.known[static_cast<unsigned char>(text[i])])
            return false;
    if (!state.composed)
        state.composed = pango_glyph_string_new();
    pango_glyph_string_set_size(state.composed, int(length));
    for (size_t i = 0; i < length; ++i) {
        state.composed->glyphs[i] = entry.glyphs[static_cast<unsigned char>(text[i])];
        state.composed->log_clusters[i] = int(i);
    }
    run.glyphs = state.composed;
    run.font = entry.font;
    run.ascent = entry.ascent;
    run.lineHeight = entry.lineHeight;
    return true;
}

void LTextGlyphCache::SetEnabled(bool enabled)
{
    TheState().enabled = enabled;
}

void LTextGlyphCache::Clear()
{
    for (Entry& entry : TheState().entries)
        entry.Release();
}
