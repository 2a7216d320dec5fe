// The mixing surface's pictures, images and icons: button glyphs, the
// console's backgrounds and icons, and the waveform's empty state, drawn for
// the dark theme. Glyphs are laid out on a 16-unit square and drawn with a
// one-pixel relief edge below them (light under dark ink, dark under light
// ink) so that they read on the theme's light up faces and darker down faces.
#include "LGuiArtwork.h"
#include "LGuiArtworkFiles.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace LGuiArtwork {

namespace {

struct Ink {
    double r, g, b, a;
};

constexpr Ink Rgb(int r, int g, int b, double a = 1.0)
{
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// Glyph inks by the face they sit on.
constexpr Ink kInk = Rgb(36, 38, 42);          // light up faces
constexpr Ink kIdleInk = Rgb(84, 86, 90);      // a transport button with nothing to do
constexpr Ink kInkOnDown = Rgb(238, 238, 240); // the darker down and on faces
constexpr Ink kPlayingInk = Rgb(0, 92, 46);    // the mint face of a playing deck
constexpr Ink kPausedInk = Rgb(96, 62, 0);     // the amber face of a paused deck
constexpr Ink kDisabledInk = Rgb(112, 112, 116);
constexpr Ink kLit = Rgb(255, 192, 40);        // amber accent on down faces
constexpr Ink kLitGreen = Rgb(80, 235, 130);
constexpr Ink kRecordRed = Rgb(196, 28, 28);
constexpr Ink kAlertInk = Rgb(255, 236, 236);  // on the red alert face
constexpr Ink kConsoleInk = Rgb(200, 202, 208); // icons on the dark console
constexpr Ink kDeckA = Rgb(148, 210, 255);
constexpr Ink kDeckB = Rgb(243, 250, 36);
constexpr Ink kAccent = Rgb(245, 184, 0);

// The face a BMP picture is flattened onto (it has no alpha): the up face.
constexpr Ink kUpFace = Rgb(191, 191, 191);

constexpr double kGlyphUnits = 16;

void SetInk(cairo_t* cr, Ink ink)
{
    cairo_set_source_rgba(cr, ink.r, ink.g, ink.b, ink.a);
}

bool IsLight(Ink ink)
{
    return ink.r + ink.g + ink.b > 1.5;
}

void Triangle(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3)
{
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_line_to(cr, x3, y3);
    cairo_close_path(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Stroke(cairo_t* cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Glyphs: each fills or strokes with the current source on the 16-unit square.
using Glyph = void (*)(cairo_t*);

void PlayGlyph(cairo_t* cr)
{
    Triangle(cr, 4, 2, 13.5, 8, 4, 14);
    cairo_fill(cr);
}

void PauseGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 3.5, 2.5, 3.5, 11);
    cairo_rectangle(cr, 9, 2.5, 3.5, 11);
    cairo_fill(cr);
}

void StopGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 3, 3, 10, 10);
    cairo_fill(cr);
}

void JumpToStartGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 2.5, 3, 2, 10);
    Triangle(cr, 13.5, 3, 5.5, 8, 13.5, 13);
    cairo_fill(cr);
}

void PreviousGlyph(cairo_t* cr)
{
    Triangle(cr, 8, 3, 2, 8, 8, 13);
    Triangle(cr, 14, 3, 8, 8, 14, 13);
    cairo_fill(cr);
}

void NextGlyph(cairo_t* cr)
{
    Triangle(cr, 2, 3, 8, 8, 2, 13);
    Triangle(cr, 8, 3, 14, 8, 8, 13);
    cairo_fill(cr);
}

void EjectGlyph(cairo_t* cr)
{
    Triangle(cr, 8, 2.5, 14, 9, 2, 9);
    cairo_rectangle(cr, 2, 11, 12, 2.5);
    cairo_fill(cr);
}

