/*
 * Draws a dialog choice as a link on a GTK widget and turns clicks and keys on it into a posted
 * command. The install function gives the window layer two hooks, one that creates and binds a
 * button for a control and one that measures it. A bound widget carries a pointer to its button as
 * object data, and this is how the static functions find the button again. Mouse events change the
 * hover and press flags, and a release inside or a key ends in PostClick. Measure serves both the
 * size request and Paint, so the layout and the drawing use the same numbers.
 */
#include "LCommandLinkButton.h"

#include "LCaption.h"
#include "LCommandLinkHooks.h"
#include "LControlLookup.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTagButton = "clbu";

constexpr int kNotePadding = 12;
// Must cover the text offsets: a note box starts at 51 and so ends 7 pixels before the right edge,
// a title starts at 39 and ends at least 19 before it.
constexpr int kSidePixels = 58;
constexpr int kTopPixels = 6;
constexpr int kBelowTitlePixels = 17;
constexpr int kBelowNotePixels = 7;
constexpr int kTextLeft = 39;
constexpr int kTextTop = 13;
constexpr int kIconLeft = 13;
constexpr int kIconSize = 16;
constexpr int kNoteLeft = 51;
// Equals kTopPixels + kBelowTitlePixels (6 + 17), so the note drawn at title height + 23 ends
// kBelowNotePixels above the measured height. Change these constants together.
constexpr int kNoteBelowTitle = 23;
constexpr double kCornerRadius = 3;

const LGuiColor kGradientTop = LGuiColor::FromRGB(220, 220, 220);
const LGuiColor kGradientBottom = LGuiColor::FromRGB(250, 250, 250);
const LGuiColor kBlack = LGuiColor::FromRGB(0, 0, 0);
const LGuiColor kArrow = LGuiColor::FromRGB(46, 160, 67);

LGuiFont MakeFont(float pixels)
{
    LGuiFont font;
    font.CreateFont(pixels, false, false, false, false, LGuiColorAlpha::FromRGBA(0, 0, 0));
    return font;
}

// The theme's text colour of the view (black off screen).
LGuiColorAlpha ThemeText(GtkWidget* view)
{
    if (view == nullptr)
        return LGuiColorAlpha::FromRGBA(0, 0, 0);
    GtkStyleContext* style = gtk_widget_get_style_context(view);
    GdkRGBA rgba {};
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &rgba);
    // Clamped before the cast, since a value outside 0..1 would not fit a byte; 0.5 becomes 127.5
    // and rounds to 128.
    auto channel = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return LGuiColorAlpha::FromRGBA(channel(rgba.red), channel(rgba.green), channel(rgba.blue));
}

