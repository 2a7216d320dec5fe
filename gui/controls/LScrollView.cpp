/*
 * Wraps a GTK scrolled window in a scroll view that keeps its own whole-pixel origin and content
 * size. Requests from the scroll bars and from ScrollToPixels meet in OnScrollTo, which clamps
 * them, stores the origin, sends control events and writes the result back to the adjustments.
 * Init comes first; a view made with a positive id then gets its content from EmbedSubControl. The
 * adjustments mirror the stored origin, and a flag keeps writing them from coming back as a scroll
 * request.
 */
#include "LScrollView.h"

#include "LControlLookup.h"
#include "LFixedView.h"
#include "LMouseHandler.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTagScrollView = "Thic";
constexpr uint32_t kTagScrolledHorizontally = platform::FourCC("Scrh");
constexpr uint32_t kTagScrolledVertically = platform::FourCC("Scrv");
constexpr int kNewContentSizePixels = 10;

// Returning TRUE ends the event here, so the scrolled window does not scroll; FALSE lets it scroll
// as usual. A disabled modal window swallows the wheel.
gboolean OnScrollEvent(GtkWidget* widget, GdkEvent* event, gpointer self)
{
    auto* view = static_cast<LScrollView*>(self);
    if (!view->bWheelScrolling) {
        // The owner's mouse handler takes the wheel instead.
        LMouseHandler::DispatchEvent(gtk_widget_get_toplevel(widget), event);
        return TRUE;
    }
    LWindow* window = view->pScrollWindow;
    if (window != nullptr && window->IsModal() && !window->IsWindowEnabled())
        return TRUE;
    return FALSE;
}

void OnValueChanged(GtkAdjustment*, gpointer self)
{
    static_cast<LScrollView*>(self)->OnAdjustmentValueChanged();
}

// The viewport sets its own line size whenever it is laid out.
void OnAdjustmentChanged(GtkAdjustment* adjustment, gpointer)
{
    // Setting the step emits "changed" again, which calls this handler once more; the comparison
    // ends that recursion.
    if (gtk_adjustment_get_step_increment(adjustment) != LScrollView::kLineSizePixels)
        gtk_adjustment_set_step_increment(adjustment, LScrollView::kLineSizePixels);
}

} // namespace

LScrollView::~LScrollView()
{
    Destroy();
}

// Limits an origin to 0 .. content - page. With content 500 and page 200, a request of 350 gives
// 300; content smaller than the page leaves only 0.
int LScrollView::ClampOrigin(int requested, int content, int page)
{
    if (requested <= 0)
        return 0;
    return std::min(requested, std::max(0, content - page));
}

bool LScrollView::Init(LWindow& window, int id)
{
    if (pScrollView != nullptr || window.GetRootView() == nullptr)
        return false;
    // An id of -1 stands for no id and may repeat; another id must not be in use in the window
    // already.
    if (id != -1 && LFindControlById(window.GetRootView(), id) != nullptr)
        return false;
    pScrollWindow = &window;
    pScrollView = gtk_scrolled_window_new(nullptr, nullptr);
    // Takes a reference of our own, so the widget outlives its removal from the parent in Destroy.
    g_object_ref_sink(pScrollView);
    // The two scroll flags are read here, so they have to be set before Init to choose the bars.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(pScrollView),
                                   bHorizontalScroll ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                   bVerticalScroll ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
    // Scroll bars that show while there is more to see: an overlay bar hides
    // until the pointer finds it, and with it the controls below the fold.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(pScrollView), FALSE);
    LSetControlId(pScrollView, id);
    g_object_set_data(G_OBJECT(pScrollView), kTagScrollView, this);
    g_signal_connect(pScrollView, "scroll-event", G_CALLBACK(OnScrollEvent), this);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(pScrollView);
    // The adjustments are referenced separately because Destroy still has to disconnect from them
    // and release them.
    pHAdjustment = GTK_ADJUSTMENT(g_object_ref(gtk_scrolled_window_get_hadjustment(scrolled)));
    pVAdjustment = GTK_ADJUSTMENT(g_object_ref(gtk_scrolled_window_get_vadjustment(scrolled)));
    for (GtkAdjustment* adjustment : {pHAdjustment, pVAdjustment}) {
        g_signal_connect(adjustment, "value-changed", G_CALLBACK(OnValueChanged), this);
        g_signal_connect(adjustment, "changed", G_CALLBACK(OnAdjustmentChanged), this);
    }
    LFixedViewPut(window.GetRootView(), pScrollView, 0, 0, kNewContentSizePixels, kNewContentSizePixels);
    gtk_widget_show(pScrollView);
    // Without a positive id there is no control to embed, so an empty drawing area becomes the
    // content. With one, pContentView stays null, which is what EmbedSubControl requires.
    if (id <= 0) {
        GtkWidget* content = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(pScrollView), content);
        pContentView = content;
        g_object_set_data(G_OBJECT(content), kTagScrollView, this);
        gtk_widget_show(content);
    }
    return true;
}

