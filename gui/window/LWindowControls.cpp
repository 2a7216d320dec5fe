// Standard controls of a window: creation at pixel rectangles, ids and
// lookup, buttons and the shared click handler, geometry, texts, values,
// styles and measurement.
//
// Every control sits in one of our fixed-position containers (the root view,
// a group box, a user pane or a radio group), at a rectangle relative to that
// container. The view tree with the ids is the only index of controls.
#include "LWindow.h"
#include "LControlKinds.h"

#include "LFixedView.h"
#include "LListTreeView.h"
#include "LStringLongTemplate.h"
#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The value is a pointer to the owning LWindow. Searches that go down the tree stop at a child
// carrying it, and GetControlParent climbs until it meets one.
constexpr const char* kTagThisWindow = "Thiw";
// Ids are stored as integers packed into a pointer, so id 0 looks the same as no entry.
// GetControlId tells the two apart by also looking for a kind.
constexpr const char* kTagControlId = "orvs";
constexpr const char* kTagRadioNone = "orvd";   // a hidden radio that holds "none selected"
constexpr const char* kTagFrame = "orvf";       // the frame drawn by a group box
constexpr const char* kTagValue = "orvv";       // progress value 0..100
// Present on bevel buttons that were created as toggles. OnControlClicked uses it to run the
// command directly and then refresh the controls.
constexpr const char* kTagToggles = "Bttg";
// Marks a control that already went through InstallClickHandler, so a repeated call connects
// nothing more.
constexpr const char* kTagClickHandler = "orvh";
// The LControlFontStyle owned by the widget. It collects successive changes, and ApplyStyle builds
// the CSS from the whole of it each time.
constexpr const char* kTagStyle = "orvy";
// The CSS provider now attached to the widget, kept so the next style change can remove it first.
constexpr const char* kTagCss = "orvc";
// On the root view this key holds the id of the default button. On the button itself it is a plain
// marker of 1, which _IsDefaultButton tests. The cancel key below is used in the same two ways.
constexpr const char* kTagDefaultId = "dflt";
constexpr const char* kTagCancelId = "cncl";
// Set on the toplevel GTK window once its key handler is connected, so several standard buttons
// share one handler.
constexpr const char* kTagKeyHandler = "orvK";


constexpr int kStaticHeightPixels = 18;
constexpr int kProgressHeightPixels = 16;
constexpr int kButtonHeightPixels = 20;
constexpr int kHelpButtonPixels = 20;
constexpr int kStandardButtonWidthPixels = 100;
constexpr int kButtonTextPaddingPixels = 21;
constexpr int kParkingStepPixels = 510;
// A negative top puts parked buttons above the visible area while they remain real children of the
// view, so lookup by id and the Return and Escape keys still reach them.
constexpr int kParkingTop = -300;
constexpr int kParkedSizePixels = 20;
constexpr int kInputInsetPixels = 3;
constexpr int kInputHeightPixels = 18;
constexpr int kUpDownFieldShrinkPixels = 22; // the field of an up-down pair leaves room for its arrows
// Measured from the bottom of the layout area to the top of the row: with buttons 20 high, 16
// pixels stay free below them.
constexpr int kButtonRowFromBottomPixels = 36;
constexpr int kButtonRowMarginPixels = 16;
constexpr int kButtonGapPixels = 10;
constexpr float kFontColourScale = 65025.0f;

// A counter rather than a flag, so nested changes stay covered. GTK emits "clicked" from inside
// gtk_toggle_button_set_active, and OnControlClicked returns at once while this is above zero.
int gSettingValue = 0; // values set by the program issue no commands

// Gives 0 for a null widget and for one without a kind, so callers can pass the result of a failed
// lookup straight in.
int KindOf(GtkWidget* w)
{
    return w == nullptr ? 0 : GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kTagKind));
}

void SetKind(GtkWidget* w, int kind)
{
    g_object_set_data(G_OBJECT(w), kTagKind, GINT_TO_POINTER(kind));
}

// These are the kinds SmallestContainer may descend into. The frame inside a group box has no kind
// and is therefore passed over.
bool IsContainerKind(int kind)
{
    return kind == kKindGroupBox || kind == kKindUserPane || kind == kKindRadioGroup;
}

// Captions may carry "&" mnemonic markers; "&&" stands for one ampersand.
std::string WithoutMnemonics(const char* text)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
        if (*p == '&') {
            // A single marker is dropped, also at the end of the text, where p[1] is the
            // terminator. "&Save && Quit" becomes "Save & Quit".
            if (p[1] != '&')
                continue;
            ++p;
        }
        out += *p;
    }
    return out;
}

// The rectangle of w in the root coordinates of the window whose root is root.
bool RootOrigin(GtkWidget* root, GtkWidget* w, int& x, int& y)
{
    x = y = 0;
    while (w != nullptr && w != root) {
        GtkWidget* parent = gtk_widget_get_parent(w);
        GdkRectangle r;
        if (!LFixedViewGetRect(parent, w, r))
            return false;
        x += r.x;
        y += r.y;
        w = parent;
    }
    // False here means the top of the tree was passed without meeting root: w belongs to another
    // tree or was null from the start.
    return w == root;
}

// The smallest container at or below view that holds the rectangle whole;
// other windows' panes are never entered.
GtkWidget* SmallestContainer(GtkWidget* view, const GdkRectangle& rect, int originX, int originY, int& outX, int& outY)
{
    // The answer for the case that no child fits. A deeper call overwrites it with its own origin.
    outX = originX;
    outY = originY;
    GList* children = gtk_container_get_children(GTK_CONTAINER(view));
    GtkWidget* found = view;
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (!IsContainerKind(KindOf(child)) || g_object_get_data(G_OBJECT(child), kTagThisWindow) != nullptr)
            continue;
        GdkRectangle r;
        if (!LFixedViewGetRect(view, child, r))
            continue;
        const int cx = originX + r.x, cy = originY + r.y;
        // Edges may touch: a container at 10,10 of size 100 by 50 still holds a rectangle at 20,20
        // of size 90 by 40, since both end at 110,60. The size test keeps out empty containers,
        // such as the zero-sized radio group AddGroup creates, which would otherwise accept an
        // empty rectangle.
        if (rect.x >= cx && rect.y >= cy && rect.x + rect.width <= cx + r.width && rect.y + rect.height <= cy + r.height
            && r.width > 0 && r.height > 0) {
            found = SmallestContainer(child, rect, cx, cy, outX, outY);
            break;
        }
    }
    // Frees the list cells alone; the widgets still belong to the container.
    g_list_free(children);
    return found;
}

// For a radio group this is the hidden button it owns, and for a radio button the one that takes
// over when it is switched off. Null for other widgets.
GtkWidget* RadioNoneOf(GtkWidget* w)
{
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), kTagRadioNone));
}

// A hidden radio button that is on whenever no visible one is.
GtkWidget* NewRadioNone(GtkWidget* owner)
{
    GtkWidget* none = gtk_radio_button_new(nullptr);
    // The hidden button is never put into a container, so nobody else would take its floating
    // reference. The owner's data entry holds this one.
    g_object_ref_sink(none);
    // Ties the hidden button's life to its owner: when the owner's data is cleared, the button is
    // destroyed, which also takes it out of its radio group, and then released.
    g_object_set_data_full(G_OBJECT(owner), kTagRadioNone, none, [](gpointer p) {
        gtk_widget_destroy(GTK_WIDGET(p));
        g_object_unref(p);
    });
    return none;
}

// The one place that writes values to widgets. Checks take 0, 1 or 2 for mixed, radio and toggle
// buttons are on for 1 and off for anything else, progress bars take 0 to 100, and other kinds
// ignore the call.
void SetWidgetValue(GtkWidget* w, int value)
{
    ++gSettingValue;
    const int kind = KindOf(w);
    if (kind == kKindCheck) {
        // Mixed is shown through GTK's inconsistent flag with the button itself inactive, so
        // WidgetValue must test the flag before the active state.
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(w), value == 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), value == 1);
    } else if (kind == kKindRadio) {
        // GTK keeps one button of a radio group on and will not simply switch it off. Turning a
        // radio button off therefore means turning on the hidden one of its group.
        if (value == 1)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        else if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) && RadioNoneOf(w) != nullptr)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(RadioNoneOf(w)), TRUE);
    } else if (GTK_IS_TOGGLE_BUTTON(w)) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), value == 1);
    } else if (kind == kKindProgress) {
        const int v = std::clamp(value, 0, 100);
        // The whole number is stored beside the fraction, so WidgetValue returns exactly what was
        // set without converting back from a double.
        g_object_set_data(G_OBJECT(w), kTagValue, GINT_TO_POINTER(v));
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), v / 100.0);
    }
    // Must balance the increment at the top on every path. An early return in between would leave
    // all later clicks ignored.
    --gSettingValue;
}

// Reads back what SetWidgetValue wrote, on the same scale. Widgets without a value give 0, the
// same as an unchecked box.
int WidgetValue(GtkWidget* w)
{
    const int kind = KindOf(w);
    if (kind == kKindCheck && gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(w)))
        return 2;
    if (GTK_IS_TOGGLE_BUTTON(w))
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? 1 : 0;
    if (kind == kKindProgress)
        return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kTagValue));
    return 0;
}

