#include "LMouseHandler.h"

#include "EventLoop.h"
#include "LKey.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kTagHandlerList = "mhLs";
constexpr guint kLeftButton = 1;
constexpr guint kRightButton = 3;
constexpr GdkEventMask kWindowMouseEvents = GdkEventMask(
    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
    GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);

// The handlers of one toplevel, in registration order, and the signal
// connections that feed them.
struct HandlerList {
    std::vector<LMouseHandler*> handlers;
    std::vector<gulong> signals;
};

HandlerList* ListOf(GtkWidget* toplevel)
{
    return toplevel == nullptr ? nullptr
                               : static_cast<HandlerList*>(g_object_get_data(G_OBJECT(toplevel), kTagHandlerList));
}

// The same event reaches a handler twice only while it is dispatched: once
// the loop turns, an event at the same address is a new one, however alike
// (the toolkit reuses a freed event's memory, and two moves to one place
// within a millisecond carry the same time).
const GdkEvent* gLastOnToplevel = nullptr;
const GdkEvent* gLastDispatched = nullptr;
guint gForgetSource = 0;

gboolean ForgetLastEvents(gpointer)
{
    gLastOnToplevel = nullptr;
    gLastDispatched = nullptr;
    gForgetSource = 0;
    return G_SOURCE_REMOVE;
}

// Before the toolkit's next event: its events come at a lower priority.
void ForgetLastEventsOnNextTurn()
{
    if (gForgetSource == 0)
        gForgetSource = g_idle_add_full(G_PRIORITY_HIGH, ForgetLastEvents, nullptr, nullptr);
}

// An event on the toplevel's own window (a pane's background) reaches the
// toplevel's signal twice; the second emission of the same event is dropped.
bool IsSecondEmissionOnToplevel(GtkWidget* toplevel, const GdkEvent* event)
{
    const GdkEvent*& last = gLastOnToplevel;
    static GdkEventType lastType = GDK_NOTHING;
    static guint32 lastTime = 0;
    static double lastX = 0, lastY = 0;
    if (gtk_get_event_widget(const_cast<GdkEvent*>(event)) != toplevel) {
        last = nullptr;
        return false;
    }
    double x = 0, y = 0;
    gdk_event_get_coords(event, &x, &y);
    const guint32 time = gdk_event_get_time(event);
    const bool second = event == last && event->type == lastType && time == lastTime && x == lastX && y == lastY;
    last = second ? nullptr : event;
    ForgetLastEventsOnNextTurn();
    lastType = event->type;
    lastTime = time;
    lastX = x;
    lastY = y;
    return second;
}

gboolean OnWindowEvent(GtkWidget* toplevel, GdkEvent* event, gpointer)
{
    if (!IsSecondEmissionOnToplevel(toplevel, event))
        LMouseHandler::DispatchEvent(toplevel, event);
    return FALSE; // the toolkit's own handling goes on
}

void InstallDispatch(GtkWidget* toplevel, HandlerList* list)
{
    gtk_widget_add_events(toplevel, kWindowMouseEvents);
    for (const char* signal : { "button-press-event", "button-release-event", "motion-notify-event", "scroll-event",
                                "leave-notify-event" })
        list->signals.push_back(g_signal_connect(toplevel, signal, G_CALLBACK(OnWindowEvent), nullptr));
}

// The Super key stands for the Control of a control-click (Ctrl-click is the
// list's add-to-selection click).
bool IsControlClick(guint state)
{
    const bool super = (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0;
    return super && (state & (GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK)) == 0;
}

// GDK queues a double click as a plain press followed by a 2-press: the plain
// one is left to the 2-press, so that the double click replaces the down.
bool IsFirstHalfOfDoubleClick(const GdkEventButton& press)
{
    GdkEvent* next = gdk_event_peek();
    if (next == nullptr)
        return false;
    const bool half = next->type == GDK_2BUTTON_PRESS && next->button.button == press.button;
    gdk_event_free(next);
    return half;
}

// An event sent to a grabbing control reaches the window along two paths;
// each handler must see it once.
bool IsRepeatOfLastEvent(const GdkEvent* event)
{
    const GdkEvent*& last = gLastDispatched;
    static GdkEventType lastType = GDK_NOTHING;
    static guint32 lastTime = 0;
    static double lastX = 0, lastY = 0;
    double x = 0, y = 0;
    gdk_event_get_coords(event, &x, &y);
    const guint32 time = gdk_event_get_time(event);
    const bool repeat = gtk_grab_get_current() != nullptr && event == last && event->type == lastType &&
                        time == lastTime && x == lastX && y == lastY;
    last = event;
    lastType = event->type;
    lastTime = time;
    lastX = x;
    lastY = y;
    ForgetLastEventsOnNextTurn();
    return repeat;
}

} // namespace