void SetSource(cairo_t* cr, const LGuiColorAlpha& colour, double alpha)
{
    // The extra alpha scales the colour's own, so one colour serves for both the faint and the
    // strong outline.
    cairo_set_source_rgba(cr, LGuiChannel(colour.red), LGuiChannel(colour.green), LGuiChannel(colour.blue),
                          LGuiAlpha(colour.alpha) * alpha);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path cairo would draw a line from the current point to the first arc. The
    // straight sides need no calls of their own, because each arc is joined to the end of the one
    // before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The link's arrow where the icon set has no picture for it.
void DrawArrow(cairo_t* cr, int x, int y)
{
    cairo_save(cr);
    cairo_set_source_rgb(cr, LGuiChannel(kArrow.red), LGuiChannel(kArrow.green), LGuiChannel(kArrow.blue));
    // Drops any path left in the context, which the fill would otherwise include. The arrow lies
    // within the 16 pixel icon square and is symmetrical about y + 8.
    cairo_new_path(cr);
    cairo_move_to(cr, x + 1, y + 6);
    cairo_line_to(cr, x + 8, y + 6);
    cairo_line_to(cr, x + 8, y + 2);
    cairo_line_to(cr, x + 15, y + 8);
    cairo_line_to(cr, x + 8, y + 14);
    cairo_line_to(cr, x + 8, y + 10);
    cairo_line_to(cr, x + 1, y + 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Cut on a character, then without the markers: the result never grows.
void CopyForDisplay(char* out, const char* text)
{
    // The cut text is at most kTextBytes with its terminator, and removing markers only shortens
    // it, so out must hold kTextBytes, as szTitle and szNote do.
    char cut[LCommandLinkButton::kTextBytes];
    CopyOnCharacterBoundary(cut, sizeof cut, text);
    LPrepareForDisplay(out, cut);
}

void OnControlDisposed(GtkWidget* view, gpointer data)
{
    auto* button = static_cast<LCommandLinkButton*>(data);
    // GTK may emit "destroy" more than once for a widget, so the handler removes itself first; a
    // second run would delete the button twice.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnControlDisposed), data);
    // Cleared only while it still names this button, so that a button bound to the control later
    // keeps its entry.
    if (g_object_get_data(G_OBJECT(view), kTagButton) == button)
        g_object_set_data(G_OBJECT(view), kTagButton, nullptr);
    delete button;
}

// Return, Enter and the space bar choose the focused link.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // Combinations with Control, Alt or Super are passed on for shortcuts. Shift is not in the
    // mask, so Shift+Return still chooses the link.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0)
        return FALSE;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
        static_cast<LCommandLinkButton*>(data)->PostClick();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

LCommandLinkButton::~LCommandLinkButton()
{
    // The handler has this object as its data and was connected by Init, so it has to be removed
    // here before the object is gone.
    if (pView != nullptr)
        g_signal_handlers_disconnect_by_func(pView, reinterpret_cast<gpointer>(OnKeyPress), this);
    DestroyPaintControl();
}

void LCommandLinkButton::PostClick()
{
    if (pOwner == nullptr)
        return;
    // A button with an owner but no view still posts, with id 0.
    int id = pView != nullptr ? LWindow::GetControlId(pView) : 0;
    if (id == 1)
        id = -1;
    pOwner->PostCommand(id);
}

LCommandLinkButton* LCommandLinkButton::AddCommandLink(LWindow& window, int id, const char* title, const char* note)
{
    // The window makes the widget, and the button is read back from the widget's object data; the
    // result is null when no button was bound to it.
    GtkWidget* view = window.AddCommandLink(id, title, note);
    return FromControl(view);
}

LCommandLinkButton* LCommandLinkButton::FromControl(GtkWidget* control)
{
    return control == nullptr ? nullptr : static_cast<LCommandLinkButton*>(g_object_get_data(G_OBJECT(control), kTagButton));
}

bool LCommandLinkButton::Init(LWindow& window, int id, const char* title, const char* note)
{
    // Looked up before anything changes, so an unknown id leaves the old texts and binding as they
    // were.
    GtkWidget* view = LFindControlById(window.GetRootView(), id);
    if (view == nullptr)
        return false;
    CopyForDisplay(szTitle, title);
    CopyForDisplay(szNote, note);
    // A repeated Init keeps an icon already loaded. If it stays empty, Paint draws the arrow
    // instead.
    if (mIcon.IsEmpty())
        mIcon = LGuiIcon(kIconId);
    // On a repeated Init pView is still the former control. Its key handler must go before
    // InitOnView binds the new one, or keys on the old control would still reach this button.
    if (pView != nullptr)
        g_signal_handlers_disconnect_by_func(pView, reinterpret_cast<gpointer>(OnKeyPress), this);
    if (!LPaintControl::InitOnView(window, view))
        return false;
    // Set only once the binding has succeeded, so FromControl does not find a button whose Init
    // failed on this control.
    g_object_set_data(G_OBJECT(view), kTagButton, this);
    // Key events go to the focused widget, so without this Return and the space bar would not
    // reach OnKeyPress.
    gtk_widget_set_can_focus(view, TRUE);
    gtk_widget_add_events(view, GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), this);
    return true;
}

void LCommandLinkButton::Measure(LPaintContext& context, int& titleWidth, int& titleHeight, int& noteBox,
                                 int& noteHeight) const
{
    // The caller's font is put back at the end, as Paint goes on using the same context.
    const LGuiFont previous = context.mFont;
    context.SelectFont(MakeFont(kTitleFontPixels));
    LPaintSurface::_MeasureText(context, szTitle, 0, titleWidth, titleHeight);
    context.SelectFont(MakeFont(kNoteFontPixels));
    int noteWidth = 0;
    noteHeight = 0;
    if (szNote[0] != 0) {
        // The first pass gives the note's width, the second its height inside the box. A note 300
        // wide gets a box of 312 and one 700 wide is held to 500, so its second height counts the
        // wrapped lines.
        LPaintSurface::_MeasureText(context, szNote, 0, noteWidth, noteHeight);
        noteBox = std::min(noteWidth + kNotePadding, kNoteMaxWidth);
        LPaintSurface::_MeasureText(context, szNote, noteBox, noteWidth, noteHeight);
    } else {
        // An empty note takes no line.
        noteBox = kNotePadding;
    }
    context.SelectFont(previous);
}

void LCommandLinkButton::MeasureCommandLinkButtonSizePixels(int& width, int& height) const
{
    // Text can be measured before the control is on screen; the one pixel surface only provides a
    // cairo context. The inner block ends the paint context before the cairo context under it is
    // destroyed.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    int tw = 0, th = 0, box = 0, nh = 0;
    {
        LPaintContext context(cr, nullptr, 0, 0, 1, 1);
        Measure(context, tw, th, box, nh);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // With a title of 200 x 24 and a note of 300 x 17 the box is 312, so the width is 312 + 58 =
    // 370 and the height 6 + 24 + 17 + 17 + 7 = 71.
    width = std::max(box, tw) + kSidePixels;
    height = kTopPixels + th + kBelowTitlePixels + nh + kBelowNotePixels;
}

void LCommandLinkButton::MeasureCommandLinkButtonSizePixels(const LWindow& window, int id, int& width, int& height)
{
    width = height = 0;
    if (const LCommandLinkButton* button = FromControl(LFindControlById(window.GetRootView(), id)))
        button->MeasureCommandLinkButtonSizePixels(width, height);
}

void LCommandLinkButton::Paint(LPaintContext& context)
{
    cairo_t* cr = context.pContext;
    const int w = iWidth, h = iHeight;
    const LGuiColorAlpha themeText = ThemeText(pView);
    const bool marked = bHover || bPressed;
    // The hover gradient inside the outline.
    if (bHover)
        LPaintSurface::_FillRectGradient(context, kGradientTop, kGradientBottom, true, 2, 2, w - 4, h - 4);
    // The outline: dark when marked, else faint in the theme's text
    // colour (full strength on the window's default choice).
    cairo_save(cr);
    // The lower bound of 1 keeps the size positive on a control not yet given room.
    RoundedRect(cr, 0, 0, std::max(w - 2, 1), std::max(h - 2, 1), kCornerRadius);
    const bool focused = pView != nullptr && gtk_widget_has_focus(pView);
    // Focus gives the same strength as the default choice, and the 2 pixel line below tells the
    // two apart.
    if (marked)
        SetSource(cr, LGuiColorAlpha::FromColor(kBlack), 1.0);
    else
        SetSource(cr, themeText, focused || LWindow::_IsDefaultButton(pView) ? 0.9 : 0.3);
    cairo_set_line_width(cr, focused ? 2 : 1);
    cairo_stroke(cr);
    cairo_restore(cr);

    const LGuiFont previousFont = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    int tw = 0, th = 0, box = 0, nh = 0;
    // Measured anew at each paint, so the positions below follow the current texts without stored
    // sizes to keep in step.
    Measure(context, tw, th, box, nh);
    // Black on the light hover gradient, the theme's colour otherwise.
    const LGuiColor text = bHover ? kBlack : LGuiColor { themeText.red, themeText.green, themeText.blue };
    // Icon and title.
    const int iconY = kTextTop + (th - kIconSize) / 2;
    // The icon is centred on the title line: for a title 24 high iconY is 13 + (24 - 16) / 2 = 17.
    if (mIcon.IsEmpty())
        DrawArrow(cr, kIconLeft, iconY);
    else
        mIcon.Draw(context, kIconLeft, iconY, kIconSize, kIconSize);
    context.SelectFont(MakeFont(kTitleFontPixels));
    context.SetTextColour(text);
    LPaintSurface::DrawText(context, szTitle, kTextLeft, kTextTop, tw + 1, th, kAlignLeft, kAlignTop, kWrapNone,
                            kTrimNone);
    // The underline.
    if (marked)
        LPaintSurface::DrawLine(context, LGuiPen { false, text, 1 }, kTextLeft, th + kTextTop, kTextLeft + tw,
                                th + kTextTop);
    // The note, wrapped in its box.
    if (szNote[0] != 0) {
        context.SelectFont(MakeFont(kNoteFontPixels));
        context.SetTextColour(text);
        LPaintSurface::DrawText(context, szNote, kNoteLeft, th + kNoteBelowTitle, box, nh, kAlignLeft, kAlignTop,
                                kWrapAtWidth, kTrimNone);
    }
    // Font and text colour belong to the caller's context, so both go back to what they were.
    context.SelectFont(previousFont);
    context.mTextColour = previousColour;
}

void LCommandLinkButton::EvMouseIn()
{
    // EvMouseMove calls this for each move inside, so the early return avoids a repaint per move.
    if (bHover)
        return;
    bHover = true;
    Update();
}

void LCommandLinkButton::EvMouseOut()
{
    if (!bHover && !bPressed)
        return;
    // Clearing the press here is what cancels it: a later release finds bPressed false and posts
    // nothing, even if the pointer has come back with the button held.
    bHover = bPressed = false;
    Update();
}

void LCommandLinkButton::EvMouseMove(int x, int y)
{
    // The pointer held down keeps reporting to the button while outside:
    // leaving cancels the press as a crossing would.
    if (!Inside(x, y))
        EvMouseOut();
    else
        EvMouseIn();
}

void LCommandLinkButton::EvLButtonDown(int, int)
{
    if (bPressed)
        return;
    bPressed = true;
    Update();
}

void LCommandLinkButton::EvLButtonUp(int x, int y)
{
    if (!bPressed)
        return;
    bPressed = false;
    // Tested again here, since a release can come without a move before it that would have
    // cancelled the press.
    if (Inside(x, y))
        PostClick();
    Update();
}

void LCommandLinkButtonInstall()
{
    LCommandLinkHooks hooks;
    hooks.init = [](LWindow& window, int id, const char* title, const char* note) {
        GtkWidget* view = LFindControlById(window.GetRootView(), id);
        if (view == nullptr)
            return false;
        // Owned by this function until the destroy handler is connected, and by the control after
        // that.
        auto* button = new LCommandLinkButton;
        if (!button->Init(window, id, title, note)) {
            delete button;
            return false;
        }
        // The button goes with its control, after the paint control's own
        // handler has unbound it.
        g_signal_connect(view, "destroy", G_CALLBACK(OnControlDisposed), button);
        return true;
    };
    // A control without a button gives false and leaves width and height untouched.
    hooks.measure = [](const LWindow& window, int id, int& width, int& height) {
        if (LCommandLinkButton::FromControl(LFindControlById(window.GetRootView(), id)) == nullptr)
            return false;
        LCommandLinkButton::MeasureCommandLinkButtonSizePixels(window, id, width, height);
        return true;
    };
    LSetCommandLinkHooks(hooks);
}
