#pragma once
// What the paint, mouse and button tests share: a shown window with drawing
// areas placed by id, pointer events made by hand and given to the toolkit
// as the display would, and a drain of everything waiting.

#include "../../window/support/WindowTestSupport.h"
#include "LControlLookup.h"
#include "LFixedView.h"

#include <vector>

class ControlTestWindow : public LWindow {
public:
    std::vector<int> commands;
    int enableControlsCalls = 0;
    std::vector<std::string> log; // commands and EnableControls, in order

    void Command(int id, int) override
    {
        commands.push_back(id);
        log.push_back(std::to_string(id));
    }
    void EnableControls() override
    {
        ++enableControlsCalls;
        log.push_back("E");
    }
};

// A drawing area with control id at (x, y, w, h) of the window's root view.
inline GtkWidget* AddArea(LWindow& window, int id, int x, int y, int w, int h)
{
    GtkWidget* area = gtk_drawing_area_new();
    LSetControlId(area, id);
    LFixedViewPut(window.GetRootView(), area, x, y, w, h);
    gtk_widget_show(area);
    return area;
}

// Serves what waits now (queue, toolkit, timers due) without waiting.
inline void Drain()
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    for (int turns = 0; turns < 1000; ++turns) {
        platform::LoopEvent event;
        const bool queued = loop.TakeNext(event, 0);
        if (queued)
            LProcessDispatchTaken(event);
        const bool served = loop.IterateOnce(false);
        if (!queued && !served)
            return;
    }
}

inline bool ShowAndWait(LWindow& window, GtkWidget* area)
{
    window.ShowWindow(true);
    const bool mapped = RunLoopUntil([&] { return gtk_widget_get_mapped(area) && gtk_widget_get_window(area); });
    // The first frame: allocation and the first draws.
    RunLoopUntil([&] { return gtk_widget_get_allocated_width(area) > 1; });
    // What the server still has to say about the mapping (exposures), and
    // the repaint it asks for, happen now rather than inside the test.
    gdk_display_sync(gdk_display_get_default());
    Drain();
    if (GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(area))) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(top, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    Drain();
    return mapped;
}

inline GdkDevice* Pointer()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

inline void Deliver(GdkEvent* event)
{
    gdk_event_set_device(event, Pointer());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A button event on widget's own window at (x, y) of that window.
inline void SendButton(GtkWidget* widget, GdkEventType type, guint button, double x, double y, guint state = 0)
{
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.button = button;
    event->button.x = x;
    event->button.y = y;
    event->button.state = state;
    event->button.time = GDK_CURRENT_TIME;
    Deliver(event);
}

// Each motion carries a time of its own, as the server's do: the handler
// takes one event reaching it twice (same event, time and place) for one,
// and a new event may be given the freed one's memory.
inline void SendMotion(GtkWidget* widget, double x, double y, guint state = 0)
{
    static guint32 time = 0;
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = state;
    event->motion.time = ++time;
    Deliver(event);
}

inline void SendCrossing(GtkWidget* widget, GdkEventType type, double x, double y, guint state = 0)
{
    GdkEvent* event = gdk_event_new(type);
    event->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->crossing.x = x;
    event->crossing.y = y;
    event->crossing.state = state;
    event->crossing.detail = GDK_NOTIFY_NONLINEAR;
    event->crossing.mode = GDK_CROSSING_NORMAL;
    Deliver(event);
}

inline void SendScroll(GtkWidget* widget, GdkScrollDirection direction, guint state = 0, double dx = 0, double dy = 0)
{
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->scroll.direction = direction;
    event->scroll.state = state;
    event->scroll.x = 5;
    event->scroll.y = 5;
    event->scroll.delta_x = dx;
    event->scroll.delta_y = dy;
    Deliver(event);
}
