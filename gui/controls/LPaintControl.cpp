#include "LPaintControl.h"

#include "LKeyboardFocus.h"
#include "LPaintBackground.h"
#include "EventLoop.h"
#include "LControlLookup.h"
#include "LThread.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

using platform::EventLoop;
using platform::LoopEvent;
using platform::LoopPriority;

namespace {

constexpr uint32_t kEventRepaint = platform::FourCC("PaiU");
constexpr const char* kTagPaintControl = "PaiN";
constexpr double kHalfPixel = 0.5;
constexpr float kDimmedAlpha = 0.5f;

// What has been asked of one control since its event was posted.
struct PendingRepaint {
    bool whole = false;
    bool now = false;
    bool postedHigh = false;
    bool deferred = false; // waits for another control's repaint (no event posted)
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Registry {
    std::mutex lock; // guards pending and the handle counter (any thread)
    std::unordered_map<LPaintControlHandle, PendingRepaint> pending;
    LPaintControlHandle nextHandle = 1;
    std::unordered_map<LPaintControlHandle, LPaintControl*> live; // main thread
    bool handlerInstalled = false;
    // Controls whose repaint waits for the next one the window makes anyway
    // (main thread), and the timer that paints them should none come.
    std::vector<LPaintControlHandle> deferred;
    unsigned deferredTimer = 0;
};

Registry& TheRegistry()
{
    static auto* registry = new Registry;
    return *registry;
}

// Takes a control's folded request; false when there is none (or, with
// onlyDeferred, when it is not one that waits for another repaint).
bool TakePending(LPaintControlHandle handle, bool onlyDeferred, PendingRepaint& request)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.pending.find(handle);
    if (it == registry.pending.end() || (onlyDeferred && !it->second.deferred))
        return false;
    request = it->second;
    registry.pending.erase(it);
    return true;
}

// Marks what was asked and, for UpdateNow, renders at once.
void Invalidate(LPaintControlHandle handle, const PendingRepaint& request)
{
    Registry& registry = TheRegistry();
    auto live = registry.live.find(handle);
    if (live == registry.live.end())
        return;
    GtkWidget* view = live->second->GetView();
    if (view == nullptr)
        return;
    if (request.whole)
        gtk_widget_queue_draw(view);
    else
        gtk_widget_queue_draw_area(view, request.left, request.top, request.right - request.left,
                                   request.bottom - request.top);
    if (request.now) {
        if (GdkWindow* window = gtk_widget_get_window(view)) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gdk_window_process_updates(window, TRUE);
            G_GNUC_END_IGNORE_DEPRECATIONS
        }
    }
}

// The deferred repaints join whatever the window draws next.
void FlushDeferred()
{
    Registry& registry = TheRegistry();
    if (registry.deferred.empty())
        return;
    std::vector<LPaintControlHandle> handles;
    handles.swap(registry.deferred);
    if (registry.deferredTimer != 0) {
        EventLoop::Main().RemoveSource(registry.deferredTimer);
        registry.deferredTimer = 0;
    }
    for (LPaintControlHandle handle : handles) {
        PendingRepaint request;
        if (TakePending(handle, true, request))
            Invalidate(handle, request);
    }
}

// Serves one folded request, and with it the repaints that wait for one.
bool ServeRepaint(const LoopEvent& event)
{
    const auto handle = static_cast<LPaintControlHandle>(event.value);
    PendingRepaint request;
    // None: already served by an earlier event of the same control.
    if (TakePending(handle, false, request))
        Invalidate(handle, request);
    FlushDeferred();
    return true;
}