LMouseHandler::~LMouseHandler()
{
    MouseHandlerDestroy();
    RemoveHoverTimer();
}

bool LMouseHandler::MouseHandlerInit(LWindow& window)
{
    MouseHandlerDestroy();
    GtkWidget* root = window.GetRootView();
    GtkWidget* toplevel = root != nullptr ? gtk_widget_get_toplevel(root) : window.GetGtkWindow();
    if (toplevel == nullptr)
        return false;
    HandlerList* list = ListOf(toplevel);
    if (list == nullptr) {
        list = new HandlerList;
        g_object_set_data_full(G_OBJECT(toplevel), kTagHandlerList, list,
                               [](gpointer p) { delete static_cast<HandlerList*>(p); });
        InstallDispatch(toplevel, list);
    }
    list->handlers.push_back(this);
    pMouseWindow = &window;
    pMouseToplevel = toplevel;
    // A handler may outlive its toplevel (rows of a pane whose window went
    // first): the pointer turns null with it.
    g_object_add_weak_pointer(G_OBJECT(toplevel), reinterpret_cast<gpointer*>(&pMouseToplevel));
    return true;
}

void LMouseHandler::MouseHandlerDestroy()
{
    if (pMouseWindow == nullptr)
        return;
    if (HandlerList* list = ListOf(pMouseToplevel)) {
        auto it = std::find(list->handlers.begin(), list->handlers.end(), this);
        if (it != list->handlers.end())
            list->handlers.erase(it);
        if (list->handlers.empty()) {
            for (gulong id : list->signals)
                g_signal_handler_disconnect(pMouseToplevel, id);
            g_object_set_data(G_OBJECT(pMouseToplevel), kTagHandlerList, nullptr);
        }
    }
    if (pMouseToplevel != nullptr)
        g_object_remove_weak_pointer(G_OBJECT(pMouseToplevel), reinterpret_cast<gpointer*>(&pMouseToplevel));
    pMouseWindow = nullptr;
    pMouseToplevel = nullptr;
    RemoveHoverTimer();
}

void LMouseHandler::DispatchEvent(GtkWidget* toplevel, const GdkEvent* event)
{
    HandlerList* list = ListOf(toplevel);
    if (list == nullptr || IsRepeatOfLastEvent(event))
        return;
    // A copy, so that handlers may come and go during the calls; each is
    // asked whether it is still registered before it is served.
    const std::vector<LMouseHandler*> copy = list->handlers;
    for (LMouseHandler* handler : copy) {
        list = ListOf(toplevel);
        if (list == nullptr)
            return;
        if (std::find(list->handlers.begin(), list->handlers.end(), handler) == list->handlers.end())
            continue;
        switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_SCROLL:
            handler->HandleClickEvent(event);
            break;
        case GDK_MOTION_NOTIFY:
            handler->HandleMoveEvent(event);
            break;
        case GDK_LEAVE_NOTIFY:
            if (event->crossing.detail != GDK_NOTIFY_INFERIOR)
                handler->LeaveStep();
            break;
        default:
            break;
        }
    }
}

namespace {

// A view without a window of its own (an embedded pane) gets its pointer
// events through the nearest windowed widget around it. The point in view's
// coordinates: the event's window climbed up to the one view draws on, less
// view's place there; false when the event is not on that window.
bool PointOnWindowlessView(const GdkEvent* event, GtkWidget* view, int& x, int& y)
{
    GdkWindow* target = gtk_widget_get_window(view);
    GdkWindow* w = event->any.window;
    double ex = 0, ey = 0;
    if (target == nullptr || !gdk_event_get_coords(event, &ex, &ey))
        return false;
    while (w != nullptr && w != target) {
        gdk_window_coords_to_parent(w, ex, ey, &ex, &ey);
        w = gdk_window_get_parent(w);
    }
    if (w == nullptr)
        return false;
    GtkAllocation a {};
    gtk_widget_get_allocation(view, &a);
    x = int(std::floor(ex)) - a.x;
    y = int(std::floor(ey)) - a.y;
    return true;
}

// Whether the event came through a windowed widget around root.
bool ArrivesAroundView(GtkWidget* from, GtkWidget* root)
{
    return from != root && !gtk_widget_get_has_window(root) && gtk_widget_is_ancestor(root, from);
}

} // namespace