// The label that shows a control's text (a button's child label included).
GtkWidget* TextLabelOf(GtkWidget* w)
{
    if (w == nullptr)
        return nullptr;
    if (GTK_IS_LABEL(w))
        return w;
    // A frame is also a bin, whose child is its content. It has to be tested before the general
    // bin case to reach its caption instead.
    if (GTK_IS_FRAME(w))
        return gtk_frame_get_label_widget(GTK_FRAME(w));
    // Descends through single-child widgets until a label turns up. An empty bin passes null down
    // and ends the search.
    if (GTK_IS_BIN(w))
        return TextLabelOf(gtk_bin_get_child(GTK_BIN(w)));
    return nullptr;
}

// The help glyph: a question mark in a ring, in the button's text colour.
gboolean DrawHelpGlyph(GtkWidget* area, cairo_t* cr, gpointer)
{
    const double w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
    GdkRGBA colour;
    gtk_style_context_get_color(gtk_widget_get_style_context(area), gtk_widget_get_state_flags(area), &colour);
    gdk_cairo_set_source_rgba(cr, &colour);
    // One pixel is held back so that the ring's stroke stays inside the area. In an area 20 pixels
    // square r is 9 and a grid unit s is 2.
    const double r = std::min(w, h) / 2 - 1;
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    const double s = r / 4.5; // the mark is drawn on a 9-unit grid across the ring
    cairo_set_line_width(cr, std::max(1.2, s * 1.3));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The hook and the stem form one path: the arc ends at 2.2 pi and the line goes on from that
    // point, so both are stroked together with round caps.
    cairo_arc(cr, w / 2, h / 2 - s * 1.3, s * 1.6, M_PI, 2.2 * M_PI);
    cairo_line_to(cr, w / 2, h / 2 + s * 1.1);
    cairo_stroke(cr);
    // The stroke above cleared the path, so the dot starts afresh without a line joining it to the
    // stem.
    cairo_arc(cr, w / 2, h / 2 + s * 2.6, s * 0.7, 0, 2 * M_PI);
    cairo_fill(cr);
    return TRUE;
}

// The arrows of an up-down pair: one triangle up, one down, 13 px wide.
gboolean DrawLittleArrows(GtkWidget* area, cairo_t* cr, gpointer)
{
    const double w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
    GdkRGBA colour;
    gtk_style_context_get_color(gtk_widget_get_style_context(area), gtk_widget_get_state_flags(area), &colour);
    gdk_cairo_set_source_rgba(cr, &colour);
    // Half the width of a triangle and also its height. In an area 13 by 28 this is the smaller of
    // 5.5 and 7, so the upper arrow runs from y 11 up to 5.5 and the lower from 17 down to 22.5.
    const double half = std::min(w / 2 - 1, h / 4);
    cairo_move_to(cr, w / 2 - half, h / 2 - 3);
    cairo_line_to(cr, w / 2 + half, h / 2 - 3);
    cairo_line_to(cr, w / 2, h / 2 - 3 - half);
    cairo_close_path(cr);
    cairo_move_to(cr, w / 2 - half, h / 2 + 3);
    cairo_line_to(cr, w / 2 + half, h / 2 + 3);
    cairo_line_to(cr, w / 2, h / 2 + 3 + half);
    cairo_close_path(cr);
    cairo_fill(cr);
    return TRUE;
}

// A label shows only what fits its rectangle, as many lines as it holds.
gboolean ClipToAllocation(GtkWidget* w, cairo_t* cr, gpointer)
{
    // The allocation is the starting value, replaced by the rectangle the container keeps for the
    // label, which is what the layout asked for even when GTK allocated more.
    GdkRectangle r { 0, 0, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w) };
    LFixedViewGetRect(gtk_widget_get_parent(w), w, r);
    cairo_rectangle(cr, 0, 0, r.width, r.height);
    cairo_clip(cr);
    // FALSE lets the label's own drawing follow, on the same cairo context with the clip still in
    // force. TRUE would leave the label blank.
    return FALSE;
}

// Turns the flagged parts of a style into a small style sheet for this one widget. A part without
// its flag is left out and falls back to the theme, so callers must pass the complete style and
// not just what changed.
void ApplyStyle(GtkWidget* w, const LControlFontStyle& style)
{
    std::string css = "* {";
    char buffer[160];
    if (style.flags & LControlFontStyle::kUseFamily && style.family[0] != 0) {
        std::string family;
        // The family name goes into a quoted CSS string. Characters that would end the string,
        // escape something or close the rule are left out of it.
        for (const char* p = style.family; *p != 0; ++p)
            if (*p != '"' && *p != '\\' && *p != '}' && *p != ';')
                family += *p;
        css += " font-family: \"" + family + "\";";
    }
    if (style.flags & LControlFontStyle::kUseSize && style.size > 0) {
        std::snprintf(buffer, sizeof buffer, " font-size: %dpx;", int(style.size));
        css += buffer;
    }
    if (style.flags & LControlFontStyle::kUseFace) {
        // Once the face flag is set, missing bits are written out as normal, which overrides a
        // bold or italic theme. Underline has no such counterpart and simply stays out.
        css += style.face & LControlFontStyle::kBold ? " font-weight: bold;" : " font-weight: normal;";
        css += style.face & LControlFontStyle::kItalic ? " font-style: italic;" : " font-style: normal;";
        css += style.face & LControlFontStyle::kUnderline ? " text-decoration-line: underline;" : "";
    }
    if (style.flags & LControlFontStyle::kUseColour) {
        // CSS wants 8 bits a channel and the style holds 16: 65535 >> 8 is 255.
        std::snprintf(buffer, sizeof buffer, " color: rgb(%d,%d,%d);", style.red >> 8, style.green >> 8, style.blue >> 8);
        css += buffer;
    }
    if (style.flags & LControlFontStyle::kUseBackground) {
        // The background image is switched off as well, because themes often paint buttons with a
        // gradient that would cover the colour.
        std::snprintf(buffer, sizeof buffer, " background-color: rgb(%d,%d,%d); background-image: none;",
                      style.backRed >> 8, style.backGreen >> 8, style.backBlue >> 8);
        css += buffer;
    }
    css += " }";
    GtkStyleContext* context = gtk_widget_get_style_context(w);
    // Without this, each change would stack another provider on the widget. It has to happen
    // before the data entry is replaced, as that drops the old provider's reference.
    if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(w), kTagCss)))
        gtk_style_context_remove_provider(context, old);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    // One above the user priority, so this style wins over both the theme and the user's own style
    // sheet.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
    // Hands the reference from gtk_css_provider_new to the widget. The style context holds its
    // own.
    g_object_set_data_full(G_OBJECT(w), kTagCss, provider, g_object_unref);
    if (GtkWidget* label = TextLabelOf(w); label != nullptr && label != w) {
        // The label of a button takes the same style: themes set its colour.
        GtkStyleContext* lc = gtk_widget_get_style_context(label);
        // A provider added to one widget's context does not reach its children, so the label needs
        // the same removal and adding as the button.
        if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(label), kTagCss)))
            gtk_style_context_remove_provider(lc, old);
        gtk_style_context_add_provider(lc, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
        // The label keeps a reference of its own, since each of the two data entries drops one
        // when it is cleared.
        g_object_set_data_full(G_OBJECT(label), kTagCss, g_object_ref(provider), g_object_unref);
    }
    if (GTK_IS_LABEL(w) && (style.flags & LControlFontStyle::kUseJustification)) {
        // 1 centres, 2 aligns right, and any other value aligns left.
        const float x = style.justification == 1 ? 0.5f : style.justification == 2 ? 1.0f : 0.0f;
        gtk_label_set_xalign(GTK_LABEL(w), x);
    }
    gtk_widget_queue_resize(w);
}

// Creates the style on first use, so callers can change single fields and add flags without a null
// test. The widget owns it: the pointer is good for as long as the widget lives and must not be
// deleted.
LControlFontStyle* StyleOf(GtkWidget* w)
{
    auto* style = static_cast<LControlFontStyle*>(g_object_get_data(G_OBJECT(w), kTagStyle));
    if (style == nullptr) {
        style = new LControlFontStyle;
        g_object_set_data_full(G_OBJECT(w), kTagStyle, style, [](gpointer p) { delete static_cast<LControlFontStyle*>(p); });
    }
    return style;
}