void InstallRepaintHandler()
{
    Registry& registry = TheRegistry();
    if (registry.handlerInstalled)
        return;
    registry.handlerInstalled = true;
    EventLoop::Main().AddHandler(kEventClassCommand, kEventRepaint, ServeRepaint);
    // Commands from a paint control's view go to the control.
    gPaintControlCommandHook = [](void* control, int id) {
        LPaintControl* paint = LPaintControl::GetThisProperty(static_cast<GtkWidget*>(control));
        if (paint == nullptr || !paint->IsBound())
            return false;
        paint->PaintControlCommand(id, 0);
        return true;
    };
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
{
    static_cast<LPaintControl*>(self)->Draw(cr);
    return FALSE;
}

// The picture a control on its own window is drawn into, kept on its view
// from one draw to the next: a fresh one for every draw was fresh memory to
// fault in and clear, for each such control at every repaint of the window.
// It spans the view in the display's pixels and goes when the view's size
// changes, when the view leaves the display and with the view.
struct KeptPicture {
    cairo_surface_t* surface = nullptr;
    bool copied = false; // made as the display keeps its pixels
};

constexpr const char* kTagPicture = "PaiK";

void DropPicture(GtkWidget* view)
{
    g_object_set_data(G_OBJECT(view), kTagPicture, nullptr);
}

// The view's picture of width x height display pixels, made again unless
// the one kept has that size and kind. Over an opaque face every pixel of the
// picture ends opaque: then (copied) it is made as the display keeps its
// pixels, in memory the display reads itself, and copied there, which gives
// the very pixels blending it would without the display composing it (nor a
// copy of it sent). A picture the display cannot read in place is blended
// (copied is then false): Cairo copies such a picture of the display's format
// wrongly where the display could have shared memory.
cairo_surface_t* PictureOf(GtkWidget* view, cairo_surface_t* target, bool& copied, int width, int height)
{
    auto* kept = static_cast<KeptPicture*>(g_object_get_data(G_OBJECT(view), kTagPicture));
    if (kept != nullptr && kept->copied == copied && cairo_image_surface_get_width(kept->surface) == width &&
        cairo_image_surface_get_height(kept->surface) == height)
        return kept->surface;
    auto* made = new KeptPicture;
    if (copied) {
        made->surface = cairo_surface_create_similar_image(target, CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_get_device(made->surface) == nullptr) {
            cairo_surface_destroy(made->surface);
            made->surface = nullptr;
        }
    }
    made->copied = copied = made->surface != nullptr;
    if (made->surface == nullptr)
        made->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    g_object_set_data_full(G_OBJECT(view), kTagPicture, made, [](gpointer data) {
        auto* picture = static_cast<KeptPicture*>(data);
        cairo_surface_destroy(picture->surface);
        delete picture;
    });
    return made->surface;
}

void OnSizeAllocate(GtkWidget* view, GdkRectangle*, gpointer self)
{
    auto* control = static_cast<LPaintControl*>(self);
    const int width = control->GetWidth(), height = control->GetHeight();
    control->UpdateSize();
    if (width != control->GetWidth() || height != control->GetHeight())
        DropPicture(view);
    control->EvSize();
}

// Dimming follows the window's activation and the view's enabled state.
void OnStateFlagsChanged(GtkWidget* view, GtkStateFlags previous, gpointer self)
{
    const GtkStateFlags watched = GtkStateFlags(GTK_STATE_FLAG_BACKDROP | GTK_STATE_FLAG_INSENSITIVE);
    if (((gtk_widget_get_state_flags(view) ^ previous) & watched) != 0)
        static_cast<LPaintControl*>(self)->Update();
}

// Keyboard focus moving through the window: a control that has the focus
// gives it up, one that can take it takes it; either way it is drawn again
// with its new look.
gboolean OnFocusMove(GtkWidget* view, GtkDirectionType, gpointer self)
{
    if (gtk_widget_is_focus(view)) {
        GtkWidget* top = gtk_widget_get_toplevel(view);
        if (GTK_IS_WINDOW(top))
            gtk_window_set_focus(GTK_WINDOW(top), nullptr);
        static_cast<LPaintControl*>(self)->Update();
        // The toolkit's own answer would take the focus straight back.
        g_signal_stop_emission_by_name(view, "focus");
        return FALSE;
    }
    if (!gtk_widget_get_can_focus(view))
        return FALSE;
    gtk_widget_grab_focus(view);
    static_cast<LPaintControl*>(self)->Update();
    return TRUE;
}

void OnMapChanged(GtkWidget* view, gpointer self)
{
    static_cast<LPaintControl*>(self)->EvShow(gtk_widget_get_mapped(view));
}

// A view with a window of its own (a drawing area) gets a display window.
void MakeWindowNative(GtkWidget* view, gpointer = nullptr)
{
    GdkWindow* window = gtk_widget_get_has_window(view) ? gtk_widget_get_window(view) : nullptr;
    if (window != nullptr)
        gdk_window_ensure_native(window);
}

void OnViewDestroyed(GtkWidget*, gpointer self)
{
    static_cast<LPaintControl*>(self)->DestroyPaintControl();
}

// The rounded clip inset by one pixel.
void ClipRounded(cairo_t* cr, int w, int h, int r)
{
    cairo_new_path(cr);
    cairo_move_to(cr, 1 + r, 1);
    cairo_line_to(cr, w - 1 - r, 1);
    cairo_arc(cr, w - 1 - r, 1 + r, r, -M_PI / 2, 0);
    cairo_line_to(cr, w - 1, h - 1 - r);
    cairo_arc(cr, w - 1 - r, h - 1 - r, r, 0, M_PI / 2);
    cairo_line_to(cr, 1 + r, h - 1);
    cairo_arc(cr, 1 + r, h - 1 - r, r, M_PI / 2, M_PI);
    cairo_line_to(cr, 1, 1 + r);
    cairo_arc(cr, 1 + r, 1 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_clip(cr);
}

// Whether the window's own face, as the toolkit renders it, is opaque over
// a view's rectangle. Rendered and looked at once per place, size, state and
// style of the window (a view's frames ask every time they are drawn).
struct FaceLook {
    GtkWidget* top = nullptr;
    int x = 0, y = 0, width = 0, height = 0, topWidth = 0, topHeight = 0;
    GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
    guint generation = 0;
    bool opaque = false;
};

constexpr const char* kTagFaceLook = "PaiF";
constexpr const char* kTagFaceGeneration = "PaiG";

guint FaceGeneration(GtkWidget* top)
{
    if (g_object_get_data(G_OBJECT(top), kTagFaceGeneration) == nullptr) {
        g_object_set_data(G_OBJECT(top), kTagFaceGeneration, GUINT_TO_POINTER(1));
        g_signal_connect(top, "style-updated", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                             const guint n = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(w), kTagFaceGeneration));
                             g_object_set_data(G_OBJECT(w), kTagFaceGeneration, GUINT_TO_POINTER(n + 1));
                         }),
                         nullptr);
    }
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(top), kTagFaceGeneration));
}

