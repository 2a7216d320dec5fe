// Readout texts composed from kept glyphs against the same texts laid out in
// full: every pixel and every measure the same, over times whose digits
// change count and sign, fonts, sizes, boxes, alignments, colours and scales.

#include "LPaintSurface.h"
#include "LPaintSurfaceTextLayoutManager.h"
#include "LSoundTime.h"
#include "LTextGlyphCache.h"
#include "PinnedFonts.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text's place and fitting for one drawing. A width and height of 0 stand for no box at all.
struct Box {
    int x, y, width, height;
    LAlignmentX alignX;
    LAlignmentY alignY;
    LTextTrimming trimming;
};

struct Style {
    const char* face; // null: the default face
    int size;
    bool bold;
    bool background;
};

// Large enough for the boxes below, the furthest of which reach 177 across and 41 down, and small
// because every comparison goes over all 180 * 4 * 48 = 34560 bytes.
constexpr int kCanvasWidth = 180, kCanvasHeight = 48;

LGuiFont FontOf(const Style& style)
{
    LGuiFont font(style.size, style.bold, false, false, style.face);
    font.bBackground = style.background;
    font.mBackgroundColour = LGuiColorAlpha{40, 60, 200, 255};
    return font;
}

// The text drawn on a fresh canvas (cairo set up by prepare), as bytes.
std::vector<uint8_t> Drawn(const char* text, const Style& style, const Box& box, const LGuiColor& colour,
                           bool cached, void (*prepare)(cairo_t*) = nullptr)
{
    // The switch is static and holds for the cache as a whole, so it is set back to on before
    // returning. Otherwise a drawing without the cache would change what the next test measures.
    LTextGlyphCache::SetEnabled(cached);
    TestCanvas canvas(kCanvasWidth, kCanvasHeight);
    // Runs after the canvas has moved its origin by half a pixel and before any text is drawn, so
    // a scale or shift comes on top of that offset.
    if (prepare)
        prepare(canvas.cr);
    canvas.Context().SelectFont(FontOf(style));
    canvas.Context().SetTextColour(colour);
    LPaintSurface::DrawText(canvas.Context(), text, box.x, box.y, box.width, box.height, box.alignX, box.alignY,
                            kWrapNone, box.trimming);
    cairo_surface_flush(canvas.surface);
    const uint8_t* data = cairo_image_surface_get_data(canvas.surface);
    // The bytes are copied because the surface goes with the canvas when this function returns.
    std::vector<uint8_t> bytes(data, data + cairo_image_surface_get_stride(canvas.surface) * kCanvasHeight);
    LTextGlyphCache::SetEnabled(true);
    return bytes;
}

// Tells whether a text was put together from kept glyphs: Create succeeds, yet there is no Pango
// layout to return. Nothing is drawn, so a canvas of 8 x 8 is enough. The default width is that of
// the deck clock's box, and a text too wide for it counts as not composed.
bool Composed(const char* text, const Style& style, int boxWidth = 74)
{
    TestCanvas canvas(8, 8);
    canvas.Context().SelectFont(FontOf(style));
    LPaintSurfaceTextLayoutManager layout(canvas.Context(), text);
    return layout.Create(float(boxWidth), 30, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis) &&
           layout.GetLayout() == nullptr;
}

// Times as the readouts show them, around every change in the count of
// digits, both signs, and a sweep through the hundredths.
std::vector<std::string> Times()
{
    std::vector<std::string> texts;
    // The pairs lie one millisecond apart, 5 ms before 10 s, 1 min, 10 min, 1 h, 10 h and 100 h.
    // Rounded to hundredths, 9994 is still 9.99 while 9995 becomes 10.00 and gains a digit.
    // INT_MIN is there because its positive value does not fit an int.
    const int edges[] = {0,        4,        5,         9994,      9995,      59994,     59995,      599994,
                         599995,   3599994,  3599995,   35999994,  35999995,  359999994, 359999995,  -4,
                         -5,       -6,       -9995,     -599995,   -3599995,  -35999995, INT_MAX,    INT_MIN,
                         1234567,  87654321, 100000000, 2000000000, 71234, 1000, 10000, 610010};
    std::vector<int> values(std::begin(edges), std::end(edges));
    // The step of 1237 shares no factor with 10, so the last digit of the milliseconds goes
    // through all ten values.
    for (int ms = 0; ms < 200000; ms += 1237)
        values.push_back(ms);
    char text[kSoundTimeTextBytes];
    for (int ms : values) {
        LSoundTime(ms)._GetTextHMMSSFF(text);
        texts.push_back(text);
        LSoundTime(ms)._GetTextHMMSSF(text);
        texts.push_back(text);
    }
    // Texts that are no times: signs and separators alone, all the characters in one run, and
    // spaces at the start, at the end and in between.
    texts.insert(texts.end(), {"+0.5", "-", ":", ".", "1", "88:88:88.88", "+12.00", "--::..++", "0123456789:.-+",
                               "+ 0:00:00.0", "- 1:23:45.6", " ", "  ", " 1", "1 ", "+ 12 - 3 ", "0 1 2 3 4 5 6 7 8 9"});
    return texts;
}

