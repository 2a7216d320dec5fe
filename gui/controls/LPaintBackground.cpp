/*
 * Draws the background of a window's root view and then the child widgets on top of it.
 * PaintBackgroundInit hooks the view's draw, size and state signals to the object; size and state
 * changes lead to Update, which repaints a cached bitmap and queues a draw. The draw itself copies
 * that bitmap, or fills a plain colour directly, and only where no opaque child will cover it. The
 * recorded width and height tell whether the bitmap is out of date. The window is held by handle
 * and looked up at each use, so the code can tell when it is gone.
 */
#include "LPaintBackground.h"

#include "LGuiBrush.h"
#include "LImagePainter.h"
#include "LPaintControl.h"

#include <gtk/gtk.h>

#include <cmath>

namespace {

constexpr double kHalfPixel = 0.5;
constexpr const char* kTagBackground = "PaiB";

gboolean OnDraw(GtkWidget* view, cairo_t* cr, gpointer data)
{
    static_cast<LPaintBackground*>(data)->DrawRootView(view, cr);
    // TRUE ends the signal's emission, so the toolkit's own drawing of the container does not run
    // and DrawRootView has to draw the children itself.
    return TRUE;
}

void OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data)
{
    static_cast<LPaintBackground*>(data)->OnRootResized();
}

void OnStateFlags(GtkWidget* view, GtkStateFlags previous, gpointer data)
{
    const GtkStateFlags watched = GtkStateFlags(GTK_STATE_FLAG_BACKDROP | GTK_STATE_FLAG_INSENSITIVE);
    // The XOR leaves just the flags that changed. Going from BACKDROP to BACKDROP with PRELIGHT
    // gives PRELIGHT, which the mask drops, so moving the pointer over the view costs no repaint.
    if (((gtk_widget_get_state_flags(view) ^ previous) & watched) != 0)
        static_cast<LPaintBackground*>(data)->OnRootStateChanged();
}

struct PropagateDraw {
    GtkContainer* container;
    cairo_t* cr;
};

void DrawChild(GtkWidget* child, gpointer data)
{
    auto* p = static_cast<PropagateDraw*>(data);
    gtk_container_propagate_draw(p->container, child, p->cr);
}

// Whether a child draws every pixel of its allocation opaque now.
bool CoversItsPlace(GtkWidget* child)
{
    // A hidden or unmapped child paints nothing, so the background must show in its place.
    if (!gtk_widget_is_drawable(child))
        return false;
    if (const LPaintBackground* background = LPaintBackground::OfView(child))
        return background->IsOpaque();
    const LPaintControl* control = LPaintControl::GetThisProperty(child);
    return control != nullptr && control->IsBound() && control->GetView() == child && control->IsOpaque();
}

struct Uncovered {
    GtkWidget* view;
    cairo_region_t* region;
};

void TakeAwayCovered(GtkWidget* child, gpointer data)
{
    auto* u = static_cast<Uncovered*>(data);
    if (!CoversItsPlace(child))
        return;
    int x = 0, y = 0;
    // A child that can't be placed stays in the region: painting under it is only wasted work,
    // while a wrong subtraction would leave a hole.
    if (!gtk_widget_translate_coordinates(child, u->view, 0, 0, &x, &y))
        return;
    const cairo_rectangle_int_t place { x, y, gtk_widget_get_allocated_width(child),
                                        gtk_widget_get_allocated_height(child) };
    cairo_region_subtract_rectangle(u->region, &place);
}

// The part of the draw's clip that no opaque child covers; null when the
// clip is not a list of rectangles (then all of it is painted).
cairo_region_t* UncoveredClip(GtkWidget* view, cairo_t* cr)
{
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return nullptr;
    }
    cairo_region_t* region = cairo_region_create();
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        // Rounded outwards so that partly clipped pixels are painted too: x 10.4 with width 5.2
        // becomes 10 to 16, a width of 6.
        const int x1 = int(std::floor(r.x)), y1 = int(std::floor(r.y));
        const cairo_rectangle_int_t whole { x1, y1, int(std::ceil(r.x + r.width)) - x1,
                                            int(std::ceil(r.y + r.height)) - y1 };
        cairo_region_union_rectangle(region, &whole);
    }
    cairo_rectangle_list_destroy(clip);
    Uncovered uncovered { view, region };
    gtk_container_forall(GTK_CONTAINER(view), TakeAwayCovered, &uncovered);
    return region;
}

} // namespace