// Pixels text needs, on one line (width <= 0) or wrapped at width, in the
// font of the widget; 0 for an empty text.
void MeasureIn(GtkWidget* w, const char* text, int wrapWidth, int& width, int& height)
{
    width = height = 0;
    if (w == nullptr || text == nullptr || *text == 0)
        return;
    // The text is drawn by the inner label, whose font may differ from that of the button around
    // it.
    if (GtkWidget* label = TextLabelOf(w))
        w = label;
    PangoLayout* layout = gtk_widget_create_pango_layout(w, text);
    // The style context has the font a style change just set; the widget's
    // own Pango context catches up only when it is next drawn.
    PangoFontDescription* font = nullptr;
    // This call returns a new copy of the font description, which has to be freed here.
    gtk_style_context_get(gtk_widget_get_style_context(w), gtk_widget_get_state_flags(w), "font", &font, nullptr);
    if (font != nullptr) {
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
    }
    if (wrapWidth > 0) {
        // Pango counts in units of 1/1024 pixel, so a width of 100 is passed as 102400.
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical;
    // The logical extents include the full line height and trailing spaces, which the ink extents,
    // the first result, would miss.
    pango_layout_get_extents(layout, nullptr, &logical);
    // Rounded up, so a text 41.2 pixels wide is given 42 and not cut off or wrapped.
    width = int(std::ceil(double(logical.width) / PANGO_SCALE));
    height = int(std::ceil(double(logical.height) / PANGO_SCALE));
    g_object_unref(layout);
}

// Widgets used only to measure in a kind's own font.
GtkWidget* MeasuringWidget(bool button)
{
    static GtkWidget* label = nullptr;
    static GtkWidget* push = nullptr;
    // A reference to the chosen static, so the widget created below is stored there and reused by
    // later calls.
    GtkWidget*& w = button ? push : label;
    if (w == nullptr) {
        w = button ? gtk_button_new_with_label("") : gtk_label_new("");
        // These widgets have no parent. The sunk reference keeps them for the rest of the program.
        g_object_ref_sink(w);
    }
    return w;
}

} // namespace

// ---- ids and lookup ------------------------------------------------------------

int LWindow::GetControlId(GtkWidget* control)
{
    if (control == nullptr)
        return kNoControlId;
    GObject* o = G_OBJECT(control);
    // A control with id 0 has no stored id but does have a kind. Only when both are missing is the
    // widget not one of ours, such as the frame in a group box.
    if (g_object_get_data(o, kTagControlId) == nullptr && g_object_get_data(o, kTagKind) == nullptr)
        return kNoControlId;
    const int id = GPOINTER_TO_INT(g_object_get_data(o, kTagControlId));
    // The reserved id is reported as no id at all, so such controls cannot be found by lookup
    // either.
    return id == kReservedControlId ? kNoControlId : id;
}

void LWindow::_SetControlID(GtkWidget* control, int id)
{
    if (control != nullptr)
        g_object_set_data(G_OBJECT(control), kTagControlId, GINT_TO_POINTER(id));
}

// Compares the children of view, not view itself. A direct child wins over a deeper one; below
// that, the first child's whole subtree is searched before the second's, which matters if an id is
// used twice.
GtkWidget* LWindow::FindControlHandle(GtkWidget* view, int id) const
{
    // Many controls can share kNoControlId, so asking for it finds none of them instead of the
    // first.
    if (view == nullptr || id == kNoControlId || !GTK_IS_CONTAINER(view))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(view));
    GtkWidget* found = nullptr;
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next)
        if (GetControlId(GTK_WIDGET(l->data)) == id)
            found = GTK_WIDGET(l->data);
    // Then level by level; another window's root is never entered.
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next)
        if (g_object_get_data(G_OBJECT(l->data), kTagThisWindow) == nullptr)
            found = FindControlHandle(GTK_WIDGET(l->data), id);
    g_list_free(children);
    return found;
}

bool LWindow::IsControlValid(int id) const
{
    return id != kNoControlId && rootView != nullptr && FindControl(id) != nullptr;
}

// Starts at the control itself and takes the nearest owner, so a control inside a nested window's
// root belongs to that window and not to the outer one.
LWindow* LWindow::GetControlParent(GtkWidget* control)
{
    for (GtkWidget* w = control; w != nullptr; w = gtk_widget_get_parent(w))
        if (auto* owner = static_cast<LWindow*>(g_object_get_data(G_OBJECT(w), kTagThisWindow)))
            return owner;
    return nullptr;
}

GtkWidget* LWindow::_GetContainingControlHandle(int id) const
{
    GtkWidget* control = FindControl(id);
    // A text view inside a scroll view stands for the scroll view.
    for (GtkWidget* p = control != nullptr ? gtk_widget_get_parent(control) : nullptr; p != nullptr;
         p = gtk_widget_get_parent(p)) {
        // Only a text view or a list is replaced by its scroll view. Any other control inside one
        // is returned as itself, so moving or hiding it leaves the surrounding view alone.
        if (KindOf(p) == kKindScrollView)
            return GTK_IS_TEXT_VIEW(control) || KindOf(control) == kKindList ? p : control;
        // GTK puts a viewport between a scrolled window and a child that cannot scroll by itself,
        // so viewports are climbed through. Any other parent ends the walk, which for a control
        // placed straight in a container is the first step.
        if (!GTK_IS_VIEWPORT(p))
            break;
    }
    return control;
}

// ---- adding -------------------------------------------------------------------

namespace {

// Plain lifts a control out of a radio group into the group's parent. Direct leaves it in whatever
// container its rectangle falls into, as radio buttons need.
enum class Embed { Plain, Direct };

struct LControlPlacer {
    // Puts control at the root rectangle, under the rules of embedding, then
    // gives it its id and kind.
    static bool Place(LWindow& window, GtkWidget* control, int id, int kind, int x, int y, int width, int height,
                      Embed embed)
    {
        GtkWidget* root = window.GetRootView();
        if (root == nullptr) {
            // A new widget has a floating reference. Taking and dropping it destroys the widget,
            // so after a false return the caller must not use its pointer again.
            g_object_ref_sink(control);
            g_object_unref(control);
            return false;
        }
        SetKind(control, kind);
        window._SetControlID(control, id);
        int ox = 0, oy = 0;
        GtkWidget* parent = root;
        // With bOwnsWindow false no container is searched: the control goes directly under the
        // root, at the coordinates given.
        if (window.bOwnsWindow) {
            parent = SmallestContainer(root, { x, y, width, height }, 0, 0, ox, oy);
            if (KindOf(parent) == kKindRadioGroup && embed == Embed::Plain) {
                // Only radio buttons live inside a radio group.
                GtkWidget* up = gtk_widget_get_parent(parent);
                // ox and oy still describe the radio group, so they are worked out again for the
                // parent that takes its place.
                RootOrigin(root, up, ox, oy);
                parent = up;
            }
        }
        // Converts to the container's own coordinates: a control at 120,80 inside a box at 100,60
        // is put at 20,20.
        LFixedViewPut(parent, control, x - ox, y - oy, width, height);
        // Shows inner widgets too, such as a group box's frame or a button's image. The hidden
        // radio buttons are not children of anything and stay unseen.
        gtk_widget_show_all(control);
        return true;
    }
};

} // namespace

// Follows the Plain rule. False means there was no root view and the control has been destroyed.
bool LWindow::_PlaceControl(_GtkWidget* control, int id, int kind, int x, int y, int width, int height)
{
    return LControlPlacer::Place(*this, control, id, kind, x, y, width, height, Embed::Plain);
}

_GtkWidget* LWindow::_AddStatic(int id, const char* text, int x, int y, int width, int height)
{
    std::string copy = text != nullptr ? text : "";
    // Takes the carriage returns out of "\r\n" line ends. The newlines stay and break the label's
    // lines.
    copy.erase(std::remove(copy.begin(), copy.end(), '\r'), copy.end());
    GtkWidget* label = gtk_label_new(copy.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // GTK may allocate a wrapped label more height than its rectangle, so the drawing is clipped
    // back to it.
    g_signal_connect(label, "draw", G_CALLBACK(ClipToAllocation), nullptr);
    return LControlPlacer::Place(*this, label, id, kKindStatic, x, y, width, height, Embed::Plain) ? label : nullptr;
}

_GtkWidget* LWindow::AddStatic(int id, const char* text, int x, int y, int width)
{
    return _AddStatic(id, text, x, y, width, kStaticHeightPixels);
}

void LWindow::AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width, int height)
{
    GtkWidget* label = _AddStatic(id, text, x, y, width, height);
    if (label == nullptr)
        return;
    if (flags.alignment == 1 || flags.alignment == 2) {
        // xalign places the text block in the label, while justify lines up the lines inside the
        // block. A wrapped text needs both to look centred or right aligned.
        gtk_label_set_xalign(GTK_LABEL(label), flags.alignment == 1 ? 0.5f : 1.0f);
        gtk_label_set_justify(GTK_LABEL(label), flags.alignment == 1 ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_RIGHT);
    }
    if (flags.truncation == 1 || flags.truncation == 2) {
        // Wrapping has to go, or the text would flow onto further lines instead of being
        // shortened. 1 puts the ellipsis in the middle and 2 at the end; other values keep the
        // wrapping label.
        gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
        gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
        gtk_label_set_ellipsize(GTK_LABEL(label), flags.truncation == 1 ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    }
}

void LWindow::AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width)
{
    AddStatic(id, text, flags, x, y, width, kStaticHeightPixels);
}