std::string Show(const char* text, const Style& style, const Box& box)
{
    return std::string(text) + " in " + (style.face ? style.face : "default") + " " + std::to_string(style.size) +
           (style.bold ? " bold" : "") + (style.background ? " background" : "") + " box " + std::to_string(box.x) +
           "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" + std::to_string(box.height) +
           " align " + std::to_string(box.alignX) + "/" + std::to_string(box.alignY) + " trim " +
           std::to_string(box.trimming);
}

TEST(TextGlyphCache, ComposedTextsDrawAsTheirLayouts)
{
    // Using kPinned makes sure that its initialiser has run and set FONTCONFIG_FILE. That has to
    // come before the first text is laid out, as fontconfig reads the variable when it starts.
    ASSERT_TRUE(pinned_fonts::kPinned);
    const Style styles[] = {
        {nullptr, 14, false, false},        {nullptr, 13, true, false},         {nullptr, 11, false, true},
        {nullptr, 9, false, false},         {nullptr, 20, false, false},        {"DejaVu Sans Mono", 14, false, false},
        {"DejaVu Serif", 15, true, false},  {"DejaVu Sans Condensed", 12, false, false},
    };
    const Box boxes[] = {
        {0, 0, 74, 30, kAlignCentreX, kAlignCentreY, kTrimEllipsis}, // the deck clock
        {3, 2, 70, 17, kAlignCentreX, kAlignCentreY, kTrimEllipsis}, // a time label
        {1, 1, 150, 40, kAlignLeft, kAlignTop, kTrimNone},
        {0, 5, 177, 30, kAlignRight, kAlignBottom, kTrimNone},
        {2, 4, 40, 20, kAlignLeft, kAlignCentreY, kTrimNone},      // overflowing, not cut
        {2, 4, 40, 20, kAlignRight, kAlignCentreY, kTrimNone},     // overflowing to the left
        {5, 3, 45, 20, kAlignCentreX, kAlignTop, kTrimEllipsis},   // cut by Pango
        {10, 10, 0, 0, kAlignLeft, kAlignTop, kTrimEllipsis},      // no box
    };
    const LGuiColor colours[] = {LGuiColor::FromRGB(230, 230, 230), LGuiColor::FromRGB(255, 40, 10)};
    const std::vector<std::string> texts = Times();
    int composed = 0, compared = 0;
    for (size_t s = 0; s < std::size(styles); ++s) {
        // Every text in the clock's box; a share of them in every other box.
        for (size_t t = 0; t < texts.size(); ++t) {
            for (size_t b = 0; b < std::size(boxes); ++b) {
                // The other boxes have seven numbers in a row, 1 to 7, so exactly one of them
                // passes for each text and style: with t = 3 and s = 1 it is box 3, as 3 + 1 + 3 =
                // 7. Every text is thus compared twice per style, and the boxes take turns.
                if (b != 0 && (t + s + b) % 7 != 0)
                    continue;
                const LGuiColor& colour = colours[(t + b) % 2];
                const char* text = texts[t].c_str();
                // Cached against laid out in full, byte for byte. The first difference ends the
                // test, and Show names the text, font and box that caused it.
                ASSERT_EQ(Drawn(text, styles[s], boxes[b], colour, true),
                          Drawn(text, styles[s], boxes[b], colour, false))
                    << Show(text, styles[s], boxes[b]);
                ++compared;
            }
            // Asked with the whole canvas width and not the clock's 74, since a text that has to
            // be cut is laid out in full and would spoil the count below.
            composed += Composed(texts[t].c_str(), styles[s], kCanvasWidth) ? 1 : 0;
        }
    }
    // The comparisons are of composed texts: DejaVu neither kerns nor
    // substitutes these characters.
    EXPECT_EQ(composed, int(std::size(styles) * texts.size()));
    // A floor that catches a selection of texts or boxes that has shrunk by mistake. The 405 texts
    // in 8 styles with 2 boxes each make 6480 comparisons.
    EXPECT_GT(compared, 2000);
}

