/*
 * Draws a window's status bar on a paint control and turns pointer events of the top-level window
 * into tips and commands. StatusBarInit finds or adds the control, connects the signals and sets
 * one full-width part; without a control, most setters and the layout do nothing. GTK signals
 * enter through the small static functions, which pass them on to the object given as user data.
 * Parts are stored as widths, and painting and hit testing both add them up from the left, so they
 * agree on the edges. Unbind and OnControlDestroyed end the binding, from the bar's side and from
 * the widget's side.
 */
#include "LStatusBar.h"

#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The key under which StatusBarInit stores the object on its control; StatusBarGetThisProperty
// must use the same one.
constexpr const char* kTagStatusBar = "Thic";

// The dark theme's bar: a face a step lighter than the window, a brighter
// top line while the window is active, and the window's text colour.
struct Rgb {
    double r, g, b;
};
constexpr Rgb kFillColour { 0x2a / 255.0, 0x2d / 255.0, 0x34 / 255.0 };
constexpr Rgb kTopLineActive { 0x4a / 255.0, 0x4f / 255.0, 0x5a / 255.0 };
constexpr Rgb kTopLineInactive { 0x35 / 255.0, 0x38 / 255.0, 0x40 / 255.0 };
constexpr Rgb kTextColour { 0xe4 / 255.0, 0xe6 / 255.0, 0xeb / 255.0 };
constexpr double kLineEndPullBack = 0.75;

void SetColour(cairo_t* cr, const Rgb& c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    static_cast<LStatusBar*>(data)->Paint(cr);
    // TRUE ends the draw emission, so the control's default drawing does not run after Paint.
    return TRUE;
}

gboolean OnToplevelEvent(GtkWidget*, GdkEvent* event, gpointer data)
{
    static_cast<LStatusBar*>(data)->OnPainterEvent(event);
    // FALSE lets the event go on to the other handlers; the bar only watches the top-level
    // window's events.
    return FALSE;
}

void OnControlGone(GtkWidget*, gpointer data)
{
    static_cast<LStatusBar*>(data)->OnControlDestroyed();
}

} // namespace

LStatusBar::~LStatusBar()
{
    Unbind();
    for (Part& part : parts)
        if (part.icon != nullptr)
            cairo_surface_destroy(part.icon);
}

void LStatusBar::Unbind()
{
    // Only while the window's widgets are still there.
    LWindow* w = LWindow::FromHandle(windowHandle);
    // The window is looked up again by its handle instead of through pWindow, and its GTK window
    // must still be the one the handlers were connected to. Otherwise the ids and pointers are
    // simply forgotten below.
    if (w != nullptr && w->HasWindow() && pToplevel == w->GetGtkWindow()) {
        for (unsigned long& id : signalIds)
            if (id != 0 && pToplevel != nullptr)
                g_signal_handler_disconnect(pToplevel, id);
        // Matching by user data removes both the draw and the destroy handler, so no ids are kept
        // for them.
        if (pControl != nullptr && w->FindControl(kControlId) == pControl)
            g_signal_handlers_disconnect_by_data(pControl, this);
    }
    for (unsigned long& id : signalIds)
        id = 0;
    pToplevel = nullptr;
    pControl = nullptr;
    pWindow = nullptr;
}

void LStatusBar::OnControlDestroyed()
{
    // The top-level window goes with it (the bar is never destroyed alone).
    for (unsigned long& id : signalIds)
        id = 0;
    pToplevel = nullptr;
    pControl = nullptr;
    bTipShown = false;
    bPressed = false;
}