void LWindow::AddStaticSmall(int id, const char* text, int x, int y, int width)
{
    GtkWidget* label = AddStatic(id, text, x, y, width);
    if (label == nullptr)
        return;
    // The small system font: two pixels under the label's own.
    const PangoFontDescription* font = pango_context_get_font_description(gtk_widget_get_pango_context(label));
    // The size is in points or in pixels, depending on the font. 10 stands in when the context has
    // no font.
    double pixels = font != nullptr ? pango_font_description_get_size(font) / double(PANGO_SCALE) : 10.0;
    // Points are converted at 96 dots an inch: 10 points are 13.33 pixels, rounded to 13, so the
    // small label gets 11. An absolute size is already in pixels and skips this.
    if (font != nullptr && !pango_font_description_get_size_is_absolute(font))
        pixels *= 96.0 / 72.0;
    LControlFontStyle* style = StyleOf(label);
    style->flags |= LControlFontStyle::kUseSize;
    // Eight pixels is the lower limit, however small the label's own font is.
    style->size = int16_t(std::max(8, int(std::lround(pixels)) - 2));
    ApplyStyle(label, *style);
}

void LWindow::AddStaticBold(int id, const char* text, int x, int y, int width)
{
    GtkWidget* label = AddStatic(id, text, x, y, width);
    if (label == nullptr)
        return;
    LControlFontStyle* style = StyleOf(label);
    style->flags |= LControlFontStyle::kUseFace;
    style->face = LControlFontStyle::kBold;
    ApplyStyle(label, *style);
}

namespace {

void OnControlClicked(GtkButton* button, gpointer);

// May be called any number of times for a control, and with null. Without the marker each call
// would connect the handler again, and one click would send its command several times.
void InstallClickHandler(GtkWidget* control)
{
    if (control == nullptr || g_object_get_data(G_OBJECT(control), kTagClickHandler) != nullptr)
        return;
    g_object_set_data(G_OBJECT(control), kTagClickHandler, GINT_TO_POINTER(1));
    if (GTK_IS_BUTTON(control))
        g_signal_connect(control, "clicked", G_CALLBACK(OnControlClicked), nullptr);
}

} // namespace

void LWindow::AddCheckBox(int id, const char* text, int x, int y, int width, int height)
{
    GtkWidget* check = gtk_check_button_new_with_label(WithoutMnemonics(text).c_str());
    LControlPlacer::Place(*this, check, id, kKindCheck, x, y, width, height, Embed::Plain);
    // Looks the control up again instead of using check, because a failed Place has already
    // destroyed it. A check box without an id gets no handler and is toggled by GTK alone.
    if (id != kNoControlId)
        InstallClickHandler(FindControl(id));
}

void LWindow::AddRadioButton(int id, const char* text, int x, int y, int width, int height)
{
    if (rootView == nullptr)
        return;
    // A radio button inside a radio group joins the group's own exclusivity;
    // elsewhere it stands alone and the click handler clears its neighbours.
    int ox = 0, oy = 0;
    // Must find the same container that Place finds below, because the button joins that
    // container's radio group before it is put there. The arguments and the Direct mode keep the
    // two in step.
    GtkWidget* parent = bOwnsWindow ? SmallestContainer(rootView, { x, y, width, height }, 0, 0, ox, oy) : rootView;
    GtkWidget* none = KindOf(parent) == kKindRadioGroup ? RadioNoneOf(parent) : nullptr;
    GtkWidget* radio = nullptr;
    if (none != nullptr) {
        radio = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), WithoutMnemonics(text).c_str());
    } else {
        radio = gtk_radio_button_new_with_label(nullptr, WithoutMnemonics(text).c_str());
        GtkWidget* own = NewRadioNone(radio);
        // Outside a group the button shares a GTK group with a hidden partner of its own. Both of
        // its states are then possible, although GTK insists on one active button in a group.
        gtk_radio_button_join_group(GTK_RADIO_BUTTON(own), GTK_RADIO_BUTTON(radio));
        // A lone GTK radio button starts out active. Switching on the partner turns it off.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(own), TRUE);
    }
    // Stored without a destroy function, since the group container owns the shared hidden button
    // and this is just a pointer to it.
    if (none != nullptr)
        g_object_set_data(G_OBJECT(radio), kTagRadioNone, none);
    LControlPlacer::Place(*this, radio, id, kKindRadio, x, y, width, height, Embed::Direct);
    if (id != kNoControlId)
        InstallClickHandler(FindControl(id));
}

namespace {

GtkWidget* NewRadioGroupContainer()
{
    GtkWidget* group = LFixedViewNew();
    GtkWidget* none = NewRadioNone(group);
    // The new group starts with no visible choice. Buttons that join it stay off until one is set.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none), TRUE);
    return group;
}

} // namespace

void LWindow::AddRadioButtonGroup(int id, const char*, int x, int y, int width, int height)
{
    LControlPlacer::Place(*this, NewRadioGroupContainer(), id, kKindRadioGroup, x, y, width, height, Embed::Plain);
}

void LWindow::AddGroup(int id, const char* text, const LGroupBoxFlags&, int x, int y, int width, int height)
{
    const std::string title = WithoutMnemonics(text);
    GtkWidget* box = LFixedViewNew();
    GtkWidget* frame = gtk_frame_new(title.empty() ? " " : title.c_str());
    LFixedViewPut(box, frame, 0, 0, width, height);
    // Lets _MoveControlPixels find the frame and give it the new size whenever the box is moved.
    g_object_set_data(G_OBJECT(box), kTagFrame, frame);
    LControlPlacer::Place(*this, box, id, kKindGroupBox, x, y, width, height, Embed::Direct);
    // A radio group without id or size. SmallestContainer passes over it because it is empty, and
    // where it ends up beside radio buttons, ClearRadioNeighbours stops at it because it has no
    // id.
    LControlPlacer::Place(*this, NewRadioGroupContainer(), kNoControlId, kKindRadioGroup, 0, 0, 0, 0, Embed::Direct);
}

void LWindow::AddHLine(int id, int x, int y, int width)
{
    LControlPlacer::Place(*this, gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), id, kKindSeparator, x, y, width, 1,
                          Embed::Plain);
}

_GtkWidget* LWindow::AddIcon(int id, int x, int y, int width, int height)
{
    // An icon that answers clicks is a flat button around its image.
    GtkWidget* icon = nullptr;
    if (id > 0) {
        icon = gtk_button_new();
        gtk_button_set_relief(GTK_BUTTON(icon), GTK_RELIEF_NONE);
        // The empty image is there from the start, so SetControlImageFile finds it as the button's
        // child and fills it.
        gtk_container_add(GTK_CONTAINER(icon), gtk_image_new());
    } else {
        icon = gtk_image_new();
    }
    if (!LControlPlacer::Place(*this, icon, id, kKindIcon, x, y, width, height, Embed::Plain))
        return nullptr;
    if (id > 0)
        InstallClickHandler(icon);
    return icon;
}

_GtkWidget* LWindow::AddBitmap(int id, int x, int y, int width, int height)
{
    GtkWidget* image = gtk_image_new();
    return LControlPlacer::Place(*this, image, id, kKindImageView, x, y, width, height, Embed::Plain) ? image : nullptr;
}

_GtkWidget* LWindow::_AddUserPane(int id, int x, int y, int width, int height)
{
    GtkWidget* pane = LFixedViewNew();
    return LControlPlacer::Place(*this, pane, id, kKindUserPane, x, y, width, height, Embed::Plain) ? pane : nullptr;
}

_GtkWidget* LWindow::_AddPaintControl(int id, int x, int y, int width, int height, const LPaintControlFlags&)
{
    // A leaf with a window of its own, so the pointer's presses reach it.
    GtkWidget* area = gtk_drawing_area_new();
    return LControlPlacer::Place(*this, area, id, kKindUserPane, x, y, width, height, Embed::Plain) ? area : nullptr;
}

_GtkWidget* LWindow::_AddProgressBar(int id, int x, int y, int width)
{
    GtkWidget* bar = gtk_progress_bar_new();
    if (!LControlPlacer::Place(*this, bar, id, kKindProgress, x, y, width, kProgressHeightPixels, Embed::Plain))
        return nullptr;
    SetWidgetValue(bar, 0);
    return bar;
}