void ScaleTwice(cairo_t* cr)
{
    cairo_scale(cr, 2, 2);
}

void ShiftByAFraction(cairo_t* cr)
{
    // Added to the canvas's own half pixel this gives 0.8 and 1.2, so the glyphs no longer fall on
    // the pixel grid they were kept for.
    cairo_translate(cr, 0.3, 0.7);
}

// Options of the Cairo context, which Pango takes while the screen sets none.
void DropHinting(cairo_t* cr)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    // The context has taken a copy of the options, so they can go at once.
    cairo_font_options_destroy(options);
}

// Glyphs kept for one scale or set of context options are not used for
// another: the same font is drawn in turn under each and every drawing
// matches.
TEST(TextGlyphCache, EachScaleHasGlyphsOfItsOwn)
{
    const Style style{nullptr, 14, false, false};
    // The height is 20 and not the clock's 30 because ScaleTwice doubles it: 40 rows fit the
    // canvas of 48, 60 would not.
    const Box box{0, 0, 74, 20, kAlignCentreX, kAlignCentreY, kTrimEllipsis};
    const LGuiColor colour = LGuiColor::FromRGB(200, 220, 240);
    // The plain drawing comes first and the whole row is gone through twice, so each setup is also
    // drawn after the others have left their glyphs in the cache. Glyphs taken from the wrong
    // setup would show as a difference.
    void (*const prepares[])(cairo_t*) = {nullptr, ScaleTwice, ShiftByAFraction, DropHinting};
    for (const char* text : {"0:01:07.31", "-1:59:59.99", "10:00:00.0"})
        for (int round = 0; round < 2; ++round)
            for (auto* prepare : prepares)
                ASSERT_EQ(Drawn(text, style, box, colour, true, prepare),
                          Drawn(text, style, box, colour, false, prepare))
                    << text
                    << (prepare == ScaleTwice         ? " scaled"
                        : prepare == ShiftByAFraction ? " shifted"
                        : prepare == DropHinting      ? " unhinted"
                                                      : "");
}

// The screen's font options change the glyphs' advances and shapes; each
// set has glyphs of its own.
TEST(TextGlyphCache, EachSetOfScreenFontOptionsHasGlyphsOfItsOwn)
{
    // The options under test belong to a GDK screen, which exists only with a display.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_NE(screen, nullptr);
    const Style style{nullptr, 13, false, false};
    const Box box{0, 0, 74, 30, kAlignCentreX, kAlignCentreY, kTrimEllipsis};
    const LGuiColor colour = LGuiColor::FromRGB(230, 230, 230);
    struct Options {
        cairo_hint_metrics_t metrics;
        cairo_hint_style_t style;
        cairo_antialias_t antialias;
    };
    std::vector<std::vector<uint8_t>> drawings;
    // The second round returns to each set after the other two were in force, so its kept glyphs
    // are tried again and not just made once.
    for (int round = 0; round < 2; ++round)
        for (const Options o : {Options{CAIRO_HINT_METRICS_ON, CAIRO_HINT_STYLE_FULL, CAIRO_ANTIALIAS_GRAY},
                                Options{CAIRO_HINT_METRICS_OFF, CAIRO_HINT_STYLE_NONE, CAIRO_ANTIALIAS_GRAY},
                                Options{CAIRO_HINT_METRICS_ON, CAIRO_HINT_STYLE_SLIGHT, CAIRO_ANTIALIAS_NONE}}) {
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_hint_metrics(options, o.metrics);
            cairo_font_options_set_hint_style(options, o.style);
            cairo_font_options_set_antialias(options, o.antialias);
            gdk_screen_set_font_options(screen, options);
            cairo_font_options_destroy(options);
            for (const char* text : {"0:01:07.31", "-1:11:11.11"}) {
                drawings.push_back(Drawn(text, style, box, colour, true));
                ASSERT_EQ(drawings.back(), Drawn(text, style, box, colour, false))
                    << text << " hint metrics " << o.metrics << " style " << o.style << " antialias " << o.antialias;
            }
        }
    // Null puts the screen back to having no options of its own. The screen is shared by the
    // process, and the last set would otherwise reach later tests.
    gdk_screen_set_font_options(screen, nullptr);
    // The options did change the drawing, so each set was really tried.
    EXPECT_NE(drawings[0], drawings[2]);
    EXPECT_NE(drawings[0], drawings[4]);
}