bool RenderedFaceIsOpaque(GtkWidget* top, int x, int y, int width, int height)
{
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(probe);
    gtk_render_background(gtk_widget_get_style_context(top), cr, -x, -y, gtk_widget_get_allocated_width(top),
                          gtk_widget_get_allocated_height(top));
    cairo_destroy(cr);
    cairo_surface_flush(probe);
    bool opaque = cairo_surface_status(probe) == CAIRO_STATUS_SUCCESS;
    const unsigned char* data = cairo_image_surface_get_data(probe);
    const int stride = cairo_image_surface_get_stride(probe);
    for (int row = 0; opaque && row < height; ++row) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(row) * stride);
        for (int column = 0; column < width; ++column)
            if ((pixels[column] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    }
    cairo_surface_destroy(probe);
    return opaque;
}

bool IsWindowFaceOpaqueBehind(GtkWidget* view)
{
    GtkWidget* top = gtk_widget_get_toplevel(view);
    if (top == nullptr || !gtk_widget_is_toplevel(top))
        return false;
    FaceLook now;
    now.top = top;
    if (!gtk_widget_translate_coordinates(view, top, 0, 0, &now.x, &now.y))
        return false;
    now.width = gtk_widget_get_allocated_width(view);
    now.height = gtk_widget_get_allocated_height(view);
    now.topWidth = gtk_widget_get_allocated_width(top);
    now.topHeight = gtk_widget_get_allocated_height(top);
    if (now.width <= 0 || now.height <= 0)
        return false;
    now.state = gtk_widget_get_state_flags(top);
    now.generation = FaceGeneration(top);
    auto* seen = static_cast<FaceLook*>(g_object_get_data(G_OBJECT(view), kTagFaceLook));
    if (seen != nullptr && seen->top == now.top && seen->x == now.x && seen->y == now.y &&
        seen->width == now.width && seen->height == now.height && seen->topWidth == now.topWidth &&
        seen->topHeight == now.topHeight && seen->state == now.state && seen->generation == now.generation)
        return seen->opaque;
    now.opaque = RenderedFaceIsOpaque(top, now.x, now.y, now.width, now.height);
    if (seen == nullptr) {
        seen = new FaceLook;
        g_object_set_data_full(G_OBJECT(view), kTagFaceLook, seen,
                               [](gpointer look) { delete static_cast<FaceLook*>(look); });
    }
    *seen = now;
    return now.opaque;
}

} // namespace

LPaintControl::~LPaintControl()
{
    DestroyPaintControl();
}

bool LPaintControl::Init(LWindow& window, int id)
{
    GtkWidget* view = LFindControlById(window.GetRootView(), id);
    return view != nullptr && InitOnView(window, view);
}

