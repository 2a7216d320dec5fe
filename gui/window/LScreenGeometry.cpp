/*
 * Turns GTK widgets into screen rectangles and compares the stacking of two top-level windows.
 * Each query first climbs from a window or control to its GTK top-level and fails when that is
 * absent or not realized, since only a realized widget has a GdkWindow to ask. Control positions
 * are the top-level's screen origin plus the control's offset inside it. The code keeps no state;
 * every call asks GTK and GDK afresh.
 */
#include "LScreenGeometry.h"

#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

GtkWidget* TopLevelOf(const LWindow& window)
{
    // A window without a GTK window of its own is located through its root view, whose top-level
    // may belong to another window.
    GtkWidget* view = window.GetGtkWindow() != nullptr ? window.GetGtkWindow() : window.GetRootView();
    if (view == nullptr)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(view);
    // For a widget not yet placed in a window, gtk_widget_get_toplevel returns the topmost
    // ancestor, so the result has to be checked.
    return top != nullptr && gtk_widget_is_toplevel(top) ? top : nullptr;
}

GdkWindow* GdkTopLevelOf(const LWindow& window)
{
    GtkWidget* top = TopLevelOf(window);
    if (top == nullptr || !gtk_widget_get_realized(top))
        return nullptr;
    return gdk_window_get_toplevel(gtk_widget_get_window(top));
}

bool ScreenRectOfWidget(GtkWidget* control, LScreenRect& rect)
{
    GtkWidget* top = control != nullptr ? gtk_widget_get_toplevel(control) : nullptr;
    if (top == nullptr || !gtk_widget_is_toplevel(top) || !gtk_widget_get_realized(top) || !gtk_widget_is_visible(control))
        return false;
    int wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(control, top, 0, 0, &wx, &wy))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    // With the top-level at 200, 100 and the control 30, 40 inside it, the result is 230, 140.
    rect.x = ox + wx;
    rect.y = oy + wy;
    rect.width = gtk_widget_get_allocated_width(control);
    rect.height = gtk_widget_get_allocated_height(control);
    return true;
}

} // namespace

bool LScreenRectOfControl(const LWindow& window, int id, LScreenRect& rect)
{
    return ScreenRectOfWidget(window.FindControl(id), rect);
}

bool LScreenRectOfView(const LWindow& window, LScreenRect& rect)
{
    return ScreenRectOfWidget(window.GetRootView(), rect);
}

bool LScreenRectOfWindowFrame(const LWindow& window, LScreenRect& rect)
{
    GdkWindow* top = GdkTopLevelOf(window);
    if (top == nullptr)
        return false;
    GdkRectangle frame {};
    gdk_window_get_frame_extents(top, &frame);
    rect = { frame.x, frame.y, frame.width, frame.height };
    return true;
}

bool LScreenOriginOfWindow(const LWindow& window, int& x, int& y)
{
    x = y = 0;
    GtkWidget* top = TopLevelOf(window);
    if (top == nullptr || !gtk_widget_get_realized(top))
        return false;
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    return true;
}

bool LWindowIsInFrontOf(const LWindow& upper, const LWindow& lower)
{
    GdkWindow* above = GdkTopLevelOf(upper);
    GdkWindow* below = GdkTopLevelOf(lower);
    if (above == nullptr)
        return false;
    // A missing lower window cannot cover anything, so the answer is true; two views in one
    // top-level give false.
    if (below == nullptr || above == below)
        return below == nullptr;
    GList* stack = gdk_screen_get_window_stack(gdk_window_get_screen(above));
    if (stack == nullptr)
        return true;
    int aboveIndex = -1, belowIndex = -1, index = 0;
    for (GList* entry = stack; entry != nullptr; entry = entry->next, ++index) {
        GdkWindow* w = GDK_WINDOW(entry->data);
        if (w == above)
            aboveIndex = index;
        if (w == below)
            belowIndex = index;
    }
    // The caller owns both the list and a reference to each window in it. The pointers compared
    // above are borrowed, so freeing here does not affect them.
    g_list_free_full(stack, g_object_unref);
    // The list runs from the bottom up; a window it does not know is taken
    // as shown in front.
    return aboveIndex < 0 || belowIndex < 0 || aboveIndex > belowIndex;
}