bool LScrollView::EmbedSubControl(int contentId)
{
    if (pScrollWindow == nullptr || pScrollView == nullptr || pContentView != nullptr)
        return false;
    GtkWidget* root = pScrollWindow->GetRootView();
    GtkWidget* control = LFindControlById(root, contentId);
    if (control == nullptr || control == pScrollView)
        return false;
    // The rectangle has to be read while the control still sits in the root view; the scroll view
    // takes over that place below.
    GdkRectangle rect {};
    const bool placed = LFixedViewGetRect(root, control, rect);
    // Removing the control drops its parent's reference, which may be the last; this one keeps it
    // alive until the scroll view holds it.
    g_object_ref(control);
    if (GtkWidget* parent = gtk_widget_get_parent(control))
        gtk_container_remove(GTK_CONTAINER(parent), control);
    gtk_container_add(GTK_CONTAINER(pScrollView), control);
    g_object_unref(control);
    pContentView = control;
    g_object_set_data(G_OBJECT(control), kTagScrollView, this);
    gtk_widget_show(control);
    if (placed)
        MoveScrollViewPixels(rect.x, rect.y, rect.width, rect.height);
    return true;
}

void LScrollView::Destroy()
{
    if (pScrollView == nullptr)
        return;
    // The handlers carry a plain pointer to this object, so they go before the teardown, which
    // could otherwise still call them.
    g_signal_handlers_disconnect_by_data(pScrollView, this);
    for (GtkAdjustment** adjustment : {&pHAdjustment, &pVAdjustment}) {
        g_signal_handlers_disconnect_by_data(*adjustment, this);
        g_object_unref(*adjustment);
        *adjustment = nullptr;
    }
    if (GtkWidget* parent = gtk_widget_get_parent(pScrollView))
        gtk_container_remove(GTK_CONTAINER(parent), pScrollView);
    // Destroying the scrolled window destroys its children too, an embedded control included, so
    // pContentView is only cleared afterwards.
    gtk_widget_destroy(pScrollView);
    g_object_unref(pScrollView);
    pScrollView = nullptr;
    pContentView = nullptr;
}

void LScrollView::MoveScrollViewPixels(int x, int y, int width, int height)
{
    if (pScrollView == nullptr || pScrollWindow == nullptr)
        return;
    // The page size comes from this rectangle, so the adjustments are configured after the move.
    LFixedViewMove(pScrollWindow->GetRootView(), pScrollView, x, y, width, height);
    ConfigureAdjustments();
}

int LScrollView::GetPageWidthPixels() const
{
    int width = 0, height = 0;
    GetPageSize(width, height);
    return width;
}

int LScrollView::GetPageHeightPixels() const
{
    int width = 0, height = 0;
    GetPageSize(width, height);
    return height;
}

// The page is the scroll view's rectangle in the window (known before the
// toolkit has laid it out).
void LScrollView::GetPageSize(int& width, int& height) const
{
    width = height = 0;
    if (pScrollView == nullptr)
        return;
    GdkRectangle rect {};
    if (pScrollWindow != nullptr && LFixedViewGetRect(pScrollWindow->GetRootView(), pScrollView, rect)) {
        width = rect.width;
        height = rect.height;
        return;
    }
    width = gtk_widget_get_allocated_width(pScrollView);
    height = gtk_widget_get_allocated_height(pScrollView);
}

