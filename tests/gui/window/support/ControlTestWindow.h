#pragma once
// A window for the control tests: records the commands and EnableControls
// calls it gets, and can pretend to have a toolbar.

#include "WindowTestSupport.h"

#include <vector>

// A control's rectangle in layout coordinates.
struct Rect {
    int x, y, width, height;
};

inline Rect Pixels(const LWindow& w, int id)
{
    Rect r {};
    w.GetControlPixels(id, r.x, r.y, r.width, r.height);
    return r;
}

class ControlTestWindow : public LWindow {
public:
    void Command(int id, int) override
    {
        commands.push_back(id);
        valuesAtCommand.push_back(GetControlValue(id));
    }
    void EnableControls() override { ++enableControls; }
    int GetToolbarHeightPixels() const override { return toolbarHeight; }

    // A shown window of the given client size, laid out by the toolkit.
    bool Open(int width, int height)
    {
        CreateResizableModelessWindow(width, height);
        ShowWindow(true);
        return RunLoopUntil([this] { return gtk_widget_get_mapped(GetRootView()); });
    }
    // Runs the loop until every pending layout and drawing is done.
    static void Settle()
    {
        RunLoopUntil([] { return !gtk_events_pending(); }, 2000);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
    GtkAllocation Allocation(int id)
    {
        GtkAllocation a {};
        if (GtkWidget* w = FindControl(id))
            gtk_widget_get_allocation(w, &a);
        return a;
    }

    // A key press for the window, queued as the X server would.
    void PutKey(guint keyval)
    {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GetGtkWindow())));
        event->any.send_event = TRUE;
        event->key.keyval = keyval;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gdk_event_put(event);
        gdk_event_free(event);
    }
    // A pointer event on a button's own input window, handled at once.
    static void DoButtonEvent(GtkWidget* button, GdkEventType type, double x, double y)
    {
        GdkEvent* event = gdk_event_new(type);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_button_get_event_window(GTK_BUTTON(button))));
        event->any.send_event = TRUE;
        if (type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
            event->crossing.x = x;
            event->crossing.y = y;
            event->crossing.mode = GDK_CROSSING_NORMAL;
            event->crossing.detail = GDK_NOTIFY_ANCESTOR;
            event->crossing.time = GDK_CURRENT_TIME;
        } else {
            event->button.button = 1;
            event->button.x = x;
            event->button.y = y;
            event->button.time = GDK_CURRENT_TIME;
            if (type == GDK_BUTTON_RELEASE)
                event->button.state = GDK_BUTTON1_MASK;
        }
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    std::vector<int> commands;
    std::vector<int> valuesAtCommand;
    int enableControls = 0;
    int toolbarHeight = 0;
};
