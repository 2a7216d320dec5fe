/*
 * Copies monitor geometry from GDK into plain rectangles and notes which one is primary, once a
 * display session is known to exist.
 */
#include "Monitors.h"

#include "DesktopSession.h"

#include "GtkFunctions.h"

namespace platform {

namespace {

// Called only once the session is available, so the table is loaded.
const GtkFunctions& Gtk() { return *GtkFunctions::Get(); }

} // namespace

bool Monitors::List(std::vector<MonitorBounds>& out, int& primary)
{
    out.clear();
    primary = 0;
    if (!DesktopSessionAvailable())
        return false;
    GdkDisplay* display = Gtk().gdk_display_get_default();
    if (!display)
        return false;
    GdkMonitor* primaryMonitor = Gtk().gdk_display_get_primary_monitor(display);
    int count = Gtk().gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = Gtk().gdk_display_get_monitor(display, i);
        if (!monitor)
            continue;
        GdkRectangle r;
        Gtk().gdk_monitor_get_geometry(monitor, &r);
        // The index counts stored monitors, not i: if monitor 0 was skipped, a primary at i = 2 is
        // stored at 1. A null primary matches nothing and leaves 0.
        if (monitor == primaryMonitor)
            primary = int(out.size());
        out.push_back(MonitorBounds{r.x, r.y, r.width, r.height});
    }
    return true;
}

} // namespace platform