void LStatusBar::StatusBarInit(LWindow& window, int)
{
    // Drops an earlier binding first, so that a repeated call does not leave two sets of handlers
    // calling this object.
    Unbind();
    if (window.GetRootView() == nullptr)
        return;
    pWindow = &window;
    windowHandle = window.GetHandle();
    GtkWidget* control = window.FindControl(kControlId);
    // A new control is parked above the visible area, at kParkedTop, until the move at the end of
    // this method puts it in place.
    if (control == nullptr)
        control = window._AddPaintControl(kControlId, 0, kParkedTop, kParkedWidth, kHeightPixels, LPaintControlFlags());
    if (control == nullptr)
        return;
    pControl = control;
    g_object_set_data(G_OBJECT(control), kTagStatusBar, this);
    g_signal_connect(control, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(control, "destroy", G_CALLBACK(OnControlGone), this);
    // The bar has no window of its own: the pointer is watched on the
    // top-level window.
    pToplevel = window.GetGtkWindow();
    // Without these handlers the bar is still drawn, but OnPainterEvent gets no events from here,
    // so there are no tips or clicks.
    if (pToplevel != nullptr && window.bOwnsWindow) {
        // GDK delivers only the event types in a window's mask, so they are asked for before the
        // handlers can be of use.
        gtk_widget_add_events(pToplevel, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                             GDK_LEAVE_NOTIFY_MASK);
        signalIds[0] = g_signal_connect(pToplevel, "motion-notify-event", G_CALLBACK(OnToplevelEvent), this);
        signalIds[1] = g_signal_connect(pToplevel, "button-release-event", G_CALLBACK(OnToplevelEvent), this);
        signalIds[2] = g_signal_connect(pToplevel, "leave-notify-event", G_CALLBACK(OnToplevelEvent), this);
        signalIds[3] = g_signal_connect(pToplevel, "button-press-event", G_CALLBACK(OnToplevelEvent), this);
    }
    int width = 0, height = 0;
    window.GetClientSize(width, height);
    const int edges[1] = { width };
    // Needs pControl and pWindow, both set above; StatusBarSetParts returns at once without them.
    StatusBarSetParts(1, edges);
    window.MoveControlPixels(kControlId, 0, height - kHeightPixels, width, kHeightPixels);
}

void LStatusBar::StatusBarSetText(const char* text, int index)
{
    if (text == nullptr || pControl == nullptr || index < 0 || index >= kMaxParts)
        return;
    CopyOnCharacterBoundary(parts[index].text, sizeof parts[index].text, text);
    // A part that comes into use this way keeps the width it already has, which is
    // kDefaultPartWidth until StatusBarSetParts sets another.
    count = std::max(count, index + 1);
    Repaint();
}

void LStatusBar::StatusBarSetParts(int n, const int* rightEdges)
{
    if (pControl == nullptr || pWindow == nullptr)
        return;
    // With a null rightEdges only the count changes; the loop is skipped and the widths stay as
    // they were.
    count = std::clamp(n, 0, kMaxParts);
    int windowWidth = 0, windowHeight = 0;
    pWindow->GetClientSize(windowWidth, windowHeight);
    int edge = 0;
    // Turns right edges into widths. In a 600-pixel window the edges 100, 250, -1 give widths 100,
    // 150 and 350: edge moves to 100, 250, 600 while remaining falls to 500, 350, 0.
    int remaining = windowWidth;
    for (int i = 0; i < count && rightEdges != nullptr; ++i) {
        if (rightEdges[i] == -1) {
            parts[i].width = std::max(remaining, 0);
            edge += parts[i].width;
            remaining = 0;
        } else {
            // Edges that go back leave an empty part, never a negative one.
            parts[i].width = std::max(rightEdges[i] - edge, 0);
            // The furthest edge so far is kept, so after 200 and 100 (widths 200 and 0) an edge of
            // 300 gives 100, not 200.
            edge = std::max(rightEdges[i], edge);
            remaining -= parts[i].width;
        }
    }
    Repaint();
}

void LStatusBar::StatusBarSetTip(int index, const char* tip)
{
    if (index >= 0 && index < kMaxParts)
        CopyOnCharacterBoundary(parts[index].tip, sizeof parts[index].tip, tip);
}

bool LStatusBar::StatusBarSetIcon(int index, const char* path)
{
    if (index < 0 || index >= kMaxParts)
        return false;
    // The part owns its surface, so the old one is released before the pointer is overwritten. A
    // picture that cannot be loaded leaves the part without an icon.
    if (parts[index].icon != nullptr)
        cairo_surface_destroy(parts[index].icon);
    parts[index].icon = nullptr;
    if (path != nullptr && path[0] != 0) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(path, kIconPixels, kIconPixels, nullptr);
        if (pixbuf == nullptr)
            return false;
        parts[index].icon = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
        // The surface has its own copy of the pixels, so the pixbuf is no longer needed.
        g_object_unref(pixbuf);
    }
    Repaint();
    // Clearing an icon counts as success; otherwise the result tells whether a surface was made.
    return path == nullptr || path[0] == 0 || parts[index].icon != nullptr;
}

void LStatusBar::StatusBarSetCommand(int index, int command)
{
    if (index >= 0 && index < kMaxParts)
        parts[index].command = command;
}