void LMouseHandler::GetPointFromEvent(int& x, int& y, const GdkEvent* event) const
{
    x = y = 0;
    double ex = 0, ey = 0;
    GtkWidget* from = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    GtkWidget* root = pMouseWindow != nullptr ? pMouseWindow->GetRootView() : nullptr;
    if (from == nullptr || root == nullptr || !gdk_event_get_coords(event, &ex, &ey))
        return;
    int rx = 0, ry = 0;
    if (ArrivesAroundView(from, root)) {
        if (!PointOnWindowlessView(event, root, rx, ry))
            return;
    } else if (!gtk_widget_translate_coordinates(from, root, int(std::floor(ex)), int(std::floor(ey)), &rx, &ry)) {
        return;
    }
    x = rx - iOriginX;
    y = ry - iOriginY;
}

bool LMouseHandler::InterestedInEvent(const GdkEvent* event)
{
    GtkWidget* from = gtk_get_event_widget(const_cast<GdkEvent*>(event));
    GtkWidget* root = pMouseWindow != nullptr ? pMouseWindow->GetRootView() : nullptr;
    if (from == nullptr || root == nullptr)
        return false;
    if (from == root || gtk_widget_is_ancestor(from, root))
        return true;
    // A pane's own background: the event falls on the shown pane.
    int x = 0, y = 0;
    return ArrivesAroundView(from, root) && gtk_widget_is_drawable(root) && PointOnWindowlessView(event, root, x, y) &&
           x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(root) && y < gtk_widget_get_allocated_height(root);
}

bool LMouseHandler::PassesGuards(const GdkEvent* event)
{
    return pMouseWindow != nullptr && pMouseWindow->IsWindowEnabled() && InterestedInEvent(event);
}

void LMouseHandler::HandleClickEvent(const GdkEvent* event)
{
    if (!PassesGuards(event)) {
        bLeftDown = bRightDown = false;
        return;
    }
    int x = 0, y = 0;
    GetPointFromEvent(x, y, event);
    if (event->type == GDK_SCROLL) {
        HandleWheelEvent(event, x, y);
        return;
    }
    const GdkEventButton& button = event->button;
    if (button.button != kLeftButton && button.button != kRightButton)
        return;
    if (!bInside && !(event->type == GDK_BUTTON_PRESS && EnterOnPress(event, x, y))) {
        EvMouseIn();
        EvMouseMove(x, y);
        bInside = true;
        return;
    }
    const bool controlClick = IsControlClick(button.state);
    iClickModifiers = LKeyModifiersFromState(button.state);
    const bool down = event->type != GDK_BUTTON_RELEASE;
    if (button.button == kLeftButton && down) {
        if (event->type == GDK_3BUTTON_PRESS)
            return; // its plain press was the third click
        if (event->type == GDK_BUTTON_PRESS && IsFirstHalfOfDoubleClick(button))
            return;
        if (bLeftDown && event->type != GDK_2BUTTON_PRESS)
            return; // a second down without an up
        bLeftDown = true;
        RemoveHoverTimer();
        ClearKeyboardFocus();
        if (controlClick)
            EvRButtonDown(x, y);
        else if (event->type == GDK_2BUTTON_PRESS)
            EvDoubleClick(x, y);
        else
            EvLButtonDown(x, y);
    } else if (button.button == kLeftButton) {
        bLeftDown = false;
        if (controlClick)
            EvRButtonUp(x, y);
        else
            EvLButtonUp(x, y);
        bDragging = false;
        AfterLeftButtonUp();
    } else if (down) {
        if (event->type != GDK_BUTTON_PRESS)
            return;
        RemoveHoverTimer();
        ClearKeyboardFocus();
        bRightDown = true;
        EvRButtonDown(x, y);
    } else {
        if (!bRightDown)
            return;
        bRightDown = false;
        EvRButtonUp(x, y);
        bDragging = false;
    }
}