// The toolkit's adjustments carry our origin, extents and line size.
void LScrollView::ConfigureAdjustments()
{
    if (pScrollView == nullptr)
        return;
    const int pageW = GetPageWidthPixels();
    const int pageH = GetPageHeightPixels();
    // Configuring can emit "value-changed", which leads to OnScrollTo; the flag makes it return at
    // once, so a half-updated state is not taken for a user's scroll.
    bSettingAdjustments = true;
    // The upper limit is at least the page, so content that fits leaves no range: content 150 in a
    // page of 200 gives upper 200 and only the value 0.
    gtk_adjustment_configure(pHAdjustment, iScrollX, 0, std::max(iContentWidth, pageW), kLineSizePixels, pageW, pageW);
    gtk_adjustment_configure(pVAdjustment, iScrollY, 0, std::max(iContentHeight, pageH), kLineSizePixels, pageH,
                             pageH);
    bSettingAdjustments = false;
}

void LScrollView::Update()
{
    // An unset content size leaves the content widget's own size request alone.
    if (pContentView != nullptr && iContentWidth > 0 && iContentHeight > 0)
        gtk_widget_set_size_request(pContentView, iContentWidth, iContentHeight);
    ConfigureAdjustments();
}

void LScrollView::SetContentSize(int width, int height)
{
    iContentWidth = width;
    iContentHeight = height;
    // The new extents reach the adjustments first; then the old origin is checked against them.
    // Shrinking content from 1000 to 250 with a page of 200 moves an origin of 300 to 50, through
    // ScrollToPixels and so with its control event.
    Update();
    int x = iScrollX, y = iScrollY;
    if (width < GetPageWidthPixels() && x != 0)
        x = 0;
    if (height < GetPageHeightPixels() && y != 0)
        y = 0;
    x = ClampOrigin(x, width, GetPageWidthPixels());
    y = ClampOrigin(y, height, GetPageHeightPixels());
    if (x != iScrollX || y != iScrollY)
        ScrollToPixels(x, y);
}

void LScrollView::ScrollToPixels(int x, int y)
{
    OnScrollTo(x, y);
}

void LScrollView::SetScrollPosition(int x, int y)
{
    // Sets the origin directly instead of through OnScrollTo, so no control event is sent.
    iScrollX = ClampOrigin(x, iContentWidth, GetPageWidthPixels());
    iScrollY = ClampOrigin(y, iContentHeight, GetPageHeightPixels());
    UpdateScroll();
    Update();
}

void LScrollView::OnAdjustmentValueChanged()
{
    // Both axes are passed whichever one moved; the unmoved one compares equal in OnScrollTo and
    // sends nothing.
    OnScrollTo(gtk_adjustment_get_value(pHAdjustment), gtk_adjustment_get_value(pVAdjustment));
}

void LScrollView::OnScrollTo(double requestedX, double requestedY)
{
    if (bSettingAdjustments)
        return;
    // Adjustment values are fractional while the origin is whole pixels: 120.6 becomes 120 before
    // clamping.
    const int x = ClampOrigin(int(std::trunc(requestedX)), iContentWidth, GetPageWidthPixels());
    const int y = ClampOrigin(int(std::trunc(requestedY)), iContentHeight, GetPageHeightPixels());
    if (x != iScrollX || y != iScrollY) {
        const bool movedX = x != iScrollX;
        const bool movedY = y != iScrollY;
        // The origin is stored before UpdateScroll and the events, so whatever they run already
        // sees the new position.
        iScrollX = x;
        iScrollY = y;
        UpdateScroll();
        if (movedX)
            LWindow::CheckAndHandleControlEvent(kTagScrolledHorizontally, pContentView);
        if (movedY)
            LWindow::CheckAndHandleControlEvent(kTagScrolledVertically, pContentView);
        // Writes the truncated, clamped origin back, so the scroll bars agree with what is drawn.
        Update();
    } else {
        // A request the toolkit clamped differently is put back to ours.
        ConfigureAdjustments();
    }
    if (pContentView != nullptr)
        gtk_widget_queue_draw(pContentView);
}
