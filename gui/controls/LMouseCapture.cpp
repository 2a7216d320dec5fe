#include "LMouseCapture.h"

#include "LGuiCursor.h"
#include "LKeyboardFocus.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <cmath>

namespace {

constexpr GdkEventMask kControlMouseEvents = GdkEventMask(
    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
    GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);

gboolean OnEnter(GtkWidget*, GdkEvent* event, gpointer self)
{
    static_cast<LMouseCapture*>(self)->OnControlEnter(event);
    return FALSE;
}

gboolean OnLeave(GtkWidget*, GdkEvent* event, gpointer self)
{
    static_cast<LMouseCapture*>(self)->OnControlLeave(event);
    return FALSE;
}

gboolean OnWheel(GtkWidget*, GdkEvent* event, gpointer self)
{
    return static_cast<LMouseCapture*>(self)->OnControlWheel(event);
}

void OnControlDestroyed(GtkWidget*, gpointer self)
{
    static_cast<LMouseCapture*>(self)->MouseCaptureUnbind();
}

} // namespace

LMouseCapture::~LMouseCapture()
{
    MouseCaptureUnbind();
}

bool LMouseCapture::_MouseCaptureInit(LWindow& window, GtkWidget* control)
{
    MouseCaptureUnbind();
    if (!MouseHandlerInit(window))
        return false;
    if (control == nullptr)
        return true;
    pControl = control;
    bOutByTracking = true;
    gtk_widget_add_events(control, kControlMouseEvents);
    signalIds[0] = g_signal_connect(control, "enter-notify-event", G_CALLBACK(OnEnter), this);
    signalIds[1] = g_signal_connect(control, "leave-notify-event", G_CALLBACK(OnLeave), this);
    signalIds[2] = g_signal_connect(control, "destroy", G_CALLBACK(OnControlDestroyed), this);
    signalIds[3] = g_signal_connect(control, "scroll-event", G_CALLBACK(OnWheel), this);
    return true;
}

void LMouseCapture::MouseCaptureUnbind()
{
    if (pControl != nullptr) {
        ReleaseCapture();
        for (unsigned long& id : signalIds) {
            if (id != 0)
                g_signal_handler_disconnect(pControl, id);
            id = 0;
        }
        if (bInside)
            LGuiCursor::SetTargetWindow(nullptr); // the control's window may go with it
        pControl = nullptr;
        bInside = false;
        bMouseOutPending = false;
    }
    MouseHandlerDestroy();
}

void LMouseCapture::SetCapture()
{
    if (!IsMouseHandlerRegistered() || pControl == nullptr || bCaptured)
        return;
    // A control not on screen has no window to grab the pointer with; the
    // capture still counts, so that the release ending it is matched.
    if (gtk_widget_get_realized(pControl))
        gtk_grab_add(pControl);
    bCaptured = true;
}

void LMouseCapture::ReleaseCapture()
{
    if (!bCaptured)
        return;
    if (pControl != nullptr)
        gtk_grab_remove(pControl);
    bCaptured = false;
}

void LMouseCapture::GetPointFromEvent(int& x, int& y, const GdkEvent* event) const
{
    LMouseHandler::GetPointFromEvent(x, y, event);
    GtkWidget* root = pMouseWindow != nullptr ? pMouseWindow->GetRootView() : nullptr;
    if (pControl == nullptr || root == nullptr || pControl == root)
        return;
    int cx = 0, cy = 0;
    if (gtk_widget_translate_coordinates(pControl, root, 0, 0, &cx, &cy)) {
        x -= cx;
        y -= cy;
    }
}

bool LMouseCapture::IsControlLive() const
{
    return pControl != nullptr && pMouseWindow != nullptr && pMouseWindow->IsWindowEnabled() &&
           gtk_widget_is_sensitive(pControl) && gtk_widget_is_visible(pControl);
}

bool LMouseCapture::InterestedInEvent(const GdkEvent* event)
{
    if (pControl == nullptr)
        return LMouseHandler::InterestedInEvent(event);
    if (!IsControlLive())
        return false;
    GtkWidget* from = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    if (from != nullptr && (from == pControl || gtk_widget_is_ancestor(from, pControl))) {
        if (event->type == GDK_BUTTON_PRESS)
            bClickedSinceEntered = true;
        if (event->type == GDK_SCROLL && bWheelAfterClick)
            return LControlTakesWheel(pControl, bClickedSinceEntered);
        return true;
    }
    if (event->type == GDK_SCROLL)
        return !bWheelOff;
    return bCaptured || bMouseOutPending;
}

void LMouseCapture::OnControlEnter(const GdkEvent* event)
{
    const guint buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    if (bInside || (event->crossing.state & buttons) != 0 || !IsControlLive())
        return;
    EnterStep();
}

void LMouseCapture::EnterStep()
{
    RemoveHoverTimer();
    // Cursors the control asks for while the pointer is over it land on it.
    LGuiCursor::SetTargetWindow(gtk_widget_get_window(pControl));
    EvMouseIn();
    bInside = true;
    bMouseOutPending = false;
}

bool LMouseCapture::EnterOnPress(const GdkEvent* event, int x, int y)
{
    // A control shown or enabled under a still pointer gets no crossing (the
    // one the toolkit made came while it was hidden or disabled), so its
    // first press is the first news that the pointer is over it; the user
    // clicked what is drawn there, and that click must not be lost.
    if (pControl == nullptr || !IsControlLive())
        return false;
    GtkWidget* from = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    if (from == nullptr || (from != pControl && !gtk_widget_is_ancestor(from, pControl)))
        return false;
    EnterStep();
    EvMouseMove(x, y);
    return true;
}

bool LMouseCapture::OnControlWheel(const GdkEvent* event)
{
    // A value control that takes the wheel is served before the pane around
    // it, which would otherwise scroll instead.
    if (!bWheelAfterClick || !IsControlLive() || !LControlTakesWheel(pControl, bClickedSinceEntered))
        return false;
    DispatchEvent(gtk_widget_get_toplevel(pControl), event);
    return true;
}

void LMouseCapture::OnControlLeave(const GdkEvent* event)
{
    if (event->crossing.detail == GDK_NOTIFY_INFERIOR)
        return;
    // The arrow again, and cursor changes no longer aimed at this control.
    LGuiCursor::Restore();
    LGuiCursor::SetTargetWindow(nullptr);
    if (!bInside) {
        gtk_widget_queue_draw(pControl);
        return;
    }
    if (IsControlLive()) {
        // A crossing made by the content moving under a still pointer.
        const int w = gtk_widget_get_allocated_width(pControl);
        const int h = gtk_widget_get_allocated_height(pControl);
        const int x = int(std::floor(event->crossing.x));
        const int y = int(std::floor(event->crossing.y));
        GtkWidget* from = gtk_get_event_widget(const_cast<GdkEvent*>(event));
        int cx = x, cy = y;
        if (from != nullptr && from != pControl)
            gtk_widget_translate_coordinates(from, pControl, x, y, &cx, &cy);
        if (cx >= 0 && cy >= 0 && cx < w && cy < h)
            return;
    }
    RemoveHoverTimer();
    bClickedSinceEntered = false;
    if (bLeftDown || (event->crossing.state & GDK_BUTTON1_MASK) != 0) {
        bMouseOutPending = true;
        return;
    }
    bInside = false;
    EvMouseOut();
}

void LMouseCapture::AfterLeftButtonUp()
{
    if (!bMouseOutPending)
        return;
    bMouseOutPending = false;
    bInside = false;
    EvMouseOut();
}