LPaintBackground::~LPaintBackground()
{
    PaintBackgroundDestroy();
}

LPaintBackground* LPaintBackground::OfView(GtkWidget* view)
{
    return view == nullptr ? nullptr : static_cast<LPaintBackground*>(g_object_get_data(G_OBJECT(view), kTagBackground));
}

// The setters only record the colours; the change reaches the screen through Update.
void LPaintBackground::SetBackgroundSolidColor(const LGuiColorRef& colour)
{
    kind = kKindSolid;
    solidColour = colour;
}

void LPaintBackground::SetBackgroundGradientHorizontal(const LGuiColorRef& left, const LGuiColorRef& right)
{
    kind = kKindGradientHorizontal;
    gradientLeft = left;
    gradientRight = right;
}

void LPaintBackground::PaintBackgroundInit(LWindow& window)
{
    // The handle comes first because ClientSize finds the window through it. The size is recorded
    // here but no bitmap is painted yet; Update does that.
    windowHandle = window.GetHandle();
    ClientSize(sizeWidth, sizeHeight);
    // A view already bound is not connected again, or each signal would be handled twice.
    if (pView != nullptr || window.GetRootView() == nullptr)
        return;
    pView = window.GetRootView();
    g_object_set_data(G_OBJECT(pView), kTagBackground, this);
    g_signal_connect(pView, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(pView, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
    g_signal_connect(pView, "state-flags-changed", G_CALLBACK(OnStateFlags), this);
}

void LPaintBackground::PaintBackgroundDestroy()
{
    // Only while the view is still the recorded window's.
    LWindow* window = LWindow::FromHandle(windowHandle);
    if (pView != nullptr && window != nullptr && window->GetRootView() == pView) {
        // One call drops all three handlers, as each was connected with this object as its data.
        // Left connected, they would call into a destroyed object.
        g_signal_handlers_disconnect_by_data(pView, this);
        // The tag is removed only if it is still this object's; another background may have been
        // bound to the view since.
        if (g_object_get_data(G_OBJECT(pView), kTagBackground) == this)
            g_object_set_data(G_OBJECT(pView), kTagBackground, nullptr);
    }
    pView = nullptr;
    windowHandle = 0;
}

// On false, width and height are left as the caller set them.
bool LPaintBackground::ClientSize(int& width, int& height) const
{
    LWindow* window = LWindow::FromHandle(windowHandle);
    if (window == nullptr)
        return false;
    window->GetClientSize(width, height);
    return true;
}

// Repaints even at an unchanged size, since the colours or the view's state may differ. An empty
// client area leaves the old bitmap and size in place.
void LPaintBackground::Update()
{
    int width = 0, height = 0;
    if (!ClientSize(width, height) || width < 1 || height < 1)
        return;
    sizeWidth = width;
    sizeHeight = height;
    PaintBackgroundBitmap(width, height);
    if (pView != nullptr)
        gtk_widget_queue_draw(pView);
}

// Queues no draw, because it is called from within one.
void LPaintBackground::UpdateIfResized()
{
    int width = 0, height = 0;
    if (!ClientSize(width, height) || (width == sizeWidth && height == sizeHeight))
        return;
    sizeWidth = width;
    sizeHeight = height;
    PaintBackgroundBitmap(width, height);
}

// With solidToo false a solid colour is skipped, as the base class fills it at draw time; the
// custom variant needs it in the bitmap, beneath its own painting.
void LPaintBackground::FillKind(LPaintContext& context, int width, int height, bool solidToo)
{
    if (kind == kKindGradientHorizontal)
        _FillRectGradient(context, gradientLeft, gradientRight, false, 0, 0, width, height);
    else if (kind == kKindSolid && solidToo)
        FillRect(context, LGuiSolidBrush(solidColour), 0, 0, width, height);
}

void LPaintBackground::PaintBackgroundBitmap(int width, int height)
{
    // A solid colour is filled directly.
    if (kind == kKindSolid)
        return;
    LImagePainter painter(cachedBitmap, width, height);
    FillKind(painter.GetContext(), width, height, false);
}

void LPaintBackgroundCustom::PaintBackgroundBitmap(int width, int height)
{
    LImagePainter painter(cachedBitmap, width, height);
    FillKind(painter.GetContext(), width, height, true);
    PaintBackground(painter.GetContext());
}

void LPaintBackground::CopyFromBitmap(LPaintContext& context)
{
    cairo_t* cr = context.pContext;
    cairo_surface_t* bitmap = cachedBitmap.GetSurface();
    if (cr == nullptr || bitmap == nullptr)
        return;
    // Pixel for pixel: the context's half-pixel offset is taken back.
    cairo_save(cr);
    cairo_translate(cr, -kHalfPixel, -kHalfPixel);
    cairo_rectangle(cr, context.fAreaX, context.fAreaY, context.fAreaWidth, context.fAreaHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, bitmap, 0, 0);
    // The filter belongs to the current source pattern, so it has to follow the call that sets the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void LPaintBackground::PaintSubBackground(LPaintContext& context)
{
    if (kind == kKindSolid) {
        FillRect(context, LGuiSolidBrush(solidColour), int(context.fAreaX), int(context.fAreaY),
                 int(context.fAreaWidth), int(context.fAreaHeight));
        return;
    }
    UpdateIfResized();
    CopyFromBitmap(context);
}

// Goes through the bitmap for a solid colour as well, because the custom painting exists only
// there.
void LPaintBackgroundCustom::PaintSubBackground(LPaintContext& context)
{
    UpdateIfResized();
    CopyFromBitmap(context);
}

void LPaintBackground::DrawRootView(GtkWidget* view, cairo_t* cr)
{
    // The toolkit's clip of a view grows to take in a child placed outside
    // it (a hidden part parked off the panel): the panel and its controls
    // keep to its own place, or its face covers the siblings drawn before it.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
    cairo_clip(cr);
    // This inner save confines the uncovered clip to the background. Without its restore before
    // the children are drawn, the opaque ones would be clipped away, their places being just what
    // was cut out.
    cairo_save(cr);
    // Only where no opaque child will paint over it.
    cairo_region_t* uncovered = UncoveredClip(view, cr);
    if (uncovered != nullptr) {
        cairo_new_path(cr);
        for (int i = 0, n = cairo_region_num_rectangles(uncovered); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(uncovered, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_clip(cr);
    }
    if (uncovered == nullptr || !cairo_region_is_empty(uncovered)) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Taken before the half-pixel shift, so the area is in the view's own pixels: in a 200
        // wide view with an opaque child over the left 60 at full height, it starts at 60 and is
        // 140 wide. Around scattered children it is only the bounding box, and the clip still
        // protects them.
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_translate(cr, kHalfPixel, kHalfPixel);
        LPaintContext context(cr, view, float(x1), float(y1), float(x2 - x1), float(y2 - y1));
        PaintSubBackground(context);
    }
    if (uncovered != nullptr)
        cairo_region_destroy(uncovered);
    cairo_restore(cr);
    // The controls on the background.
    PropagateDraw propagate { GTK_CONTAINER(view), cr };
    gtk_container_forall(GTK_CONTAINER(view), DrawChild, &propagate);
    cairo_restore(cr);
}

void LPaintBackground::OnRootResized()
{
    // The toolkit allocates again without a change of size as well.
    int width = 0, height = 0;
    if (ClientSize(width, height) && (width != sizeWidth || height != sizeHeight))
        Update();
}

// The size is usually unchanged here, so the test in OnRootResized would skip the repaint.
void LPaintBackground::OnRootStateChanged()
{
    Update();
}
