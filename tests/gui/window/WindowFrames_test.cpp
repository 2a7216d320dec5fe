// What each frame of a shown window costs outside the drawing: no wait for
// the X server per frame when no window manager paces frames (the test
// display has none), and frames drawn in the program's memory, the server
// handed only the result.
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> gPropertyReads { 0 };

using PropertyRead = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**);

} // namespace

// The toolkit's questions about the window manager are property reads, each a
// wait for the server's reply: counted here on their way to Xlib.
extern "C" int XGetWindowProperty(Display* display, Window w, Atom property, long offset, long length, Bool remove,
                                  Atom type, Atom* actualType, int* actualFormat, unsigned long* items,
                                  unsigned long* after, unsigned char** data)
{
    static const auto next = reinterpret_cast<PropertyRead>(dlsym(RTLD_NEXT, "XGetWindowProperty"));
    ++gPropertyReads;
    return next(display, w, property, offset, length, remove, type, actualType, actualFormat, items, after, data);
}

namespace {

// A shown window whose one child counts its draws and notes the kind of
// surface each draw paints on.
class FramedWindow {
public:
    FramedWindow()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
        area = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(window), area);
        g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
        gtk_widget_show_all(window);
    }
    ~FramedWindow() { gtk_widget_destroy(window); }
    FramedWindow(const FramedWindow&) = delete;
    FramedWindow& operator=(const FramedWindow&) = delete;

    // Asks for frames until count more were drawn; whether they were.
    bool DrawFrames(int count)
    {
        const int until = draws + count;
        return RunLoopUntil(
            [&] {
                if (draws >= until)
                    return true;
                gtk_widget_queue_draw(area);
                return false;
            },
            10000);
    }

    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    int draws = 0;
    cairo_surface_type_t surfaceType = CAIRO_SURFACE_TYPE_IMAGE;

private:
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
    {
        auto* framed = static_cast<FramedWindow*>(self);
        ++framed->draws;
        framed->surfaceType = cairo_surface_get_type(cairo_get_target(cr));
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_paint(cr);
        return TRUE;
    }
};

TEST(WindowFrames, FramesWaitForNoServerReplyWithoutAWindowManager)
{
    REQUIRE_GUI();
    FramedWindow framed;
    ASSERT_TRUE(framed.DrawFrames(3)) << "the window drew no frames";
    const int before = gPropertyReads.load();
    ASSERT_TRUE(framed.DrawFrames(20));
    EXPECT_EQ(gPropertyReads.load() - before, 0) << "property reads (server round trips) over 20 frames";
}

TEST(WindowFrames, FramesAreDrawnInTheProgramsMemory)
{
    REQUIRE_GUI();
    FramedWindow framed;
    ASSERT_TRUE(framed.DrawFrames(2)) << "the window drew no frames";
    EXPECT_EQ(framed.surfaceType, CAIRO_SURFACE_TYPE_IMAGE)
        << "a frame painted on a surface of kind " << int(framed.surfaceType) << " (the X server draws it)";
}

} // namespace
