/*
 * Shows a small tip window with a title and body text, beside a control or at a screen point. Both
 * Show overloads and Move lead to _Show, which replaces an earlier popup, measures the texts,
 * sizes and places the box on a monitor and starts the hide timer. Draw paints later, on GTK's
 * signal, from the stored texts and sizes, so measuring and drawing must agree on font and
 * padding. Hide destroys the popup, whether the timer, a click, a new tip or the destructor asks,
 * and the next showing builds another.
 */
#include "LBubbleTip.h"
#include "LControlKinds.h"

#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kFontFamily = "Sans";
constexpr double kBoxGrey = 0xE6 / 255.0;
constexpr double kCornerRadius = 1.0;

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    static_cast<LBubbleTip*>(data)->Draw(cr);
    return TRUE;
}

// A click on the tip hides it.
gboolean OnClick(GtkWidget*, GdkEventButton*, gpointer data)
{
    static_cast<LBubbleTip*>(data)->Hide(false);
    return TRUE;
}

// Hide, reached through TimerAction, has already removed this source by its id; GLib accepts the
// G_SOURCE_REMOVE that follows.
gboolean OnShowTimer(gpointer data)
{
    static_cast<LBubbleTip*>(data)->TimerAction();
    return G_SOURCE_REMOVE;
}

// The size is absolute, so it does not scale with the font resolution as points would. DrawTextAt
// repeats this font setup; change both together, or the text no longer matches its measured box.
PangoLayout* NewLayout(PangoContext* context)
{
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(font, LBubbleTip::kFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

// Unwrapped for the width, then wrapped at that width for the height.
void MeasureText(PangoContext* context, const char* text, int& width, int& height)
{
    width = height = 0;
    if (text[0] == 0)
        return;
    PangoLayout* layout = NewLayout(context);
    pango_layout_set_text(layout, text, -1);
    pango_layout_get_pixel_size(layout, &width, nullptr);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_get_pixel_size(layout, nullptr, &height);
    g_object_unref(layout);
}

void DrawTextAt(cairo_t* cr, const char* text, int x, int y, int width)
{
    if (text[0] == 0)
        return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(font, LBubbleTip::kFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The monitor that holds most of the window (the primary one without it).
LBubbleMonitor MonitorOf(LWindow& window)
{
    LBubbleMonitor m;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return m;
    GdkMonitor* monitor = nullptr;
    GtkWidget* top = window.GetGtkWindow();
    if (top != nullptr && gtk_widget_get_window(top) != nullptr)
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(top));
    // A display may name no primary monitor, hence the further fallback to the first one. With no
    // monitor at all the rectangle stays empty at 0, 0, and ClampToMonitor then puts the box
    // there.
    if (monitor == nullptr)
        monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return m;
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    m = { r.x, r.y, r.x + r.width, r.y + r.height };
    return m;
}

bool IsList(GtkWidget* control)
{
    if (GTK_IS_TREE_VIEW(control) || GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kTagKind)) == kKindList)
        return true;
    // AnchorOf passes the scrolled window in place of its view, so the tree view is also looked
    // for one level down.
    if (GTK_IS_SCROLLED_WINDOW(control)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(control));
        return child != nullptr && GTK_IS_TREE_VIEW(child);
    }
    return false;
}

// The control's place on the screen; the scrolled window around a content
// view stands for it.
bool AnchorOf(GtkWidget* control, LBubbleAnchor& anchor)
{
    GtkWidget* measured = control;
    // Climbs through viewports only. A view directly inside a scrolled window is measured by that
    // window, while a button in a box stops at the box and is measured itself.
    for (GtkWidget* up = gtk_widget_get_parent(control); up != nullptr; up = gtk_widget_get_parent(up)) {
        if (GTK_IS_SCROLLED_WINDOW(up)) {
            measured = up;
            break;
        }
        if (!GTK_IS_VIEWPORT(up))
            break;
    }
    GtkWidget* top = gtk_widget_get_toplevel(measured);
    if (top == nullptr || !gtk_widget_get_realized(top))
        return false;
    int wx = 0, wy = 0;
    // Two steps give the screen position: the control's offset in its toplevel, then the
    // toplevel's origin on the screen.
    if (!gtk_widget_translate_coordinates(measured, top, 0, 0, &wx, &wy))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    anchor.x = ox + wx;
    anchor.y = oy + wy;
    anchor.width = gtk_widget_get_allocated_width(measured);
    anchor.height = gtk_widget_get_allocated_height(measured);
    anchor.isList = IsList(measured);
    return true;
}

} // namespace