bool LPaintControl::InitOnView(LWindow& window, GtkWidget* view)
{
    DestroyPaintControl();
    InstallRepaintHandler();
    Registry& registry = TheRegistry();
    LPaintControlHandle h = 0;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        h = registry.nextHandle++;
    }
    pOwner = &window;
    pView = view;
    registry.live[h] = this;
    handle.store(h);
    g_object_set_data(G_OBJECT(view), kTagPaintControl, this);
    viewSignals[0] = g_signal_connect(view, "draw", G_CALLBACK(OnDraw), this);
    viewSignals[1] = g_signal_connect(view, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
    viewSignals[2] = g_signal_connect(view, "state-flags-changed", G_CALLBACK(OnStateFlagsChanged), this);
    viewSignals[3] = g_signal_connect(view, "map", G_CALLBACK(OnMapChanged), this);
    viewSignals[4] = g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), this);
    viewSignals[5] = g_signal_connect(view, "focus", G_CALLBACK(OnFocusMove), this);
    UpdateSize();
    _MouseCaptureInit(window, view);
    if (bTakesKeyboardFocus)
        LControlSteppedByKeys(view, [](GtkWidget* focused, LStepKey step) {
            LPaintControl* control = GetThisProperty(focused);
            return control != nullptr && control->EvStepKey(step);
        });
    return true;
}

void LPaintControl::DestroyPaintControl()
{
    const LPaintControlHandle h = handle.exchange(0);
    if (h != 0) {
        Registry& registry = TheRegistry();
        registry.live.erase(h);
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.pending.erase(h);
    }
    if (pView != nullptr) {
        for (unsigned long& id : viewSignals) {
            if (id != 0)
                g_signal_handler_disconnect(pView, id);
            id = 0;
        }
        if (g_object_get_data(G_OBJECT(pView), kTagPaintControl) == this)
            g_object_set_data(G_OBJECT(pView), kTagPaintControl, nullptr);
    }
    MouseCaptureUnbind();
    if (pView != nullptr)
        DropPicture(pView);
    bOwnWindow = false;
    pView = nullptr;
    pOwner = nullptr;
    iWidth = iHeight = 0;
}

LPaintControl* LPaintControl::FromHandle(LPaintControlHandle h)
{
    Registry& registry = TheRegistry();
    auto it = registry.live.find(h);
    return it == registry.live.end() ? nullptr : it->second;
}

LPaintControl* LPaintControl::GetThisProperty(GtkWidget* view)
{
    return view == nullptr ? nullptr : static_cast<LPaintControl*>(g_object_get_data(G_OBJECT(view), kTagPaintControl));
}

void LPaintControl::UpdateSize()
{
    if (pView == nullptr) {
        iWidth = iHeight = 0;
        return;
    }
    GtkWidget* measured = pView;
    if (bSizeFromSuperview && gtk_widget_get_parent(pView) != nullptr)
        measured = gtk_widget_get_parent(pView);
    iWidth = gtk_widget_get_allocated_width(measured);
    iHeight = gtk_widget_get_allocated_height(measured);
}

void LPaintControl::PostRequest(bool whole, bool now, int x, int y, int width, int height)
{
    const LPaintControlHandle h = handle.load();
    if (h == 0)
        return;
    Registry& registry = TheRegistry();
    bool post = false;
    bool postHigh = false;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        auto [it, fresh] = registry.pending.try_emplace(h);
        PendingRepaint& p = it->second;
        if (fresh) {
            p.whole = whole;
            p.left = x, p.top = y, p.right = x + width, p.bottom = y + height;
            post = true;
        } else if (p.deferred) {
            // It waited for another repaint; now it asks for its own.
            p.deferred = false;
            post = true;
        }
        if (!fresh && !p.whole) {
            if (whole) {
                p.whole = true;
            } else {
                p.left = std::min(p.left, x);
                p.top = std::min(p.top, y);
                p.right = std::max(p.right, x + width);
                p.bottom = std::max(p.bottom, y + height);
            }
        }
        if (now) {
            p.now = true;
            // A request already waiting at standard priority is overtaken.
            postHigh = !p.postedHigh;
            p.postedHigh = true;
        }
    }
    if (post || postHigh) {
        LoopEvent event;
        event.eventClass = kEventClassCommand;
        event.kind = kEventRepaint;
        event.value = int64_t(h);
        EventLoop::Main().Post(event, postHigh ? LoopPriority::High : LoopPriority::Standard);
    }
}