LStatusBar* LStatusBar::StatusBarGetThisProperty(GtkWidget* control)
{
    return control == nullptr ? nullptr : static_cast<LStatusBar*>(g_object_get_data(G_OBJECT(control), kTagStatusBar));
}

void LStatusBar::StatusBarLayout(int width, int& height)
{
    if (pControl == nullptr || pWindow == nullptr)
        return;
    int clientWidth = 0, clientHeight = 0;
    pWindow->GetClientSize(clientWidth, clientHeight);
    // The top comes from the client height, not from the height argument: 400 pixels put the bar
    // at 370. A hidden bar is moved too, so it is in place when shown again.
    pWindow->MoveControlPixels(kControlId, 0, clientHeight - kHeightPixels, width, kHeightPixels);
    gtk_widget_set_visible(pControl, bVisible);
    if (bVisible)
        height -= kHeightPixels;
}

void LStatusBar::StatusBarShow(bool shown)
{
    bVisible = shown;
    if (pControl != nullptr)
        gtk_widget_set_visible(pControl, shown);
}

int LStatusBar::StatusBarHeightPixels() const
{
    return pControl != nullptr && bVisible ? kHeightPixels : 0;
}

int LStatusBar::PartAt(int x) const
{
    int right = 0;
    for (int i = 0; i < count; ++i) {
        right += parts[i].width;
        // Right edges are exclusive: with widths 100 and 150, x = 99 is part 0, x = 100 is part 1
        // and x = 250 is past the end. An empty part is never chosen for a point inside the bar.
        if (right > x)
            return i;
    }
    return -1;
}

int LStatusBar::PartLeft(int index) const
{
    int left = 0;
    for (int i = 0; i < index && i < count; ++i)
        left += parts[i].width;
    return left;
}

void LStatusBar::OnPainterMouseMove(int x, int)
{
    // The handle is checked before pWindow is used, as the pointer alone does not tell whether the
    // window still exists.
    if (LWindow::FromHandle(windowHandle) == nullptr || pControl == nullptr)
        return;
    const int part = PartAt(x);
    if (part >= 0) {
        if (parts[part].tip[0] == 0)
            return;
        const int left = PartLeft(part);
        // The tip area is the part's rectangle in the bar's own coordinates: for widths 100 and
        // 150, part 1 covers 100 to 250.
        const LToolRect rect { left, 0, left + parts[part].width, gtk_widget_get_allocated_height(pControl) };
        pWindow->UpdateTool(pControl, parts[part].tip, &rect, nullptr, 0);
        pWindow->ShowTool(pControl);
        bTipShown = true;
    } else if (bTipShown) {
        pWindow->RemoveTool(pControl);
        bTipShown = false;
    }
}

void LStatusBar::OnPainterMouseOut()
{
    if (LWindow::FromHandle(windowHandle) == nullptr || pControl == nullptr || !bTipShown)
        return;
    pWindow->RemoveTool(pControl);
    bTipShown = false;
}

void LStatusBar::OnPainterLButtonUp(int x, int)
{
    LWindow* w = LWindow::FromHandle(windowHandle);
    const int part = PartAt(x);
    // PartAt gives -1 past the last part, so that test has to come before parts is indexed.
    if (w != nullptr && part >= 0 && parts[part].command != -1)
        w->RunCommand(parts[part].command);
}