void LoopGlyph(cairo_t* cr)
{
    cairo_arc(cr, 8, 8.5, 5, 0.2 * M_PI, 1.75 * M_PI);
    Stroke(cr, 2);
    Triangle(cr, 10.2, 1.6, 14.8, 4.6, 10.4, 7.6);
    cairo_fill(cr);
}

void PlusGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 2.5, 6.75, 11, 2.5);
    cairo_rectangle(cr, 6.75, 2.5, 2.5, 11);
    cairo_fill(cr);
}

void MinusGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 2.5, 6.75, 11, 2.5);
    cairo_fill(cr);
}

void MenuGlyph(cairo_t* cr)
{
    Triangle(cr, 2, 5, 14, 5, 8, 12);
    cairo_fill(cr);
}

void HeadphonesGlyph(cairo_t* cr)
{
    cairo_arc(cr, 8, 9, 5.6, M_PI, 2 * M_PI);
    Stroke(cr, 1.8);
    RoundedRect(cr, 1.2, 8.5, 3.6, 6.2, 1);
    RoundedRect(cr, 11.2, 8.5, 3.6, 6.2, 1);
    cairo_fill(cr);
}

void FadeLeftGlyph(cairo_t* cr)
{
    Triangle(cr, 1.5, 8, 14.5, 2.5, 14.5, 13.5);
    cairo_fill(cr);
}

void FadeRightGlyph(cairo_t* cr)
{
    Triangle(cr, 14.5, 8, 1.5, 2.5, 1.5, 13.5);
    cairo_fill(cr);
}

void ShuffleGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 1.5, 4);
    cairo_line_to(cr, 5, 4);
    cairo_line_to(cr, 10, 12);
    cairo_line_to(cr, 12.5, 12);
    cairo_move_to(cr, 1.5, 12);
    cairo_line_to(cr, 5, 12);
    cairo_line_to(cr, 10, 4);
    cairo_line_to(cr, 12.5, 4);
    Stroke(cr, 1.7);
    Triangle(cr, 12, 1.4, 15.5, 4, 12, 6.6);
    Triangle(cr, 12, 9.4, 15.5, 12, 12, 14.6);
    cairo_fill(cr);
}

void RecordGlyph(cairo_t* cr)
{
    cairo_arc(cr, 8, 8, 5, 0, 2 * M_PI);
    cairo_fill(cr);
}

void MicrophoneGlyph(cairo_t* cr)
{
    RoundedRect(cr, 5.5, 1.5, 5, 8, 2.5);
    cairo_fill(cr);
    cairo_arc(cr, 8, 7, 4.5, 0, M_PI);
    Stroke(cr, 1.4);
    cairo_rectangle(cr, 7.3, 11.5, 1.4, 2.2);
    cairo_rectangle(cr, 5, 13.5, 6, 1.4);
    cairo_fill(cr);
}

void AutoplayGlyph(cairo_t* cr)
{
    cairo_arc(cr, 8, 8, 6.2, -0.45 * M_PI, 1.2 * M_PI);
    Stroke(cr, 1.4);
    Triangle(cr, 6, 1.2, 10.2, 1.8, 7, 4.8);
    Triangle(cr, 6.2, 5, 11.2, 8, 6.2, 11);
    cairo_fill(cr);
}

void LockBody(cairo_t* cr)
{
    RoundedRect(cr, 3, 7.5, 10, 7, 1.2);
    cairo_fill(cr);
}

void LockClosedGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 4.9, 8);
    cairo_arc(cr, 8, 5.5, 3.1, M_PI, 2 * M_PI);
    cairo_line_to(cr, 11.1, 8);
    Stroke(cr, 1.7);
    LockBody(cr);
}

void LockOpenGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 4.9, 8);
    cairo_arc(cr, 8, 3.8, 3.1, M_PI, 2 * M_PI);
    cairo_line_to(cr, 11.1, 5);
    Stroke(cr, 1.7);
    LockBody(cr);
}

void BeatGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 1.5, 2, 1.9, 12);
    for (double x : {5.5, 9.5, 13.5})
        cairo_rectangle(cr, x, 6, 1.9, 8);
    cairo_fill(cr);
}

void KnobGlyph(cairo_t* cr)
{
    cairo_arc(cr, 8, 8, 5.5, 0, 2 * M_PI);
    Stroke(cr, 1.6);
    cairo_move_to(cr, 8, 8);
    cairo_line_to(cr, 11.2, 4.8);
    Stroke(cr, 1.8);
}

void LibraryGlyph(cairo_t* cr)
{
    for (double y : {3.0, 7.0, 11.0})
        cairo_rectangle(cr, 2, y, 12, 2);
    cairo_fill(cr);
}

void VinylGlyph(cairo_t* cr)
{
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (double r : {6.8, 2.7, 1.2}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 8, 8, r, 0, 2 * M_PI);
    }
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void WaveformGlyph(cairo_t* cr)
{
    const double heights[] = {3, 7, 12, 6, 10, 4, 8};
    for (int i = 0; i < 7; ++i)
        cairo_rectangle(cr, 1.3 + 2 * i, 8 - heights[i] / 2, 1.4, heights[i]);
    cairo_fill(cr);
}

void SpeakerGlyph(cairo_t* cr)
{
    cairo_move_to(cr, 1.5, 6);
    cairo_line_to(cr, 4.5, 6);
    cairo_line_to(cr, 8.5, 2.5);
    cairo_line_to(cr, 8.5, 13.5);
    cairo_line_to(cr, 4.5, 10);
    cairo_line_to(cr, 1.5, 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (double r : {3.0, 5.6}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 8.5, 8, r, -0.28 * M_PI, 0.28 * M_PI);
    }
    Stroke(cr, 1.3);
}

void CueFlagGlyph(cairo_t* cr)
{
    cairo_rectangle(cr, 3, 2, 1.7, 12.5);
    Triangle(cr, 4.7, 2, 13.5, 5.5, 4.7, 9);
    cairo_fill(cr);
}

// A glyph of `pixels` at (x, y) with its relief edge one pixel below.
void DrawGlyph(cairo_t* cr, Glyph glyph, Ink ink, double x, double y, double pixels)
{
    const Ink edge = IsLight(ink) ? Rgb(0, 0, 0, 0.45) : Rgb(255, 255, 255, 0.45);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_save(cr);
        cairo_translate(cr, x, y + (pass == 0 ? 1 : 0));
        cairo_scale(cr, pixels / kGlyphUnits, pixels / kGlyphUnits);
        SetInk(cr, pass == 0 ? edge : ink);
        cairo_new_path(cr);
        glyph(cr);
        cairo_restore(cr);
    }
}

struct Picture;
using Painter = void (*)(cairo_t*, const Picture&);

struct Picture {
    int id;
    int width, height;
    Painter paint;
    Glyph glyph = nullptr;
    Ink ink = kInk;
    int glyphPixels = 0;
};

// The glyph centred, its relief edge below it inside the picture.
void GlyphPicture(cairo_t* cr, const Picture& p)
{
    DrawGlyph(cr, p.glyph, p.ink, (p.width - p.glyphPixels) / 2.0, (p.height - 1 - p.glyphPixels) / 2.0,
              p.glyphPixels);
}

// A 7 x 7 bar mark over the waveform: a triangle pointing down at the beat.
void BarMark(cairo_t* cr, const Picture& p)
{
    Triangle(cr, 0, 0, 7, 0, 3.5, 6.5);
    SetInk(cr, Rgb(0, 0, 0, 0.6));
    cairo_fill_preserve(cr);
    cairo_new_path(cr);
    Triangle(cr, 0.8, 0.5, 6.2, 0.5, 3.5, 5.2);
    SetInk(cr, p.ink);
    cairo_fill(cr);
}

