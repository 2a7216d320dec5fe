#include "LWindowFrames.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace {

#ifdef GDK_WINDOWING_X11

bool gInstalled = false;
cairo_font_options_t* gServerFontOptions = nullptr;

// Whether the window manager of the moment tells when a frame reached the
// screen; without one, the answer costs a wait for the server.
bool ManagerAnswersFrames(GdkScreen* screen)
{
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN"));
}

void PaceWindow(GtkWidget* widget, bool answered)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window != nullptr && GDK_IS_X11_WINDOW(window))
        gdk_x11_window_set_frame_sync_enabled(window, answered);
}

void OnManagerChanged(GdkScreen* screen, gpointer)
{
    const bool answered = ManagerAnswersFrames(screen);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (gtk_widget_get_realized(GTK_WIDGET(w->data)) && gtk_widget_get_screen(GTK_WIDGET(w->data)) == screen)
            PaceWindow(GTK_WIDGET(w->data), answered);
    g_list_free(windows);
}

bool RendersImages()
{
    const char* rendering = std::getenv("GDK_RENDERING");
    return rendering != nullptr && std::string_view(rendering) == "image";
}

// A block the size of a window's whole frame, held between its frames and
// handed back to malloc just as GDK paints, so that a whole frame's image
// takes memory already touched: after many small allocations (an import's)
// it would otherwise land on untouched heap pages, whose first touch costs
// tens of milliseconds in that one frame. A new block is touched a slice
// per idle turn.
struct FrameMemory {
    void* block = nullptr;
    const void* held = nullptr; // where the block was last, to know it again
    std::size_t size = 0;
    std::size_t touched = 0;
    guint toucher = 0;
};

constexpr const char* kFrameMemoryKey = "vorn-frame-memory";
constexpr std::size_t kPage = 4096;
constexpr std::size_t kTouchSlice = 256 << 10;

void FreeFrameMemory(gpointer data)
{
    auto* memory = static_cast<FrameMemory*>(data);
    if (memory->toucher != 0)
        g_source_remove(memory->toucher);
    std::free(memory->block);
    delete memory;
}

// The block for a window's frames; 0 when none is worth keeping: the program
// has malloc map blocks of 8 MiB and more on their own, and such an image
// gets fresh pages whatever was freed before it.
std::size_t FrameBytes(GdkWindow* window)
{
    constexpr std::size_t kMappedFrom = 8 << 20;
    constexpr std::size_t kSpare = 64 << 10; // for small blocks taken out of it while painting
    const auto scale = static_cast<std::size_t>(gdk_window_get_scale_factor(window));
    const auto width = static_cast<std::size_t>(gdk_window_get_width(window)) * scale;
    const auto height = static_cast<std::size_t>(gdk_window_get_height(window)) * scale;
    const std::size_t image = width * height * 4;
    return image < kMappedFrom ? std::min(image + kSpare, kMappedFrom - kPage) : 0;
}

gboolean TouchFrameMemory(gpointer data)
{
    auto* memory = static_cast<FrameMemory*>(data);
    if (memory->block == nullptr || memory->touched >= memory->size) {
        memory->toucher = 0;
        return G_SOURCE_REMOVE;
    }
    volatile char* bytes = static_cast<char*>(memory->block);
    const std::size_t end = std::min(memory->size, memory->touched + kTouchSlice);
    for (std::size_t at = memory->touched; at < end; at += kPage)
        bytes[at] = 0;
    memory->touched = end;
    return G_SOURCE_CONTINUE;
}

// The clock's "paint", before GDK's own handler paints the window: the block
// goes back now, not earlier, so that the frame's layout takes none of it.
gboolean OnPaint(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* clock = static_cast<GObject*>(g_value_get_object(&values[0]));
    auto* memory = clock != nullptr ? static_cast<FrameMemory*>(g_object_get_data(clock, kFrameMemoryKey)) : nullptr;
    if (memory != nullptr && memory->block != nullptr) {
        std::free(memory->block);
        memory->block = nullptr;
    }
    return TRUE; // stays installed
}

