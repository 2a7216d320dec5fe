#pragma once
// The event a pop-up menu is opened with. GTK takes the grab's device and
// time from it; a menu opened from a command or a posted request has no
// current event, so a button press on the given window stands in for one.
#include <gtk/gtk.h>

// Never null; the caller frees it with gdk_event_free.
GdkEvent* LMenuTriggerEvent(GdkWindow* window);