// Each wheel event is served once (smooth deltas are summed into lines).
void LMouseHandler::ClearKeyboardFocus()
{
    // A click on a painted surface hides the bubble tip and takes the typing
    // focus away from an entry, as a click on any other part of the window does.
    if (pMouseWindow != nullptr)
        pMouseWindow->BubbleTipHide();
    if (pMouseToplevel != nullptr && GTK_IS_WINDOW(pMouseToplevel))
        gtk_window_set_focus(GTK_WINDOW(pMouseToplevel), nullptr);
}

void LMouseHandler::HandleWheelEvent(const GdkEvent* event, int x, int y)
{
    const GdkEventScroll& scroll = event->scroll;
    int lines = 0;
    bool vertical = true;
    switch (scroll.direction) {
    case GDK_SCROLL_UP: lines = 1; break;
    case GDK_SCROLL_DOWN: lines = -1; break;
    case GDK_SCROLL_LEFT: lines = 1; vertical = false; break;
    case GDK_SCROLL_RIGHT: lines = -1; vertical = false; break;
    case GDK_SCROLL_SMOOTH: {
        fWheelRestY -= scroll.delta_y;
        fWheelRestX -= scroll.delta_x;
        const int wholeY = int(std::trunc(fWheelRestY));
        const int wholeX = int(std::trunc(fWheelRestX));
        fWheelRestY -= wholeY;
        fWheelRestX -= wholeX;
        vertical = wholeY != 0 || wholeX == 0;
        lines = vertical ? wholeY : wholeX;
        if (vertical && wholeX != 0) // both axes at once: the other one too
            EvMouseHWheel(x, y, -wholeX * ((scroll.state & GDK_MOD1_MASK) ? kWheelDeltaPerLineFast
                                                                            : kWheelDeltaPerLine));
        break;
    }
    default: return;
    }
    if (lines == 0)
        return;
    const int delta = lines * ((scroll.state & GDK_MOD1_MASK) ? kWheelDeltaPerLineFast : kWheelDeltaPerLine);
    if (!vertical && (scroll.state & GDK_SHIFT_MASK))
        vertical = true;
    if (vertical)
        EvMouseWheel(x, y, delta);
    else
        EvMouseHWheel(x, y, -delta);
}

void LMouseHandler::HandleMoveEvent(const GdkEvent* event)
{
    if (!PassesGuards(event)) {
        LeaveStep();
        return;
    }
    RemoveHoverTimer();
    GetPointFromEvent(iLastX, iLastY, event);
    const guint state = event->motion.state;
    const bool anyButton = (state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK)) != 0;
    if (!anyButton) {
        if (!bInside) {
            EvMouseIn();
            bInside = true;
        }
        bDragging = false;
        StartHoverTimer();
    } else if (!bDragging) {
        if (!bInside)
            return;
        bDragging = true;
    }
    // The buttons as they are now repair what a lost press or release left.
    const bool left = (state & GDK_BUTTON1_MASK) != 0;
    const bool right = (state & GDK_BUTTON3_MASK) != 0;
    if (bLeftDown && !left) {
        bLeftDown = false;
        EvLButtonUp(iLastX, iLastY);
        AfterLeftButtonUp();
    } else if (!bLeftDown && left) {
        bLeftDown = true;
    }
    if (bRightDown && !right) {
        bRightDown = false;
        EvRButtonUp(iLastX, iLastY);
    } else if (!bRightDown && right) {
        bRightDown = true;
        EvRButtonDown(iLastX, iLastY);
    }
    EvMouseMove(iLastX, iLastY);
}

void LMouseHandler::LeaveStep()
{
    if (bInside) {
        RemoveHoverTimer();
        if (!bOutByTracking) {
            bInside = false;
            if (pMouseWindow != nullptr)
                pMouseWindow->BubbleTipHide();
            EvMouseOut();
        }
    } else {
        bDragging = false;
    }
}

void LMouseHandler::StartHoverTimer()
{
    RemoveHoverTimer();
    hoverTimer = platform::EventLoop::Main().AddTimer(kHoverDelayMs, [this] {
        hoverTimer = 0;
        if (bInside)
            EvMouseHover(iLastX, iLastY);
    });
}

void LMouseHandler::RemoveHoverTimer()
{
    if (hoverTimer != 0) {
        platform::EventLoop::Main().RemoveSource(hoverTimer);
        hoverTimer = 0;
    }
}