// More fonts than are kept at once, twice round: the oldest make way and are
// made again.
TEST(TextGlyphCache, MoreFontsThanAreKeptDrawAlike)
{
    const Box box{0, 0, 150, 40, kAlignCentreX, kAlignCentreY, kTrimEllipsis};
    const LGuiColor colour = LGuiColor::FromRGB(250, 250, 250);
    // Sizes from 7 upwards make four fonts more than the cache keeps. The first ones have been
    // pushed out by the end of a round, and the second round has to make them afresh.
    for (int round = 0; round < 2; ++round)
        for (int size = 7; size < 7 + int(LTextGlyphCache::kFonts) + 4; ++size) {
            const Style style{nullptr, size, size % 2 == 0, false};
            ASSERT_EQ(Drawn("-1:23:45.67", style, box, colour, true), Drawn("-1:23:45.67", style, box, colour, false))
                << "size " << size << " round " << round;
            // Without this the comparison could pass with both sides laid out in full, which would
            // say nothing about glyphs made again.
            ASSERT_TRUE(Composed("9:59", style, 150)) << "size " << size;
        }
}

TEST(TextGlyphCache, OtherTextsAndDecorationsAreLaidOutInFull)
{
    const Style plain{nullptr, 14, false, false};
    EXPECT_TRUE(Composed("0:00:00.00", plain));
    EXPECT_TRUE(Composed("+ 0:00:00.0", plain)); // the time labels
    // A letter, a tab, a comma, a line break and a byte that is not valid UTF-8 each rule
    // composing out. The last text has 33 digits and is also far too wide for the box of 74.
    for (const char* text : {"A1", "0:00\t", "1,5", "0:00:00.00\n", "\xff", "123456789012345678901234567890123"})
        EXPECT_FALSE(Composed(text, plain)) << text;
    EXPECT_FALSE(Composed("0:00", {nullptr, 5, false, false})); // drawn scaled down
    EXPECT_FALSE(Composed("88:88:88.888", plain));            // wider than the box: cut

    TestCanvas canvas(8, 8);
    LGuiFont underlined(14, false, true);
    canvas.Context().SelectFont(underlined);
    LPaintSurfaceTextLayoutManager layout(canvas.Context(), "1:00");
    // Composed also gives false when Create fails. Here the two are checked apart: the layout must
    // be made, and it must be a Pango one.
    ASSERT_TRUE(layout.Create(74, 30, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis));
    EXPECT_NE(layout.GetLayout(), nullptr);

    // The font is plain again, so the shadow set on the context is the one thing left that can
    // call for a full layout.
    canvas.Context().SelectFont(LGuiFont(14));
    canvas.Context().fTextShadowX = 2;
    LPaintSurfaceTextLayoutManager shadowed(canvas.Context(), "1:00");
    ASSERT_TRUE(shadowed.Create(74, 30, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis));
    EXPECT_NE(shadowed.GetLayout(), nullptr);
}

TEST(TextGlyphCache, MeasuresAsTheLayout)
{
    TestCanvas canvas(8, 8);
    for (int size : {8, 14, 23}) {
        canvas.Context().SelectFont(LGuiFont(size));
        for (const char* text : {"0:00:00.00", "-12:34:56.7", "+", "9"}) {
            // Indexed by the bool below: element 0 holds the measure of the full layout, element 1
            // that of the kept glyphs.
            int width[2], height[2];
            for (bool cached : {false, true}) {
                LTextGlyphCache::SetEnabled(cached);
                LPaintSurface::_MeasureText(canvas.Context(), text, 0, width[cached], height[cached]);
            }
            LTextGlyphCache::SetEnabled(true);
            EXPECT_EQ(width[0], width[1]) << text << " " << size;
            EXPECT_EQ(height[0], height[1]) << text << " " << size;
            // Two zeros would be equal as well, so the width must also be a real one.
            EXPECT_GT(width[1], 0);
        }
    }
}

} // namespace