void LStatusBar::OnPainterEvent(const GdkEvent* event)
{
    // An unmapped bar has no place on the screen, so events over the area it used to cover are
    // ignored.
    if (pControl == nullptr || pToplevel == nullptr || !gtk_widget_get_mapped(pControl))
        return;
    // The event's place in the bar: up from the window it came in, without
    // asking the display server.
    GdkWindow* topWindow = gtk_widget_get_window(pToplevel);
    double ex = 0, ey = 0;
    if (!gdk_event_get_coords(event, &ex, &ey))
        return;
    GdkWindow* from = event->any.window;
    // Coordinates are relative to the window the event came in, which can be a child. Each step
    // adds that window's position in its parent: 5, 6 in a child at 40, 300 becomes 45, 306. If
    // the chain ends before the top-level is met, from is null and the event is dropped.
    while (from != nullptr && from != topWindow) {
        gdk_window_coords_to_parent(from, ex, ey, &ex, &ey);
        from = gdk_window_get_parent(from);
    }
    int bx = 0, by = 0;
    if (from == nullptr || !gtk_widget_translate_coordinates(pControl, pToplevel, 0, 0, &bx, &by))
        return;
    // With the bar at 0, 370, an event at 120, 380 in the top-level becomes 120, 10 in the bar.
    const int x = int(ex) - bx;
    const int y = int(ey) - by;
    const bool inside = x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(pControl) &&
                        y < gtk_widget_get_allocated_height(pControl);
    switch (event->type) {
    case GDK_MOTION_NOTIFY:
        // Motion anywhere else in the top-level counts as leaving the bar, which has no window of
        // its own to report that.
        if (inside)
            OnPainterMouseMove(x, y);
        else
            OnPainterMouseOut();
        break;
    case GDK_BUTTON_PRESS:
        // A press outside the bar or with another button also clears the flag, so a later release
        // over the bar is no click.
        bPressed = inside && event->button.button == GDK_BUTTON_PRIMARY;
        break;
    case GDK_BUTTON_RELEASE:
        if (bPressed && inside && event->button.button == GDK_BUTTON_PRIMARY) {
            // Cleared before the command runs, so that events handled during the command find no
            // press pending.
            bPressed = false;
            OnPainterLButtonUp(x, y);
        }
        bPressed = false;
        break;
    case GDK_LEAVE_NOTIFY:
        OnPainterMouseOut();
        break;
    default:
        break;
    }
}

void LStatusBar::Repaint()
{
    if (pControl != nullptr)
        gtk_widget_queue_draw(pControl);
}

void LStatusBar::Paint(cairo_t* cr)
{
    if (pControl == nullptr || !gtk_widget_get_visible(pControl))
        return;
    const int width = gtk_widget_get_allocated_width(pControl);
    const int height = gtk_widget_get_allocated_height(pControl);
    // The face, and the line along the top edge.
    SetColour(cr, kFillColour);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    // GTK sets the backdrop flag on widgets whose window is not the active one.
    const bool active = (gtk_widget_get_state_flags(pControl) & GTK_STATE_FLAG_BACKDROP) == 0;
    SetColour(cr, active ? kTopLineActive : kTopLineInactive);
    cairo_set_line_width(cr, 1);
    // A one-pixel line is centred on its path, so y = 0.5 fills exactly the top pixel row instead
    // of blurring over two.
    cairo_move_to(cr, 0, 0.5);
    cairo_line_to(cr, width - kLineEndPullBack, 0.5);
    cairo_stroke(cr);
    // The parts: icon, then the text on one line, cut with an ellipsis.
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const Part& part = parts[i];
        int textX = x + kTextInsetPixels;
        if (part.icon != nullptr) {
            cairo_save(cr);
            const int iconWidth = cairo_image_surface_get_width(part.icon);
            const int iconHeight = cairo_image_surface_get_height(part.icon);
            cairo_translate(cr, x + kTextInsetPixels, kTextTopPixels);
            // Loading keeps the picture's proportions, so a 32 x 16 file arrives as 16 x 8;
            // scaling by 1 and 2 fills the 16 x 16 square. The size test prevents a division by
            // zero.
            if (iconWidth > 0 && iconHeight > 0)
                cairo_scale(cr, double(kIconPixels) / iconWidth, double(kIconPixels) / iconHeight);
            cairo_set_source_surface(cr, part.icon, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            textX = x + kTextAfterIconPixels;
        }
        if (part.width > kTextInsetPixels && part.text[0] != 0) {
            PangoLayout* layout = gtk_widget_create_pango_layout(pControl, nullptr);
            // Pango expects valid UTF-8, which the stored text need not be; invalid bytes are
            // replaced. Pango copies the text, so the string can be freed straight away.
            gchar* valid = g_utf8_make_valid(part.text, -1);
            pango_layout_set_text(layout, valid, -1);
            g_free(valid);
            pango_layout_set_single_paragraph_mode(layout, TRUE);
            // Pango measures in units of 1/PANGO_SCALE pixel. The test above keeps this width
            // positive, as a negative one would mean no limit and so no ellipsis.
            pango_layout_set_width(layout, (part.width - kTextInsetPixels) * PANGO_SCALE);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            cairo_save(cr);
            // The clip is set inside a save and restore pair, so it holds the text within this
            // part and does not carry over to the next.
            cairo_rectangle(cr, x, 0, part.width, height);
            cairo_clip(cr);
            SetColour(cr, kTextColour);
            cairo_move_to(cr, textX, kTextTopPixels);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
            g_object_unref(layout);
        }
        x += part.width;
    }
}
