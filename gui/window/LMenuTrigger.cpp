/*
 * Supplies the event for a pop-up menu: the one GTK is handling, or else a made-up right-button
 * press carrying the seat's pointer.
 */
#include "LMenuTrigger.h"

GdkEvent* LMenuTriggerEvent(GdkWindow* window)
{
    if (GdkEvent* current = gtk_get_current_event())
        return current;
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event must hold one of its
    // own.
    trigger->button.window = window != nullptr ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    trigger->button.send_event = TRUE;
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    GdkDisplay* display = window != nullptr ? gdk_window_get_display(window) : gdk_display_get_default();
    if (display != nullptr)
        if (GdkSeat* seat = gdk_display_get_default_seat(display))
            gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
    return trigger;
}