// The recording button while recording is the whole button: a glowing red face.
void RecordingFace(cairo_t* cr, const Picture& p)
{
    const double w = p.width, h = p.height;
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(face, 0, 228 / 255.0, 52 / 255.0, 52 / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 128 / 255.0, 14 / 255.0, 14 / 255.0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
    SetInk(cr, Rgb(70, 8, 8));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h / 2, 1, w / 2, h / 2, h / 2.2);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.95, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.55, 1, 0.8, 0.8, 1);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.5, 0.5, 0);
    cairo_arc(cr, w / 2, h / 2, h / 2.2, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// One platter of the console's picture, ringed in its deck's colour.
void Platter(cairo_t* cr, double cx, double cy, double r, Ink deck)
{
    cairo_pattern_t* vinyl = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r / 8, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(vinyl, 0, 58 / 255.0, 60 / 255.0, 68 / 255.0);
    cairo_pattern_add_color_stop_rgb(vinyl, 1, 16 / 255.0, 17 / 255.0, 20 / 255.0);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, vinyl);
    cairo_fill(cr);
    cairo_pattern_destroy(vinyl);
    SetInk(cr, Rgb(70, 72, 82));
    for (double f : {0.8, 0.62}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r * f, 0, 2 * M_PI);
    }
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    SetInk(cr, {deck.r, deck.g, deck.b, 0.85});
    cairo_arc(cr, cx, cy, r - 0.8, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    SetInk(cr, deck);
    cairo_arc(cr, cx, cy, r * 0.33, 0, 2 * M_PI);
    cairo_fill(cr);
    SetInk(cr, Rgb(20, 20, 22));
    cairo_arc(cr, cx, cy, std::max(1.0, r * 0.06), 0, 2 * M_PI);
    cairo_fill(cr);
}

// The console's first picture: the two decks' platters and the crossfader.
void ConsoleDecks(cairo_t* cr, const Picture& p)
{
    cairo_scale(cr, p.width / 160.0, p.height / 64.0);
    Platter(cr, 34, 32, 27, kDeckA);
    Platter(cr, 126, 32, 27, kDeckB);
    SetInk(cr, Rgb(12, 12, 14));
    RoundedRect(cr, 64, 30, 32, 4, 2);
    cairo_fill(cr);
    SetInk(cr, Rgb(206, 208, 214));
    RoundedRect(cr, 76, 23, 8, 18, 1.5);
    cairo_fill(cr);
    SetInk(cr, Rgb(40, 42, 46));
    cairo_rectangle(cr, 79.4, 24, 1.2, 16);
    cairo_fill(cr);
}

// The letters of the program's name on a 10 x 16 cell, stroked.
void Letter(cairo_t* cr, char letter, double x)
{
    cairo_save(cr);
    cairo_translate(cr, x, 0);
    switch (letter) {
    case 'V':
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 5, 16);
        cairo_line_to(cr, 10, 0);
        break;
    case 'O': RoundedRect(cr, 0, 0, 10, 16, 4); break;
    case 'R':
        cairo_move_to(cr, 0, 16);
        cairo_line_to(cr, 0, 0);
        cairo_line_to(cr, 6, 0);
        cairo_curve_to(cr, 10.5, 0, 10.5, 8, 6, 8);
        cairo_line_to(cr, 0, 8);
        cairo_move_to(cr, 5, 8);
        cairo_line_to(cr, 10, 16);
        break;
    case 'N':
        cairo_move_to(cr, 0, 16);
        cairo_line_to(cr, 0, 0);
        cairo_line_to(cr, 10, 16);
        cairo_line_to(cr, 10, 0);
        break;
    case 'D':
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 4.5, 0);
        cairo_curve_to(cr, 11, 0, 11, 16, 4.5, 16);
        cairo_line_to(cr, 0, 16);
        cairo_close_path(cr);
        break;
    case 'J':
        cairo_move_to(cr, 10, 0);
        cairo_line_to(cr, 10, 11);
        cairo_curve_to(cr, 10, 17.5, 0, 17.5, 0, 11);
        break;
    default: break;
    }
    cairo_restore(cr);
}

