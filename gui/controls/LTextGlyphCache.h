#pragma once
// The glyphs of the characters that time and number readouts are made of,
// kept per font, so that such a text changing on every frame is put together
// from them instead of being laid out again (laying out is nearly all of a
// readout's paint). A font's glyphs are used only when laying out every pair
// of the characters gives the same glyphs, advances and line metrics as
// laying out each alone: then composing them equals the layout of the whole
// text. Characters that take another font or more than one glyph are laid
// out in full, as is anything else (other characters, a font that kerns or substitutes
// them, decorations) is left to the full layout. Main thread only.

#include <cstddef>

class LPaintContext;
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;

class LTextGlyphCache {
public:
    static constexpr const char* kCharacters = "0123456789:.-+ ";
    static constexpr size_t kLongestText = 32;
    // Fonts (with their options and scale) kept at once; the oldest goes.
    static constexpr size_t kFonts = 16;

    struct Run {
        PangoGlyphString* glyphs; // valid until the next Compose
        PangoFont* font;
        float ascent, lineHeight;
    };

    // The glyphs of text in the context's current font and Cairo state;
    // false when the text has to be laid out in full.
    static bool Compose(LPaintContext& context, const char* text, Run& run);

    // Off composes nothing (the full layout is drawn), for comparisons.
    static void SetEnabled(bool enabled);
    static void Clear();
};