void LWindow::_PBSetProgress(GtkWidget* control, double fraction)
{
    // A fraction that is not a number would pass through the clamp unchanged and has no defined
    // conversion to int, so it is refused here along with the infinities.
    if (control == nullptr || KindOf(control) != kKindProgress || !std::isfinite(fraction))
        return;
    // The percentage is cut, not rounded: 0.559 shows as 55, and 100 appears only at 1.0 or above.
    SetWidgetValue(control, int(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

_GtkWidget* LWindow::_AddScrollView(bool horizontal, bool vertical, int x, int y, int width, int height)
{
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), horizontal ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                   vertical ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
    return LControlPlacer::Place(*this, scroll, kNoControlId, kKindScrollView, x, y, width, height, Embed::Plain) ? scroll
                                                                                                           : nullptr;
}

namespace {

// Lists and trees scroll inside their rectangle; the scroll view stands for
// them in layout.
void PlaceScrolled(LWindow& window, GtkWidget* view, int id, int x, int y, int width, int height)
{
    // Kind and id go on the inner view, not on the scroll view. FindControl therefore returns the
    // list itself, and _GetContainingControlHandle leads from there to the scroll view for layout.
    SetKind(view, kKindList);
    window._SetControlID(view, id);
    GtkWidget* scroll = window._AddScrollView(true, true, x, y, width, height);
    if (scroll == nullptr) {
        // With no root view the list was never given a parent, so its floating reference is taken
        // and dropped to destroy it.
        g_object_ref_sink(view);
        g_object_unref(view);
        return;
    }
    gtk_container_add(GTK_CONTAINER(scroll), view);
    // The scroll view was shown before it had this child, so the list needs its own call.
    gtk_widget_show(view);
}

} // namespace

void LWindow::AddList(int id, int x, int y, int width, int height, const LListFlags& flags)
{
    GtkWidget* list = llisttreeview::New();
    const std::pair<const char*, uint8_t> properties[] = {
        { "LVsh", flags.sortable }, { "LVri", flags.rowIndent }, { "LVec", flags.editAll }, { "LVos", flags.singleSelection }
    };
    // An option that is off leaves no entry, which reads back as null. The tree view below stores
    // its options in the same way.
    for (const auto& [name, on] : properties)
        if (on != 0)
            g_object_set_data(G_OBJECT(list), name, GINT_TO_POINTER(1));
    PlaceScrolled(*this, list, id, x, y, width, height);
}

void LWindow::AddTreeView(int id, int x, int y, int width, int height, const LTreeFlags& flags)
{
    GtkWidget* tree = gtk_tree_view_new();
    const std::pair<const char*, int> properties[] = { { "TVet", 8 }, { "TVst", 16 }, { "TVni", 32 } };
    for (const auto& [name, bit] : properties)
        if (flags.bits & bit)
            g_object_set_data(G_OBJECT(tree), name, GINT_TO_POINTER(1));
    // Like a list, the tree scrolls inside its rectangle.
    PlaceScrolled(*this, tree, id, x, y, width, height);
}

_GtkWidget* LWindow::AddTabControl(int id, int x, int y, int width, int height, const LTabControlFlags& flags)
{
    GtkWidget* tabs = gtk_notebook_new();
    static const GtkPositionType sides[] = { GTK_POS_TOP, GTK_POS_LEFT, GTK_POS_BOTTOM, GTK_POS_RIGHT };
    // A direction of 4 or more would run past the table and falls back to tabs on top.
    gtk_notebook_set_tab_pos(GTK_NOTEBOOK(tabs), sides[flags.iDirection < 4 ? flags.iDirection : 0]);
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(tabs), TRUE);
    return LControlPlacer::Place(*this, tabs, id, kKindTabControl, x, y, width, height, Embed::Plain) ? tabs : nullptr;
}

_GtkWidget* LWindow::_AddEditText(int id, const char* text, int x, int y, int width, int height)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text != nullptr ? text : "");
    // GTK entries ask for a good many characters of width by default. One character lets the
    // rectangle set the width.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    if (!LControlPlacer::Place(*this, entry, id, kKindEditText, x, y, width, height, Embed::Plain))
        return nullptr;
    // Runs the new field through the edit rules: x 10 and width 100 become 13 and 94, at the fixed
    // height. The toolbar height is added because MoveControlPixels takes it off again. If id - 1
    // is a pair of arrows the call changes nothing, and the field waits until the arrows are
    // moved.
    MoveControlPixels(id, x, y + LayoutToolbarHeightPixels(), width, height);
    return entry;
}

_GtkWidget* LWindow::_AddLittleArrows(int id, int x, int y, int width, int height)
{
    GtkWidget* arrows = gtk_drawing_area_new();
    g_signal_connect(arrows, "draw", G_CALLBACK(DrawLittleArrows), nullptr);
    return LControlPlacer::Place(*this, arrows, id, kKindLittleArrows, x, y, width, height, Embed::Plain) ? arrows : nullptr;
}

// ---- buttons ------------------------------------------------------------------

namespace {

// Each call moves 510 pixels further right, so parked buttons do not overlap.
void ParkingRect(LWindow& window, int& x, int& y)
{
    window.iNextHiddenX += kParkingStepPixels;
    x = window.iNextHiddenX;
    y = kParkingTop;
}

// Return and Escape reach the default and cancel buttons after the focused
// control had its chance, parked buttons too.
gboolean OnWindowKey(GtkWidget* window, GdkEventKey* event, gpointer)
{
    // Combinations with Control, Alt or Super are left for shortcuts. Shift is not in the mask, so
    // Shift+Return still presses the default button.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0)
        return FALSE;
    auto* owner = static_cast<LWindow*>(g_object_get_data(G_OBJECT(window), kTagThisWindow));
    if (owner == nullptr)
        return FALSE;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return owner->PressDefaultOrCancel(false);
    case GDK_KEY_Escape:
        return owner->PressDefaultOrCancel(true);
    default:
        return FALSE;
    }
}

// Records the button in two places: the root gets its id, for the keys, and the button gets a
// marker. A null button, as left by a failed Place, is ignored.
void RememberStandardButton(LWindow& window, GtkWidget* button, int id, bool cancel)
{
    GtkWidget* root = window.GetRootView();
    if (root == nullptr || button == nullptr)
        return;
    g_object_set_data(G_OBJECT(root), cancel ? kTagCancelId : kTagDefaultId, GINT_TO_POINTER(id));
    g_object_set_data(G_OBJECT(button), cancel ? kTagCancelId : kTagDefaultId, GINT_TO_POINTER(1));
    if (!cancel && GTK_IS_BUTTON(button)) {
        // GTK refuses to make a widget the default unless it was first allowed to be one.
        gtk_widget_set_can_default(button, TRUE);
        gtk_widget_grab_default(button);
    }
    GtkWidget* top = window.GetGtkWindow();
    if (top != nullptr && g_object_get_data(G_OBJECT(top), kTagKeyHandler) == nullptr) {
        g_object_set_data(G_OBJECT(top), kTagKeyHandler, GINT_TO_POINTER(1));
        // Connected once per toplevel window, or one key press would press the button several
        // times. The "after" connection runs it only if nothing before it consumed the key.
        g_signal_connect_after(top, "key-press-event", G_CALLBACK(OnWindowKey), nullptr);
    }
}

} // namespace

_GtkWidget* LWindow::_AddButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height)
{
    GtkWidget* button = gtk_button_new_with_label(WithoutMnemonics(title).c_str());
    if (flags.rounded)
        gtk_style_context_add_class(gtk_widget_get_style_context(button), "circular");
    return LControlPlacer::Place(*this, button, id, kKindPush, x, y, width, height, Embed::Plain) ? button : nullptr;
}

_GtkWidget* LWindow::_AddBevelButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height)
{
    GtkWidget* button = flags.toggle ? gtk_toggle_button_new() : gtk_button_new();
    // Without a title the button stays without a label, leaving its child free for an image.
    if (title != nullptr)
        gtk_button_set_label(GTK_BUTTON(button), WithoutMnemonics(title).c_str());
    if (flags.toggle)
        g_object_set_data(G_OBJECT(button), kTagToggles, GINT_TO_POINTER(1));
    if (flags.rounded)
        gtk_style_context_add_class(gtk_widget_get_style_context(button), "circular");
    if ((flags.style == 1 || flags.style == 2) && flags.withText)
        gtk_button_set_image_position(GTK_BUTTON(button), flags.iconPosition == 2 ? GTK_POS_TOP : GTK_POS_LEFT);
    return LControlPlacer::Place(*this, button, id, kKindBevel, x, y, width, height, Embed::Plain) ? button : nullptr;
}

void LWindow::AddButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height)
{
    // The help button has a fixed size and draws its own glyph, so title, flags and size are not
    // used for it.
    if (id == kIdHelp) {
        AddHelpButton(x, y);
        return;
    }
    // Icon styles and toggles need the bevel kind. The kind decides later how OnControlClicked
    // treats a click.
    GtkWidget* button = (flags.style == 1 || flags.style == 2 || flags.toggle)
        ? _AddBevelButton(id, title, flags, x, y, width, height)
        : _AddButton(id, title, flags, x, y, width, height);
    if (id == kIdOk)
        RememberStandardButton(*this, button, id, false);
    else if (id == kIdCancel)
        RememberStandardButton(*this, button, id, true);
    // Finds the button by id, which is also right when Place failed and the pointer is null.
    ButtonInit(id);
}

void LWindow::AddButton(int id, const char* title, bool icon, int x, int y, int width, int height)
{
    LButtonFlags flags;
    flags.style = icon ? 1 : 0;
    AddButton(id, title, flags, x, y, width, height);
}

