/*
 * Queues copies of user input events while an LInputHold covers their type and passes other events
 * on to GTK. LInputHoldInstall routes GDK's events through HandleEvent, which asks the two hold
 * counters whether an event must wait. When a hold ends with events queued, its destructor
 * schedules a callback that flushes them if no hold is left by then; an event let through earlier
 * also tries a flush first.
 */
#include "LInputHold.h"

#include <gtk/gtk.h>

#include <deque>

namespace {

int gMouseHolds = 0;
int gInputHolds = 0;
std::deque<GdkEvent*>& Held()
{
    // Never deleted, so the queue outlives holds destroyed at program exit.
    static auto* held = new std::deque<GdkEvent*>;
    return *held;
}
guint gFlushSource = 0;

bool IsMouseEvent(GdkEventType type)
{
    switch (type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
        return true;
    default:
        return false;
    }
}

bool IsInputEvent(GdkEventType type)
{
    return IsMouseEvent(type) || type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE;
}

bool IsHeld(GdkEventType type)
{
    return (gInputHolds > 0 && IsInputEvent(type)) || (gMouseHolds > 0 && IsMouseEvent(type));
}

bool AnyHold()
{
    return gInputHolds > 0 || gMouseHolds > 0;
}

// Gives the held events to the toolkit, oldest first, while nothing holds.
void FlushHeld()
{
    std::deque<GdkEvent*>& held = Held();
    // Tested anew each round, since dispatching an event can run code that takes a hold. Popping
    // first keeps a nested flush from delivering the same event twice.
    while (!held.empty() && !IsHeld(held.front()->type)) {
        GdkEvent* event = held.front();
        held.pop_front();
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

gboolean FlushWhenIdle(gpointer)
{
    gFlushSource = 0;
    if (!AnyHold())
        FlushHeld();
    return G_SOURCE_REMOVE;
}

void HandleEvent(GdkEvent* event, gpointer)
{
    if (IsHeld(event->type)) {
        // GDK keeps ownership of the event it passes in, so the queue needs its own copy.
        Held().push_back(gdk_event_copy(event));
        return;
    }
    // Older input first, so the order the user made is kept.
    if (!Held().empty())
        FlushHeld();
    gtk_main_do_event(event);
}

} // namespace

LInputHold::LInputHold(Kind kind) : m_kind(kind)
{
    ++(kind == Kind::Mouse ? gMouseHolds : gInputHolds);
}

LInputHold::~LInputHold()
{
    --(m_kind == Kind::Mouse ? gMouseHolds : gInputHolds);
    // The held events wait for a turn of the loop made without a hold.
    if (!Held().empty() && gFlushSource == 0)
        gFlushSource = g_idle_add_full(G_PRIORITY_DEFAULT, FlushWhenIdle, nullptr, nullptr);
}

size_t LInputHold::HeldCount()
{
    return Held().size();
}

void LInputHoldInstall()
{
    gdk_event_handler_set(HandleEvent, nullptr, nullptr);
}
