#include "Monitors.h"

#include "DesktopSession.h"

#include <gtk/gtk.h>

namespace platform {

bool Monitors::List(std::vector<MonitorBounds>& out, int& primary)
{
    out.clear();
    primary = 0;
    if (!DesktopSessionAvailable())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    GdkMonitor* primaryMonitor = gdk_display_get_primary_monitor(display);
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (!monitor)
            continue;
        GdkRectangle r;
        gdk_monitor_get_geometry(monitor, &r);
        if (monitor == primaryMonitor)
            primary = int(out.size());
        out.push_back(MonitorBounds{r.x, r.y, r.width, r.height});
    }
    return true;
}

} // namespace platform
