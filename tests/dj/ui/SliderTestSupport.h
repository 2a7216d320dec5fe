#pragma once
// What the slider tests share: an owner window that records the messages its
// sliders send and answers the pitch slider as a deck panel does, presses
// made through the display server's test path (gdk_test_simulate_button), the
// pointer's place on screen, and a slider drawn into an image for probes.

#include "LInterWinMessageHandler.h"
#include "PinnedFonts.h"
#include "support/ControlTestWindow.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdktestutils.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// gdk_test_simulate_button sends core pointer events, which the toolkit reads
// only with its core device manager; the pointer warps and position reads
// work the same under both.
inline const bool kCoreDeviceEvents = [] {
    setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
    return true;
}();

struct SliderMessage {
    int id;
    long a, b;
    bool operator==(const SliderMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SliderMessage& m)
{
    return out << "{" << m.id << ", " << m.a << ", " << m.b << "}";
}

using SliderMessages = std::vector<SliderMessage>;

class SliderOwner : public ControlTestWindow, public LInterWinMessageHandler {
public:
    SliderMessages messages;
    // Called for every message after it is recorded (the owner's answer).
    std::function<void(const SliderMessage&)> answer;

    void EvInterWinMessage(int id, long a, long b) override
    {
        messages.push_back({ id, a, b });
        if (answer)
            answer(messages.back());
    }
    SliderMessages Take()
    {
        SliderMessages taken;
        taken.swap(messages);
        return taken;
    }
};

// The point of widget's own (x, y) in its toplevel's window.
inline void ToToplevel(GtkWidget* widget, int x, int y, int& tx, int& ty)
{
    tx = x;
    ty = y;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), x, y, &tx, &ty);
}

// The toolkit takes two presses for a double click when the second comes
// within the double-click time on the same window object, and a window made
// after another may be given the freed one's memory: in a fast build a case's
// first press then ended a double click that the case before had begun. A
// press on another server window than the last one waits that time out.
inline void WaitOutDoubleClickFrom(Window pressed)
{
    using Clock = std::chrono::steady_clock;
    static Window last = 0;
    static Clock::time_point lastAt;
    if (last != 0 && pressed != last) {
        int doubleClickMs = 400;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
        const auto over = lastAt + std::chrono::milliseconds(doubleClickMs + 50);
        if (Clock::now() < over)
            std::this_thread::sleep_until(over);
    }
    last = pressed;
    lastAt = Clock::now();
}

// A press or release of button at (x, y) of widget, sent by the toolkit's
// test path to the window; the pointer moves there first. The server's own
// button state is left as it was.
inline bool SimulateButton(GtkWidget* widget, int x, int y, bool press, guint button = 1)
{
    int tx = 0, ty = 0;
    ToToplevel(widget, x, y, tx, ty);
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (press)
        WaitOutDoubleClickFrom(GDK_WINDOW_XID(top));
    return gdk_test_simulate_button(top, tx, ty, button, GdkModifierType(0),
                                    press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
}

inline void SimulateClick(GtkWidget* widget, int x, int y, guint button = 1)
{
    SimulateButton(widget, x, y, true, button);
    SimulateButton(widget, x, y, false, button);
}

// Where the pointer is, in widget's own coordinates.
inline void PointerInWidget(GtkWidget* widget, int& x, int& y)
{
    int sx = 0, sy = 0, ox = 0, oy = 0;
    gdk_device_get_position(Pointer(), nullptr, &sx, &sy);
    gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
    x = sx - ox;
    y = sy - oy;
}

// Moves the pointer to (x, y) of widget, as a user's hand would. The toolkit
// may hold a lone motion back until some later event arrives (a hand on
// the mouse always sends more); a property change on the toplevel is that
// later event, so each move is served without waiting.
inline void MovePointer(GtkWidget* widget, int x, int y)
{
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
    gdk_device_warp(Pointer(), gtk_widget_get_screen(widget), ox + x, oy + y);
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    Display* display = GDK_WINDOW_XDISPLAY(top);
    const Atom nudge = XInternAtom(display, "VORN_TEST_NUDGE", False);
    const unsigned char value = 0;
    XChangeProperty(display, GDK_WINDOW_XID(top), nudge, XA_CARDINAL, 8, PropModeReplace, &value, 1);
    XSync(display, False);
}

// Presses (or releases) the left button where the pointer is, in the display
// server itself: moves report the button held, as with a hand on the mouse.
inline void HoldLeftButton(bool down)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    if (down) {
        Window root = 0, under = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &under, &rootX, &rootY, &x, &y, &mask);
        WaitOutDoubleClickFrom(under);
    }
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

// Everything the display has sent so far is served.
inline void SettleDisplay()
{
    gdk_display_sync(gdk_display_get_default());
    for (int turns = 0; turns < 1000 && gtk_events_pending(); ++turns)
        gtk_main_iteration_do(FALSE);
    Drain();
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb RgbAt(cairo_surface_t* surface, int x, int y)
{
    const uint32_t p = PixelAt(surface, x, y);
    return { int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF) };
}