// The console's second picture: the program's name, "DJ" in the accent.
void ConsoleName(cairo_t* cr, const Picture& p)
{
    constexpr double kCell = 10, kGap = 4, kSpace = 10;
    constexpr double kWidth = 6 * kCell + 4 * kGap + kSpace; // "VORN" + space + "DJ"
    cairo_scale(cr, p.width / 160.0, p.height / 24.0);
    cairo_translate(cr, (160 - kWidth) / 2, 4);
    double x = 0;
    for (char c : {'V', 'O', 'R', 'N'}) {
        Letter(cr, c, x);
        x += kCell + kGap;
    }
    SetInk(cr, Rgb(200, 202, 208));
    Stroke(cr, 2.4);
    x += kSpace - kGap;
    for (char c : {'D', 'J'}) {
        Letter(cr, c, x);
        x += kCell + kGap;
    }
    SetInk(cr, kAccent);
    Stroke(cr, 2.4);
}

// The waveform with no track: a dashed drop frame, a flat trace and an arrow
// pointing into it.
void EmptyWaveform(cairo_t* cr, const Picture& p)
{
    const double w = p.width, h = p.height;
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 6);
    SetInk(cr, Rgb(120, 128, 138, 0.8));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);

    const double base = h * 0.78, cx = w / 2, arrow = h * 0.22;
    SetInk(cr, Rgb(90, 130, 140, 0.9));
    for (double x = 10; x < w - 10; x += 4) {
        if (std::fabs(x - cx) < arrow * 1.4)
            continue;
        const double amplitude = 1 + 0.18 * h * std::fabs(std::sin(x * 0.21) * std::cos(x * 0.047));
        cairo_rectangle(cr, x, base - amplitude, 2, 2 * amplitude);
    }
    cairo_fill(cr);
    SetInk(cr, Rgb(160, 166, 176));
    const double top = h * 0.14, shaftBottom = base - arrow;
    cairo_rectangle(cr, cx - arrow * 0.25, top, arrow * 0.5, shaftBottom - top);
    Triangle(cr, cx - arrow * 0.8, shaftBottom, cx + arrow * 0.8, shaftBottom, cx, base);
    cairo_fill(cr);
}

#define GLYPH(id, w, h, glyph, ink, pixels) {id, w, h, GlyphPicture, glyph, ink, pixels}