// The frame's image was just freed: a block of its size is mostly the same
// memory again.
void OnAfterPaint(GdkFrameClock* clock, gpointer data)
{
    auto* memory = static_cast<FrameMemory*>(g_object_get_data(G_OBJECT(clock), kFrameMemoryKey));
    if (memory == nullptr)
        return;
    const std::size_t size = FrameBytes(GDK_WINDOW(data));
    if (memory->block != nullptr && memory->size == size)
        return;
    std::free(memory->block);
    memory->block = size != 0 ? std::malloc(size) : nullptr;
    if (memory->block != memory->held || memory->size != size)
        memory->touched = 0;
    memory->held = memory->block;
    memory->size = size;
    if (memory->block != nullptr && memory->touched < size && memory->toucher == 0)
        memory->toucher = g_idle_add_full(G_PRIORITY_LOW, TouchFrameMemory, memory, nullptr);
}

void KeepFrameMemory(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkFrameClock* clock = window != nullptr ? gdk_window_get_frame_clock(window) : nullptr;
    if (clock == nullptr || g_object_get_data(G_OBJECT(clock), kFrameMemoryKey) != nullptr)
        return;
    static const bool kHooked = [] {
        g_signal_add_emission_hook(g_signal_lookup("paint", GDK_TYPE_FRAME_CLOCK), 0, OnPaint, nullptr, nullptr);
        return true;
    }();
    (void)kHooked;
    g_object_set_data_full(G_OBJECT(clock), kFrameMemoryKey, new FrameMemory, FreeFrameMemory);
    g_signal_connect_object(clock, "after-paint", G_CALLBACK(OnAfterPaint), window, static_cast<GConnectFlags>(0));
}

// Every widget's "map": a top-level window is realised by now.
gboolean OnMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (object == nullptr || !GTK_IS_WINDOW(object))
        return TRUE;
    GtkWidget* widget = GTK_WIDGET(object);
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return TRUE;
    PaceWindow(widget, ManagerAnswersFrames(screen));
    if (RendersImages())
        KeepFrameMemory(widget);
    return TRUE; // stays installed
}

// The font options a surface of the server's would have had (from the X
// resources), read once.
const cairo_font_options_t* ServerFontOptions(GdkScreen* screen)
{
    if (gServerFontOptions != nullptr)
        return gServerFontOptions;
    Display* display = GDK_SCREEN_XDISPLAY(screen);
    Screen* xscreen = gdk_x11_screen_get_xscreen(screen);
    cairo_surface_t* probe = cairo_xlib_surface_create(display, RootWindowOfScreen(xscreen),
                                                       DefaultVisualOfScreen(xscreen), 1, 1);
    gServerFontOptions = cairo_font_options_create();
    cairo_surface_get_font_options(probe, gServerFontOptions);
    cairo_surface_destroy(probe);
    return gServerFontOptions;
}

// The screen's font options: what the desktop sets, the X resources' for
// the rest. Again whenever the toolkit sets them anew.
void FillScreenFontOptions(GdkScreen* screen)
{
    cairo_font_options_t* options = cairo_font_options_copy(ServerFontOptions(screen));
    if (const cairo_font_options_t* set = gdk_screen_get_font_options(screen))
        cairo_font_options_merge(options, set);
    const cairo_font_options_t* now = gdk_screen_get_font_options(screen);
    if (now == nullptr || !cairo_font_options_equal(options, now))
        gdk_screen_set_font_options(screen, options);
    cairo_font_options_destroy(options);
}

void OnFontOptionsSet(GdkScreen* screen, GParamSpec*, gpointer)
{
    FillScreenFontOptions(screen);
}

#endif

} // namespace

void LWindowFramesPrepare()
{
#ifdef GDK_WINDOWING_X11
    setenv("GDK_RENDERING", "image", 0);
#endif
}

void LWindowFramesInstall()
{
#ifdef GDK_WINDOWING_X11
    if (gInstalled)
        return;
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return;
    gInstalled = true;
    g_signal_connect(screen, "window-manager-changed", G_CALLBACK(OnManagerChanged), nullptr);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMapped, nullptr, nullptr);
    if (RendersImages()) {
        FillScreenFontOptions(screen);
        g_signal_connect(screen, "notify::font-options", G_CALLBACK(OnFontOptionsSet), nullptr);
    }
#endif
}
