#pragma once
// Driving dialogs that run their own modal loops: an action scheduled on the
// shared loop runs once its window is on screen (looked at every few
// milliseconds, so it waits on a condition, not a time), and keys are put
// into the toolkit's queue as the X server would deliver them.

#include "ControlTestWindow.h"
#include "ModalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// A key press (or release) for the toplevel, queued for the toolkit.
inline void PutKeyTo(GtkWidget* toplevel, guint keyval, GdkEventType type = GDK_KEY_PRESS)
{
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->any.send_event = TRUE;
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) && n > 0)
        event->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(event);
    gdk_event_free(event);
}

// A click on a button: the pointer enters, presses and releases on the
// button's own input window.
inline void ClickButton(GtkWidget* button)
{
    for (GdkEventType type : { GDK_ENTER_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE })
        ControlTestWindow::DoButtonEvent(button, type, 5, 5);
}

// Runs the loop until widget has been drawn on screen once more (layout
// done); whether it was.
inline bool WaitForDraw(GtkWidget* widget)
{
    bool drawn = false;
    const gulong id = g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer d) -> gboolean {
        *static_cast<bool*>(d) = true;
        return FALSE;
    }), &drawn);
    gtk_widget_queue_draw(widget);
    const bool held = RunLoopUntil([&] { return drawn; });
    g_signal_handler_disconnect(widget, id);
    return held;
}

inline void ScreenshotOf(GtkWidget* widget, const std::string& name)
{
    WaitForDraw(widget);
    cairo_surface_t* surface = RenderWidget(widget);
    SaveScreenshot(surface, name);
    cairo_surface_destroy(surface);
}

// The client size of a window object's toolkit window once it has settled.
inline void ClientSize(LWindow& window, int& width, int& height)
{
    ControlTestWindow::Settle();
    GtkAllocation a {};
    gtk_widget_get_allocation(window.GetRootView(), &a);
    width = a.width;
    height = a.height;
}
