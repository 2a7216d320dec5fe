/*
 * Moves the pointer to a point of a widget and reads where it is, through the display's default
 * seat. A move turns view coordinates into screen coordinates, warps, then reads the position
 * back, so success is measured instead of assumed. Outside X11 moves are refused before anything
 * is touched.
 */
#include "LPointerWarp.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

GdkDevice* PointerOf(GdkDisplay* display)
{
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

} // namespace

bool LPointerWarp::IsAvailable()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
    return false;
#endif
}

bool LPointerWarp::MoveToViewPoint(GtkWidget* view, int x, int y)
{
    // An unrealized view has no window yet, so there would be no origin to count from.
    if (view == nullptr || !gtk_widget_get_realized(view) || !IsAvailable())
        return false;
    GdkWindow* window = gtk_widget_get_window(view);
    GdkDevice* pointer = PointerOf(gtk_widget_get_display(view));
    if (window == nullptr || pointer == nullptr)
        return false;
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    if (!gtk_widget_get_has_window(view)) {
        // The view draws on its parent's window, at its allocation.
        GtkAllocation allocation;
        gtk_widget_get_allocation(view, &allocation);
        originX += allocation.x;
        originY += allocation.y;
    }
    // With the window at (100, 50) and a windowless view allocated at (20, 30), point (5, 5)
    // becomes (125, 85).
    const int screenX = originX + x, screenY = originY + y;
    gdk_device_warp(pointer, gtk_widget_get_screen(view), screenX, screenY);
    // The server answers with where the pointer is now: a refused or
    // confined warp leaves it elsewhere.
    int nowX = 0, nowY = 0;
    gdk_device_get_position(pointer, nullptr, &nowX, &nowY);
    return nowX == screenX && nowY == screenY;
}

bool LPointerWarp::ScreenPosition(int& x, int& y)
{
    // Without a pointer x and y keep the caller's values.
    GdkDevice* pointer = PointerOf(gdk_display_get_default());
    if (pointer == nullptr)
        return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
}