LBubbleTip::LBubbleTip() = default;

LBubbleTip::~LBubbleTip()
{
    Hide(false);
}

bool LBubbleTip::IsShown() const
{
    return popup != nullptr && gtk_widget_get_visible(popup);
}

void LBubbleTip::Show(LWindow& window, GtkWidget* control, const char* newTitle, const char* newText)
{
    _Show(window, control, -1, -1, newTitle, newText);
}

void LBubbleTip::Show(LWindow& window, int x, int y, const char* newTitle, const char* newText)
{
    _Show(window, nullptr, x, y, newTitle, newText);
}

// Changes the stored text only; the box gets its new size when Move passes this text back through
// _Show.
void LBubbleTip::SetText(const char* newText)
{
    CopyOnCharacterBoundary(text, sizeof text, newText);
}

// The copies keep _Show from copying title and text onto themselves. Hiding first means the old
// tip goes even when _Show then refuses because the window is disabled or a menu is open.
void LBubbleTip::Move(LWindow& window, int x, int y)
{
    char keptTitle[kTextBytes], keptText[kTextBytes];
    std::memcpy(keptTitle, title, sizeof title);
    std::memcpy(keptText, text, sizeof text);
    Hide(false);
    _Show(window, nullptr, x, y, keptTitle, keptText);
}

void LBubbleTip::Hide(bool)
{
    // The tip goes at once: a fade would only delay the next one.
    StopTimer();
    if (popup == nullptr)
        return;
    // The member is cleared and the handlers are cut before the destroy, so nothing that runs
    // during it can call back into this object or find the dying popup.
    GtkWidget* gone = popup;
    popup = nullptr;
    g_signal_handlers_disconnect_by_data(gone, this);
    gtk_widget_destroy(gone);
}

void LBubbleTip::_Show(LWindow& window, GtkWidget* control, int x, int y, const char* newTitle,
                          const char* newText)
{
    // Refusing comes before Hide, so a tip already on screen stays up with its timer running.
    if (!window.IsWindowEnabled() || LWindow::bIsUsingPopupMenu)
        return;
    Hide(false);
    if (!CreateWindow())
        return;
    CopyOnCharacterBoundary(title, sizeof title, newTitle);
    CopyOnCharacterBoundary(text, sizeof text, newText);
    Measure();
    BoxSize(titleWidth, titleHeight, textWidth, textHeight, boxWidth, boxHeight);
    const LBubbleMonitor monitor = MonitorOf(window);
    LBubbleAnchor anchor;
    // For a control, x and y arrive as -1 and are replaced here. If it has no screen position yet
    // they stay -1, and the clamping alone decides the place.
    if (control != nullptr && AnchorOf(control, anchor))
        PlaceBesideControl(anchor, boxWidth, boxHeight, monitor, x, y);
    boxX = ClampToMonitor(x, boxWidth, monitor.left, monitor.right);
    boxY = ClampToMonitor(y, boxHeight, monitor.top, monitor.bottom);
    // Above the window it belongs to, which keeps the focus.
    if (GtkWidget* top = window.GetGtkWindow(); top != nullptr && GTK_IS_WINDOW(top))
        gtk_window_set_transient_for(GTK_WINDOW(popup), GTK_WINDOW(top));
    // The popup is not resizable, so GTK takes its size from this request.
    gtk_widget_set_size_request(popup, boxWidth, boxHeight);
    gtk_window_resize(GTK_WINDOW(popup), boxWidth, boxHeight);
    gtk_window_move(GTK_WINDOW(popup), boxX, boxY);
    gtk_widget_show(popup);
    StartTimer();
}