const Picture kPictures[] = {
    // The console's backgrounds, normal and compact layout.
    {348, 160, 64, ConsoleDecks},
    {349, 112, 45, ConsoleDecks},
    {350, 160, 24, ConsoleName},
    {351, 112, 17, ConsoleName},
    // Bar marks over the waveform, normal and during the end-of-track warning.
    {352, 7, 7, BarMark, nullptr, Rgb(236, 236, 236)},
    {353, 7, 7, BarMark, nullptr, Rgb(255, 64, 64)},
    // The console's mode buttons.
    GLYPH(354, 24, 18, ShuffleGlyph, kInk, 16),
    GLYPH(355, 24, 18, ShuffleGlyph, kInkOnDown, 16),
    GLYPH(356, 24, 18, RecordGlyph, kRecordRed, 15),
    {357, 28, 21, RecordingFace},
    GLYPH(360, 24, 18, MicrophoneGlyph, kInk, 16),
    GLYPH(361, 24, 18, MicrophoneGlyph, kLit, 16),
    GLYPH(362, 24, 18, AutoplayGlyph, kInk, 16),
    GLYPH(363, 24, 18, AutoplayGlyph, kLitGreen, 16),
    GLYPH(364, 16, 16, LibraryGlyph, kInk, 14),
    GLYPH(365, 16, 16, VinylGlyph, kInk, 14),
    GLYPH(366, 16, 16, WaveformGlyph, kInk, 14),
    GLYPH(367, 24, 18, KnobGlyph, kInk, 16),
    GLYPH(368, 24, 18, KnobGlyph, kLit, 16),
    GLYPH(369, 24, 18, LockOpenGlyph, kInk, 16),
    GLYPH(370, 24, 18, LockClosedGlyph, kInkOnDown, 16),
    GLYPH(371, 24, 18, LockClosedGlyph, kAlertInk, 16),
    // The waveform with no track, normal and compact.
    {374, 220, 72, EmptyWaveform},
    {375, 160, 40, EmptyWaveform},
    // Beat state off and on.
    GLYPH(381, 24, 18, BeatGlyph, kInk, 16),
    GLYPH(382, 24, 18, BeatGlyph, kInkOnDown, 16),
    // Transport: playing, ready, paused, idle; the set cue point (387, BMP);
    // a sound clip playing; pause idle; stop.
    GLYPH(383, 24, 24, PlayGlyph, kPlayingInk, 20),
    GLYPH(384, 24, 24, PlayGlyph, kInk, 20),
    GLYPH(385, 24, 24, PauseGlyph, kPausedInk, 20),
    GLYPH(386, 24, 24, PlayGlyph, kIdleInk, 20),
    GLYPH(387, 24, 18, CueFlagGlyph, Rgb(150, 92, 0), 16),
    GLYPH(388, 24, 24, PlayGlyph, kLitGreen, 20),
    GLYPH(389, 24, 24, PauseGlyph, kIdleInk, 20),
    GLYPH(390, 24, 24, StopGlyph, kInk, 18),
    // Up and down pairs: jump to start, previous, next, eject, loop.
    GLYPH(391, 16, 16, JumpToStartGlyph, kInk, 14),
    GLYPH(392, 16, 16, JumpToStartGlyph, kInkOnDown, 14),
    GLYPH(393, 16, 16, PreviousGlyph, kInk, 14),
    GLYPH(394, 16, 16, PreviousGlyph, kInkOnDown, 14),
    GLYPH(395, 16, 16, NextGlyph, kInk, 14),
    GLYPH(396, 16, 16, NextGlyph, kInkOnDown, 14),
    GLYPH(397, 16, 16, EjectGlyph, kInk, 14),
    GLYPH(398, 16, 16, EjectGlyph, kInkOnDown, 14),
    GLYPH(399, 22, 17, LoopGlyph, kInk, 15),
    GLYPH(400, 22, 17, LoopGlyph, kLit, 15),
    // Pitch bend down and up, the information window's menu button.
    GLYPH(401, 16, 16, MinusGlyph, kInk, 13),
    GLYPH(402, 16, 16, MinusGlyph, kInkOnDown, 13),
    GLYPH(403, 16, 16, PlusGlyph, kInk, 13),
    GLYPH(404, 16, 16, PlusGlyph, kInkOnDown, 13),
    GLYPH(405, 12, 12, MenuGlyph, kInk, 10),
    GLYPH(406, 12, 12, MenuGlyph, kInkOnDown, 10),
    // Auto-fade left and right, stop; headphones disabled, off, on.
    GLYPH(407, 20, 16, FadeLeftGlyph, kInk, 14),
    GLYPH(408, 20, 16, FadeLeftGlyph, kLit, 14),
    GLYPH(409, 20, 16, FadeRightGlyph, kInk, 14),
    GLYPH(410, 20, 16, FadeRightGlyph, kLit, 14),
    GLYPH(411, 16, 16, StopGlyph, kInk, 12),
    GLYPH(412, 16, 16, StopGlyph, kInkOnDown, 12),
    GLYPH(413, 24, 20, HeadphonesGlyph, kDisabledInk, 18),
    GLYPH(414, 24, 20, HeadphonesGlyph, kInk, 18),
    GLYPH(415, 24, 20, HeadphonesGlyph, kLit, 18),
    // The small beat-loop button, down and up.
    GLYPH(416, 14, 12, LoopGlyph, kInkOnDown, 11),
    GLYPH(417, 14, 12, LoopGlyph, kInk, 11),
};