void LPaintControl::PaintOnOwnWindow()
{
    if (pView == nullptr || bOwnWindow)
        return;
    bOwnWindow = true;
    viewSignals[6] = g_signal_connect_after(pView, "realize", G_CALLBACK(MakeWindowNative), nullptr);
    // The picture may be the display's memory: it goes with the display window.
    g_signal_connect(pView, "unrealize", G_CALLBACK(+[](GtkWidget* view, gpointer) { DropPicture(view); }), nullptr);
    if (gtk_widget_get_realized(pView))
        MakeWindowNative(pView);
}

bool LPaintControl::IsBehindOpaque() const
{
    int depth = 0;
    for (GtkWidget* up = gtk_widget_get_parent(pView); up != nullptr && depth < 16; up = gtk_widget_get_parent(up)) {
        if (const LPaintBackground* background = LPaintBackground::OfView(up)) {
            if (background->IsOpaque())
                return true;
            ++depth;
        }
    }
    return IsWindowFaceOpaqueBehind(pView);
}

void LPaintControl::PaintWhatIsBehind(cairo_t* cr)
{
    // The panes' backgrounds from the view out to the first that covers its
    // whole pane, painted outermost first; the window's own face when none does.
    GtkWidget* layers[16];
    int count = 0;
    bool covered = false;
    for (GtkWidget* up = gtk_widget_get_parent(pView); up != nullptr && count < 16; up = gtk_widget_get_parent(up)) {
        if (const LPaintBackground* background = LPaintBackground::OfView(up)) {
            layers[count++] = up;
            if (background->IsOpaque()) {
                covered = true;
                break;
            }
        }
    }
    GtkWidget* top = gtk_widget_get_toplevel(pView);
    if (!covered && top != nullptr) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(pView, top, 0, 0, &x, &y);
        gtk_render_background(gtk_widget_get_style_context(top), cr, -x, -y, gtk_widget_get_allocated_width(top),
                              gtk_widget_get_allocated_height(top));
    }
    while (count > 0) {
        GtkWidget* pane = layers[--count];
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(pView, pane, 0, 0, &x, &y))
            continue;
        cairo_save(cr);
        cairo_translate(cr, -x, -y);
        cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(pane), gtk_widget_get_allocated_height(pane));
        cairo_clip(cr);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_translate(cr, kHalfPixel, kHalfPixel);
        LPaintContext context(cr, pane, float(x1), float(y1), float(x2 - x1), float(y2 - y1));
        LPaintBackground::OfView(pane)->PaintSubBackground(context);
        cairo_restore(cr);
    }
}

void LPaintControl::Update()
{
    PostRequest(true, false, 0, 0, 0, 0);
}

void LPaintControl::UpdateWithNextFrame(int x, int y, int width, int height)
{
    const LPaintControlHandle h = handle.load();
    if (h == 0)
        return;
    if (!LIsMainThread()) {
        Update(x, y, width, height);
        return;
    }
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        auto [it, fresh] = registry.pending.try_emplace(h);
        PendingRepaint& p = it->second;
        if (!fresh) {
            // Already on its way (or waiting): the area joins it.
            if (!p.whole) {
                p.left = std::min(p.left, x);
                p.top = std::min(p.top, y);
                p.right = std::max(p.right, x + width);
                p.bottom = std::max(p.bottom, y + height);
            }
            return;
        }
        p.deferred = true;
        p.left = x, p.top = y, p.right = x + width, p.bottom = y + height;
    }
    registry.deferred.push_back(h);
    if (registry.deferredTimer == 0)
        registry.deferredTimer = EventLoop::Main().AddTimer(kNextFrameWaitMs, [] {
            TheRegistry().deferredTimer = 0;
            FlushDeferred();
        });
}

void LPaintControl::Update(int x, int y, int width, int height)
{
    PostRequest(false, false, x, y, width, height);
}

void LPaintControl::UpdateNow()
{
    PostRequest(true, true, 0, 0, 0, 0);
}

void LPaintControl::UpdateNow(int x, int y, int width, int height)
{
    PostRequest(false, true, x, y, width, height);
}

void LPaintControl::PostParentInterWinMessage(int id, long a, long b)
{
    if (pOwner != nullptr)
        pOwner->PostInterWinMessage(id, a, b);
}

long LPaintControl::SendParentInterWinMessage(int id, long a, long b)
{
    if (pOwner == nullptr)
        return 0;
    pOwner->SendInterWinMessage(id, a, b);
    return 0;
}

bool LPaintControl::IsControlEnabled() const
{
    return pView == nullptr || gtk_widget_is_sensitive(pView);
}