bool LBubbleTip::CreateWindow()
{
    GtkWidget* w = gtk_window_new(GTK_WINDOW_POPUP);
    if (w == nullptr)
        return false;
    popup = w;
    gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_accept_focus(GTK_WINDOW(w), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(w), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_widget_set_app_paintable(w, TRUE);
    GdkScreen* screen = gtk_widget_get_screen(w);
    GdkVisual* rgba = screen != nullptr ? gdk_screen_get_rgba_visual(screen) : nullptr;
    // An alpha visual shows transparency only under a compositor, so both are required. The visual
    // must be chosen before the window is realized, which showing it does.
    translucent = rgba != nullptr && gdk_screen_is_composited(screen);
    if (translucent)
        gtk_widget_set_visual(w, rgba);
    gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(w, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(w, "button-press-event", G_CALLBACK(OnClick), this);
    return true;
}

void LBubbleTip::Measure()
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    MeasureText(context, title, titleWidth, titleHeight);
    MeasureText(context, text, textWidth, textHeight);
    g_object_unref(context);
}

// A height of 0 marks an absent block. With a title of 120 x 14 and a text of 90 x 14, the box is
// 120 + 16 = 136 wide and 14 + 14 + 8 + 4 = 40 high.
void LBubbleTip::BoxSize(int titleW, int titleH, int textW, int textH, int& width, int& height)
{
    width = std::max(titleW, textW) + kPadWidth;
    const bool hasTitle = titleH > 0;
    const bool hasText = textH > 0;
    if (hasTitle && hasText)
        height = titleH + textH + kPadHeight + kTitleGap;
    else if (hasTitle)
        height = titleH + kPadHeight;
    else if (hasText)
        height = textH + kPadHeight;
    else
        height = kPadHeight;
}

// For a 136 x 40 box and a 200 x 20 control at 100, 50 on a monitor starting at 0, y is 50 + (20 -
// 40) / 2 = 40. The left side would begin at -36, so x becomes 100 + 200 = 300.
void LBubbleTip::PlaceBesideControl(const LBubbleAnchor& a, int width, int height, const LBubbleMonitor& m, int& x,
                                       int& y)
{
    y = a.y + (a.height - height) / 2;
    if (a.isList && width < a.width && height < a.height) {
        x = a.x + (a.width - width) / 2;
        return;
    }
    const bool fitsLeft = a.x - width >= m.left && a.y >= m.top && a.x <= m.right && a.y + height <= m.bottom;
    x = fitsLeft ? a.x - width : a.x + a.width;
}

// On an axis from 0 to 1920, a box of 200 at 1800 would end at 2000 and moves to 1720. One of 2500
// at 0 gives 1920 - 1920 = 0, its start kept visible.
int LBubbleTip::ClampToMonitor(int coordinate, int size, int start, int end)
{
    if (coordinate < start)
        return start;
    if (coordinate + size > end)
        return end - std::min(size, end - start);
    return coordinate;
}

// Stopping the old timer first keeps one pending at most, so an earlier tip's timeout cannot cut
// this one short.
void LBubbleTip::StartTimer()
{
    StopTimer();
    showTimer = g_timeout_add(kShowTimeMs, OnShowTimer, this);
}

void LBubbleTip::StopTimer()
{
    if (showTimer != 0)
        g_source_remove(showTimer);
    showTimer = 0;
}

void LBubbleTip::Draw(cairo_t* cr)
{
    // The margin around a translucent box stays clear; an opaque window is
    // all box.
    cairo_save(cr);
    // SOURCE replaces the pixels, alpha included; with the default operator, painting a
    // transparent colour would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, kBoxGrey, kBoxGrey, kBoxGrey);
    if (translucent) {
        const double r = kCornerRadius, x0 = 1, y0 = 1, x1 = boxWidth, y1 = boxHeight;
        cairo_new_path(cr);
        cairo_arc(cr, x0 + r, y0 + r, r, G_PI, 1.5 * G_PI);
        cairo_arc(cr, x1 - r, y0 + r, r, 1.5 * G_PI, 2 * G_PI);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, 0.5 * G_PI);
        cairo_arc(cr, x0 + r, y1 - r, r, 0.5 * G_PI, G_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        cairo_paint(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    const int textWidthAvailable = boxWidth - kMarginX;
    DrawTextAt(cr, title, kMarginX, kMarginTop, textWidthAvailable);
    // With a title 14 high starting at 4, the text starts at 14 + 8 = 22, which leaves the 4 pixel
    // gap that BoxSize added.
    const int textTop = title[0] != 0 ? titleHeight + kPadHeight : kMarginTop;
    DrawTextAt(cr, text, kMarginX, textTop, textWidthAvailable);
}