void LWindow::AddHelpButton(int x, int y)
{
    GtkWidget* button = gtk_button_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "circular");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "vorn-help");
    GtkWidget* glyph = gtk_drawing_area_new();
    g_signal_connect(glyph, "draw", G_CALLBACK(DrawHelpGlyph), nullptr);
    gtk_container_add(GTK_CONTAINER(button), glyph);
    // The theme's padding would leave the glyph no room in 20 pixels.
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "* { padding: 0; min-width: 0; min-height: 0; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(button), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider by now.
    g_object_unref(provider);
    LControlPlacer::Place(*this, button, kIdHelp, kKindRound, x, y, kHelpButtonPixels, kHelpButtonPixels, Embed::Plain);
    ButtonInit(kIdHelp);
}

void LWindow::AddCustomOkButton(int id, const char* title, int x, int y, int width)
{
    GtkWidget* button = _AddButton(id, title, LButtonFlags {}, x, y, width, kButtonHeightPixels);
    RememberStandardButton(*this, button, id, false);
    ButtonInit(id);
}

void LWindow::AddCancelButton(const char* title, int x, int y, int width)
{
    GtkWidget* button = _AddButton(kIdCancel, title, LButtonFlags {}, x, y, width, kButtonHeightPixels);
    RememberStandardButton(*this, button, kIdCancel, true);
    ButtonInit(kIdCancel);
}

void LWindow::AddSpecialButton(int id, const char* title, int x, int y, int width)
{
    _AddButton(id, title != nullptr ? title : "Restore Defaults", LButtonFlags {}, x, y, width, kButtonHeightPixels);
    ButtonInit(id);
}

void LWindow::AddOkCancelHelp(int, int y, int right)
{
    AddHelpButton(20, y);
    AddCancelButton("Cancel", right - 196, y, kStandardButtonWidthPixels);
    AddOkButton("OK", right - 82, y, kStandardButtonWidthPixels);
}

// Creates both buttons out of sight, 20 pixels square. They answer Return and Escape from there,
// and LayoutOkCancelHelp can bring them into view later.
void LWindow::AddOkCancel(const char* okTitle)
{
    int x = 0, y = 0;
    ParkingRect(*this, x, y);
    AddCancelButton("Cancel", x, y, kParkedSizePixels);
    ParkingRect(*this, x, y);
    AddOkButton("OK", x, y, kParkedSizePixels);
    // A null title leaves "OK" in place, because SetButtonText ignores null.
    SetButtonText(kIdOk, okTitle);
}

void LWindow::SetButtonText(int id, const char* title)
{
    GtkWidget* button = FindControl(id);
    // Strips the "&" markers, as creating a button does. SetText shows its text as given.
    if (button != nullptr && GTK_IS_BUTTON(button) && title != nullptr)
        gtk_button_set_label(GTK_BUTTON(button), WithoutMnemonics(title).c_str());
}

void LWindow::_SetButtonStyleOk(_GtkWidget* control)
{
    if (control == nullptr || rootView == nullptr)
        return;
    // Takes the marker off the button that was the default until now, so that _IsDefaultButton is
    // not true for both.
    if (g_object_get_data(G_OBJECT(rootView), kTagDefaultId) != nullptr)
        if (GtkWidget* previous = FindControl(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(rootView), kTagDefaultId))))
            g_object_set_data(G_OBJECT(previous), kTagDefaultId, nullptr);
    RememberStandardButton(*this, control, GetControlId(control), false);
}

void LWindow::_NextParkingPosition(int& x, int& y)
{
    ParkingRect(*this, x, y);
}

bool LWindow::_IsDefaultButton(_GtkWidget* control)
{
    return control != nullptr && g_object_get_data(G_OBJECT(control), kTagDefaultId) != nullptr;
}

// Harmless to repeat for the same id and does nothing for an unknown one.
void LWindow::ButtonInit(int id)
{
    InstallClickHandler(FindControl(id));
}

// The result tells OnWindowKey whether the key was used. With no such button, or a disabled one,
// it is false and GTK goes on handling the key.
bool LWindow::PressDefaultOrCancel(bool cancel)
{
    if (rootView == nullptr)
        return false;
    const char* tag = cancel ? kTagCancelId : kTagDefaultId;
    // A stored id of 0 is a null pointer and counts as no button.
    if (g_object_get_data(G_OBJECT(rootView), tag) == nullptr)
        return false;
    const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(rootView), tag));
    GtkWidget* button = FindControl(id);
    if (button == nullptr || !gtk_widget_is_sensitive(button))
        return false;
    if (!GTK_IS_BUTTON(button)) {
        // A painted default (a command link) posts its id as its click does.
        PostCommand(id);
        return true;
    }
    // Emits "clicked", so the key takes the same path through OnControlClicked as the mouse.
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
}

namespace {

// Clears the radio buttons beside control, walking one way until a sibling
// without id.
void ClearRadioNeighbours(GtkWidget* control, bool forward)
{
    GList* siblings = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(control)));
    GList* at = g_list_find(siblings, control);
    // Starts beside the control, so the control itself is not touched. Calls in both directions
    // cover the whole run it belongs to.
    for (GList* l = at != nullptr ? (forward ? at->next : at->prev) : nullptr; l != nullptr; l = forward ? l->next : l->prev) {
        GtkWidget* w = GTK_WIDGET(l->data);
        // A sibling without an id separates two sets of radio buttons. One with an id, such as a
        // numbered label, does not: it is passed over and the walk goes on.
        if (LWindow::GetControlId(w) == kNoControlId)
            break;
        if (KindOf(w) == kKindRadio)
            SetWidgetValue(w, 0);
    }
    g_list_free(siblings);
}

// Serves every clickable control. Kinds that hold a value get it set here and their command run at
// once; the others, including radio buttons in a radio group, where GTK keeps the choice
// exclusive, pass their id to SendCommand.
void OnControlClicked(GtkButton* button, gpointer)
{
    if (gSettingValue > 0)
        return;
    GtkWidget* control = GTK_WIDGET(button);
    LWindow* window = LWindow::GetControlParent(control);
    if (window == nullptr)
        return;
    const int id = LWindow::GetControlId(control);
    const int kind = KindOf(control);
    GtkWidget* super = gtk_widget_get_parent(control);
    bool ours = false;
    if (kind == kKindRadio && KindOf(super) != kKindRadioGroup) {
        ClearRadioNeighbours(control, true);
        SetWidgetValue(control, 1);
        ClearRadioNeighbours(control, false);
        ours = true;
    } else if (kind == kKindCheck) {
        // The toolkit toggled it already; the old value decides.
        const bool mixed = gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(control));
        // Works out the value before the click. The mixed flag survives GTK's own toggling, and
        // otherwise the old state is the opposite of the present one.
        const int old = mixed ? 2 : (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control)) ? 0 : 1);
        // Off goes to on, while on and mixed both go to off. A click never leads to the mixed
        // state, which only the program can set.
        SetWidgetValue(control, old == 0 ? 1 : 0);
        ours = true;
    } else if (kind == kKindBevel && g_object_get_data(G_OBJECT(control), kTagToggles) != nullptr) {
        ours = true;
    }
    // Checked this late so that check boxes and radio buttons without an id would still change,
    // though without a command.
    if (id == kNoControlId)
        return;
    if (!ours) {
        window->SendCommand(id);
        return;
    }
    // The new value is in place before Command runs, so the command can read it with
    // GetControlValue.
    LWindow::RunWithCrashMarker(id, [window, id] { window->Command(id, 0); });
    // Updates controls that depend on the new value. It uses the window after Command returns, so
    // the window must still exist then.
    window->EnableControls();
}

} // namespace

// A text 50 pixels wide needs 71, which atLeastStandard raises to 100; one of 90 gives 111 either
// way. Without text the result is 21, or 100 for a standard button.
int LWindow::ButtonWidthForTextPixels(int textWidth, bool atLeastStandard)
{
    const int width = textWidth > 0 ? textWidth + kButtonTextPaddingPixels : kButtonTextPaddingPixels;
    if (atLeastStandard)
        return textWidth > 0 ? std::max(width, kStandardButtonWidthPixels) : kStandardButtonWidthPixels;
    return width;
}

int LWindow::MeasureButtonWidthPixels(const char* text)
{
    int w = 0, h = 0;
    MeasureIn(MeasuringWidget(true), text, 0, w, h);
    return ButtonWidthForTextPixels(w, false);
}

int LWindow::MeasureButtonWidthPixels(int id) const
{
    return ButtonWidthForTextPixels(MeasureTextWidth(id), false);
}

int LWindow::MeasureOkButtonWidthPixels() const
{
    return ButtonWidthForTextPixels(MeasureTextWidth(kIdOk), true);
}

int LWindow::MeasureCancelButtonWidthPixels() const
{
    return ButtonWidthForTextPixels(MeasureTextWidth(kIdCancel), true);
}