#undef GLYPH

struct IconSet {
    int id;
    Glyph glyph;
};

// Light glyphs for the dark console: main output, headphones, and the three
// the theme keeps for other panels.
const IconSet kIconSets[] = {
    {372, SpeakerGlyph}, {373, HeadphonesGlyph}, {378, WaveformGlyph}, {379, BeatGlyph}, {380, VinylGlyph},
};

cairo_surface_t* Render(const Picture& p, bool flatten)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    if (flatten) {
        SetInk(cr, kUpFace);
        cairo_paint(cr);
    }
    p.paint(cr, p);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// An opaque picture as a 24-bit bottom-up BMP.
bool WriteBMP(cairo_surface_t* surface, const std::string& path)
{
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int rowBytes = (w * 3 + 3) & ~3;
    constexpr int kHeaderBytes = 54;
    std::string file(size_t(kHeaderBytes + rowBytes * h), '\0');
    uint8_t* bytes = reinterpret_cast<uint8_t*>(file.data());
    bytes[0] = 'B', bytes[1] = 'M';
    PutLittleEndian(bytes + 2, uint32_t(file.size()), 4);
    PutLittleEndian(bytes + 10, kHeaderBytes, 4);
    PutLittleEndian(bytes + 14, 40, 4); // information header
    PutLittleEndian(bytes + 18, uint32_t(w), 4);
    PutLittleEndian(bytes + 22, uint32_t(h), 4);
    PutLittleEndian(bytes + 26, 1, 2);  // planes
    PutLittleEndian(bytes + 28, 24, 2); // bits per pixel
    PutLittleEndian(bytes + 34, uint32_t(rowBytes * h), 4);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + size_t(h - 1 - y) * stride;
        uint8_t* out = bytes + kHeaderBytes + size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x) { // B, G, R as Cairo keeps them little-endian
            out[3 * x] = row[4 * x];
            out[3 * x + 1] = row[4 * x + 1];
            out[3 * x + 2] = row[4 * x + 2];
        }
    }
    return WriteFileBytes(file, path);
}

bool WriteIconSet(const IconSet& set, const std::string& folder)
{
    bool ok = true;
    for (int size : kIconSizes) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        // Small sizes keep a pixel of room for the relief edge.
        const double pixels = size <= 16 ? size - 1 : size;
        DrawGlyph(cr, set.glyph, kConsoleInk, (size - pixels) / 2, 0, pixels);
        cairo_destroy(cr);
        LGuiImage image;
        image.SetSurface(surface);
        ok &= WritePNG(image, folder + "/icns/" + std::to_string(set.id) + "-" + std::to_string(size) + ".png");
    }
    return ok;
}

} // namespace

const std::vector<int>& MixingSurfacePictures()
{
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const Picture& p : kPictures)
            v.push_back(p.id);
        return v;
    }();
    return ids;
}

const std::vector<int>& MixingSurfaceIcons()
{
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const IconSet& s : kIconSets)
            v.push_back(s.id);
        return v;
    }();
    return ids;
}

bool WriteMixingSurface(const std::string& folder)
{
    const std::string bmpFolder = folder + "/bmp";
    mkdir(bmpFolder.c_str(), 0755); // an existing folder is fine
    bool ok = true;
    for (const Picture& p : kPictures) {
        const std::string name = std::to_string(p.id);
        if (p.id == kBMPPicture) {
            cairo_surface_t* surface = Render(p, true);
            ok &= WriteBMP(surface, bmpFolder + "/" + name + ".bmp");
            cairo_surface_destroy(surface);
            continue;
        }
        LGuiImage image;
        image.SetSurface(Render(p, false));
        ok &= WritePNG(image, folder + "/png/" + name + ".png");
    }
    for (const IconSet& set : kIconSets)
        ok &= WriteIconSet(set, folder);
    return ok;
}

} // namespace LGuiArtwork
