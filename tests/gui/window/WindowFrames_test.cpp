// What each frame of a shown window costs outside the drawing: no wait for
// the X server per frame when no window manager paces frames (the test
// display has none), and frames drawn in the program's memory, the server
// handed only the result, on memory it touched before.
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <vector>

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
    explicit FramedWindow(int width = 320, int height = 200)
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        area = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(window), area);
        g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
        gtk_widget_show_all(window);
        g_signal_connect(gdk_window_get_frame_clock(gtk_widget_get_window(window)), "before-paint",
                         G_CALLBACK(OnBeforePaint), this);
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
    // Pages first touched between the last frame's start and its drawing:
    // those of the frame's image.
    long imageFaults = 0;

private:
    static long Faults()
    {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }
    static void OnBeforePaint(GdkFrameClock*, gpointer self)
    {
        static_cast<FramedWindow*>(self)->faultsAtFrame = Faults();
    }
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
    {
        auto* framed = static_cast<FramedWindow*>(self);
        framed->imageFaults = Faults() - framed->faultsAtFrame;
        ++framed->draws;
        framed->surfaceType = cairo_surface_get_type(cairo_get_target(cr));
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_paint(cr);
        return TRUE;
    }
    long faultsAtFrame = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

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

// Many small allocations between two whole frames (an import's) would take
// the memory the first frame's image was freed to, and the second frame's
// image would land on pages never touched, each a fault in that one frame.
TEST(WindowFrames, AWholeFrameAfterManySmallAllocationsDrawsOnTouchedMemory)
{
    REQUIRE_GUI();
    if (kSanitizedAllocator)
        GTEST_SKIP() << "the sanitizer's allocator sets freed memory aside";
    constexpr int kWidth = 1000;
    constexpr int kHeight = 800;
    constexpr long kImagePages = kWidth * kHeight * 4 / 4096;
    FramedWindow framed(kWidth, kHeight);
    // What the window keeps for its frames is touched on idle turns, between
    // frames.
    for (int frame = 0; frame < 100 && (frame < 2 || framed.imageFaults >= kImagePages / 10); ++frame)
        ASSERT_TRUE(framed.DrawFrames(1));
    ASSERT_LT(framed.imageFaults, kImagePages / 10) << "new pages touched by each of 100 whole frames";

    std::vector<std::unique_ptr<char[]>> smalls;
    for (long i = 0; i < kImagePages * 4096 * 3 / 64; ++i)
        smalls.emplace_back(new char[48]);
    ASSERT_TRUE(framed.DrawFrames(1));
    EXPECT_LT(framed.imageFaults, kImagePages / 10)
        << "pages first touched by a " << kImagePages << "-page frame after the small allocations";
}

} // namespace