namespace {

// Places the row's buttons from the right; the left edge of the last one.
int LayoutButtonRow(LWindow& window, int x, int y, int width, int height)
{
    const int rowTop = y + height - kButtonRowFromBottomPixels;
    int right = x + width - kButtonRowMarginPixels;
    // Help stands at the left margin and does not shift the buttons on the right.
    if (window.IsControlValid(kIdHelp))
        window.MoveControlPixels(kIdHelp, x + kButtonRowMarginPixels, rowTop, kHelpButtonPixels, kHelpButtonPixels);
    if (window.IsControlValid(kIdOk)) {
        const int w = window.MeasureOkButtonWidthPixels();
        window.MoveControlPixels(kIdOk, right - w, rowTop, w, kButtonHeightPixels);
        right -= w + kButtonGapPixels;
    }
    if (window.IsControlValid(kIdCancel)) {
        const int w = window.MeasureCancelButtonWidthPixels();
        window.MoveControlPixels(kIdCancel, right - w, rowTop, w, kButtonHeightPixels);
        right -= w + kButtonGapPixels;
    }
    return right;
}

} // namespace

void LWindow::LayoutOkCancelHelp(int x, int y, int width, int height)
{
    if (rootView != nullptr)
        LayoutButtonRow(*this, x, y, width, height);
}

void LWindow::LayoutOkCancelHelpSpecial(int id, int x, int y, int width, int height)
{
    if (rootView == nullptr)
        return;
    const int right = LayoutButtonRow(*this, x, y, width, height);
    // Measured from the present text, so the title has to be set before the layout.
    const int w = ButtonWidthForTextPixels(MeasureTextWidth(id), true);
    MoveControlPixels(id, right - w, y + height - kButtonRowFromBottomPixels, w, kButtonHeightPixels);
}

// ---- geometry -----------------------------------------------------------------

void LWindow::_GetControlRootPosition(GtkWidget* control, int& x, int& y) const
{
    x = y = 0;
    // RootOrigin may fail halfway and leave a partial sum, which must not be taken for a position.
    if (rootView == nullptr || control == nullptr || !RootOrigin(rootView, control, x, y))
        x = y = 0;
}

// Positions are in window coordinates, with the toolbar's height included, which is also what
// MoveControlPixels expects. The root view itself is reported at 0,0.
void LWindow::_GetControlGeometryPixels(GtkWidget* control, int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
    if (control == nullptr || rootView == nullptr)
        return;
    if (control != rootView) {
        _GetControlRootPosition(control, x, y);
        y += LayoutToolbarHeightPixels();
    }
    GdkRectangle r {};
    // The rectangle kept by the container is preferred because it is right even before GTK has
    // laid anything out. The allocation serves for widgets whose parent keeps none, like a list in
    // its scroll view.
    if (LFixedViewGetRect(gtk_widget_get_parent(control), control, r)) {
        width = r.width;
        height = r.height;
    } else {
        width = gtk_widget_get_allocated_width(control);
        height = gtk_widget_get_allocated_height(control);
    }
}

void LWindow::GetControlPixels(int id, int& x, int& y, int& width, int& height) const
{
    // Measures the scroll view for a text view or a list. The width and height getters below
    // measure the inner widget instead, so their results can differ from these.
    _GetControlGeometryPixels(_GetContainingControlHandle(id), x, y, width, height);
}

int LWindow::GetControlWidthPixels(int id) const
{
    int x, y, w, h;
    _GetControlGeometryPixels(FindControl(id), x, y, w, h);
    return w;
}

int LWindow::GetControlHeightPixels(int id) const
{
    int x, y, w, h;
    _GetControlGeometryPixels(FindControl(id), x, y, w, h);
    return h;
}

// The reverse of _GetControlGeometryPixels: with a toolbar of 40 and a container starting at 60, a
// y of 150 becomes 50 inside the container. The control stays in its container even if the new
// rectangle lies outside it.
void LWindow::_MoveControlPixels(GtkWidget* control, int x, int y, int width, int height)
{
    if (control == nullptr || rootView == nullptr)
        return;
    GtkWidget* parent = gtk_widget_get_parent(control);
    int ox = 0, oy = 0;
    RootOrigin(rootView, parent, ox, oy);
    LFixedViewMove(parent, control, x - ox, y - LayoutToolbarHeightPixels() - oy, width, height);
    // A group box draws through its frame, which fills it from its own corner. Left alone, it
    // would keep the old size.
    if (auto* frame = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(control), kTagFrame)))
        LFixedViewMove(control, frame, 0, 0, width, height);
}

// The rectangle is that of the whole control as the layout sees it. Edit fields and up-down pairs
// are inset within it and ignore the height.
void LWindow::MoveControlPixels(int id, int x, int y, int width, int height)
{
    GtkWidget* control = _GetContainingControlHandle(id);
    if (control == nullptr)
        return;
    switch (KindOf(control)) {
    // The field has the id after the arrows. For a pair at 10,20 with width 80 it goes to 13,23 at
    // 58 by 18, and the arrows to 77,18 at 13 by 28.
    case kKindLittleArrows:
        // The arrows of an up-down pair carry their field along.
        _MoveControlPixels(FindControl(id + 1), x + kInputInsetPixels, y + kInputInsetPixels,
                           width - kUpDownFieldShrinkPixels, kInputHeightPixels);
        _MoveControlPixels(control, x + width - 13, y - 2, 13, 28);
        return;
    case kKindEditText:
        // A field that belongs to arrows is placed when they are moved, so a layout that also
        // names the field by its own id does not disturb the pair.
        if (KindOf(FindControl(id - 1)) == kKindLittleArrows)
            return;
        _MoveControlPixels(control, x + kInputInsetPixels, y, width - 2 * kInputInsetPixels, kInputHeightPixels);
        return;
    default:
        _MoveControlPixels(control, x, y, width, height);
    }
}

// MoveControlPixels insets what it is given, so the outer rectangle is first rebuilt from the
// present one. Otherwise each relative move would shrink the control a little.
void LWindow::MoveControlRelPixels(int id, int dx, int dy)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    const int kind = KindOf(control);
    if (kind == kKindEditText && id != 0 && KindOf(FindControl(id - 1)) == kKindLittleArrows)
        return;
    // For a pair the field is the reference, because the outer rectangle can be worked out from
    // its position and width.
    GtkWidget* reference = kind == kKindLittleArrows ? FindControl(id + 1) : control;
    int x = 0, y = 0, w = 0, h = 0;
    _GetControlGeometryPixels(reference, x, y, w, h);
    int cw = 0, ch = 0, cx = 0, cy = 0;
    _GetControlGeometryPixels(control, cx, cy, cw, ch);
    if (kind == kKindLittleArrows) {
        // The pair is laid out from the field's frame back to the whole, so
        // a relative move keeps both sizes.
        cw = w + kUpDownFieldShrinkPixels;
        x -= kInputInsetPixels;
        y -= kInputInsetPixels;
    } else if (kind == kKindEditText) {
        // An edit field at x 13 with width 94 goes back to 10 and 100. Its y was not inset and
        // stays.
        cw += 2 * kInputInsetPixels;
        x -= kInputInsetPixels;
    }
    MoveControlPixels(id, x + dx, y + dy, cw, ch);
}

void LWindow::SetControlHeightPixels(int id, int height)
{
    GtkWidget* control = FindControl(id);
    GdkRectangle r;
    // Works on the container's own coordinates, so no toolbar or origin comes in. It also bypasses
    // MoveControlPixels, so an edit field can be given a height other than 18.
    if (control != nullptr && LFixedViewGetRect(gtk_widget_get_parent(control), control, r))
        LFixedViewMove(gtk_widget_get_parent(control), control, r.x, r.y, r.width, height);
}

void LWindow::GetControlAbsoluteScreenPositionPixels(int id, int& x, int& y) const
{
    x = y = 0;
    GtkWidget* control = FindControl(id);
    // Before it is realized the window has no GdkWindow to ask for its place on the screen. The
    // result is then 0,0.
    if (control == nullptr || window == nullptr || !gtk_widget_get_realized(window))
        return;
    int wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(control, window, 0, 0, &wx, &wy))
        return;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &ox, &oy);
    x = ox + wx;
    y = oy + wy;
}

void LWindow::ShowControl(int id, bool show)
{
    // A list or text view is hidden together with its scroll view, so no empty frame or scroll
    // bars remain.
    if (GtkWidget* control = _GetContainingControlHandle(id))
        gtk_widget_set_visible(control, show);
}

void LWindow::ShowControlRange(int first, int last, bool show)
{
    for (int id = first; id <= last && id >= first; ++id) {
        ShowControl(id, show);
        // Leaves before the increment, which would overflow if last were the largest int. Ids
        // without a control are passed over.
        if (id == last)
            break;
    }
}

bool LWindow::IsControlShown(int id) const
{
    GtkWidget* control = _GetContainingControlHandle(id);
    // Tells the control's own setting. A control in a hidden container still counts as shown.
    return control != nullptr && gtk_widget_get_visible(control);
}

void LWindow::_RedrawControl(GtkWidget* control)
{
    if (control != nullptr)
        gtk_widget_queue_draw(control);
}

// ---- texts and values -----------------------------------------------------------