bool LPaintControl::IsDimmed() const
{
    const GtkStateFlags flags = gtk_widget_get_state_flags(pView);
    return (flags & (GTK_STATE_FLAG_BACKDROP | GTK_STATE_FLAG_INSENSITIVE)) != 0;
}

void LPaintControl::Draw(cairo_t* cr)
{
    if (pView == nullptr)
        return;
    // Every control on its own window is drawn through a picture, opaque
    // ones too: a picture of our own copied onto the window itself is lost
    // where the display has shared memory (nothing of it reaches the screen).
    GdkDrawingContext* drawing = bOwnWindow ? gdk_cairo_get_drawing_context(cr) : nullptr;
    if (drawing == nullptr || gdk_drawing_context_get_window(drawing) != gtk_widget_get_window(pView)) {
        DrawOn(cr);
        return;
    }
    // On its own window: what the window shows behind it is painted first,
    // and all of it is drawn here into a picture of the area sent as one
    // (on the display's own surface every path and gradient would be
    // rasterized by the display server, which costs it far more).
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int left = int(std::floor(x1)), top = int(std::floor(y1));
    const int width = int(std::ceil(x2)) - left, height = int(std::ceil(y2)) - top;
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* target = cairo_get_target(cr);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    const int pictureWidth = int(std::ceil(width * scaleX)), pictureHeight = int(std::ceil(height * scaleY));
    const bool painted = pOwner == nullptr || pOwner->IsWindowVisible();
    const bool opaque = painted && IsOpaque();
    bool copied = cairo_surface_get_content(target) == CAIRO_CONTENT_COLOR && (opaque || IsBehindOpaque());
    // The kept picture spans the view from its corner; an area outside it
    // (none the toolkit asks for) gets a picture of its own.
    const int viewWidth = std::max(gtk_widget_get_allocated_width(pView), left + width);
    const int viewHeight = std::max(gtk_widget_get_allocated_height(pView), top + height);
    const bool kept = left >= 0 && top >= 0;
    cairo_surface_t* picture = nullptr;
    if (kept) {
        picture = PictureOf(pView, target, copied, int(std::ceil(viewWidth * scaleX)),
                            int(std::ceil(viewHeight * scaleY)));
        cairo_surface_set_device_scale(picture, scaleX, scaleY);
        cairo_surface_set_device_offset(picture, 0, 0);
    } else {
        copied = false;
        picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pictureWidth, pictureHeight);
        cairo_surface_set_device_scale(picture, scaleX, scaleY);
        cairo_surface_set_device_offset(picture, -left * scaleX, -top * scaleY);
    }
    cairo_t* into = cairo_create(picture);
    cairo_rectangle(into, left, top, width, height);
    cairo_clip(into);
    if (kept) {
        // What the last draw left in the area goes: a picture starts clear.
        cairo_set_operator(into, CAIRO_OPERATOR_CLEAR);
        cairo_paint(into);
        cairo_set_operator(into, CAIRO_OPERATOR_OVER);
    }
    // A view that paints over all of itself hides what is behind it, unless
    // dimmed, rounded or not painted at all.
    const bool hides = opaque || (painted && CoversItself() && !(bDimWhenInactive && IsDimmed()) && iCornerRadius == 0);
    if (!hides)
        PaintWhatIsBehind(into);
    DrawOn(into);
    cairo_destroy(into);
    cairo_save(cr);
    if (copied)
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!kept)
        cairo_surface_destroy(picture);
}

void LPaintControl::DrawOn(cairo_t* cr)
{
    // The context's area is what needs drawing (the exposed part's bounding
    // box); painters lay their pictures and texts out in the whole control.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_save(cr);
    cairo_translate(cr, kHalfPixel, kHalfPixel);
    LPaintContext context(cr, pView, float(x1 - iDrawOriginX), float(y1 - iDrawOriginY), float(x2 - x1),
                          float(y2 - y1));
    EvPaint(context);
    cairo_restore(cr);
}

void LPaintControl::EvPaint(LPaintContext& context)
{
    if (pView == nullptr)
        return;
    if (pOwner != nullptr && !pOwner->IsWindowVisible())
        return;
    if (bDimWhenInactive && IsDimmed())
        context.fAlpha = kDimmedAlpha;
    if (iCornerRadius != 0)
        ClipRounded(context.pContext, gtk_widget_get_allocated_width(pView), gtk_widget_get_allocated_height(pView),
                    iCornerRadius);
    Paint(context);
}