void LWindow::GetText(int id, char* buffer, unsigned long size) const
{
    // A missing control, or one that shows no text, gives an empty string.
    GtkWidget* control = FindControl(id);
    const char* text = "";
    if (control != nullptr && GTK_IS_TEXT_VIEW(control)) {
        LStringLongTemplate<char> whole;
        _InputOrEditGetText(control, whole);
        CopyOnCharacterBoundary(buffer, size, whole.c_str());
        return;
    }
    if (control != nullptr && GTK_IS_ENTRY(control))
        text = gtk_entry_get_text(GTK_ENTRY(control));
    else if (GtkWidget* label = TextLabelOf(control))
        text = gtk_label_get_text(GTK_LABEL(label));
    CopyOnCharacterBoundary(buffer, size, text);
}

void LWindow::SetStaticText(int id, const char* text)
{
    GtkWidget* control = FindControl(id);
    // GTK labels need valid UTF-8. A text that is not is dropped and the old one stays.
    if (control != nullptr && GTK_IS_LABEL(control) && text != nullptr && g_utf8_validate(text, -1, nullptr))
        gtk_label_set_text(GTK_LABEL(control), text);
}

void LWindow::SetText(int id, const char* text)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr || text == nullptr || !g_utf8_validate(text, -1, nullptr))
        return;
    // Editable controls go through their own setter. Check boxes and radio buttons are GTK buttons
    // too and take the last branch.
    if (GTK_IS_ENTRY(control) || GTK_IS_TEXT_VIEW(control))
        _InputOrEditSetTextFromApplication(control, text);
    else if (GTK_IS_LABEL(control))
        gtk_label_set_text(GTK_LABEL(control), text);
    else if (GTK_IS_BUTTON(control))
        gtk_button_set_label(GTK_BUTTON(control), text);
}

void LWindow::SetControlValue(int id, int value)
{
    // No command results from this, because SetWidgetValue blocks the click handler while it
    // works.
    if (GtkWidget* control = FindControl(id))
        SetWidgetValue(control, value);
}

int LWindow::GetControlValue(int id) const
{
    GtkWidget* control = FindControl(id);
    // A missing control reads the same as one that is off.
    return control != nullptr ? WidgetValue(control) : 0;
}

void LWindow::SetCheck(int id, bool on)
{
    SetControlValue(id, on ? 1 : 0);
}

bool LWindow::GetCheck(int id) const
{
    // The mixed state, 2, counts as not checked. Use GetControlValue to tell it from off.
    return GetControlValue(id) == 1;
}

void LWindow::SetStaticTextColor(int id, uint16_t red, uint16_t green, uint16_t blue)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    LControlFontStyle* style = StyleOf(control);
    // Adds to the flags already set, so an earlier size or face is kept when the style is applied
    // again.
    style->flags |= LControlFontStyle::kUseColour;
    style->red = red;
    style->green = green;
    style->blue = blue;
    ApplyStyle(control, *style);
}

void LWindow::SetStaticTextBackgroundColor(int id, uint16_t red, uint16_t green, uint16_t blue)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    LControlFontStyle* style = StyleOf(control);
    style->flags |= LControlFontStyle::kUseBackground;
    style->backRed = red;
    style->backGreen = green;
    style->backBlue = blue;
    ApplyStyle(control, *style);
}

void LWindow::SetStaticTextSize(int id, int size)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    LControlFontStyle* style = StyleOf(control);
    style->flags |= LControlFontStyle::kUseSize;
    // Limited to what the 16-bit field can hold. A size of 0 keeps its flag but writes no font
    // size, which brings back the theme's.
    style->size = int16_t(std::clamp(size, 0, 32767));
    ApplyStyle(control, *style);
}

// Replaces the style instead of adding to it: a null or empty family, a size of 0 or less, or no
// colour returns that part to the theme.
void LWindow::SetControlFontStyle(int id, const char* family, int size, bool bold, bool italic, bool underline,
                                  bool hasColour, float red, float green, float blue)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    LControlFontStyle* style = StyleOf(control);
    // Only the justification of the old style survives.
    LControlFontStyle fresh;
    fresh.flags = style->flags & LControlFontStyle::kUseJustification;
    fresh.justification = style->justification;
    if (family != nullptr && *family != 0) {
        fresh.flags |= LControlFontStyle::kUseFamily;
        CopyOnCharacterBoundary(fresh.family, sizeof fresh.family, family);
    }
    if (size > 0) {
        fresh.flags |= LControlFontStyle::kUseSize;
        fresh.size = int16_t(std::min(size, 32767));
    }
    const uint16_t face = (bold ? LControlFontStyle::kBold : 0) | (italic ? LControlFontStyle::kItalic : 0)
        | (underline ? LControlFontStyle::kUnderline : 0);
    // With no face bit the flag stays off and the theme decides the weight and slant. With one,
    // the others are written out as normal.
    if (face != 0) {
        fresh.flags |= LControlFontStyle::kUseFace;
        fresh.face = face;
    }
    if (hasColour) {
        // Values outside 0 to 1 are clamped before scaling, so the conversion to 16 bits cannot
        // overflow.
        auto channel = [](float c) { return uint16_t(std::clamp(c, 0.0f, 1.0f) * kFontColourScale); };
        fresh.flags |= LControlFontStyle::kUseColour;
        fresh.red = channel(red);
        fresh.green = channel(green);
        fresh.blue = channel(blue);
    }
    *style = fresh;
    ApplyStyle(control, *style);
}

bool LWindow::GetControlFontStyle(int id, LControlFontStyle& style) const
{
    GtkWidget* control = FindControl(id);
    // Cleared first, so the caller gets an empty style on failure too. An existing control without
    // a style gives the same empty style but returns true.
    style = LControlFontStyle {};
    if (control == nullptr)
        return false;
    if (auto* own = static_cast<LControlFontStyle*>(g_object_get_data(G_OBJECT(control), kTagStyle)))
        style = *own;
    return true;
}

// A failed load treats the two kinds differently: a button keeps its old picture, while an image
// view is emptied and shrunk to nothing. Both return false.
bool LWindow::SetControlImageFile(int id, const char* path)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr || path == nullptr)
        return false;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (error != nullptr)
        g_error_free(error);
    GtkWidget* image = GTK_IS_IMAGE(control) ? control : nullptr;
    if (image == nullptr && GTK_IS_BUTTON(control)) {
        if (pixbuf == nullptr)
            return false;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(control));
        // An icon made by AddIcon already has an image as its child. Other buttons get one through
        // GTK's button image, which can stand beside a label.
        if (child != nullptr && GTK_IS_IMAGE(child)) {
            image = child;
        } else {
            gtk_button_set_image(GTK_BUTTON(control), gtk_image_new());
            // Desktop settings can hide images in buttons that also have text. This one is to be
            // seen regardless.
            gtk_button_set_always_show_image(GTK_BUTTON(control), TRUE);
            image = gtk_button_get_image(GTK_BUTTON(control));
        }
    }
    if (image == nullptr) {
        // The picture may have loaded although the control cannot show one, and it has to be
        // released on this path too.
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        return false;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    if (image == control) {
        // A picture view takes the picture's size, keeping its corner.
        GdkRectangle r;
        GtkWidget* parent = gtk_widget_get_parent(control);
        if (LFixedViewGetRect(parent, control, r))
            LFixedViewMove(parent, control, r.x, r.y, pixbuf != nullptr ? gdk_pixbuf_get_width(pixbuf) : 0,
                           pixbuf != nullptr ? gdk_pixbuf_get_height(pixbuf) : 0);
    }
    if (pixbuf == nullptr)
        return false;
    // The image widget took its own reference, so the one from loading is dropped.
    g_object_unref(pixbuf);
    return true;
}

// ---- measurement ----------------------------------------------------------------

int LWindow::MeasureTextWidth(int id, const char* text) const
{
    int w = 0, h = 0;
    MeasureIn(FindControl(id), text, 0, w, h);
    return w;
}

int LWindow::MeasureTextHeight(int id, const char* text, int width) const
{
    int w = 0, h = 0;
    // MeasureIn takes a width of 0 or less as a request for a single line. Raising it to 1 keeps
    // the text wrapped however narrow the space is.
    MeasureIn(FindControl(id), text, std::max(width, 1), w, h);
    return h;
}

int LWindow::MeasureTextWidth(int id) const
{
    // The text is measured as copied into this buffer, so anything beyond kControlTextBytes does
    // not count.
    char text[kControlTextBytes];
    GetText(id, text, sizeof text);
    return MeasureTextWidth(id, text);
}

int LWindow::MeasureTextHeight(int id, int width) const
{
    char text[kControlTextBytes];
    GetText(id, text, sizeof text);
    return MeasureTextHeight(id, text, width);
}

int LWindow::MeasureStaticTextWidthPixels(const char* text)
{
    int w = 0, h = 0;
    // Uses the shared label outside any window, so it works before a control exists. Styles set on
    // single controls do not affect the result.
    MeasureIn(MeasuringWidget(false), text, 0, w, h);
    return w;
}

int LWindow::MeasureStaticTextHeightPixels(const char* text, int width)
{
    int w = 0, h = 0;
    // The width is passed on as it is, unlike in MeasureTextHeight: 0 or less gives the height of
    // the text without wrapping.
    MeasureIn(MeasuringWidget(false), text, width, w, h);
    return h;
}
