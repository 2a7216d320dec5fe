/*
 * Embeds a window as a pane of a parent window, either directly or inside a scroll view. Init
 * creates or adopts the pane, lets the derived class build its controls and only then connects the
 * GTK signals that turn showing, hiding, enabling and disabling into OnActivate and OnDeactivate.
 * MovePixels sizes the placed view and has LayoutControls arrange the content, allowing for scroll
 * bars. Destroy undoes this in reverse, and the placed view is the scroll view when scrolling and
 * the root view otherwise.
 */
#include "LEmbeddedWindow.h"

#include "LFixedView.h"
#include "LTextCopy.h"
#include "LWindowCommands.h"

#include <gtk/gtk.h>

namespace {

constexpr const char* kTagScrollView = "Thic";

void OnPaneShow(GtkWidget*, gpointer data)
{
    static_cast<LEmbeddedWindow*>(data)->OnPaneVisibility(true);
}

void OnPaneHide(GtkWidget*, gpointer data)
{
    static_cast<LEmbeddedWindow*>(data)->OnPaneVisibility(false);
}

void OnPaneStateFlags(GtkWidget* pane, GtkStateFlags previous, gpointer data)
{
    // GTK passes the flags from before the change. Comparing just the insensitive bit filters out
    // hover, focus and other state changes, which would otherwise activate the pane again and
    // again.
    const bool was = (previous & GTK_STATE_FLAG_INSENSITIVE) == 0;
    const bool is = (gtk_widget_get_state_flags(pane) & GTK_STATE_FLAG_INSENSITIVE) == 0;
    if (was != is)
        static_cast<LEmbeddedWindow*>(data)->OnPaneEnabled(is);
}

} // namespace

bool LEmbeddedScrollView::InitWithPane(LWindow& host, GtkWidget* pane)
{
    if (!Init(host, kNoControlId))
        return false;
    // The scroll view's own content gives way to the pane.
    GtkWidget* holder = gtk_widget_get_parent(pContentView);
    // Removing the old content drops the container's reference to it, so pContentView must not be
    // used again until it points to the pane.
    gtk_container_remove(GTK_CONTAINER(holder), pContentView);
    gtk_container_add(GTK_CONTAINER(holder), pane);
    pContentView = pane;
    // A plain back pointer from the pane to its scroll view; it carries no ownership and no
    // destroy function.
    g_object_set_data(G_OBJECT(pane), kTagScrollView, this);
    return true;
}

LEmbeddedWindow::LEmbeddedWindow(bool horizontal, bool vertical)
    : bHorizontalScroll(horizontal), bVerticalScroll(vertical)
{
    scrollView.bHorizontalScroll = horizontal;
    scrollView.bVerticalScroll = vertical;
}

LEmbeddedWindow::~LEmbeddedWindow()
{
    // Derived parts are already gone here, so the virtual DestroyDialog no longer reaches a
    // derived override. An owner that relies on that override calls Destroy before the object is
    // deleted.
    Destroy();
}

bool LEmbeddedWindow::Init(LWindow& parent)
{
    if (GetRootView() != nullptr || parent.GetRootView() == nullptr)
        return false;
    parentHandle = parent.GetHandle();
    if (!IsScrolling()) {
        if (!CreateEmbeddedWindow(parent, kNoControlId))
            return false;
    } else {
        GtkWidget* pane = LFixedViewNew();
        if (!scrollView.InitWithPane(parent, pane)) {
            // The pane was never put into a container and still has its floating reference;
            // sinking it and dropping it frees the widget.
            g_object_ref_sink(pane);
            g_object_unref(pane);
            return false;
        }
        AdoptEmbeddedView(parent, pane);
        CopyOnCharacterBoundary(szCaption, sizeof szCaption, "LEmbeddedWindow with scrollview");
    }
    // The signals are connected last, so showing or hiding the pane while InitDialog builds the
    // controls does not activate a half-built window.
    InitDialog();
    EnableControls();
    EmbeddedWindowInitCommon();
    return true;
}

void LEmbeddedWindow::EmbeddedWindowInitCommon()
{
    GtkWidget* pane = GetPlacedView();
    if (pane == nullptr)
        return;
    // These two signals report the placed view's own show and hide calls; hiding an ancestor does
    // not emit them.
    g_signal_connect(pane, "show", G_CALLBACK(OnPaneShow), this);
    g_signal_connect(pane, "hide", G_CALLBACK(OnPaneHide), this);
    // Sensitivity is watched on the root view even when scrolling, because GTK passes the
    // insensitive state down from parents to their children.
    g_signal_connect(GetRootView(), "state-flags-changed", G_CALLBACK(OnPaneStateFlags), this);
}

void LEmbeddedWindow::Destroy()
{
    if (GetRootView() == nullptr && scrollView.GetScrollView() == nullptr)
        return;
    // Runs while the controls and the parent handle still exist, so an override can use both. The
    // handlers go next, before the widgets, so that the teardown itself does not arrive as a
    // deactivation.
    DestroyDialog();
    if (GtkWidget* pane = GetPlacedView())
        g_signal_handlers_disconnect_by_data(pane, this);
    if (GtkWidget* root = GetRootView())
        g_signal_handlers_disconnect_by_data(root, this);
    parentHandle = 0;
    // Handlers are matched by the exact data pointer, and the same object seen as an LWindow can
    // have another address, hence the separate disconnect. Clearing window and rootView leaves the
    // scroll view as the one that takes the pane down.
    if (IsScrolling()) {
        // The pane goes with its scroll view, each exactly once.
        if (GtkWidget* root = GetRootView())
            g_signal_handlers_disconnect_by_data(root, static_cast<LWindow*>(this));
        window = nullptr;
        rootView = nullptr;
        scrollView.Destroy();
    } else {
        DestroyEmbeddedWindow();
    }
}

GtkWidget* LEmbeddedWindow::GetPlacedView() const
{
    return IsScrolling() ? const_cast<LEmbeddedScrollView&>(scrollView).GetScrollView() : GetRootView();
}

void LEmbeddedWindow::MovePixels(int x, int y, int width, int height)
{
    LWindow* parent = GetParentWindow();
    GtkWidget* placed = GetPlacedView();
    if (parent == nullptr || placed == nullptr)
        return;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    parent->_GetControlGeometryPixels(placed, cx, cy, cw, ch);
    // To arrange the controls again at an unchanged size, call RelayoutWindow instead.
    if (cx == x && cy == y && cw == width && ch == height)
        return;
    if (!IsScrolling()) {
        parent->_MoveControlPixels(placed, x, y, width, height);
        LayoutControls(0, 0, width, height);
        return;
    }
    // The bars the content needs before the layout.
    parent->_MoveControlPixels(placed, x, y, width, height);
    scrollView.Update();
    const int pageWidth = width, pageHeight = height;
    const bool verticalShown = bVerticalScroll && scrollView.iContentHeight > pageHeight;
    const bool horizontalShown = bHorizontalScroll && scrollView.iContentWidth > pageWidth;
    // With vertical scrolling, a 300 wide and 200 high pane and a content height of 250, the first
    // layout gets a width of 300 - 16 = 284. If that layout shrinks the content to 150, the bar
    // goes and the second layout gets 284 + 16 = 300.
    if (verticalShown)
        width -= kScrollBarPixels;
    if (horizontalShown)
        height -= kScrollBarPixels;
    LayoutControls(0, 0, width, height);
    // The layout may have changed the content: the bars again.
    const bool verticalNeeded = bVerticalScroll && scrollView.iContentHeight > pageHeight;
    const bool horizontalNeeded = bHorizontalScroll && scrollView.iContentWidth > pageWidth;
    const bool verticalChanged = verticalNeeded != verticalShown;
    if (verticalChanged)
        width += verticalShown ? kScrollBarPixels : -kScrollBarPixels;
    if (horizontalNeeded != horizontalShown) {
        // The width already holds the vertical correction, so this one call covers a change of
        // both bars.
        LayoutControls(0, 0, width, height + (horizontalShown ? kScrollBarPixels : -kScrollBarPixels));
        return;
    }
    if (verticalChanged)
        LayoutControls(0, 0, width, height);
}

void LEmbeddedWindow::RelayoutWindow()
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    LayoutControls(0, 0, width, height);
}

void LEmbeddedWindow::SetContentSize(int width, int height)
{
    if (bHorizontalScroll && bVerticalScroll) {
        scrollView.SetContentSize(width, height);
    } else if (bHorizontalScroll) {
        // The axis that does not scroll takes the size the root view has now, so the content does
        // not extend past it.
        scrollView.SetContentSize(width, gtk_widget_get_allocated_height(GetRootView()));
    } else if (bVerticalScroll) {
        scrollView.SetContentSize(gtk_widget_get_allocated_width(GetRootView()), height);
    } else if (LWindow* parent = GetParentWindow(); parent != nullptr && GetRootView() != nullptr) {
        // Without scrolling the content is the pane itself, which is resized at its present
        // position. LayoutControls is not called from here.
        int x = 0, y = 0, w = 0, h = 0;
        parent->_GetControlGeometryPixels(GetRootView(), x, y, w, h);
        parent->_MoveControlPixels(GetRootView(), x, y, width, height);
    }
}

void LEmbeddedWindow::GetContentSize(int& width, int& height) const
{
    if (IsScrolling()) {
        width = scrollView.iContentWidth;
        height = scrollView.iContentHeight;
        return;
    }
    GetClientSize(width, height);
}

int LEmbeddedWindow::GetClientAreaWidth() const
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    return width;
}

int LEmbeddedWindow::GetClientAreaHeight() const
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    return height;
}

void LEmbeddedWindow::GetPositionPixels(int& x, int& y) const
{
    x = y = 0;
    LWindow* parent = GetParentWindow();
    GtkWidget* placed = GetPlacedView();
    // A pane that is the parent's root view has no place inside it, so the position stays 0, 0.
    if (parent == nullptr || placed == nullptr || placed == parent->GetRootView())
        return;
    int w = 0, h = 0;
    parent->_GetControlGeometryPixels(placed, x, y, w, h);
}

void LEmbeddedWindow::SetScrollPosition(int x, int y)
{
    if (scrollView.GetScrollView() != nullptr)
        scrollView.SetScrollPosition(x, y);
}

void LEmbeddedWindow::ScrollY(int y)
{
    // Passing the current iScrollX keeps the horizontal position.
    if (scrollView.GetScrollView() != nullptr)
        scrollView.ScrollToPixels(scrollView.iScrollX, y);
}

void LEmbeddedWindow::CmHelp()
{
    if (LWindow* parent = GetParentWindow())
        parent->PostCommand(kCmdHelp);
}

void LEmbeddedWindow::ShowWindow(bool show)
{
    if (GtkWidget* placed = GetPlacedView())
        gtk_widget_set_visible(placed, show);
}

void LEmbeddedWindow::RedrawWindow()
{
    if (GtkWidget* placed = GetPlacedView())
        gtk_widget_queue_draw(placed);
}

// Visibility and sensitivity are reported separately and not combined. A pane that is shown and
// then enabled gets OnActivate twice in a row, so overrides have to accept repeats.
void LEmbeddedWindow::OnPaneVisibility(bool visible)
{
    if (visible)
        OnActivate();
    else
        OnDeactivate();
}

void LEmbeddedWindow::OnPaneEnabled(bool enabled)
{
    if (enabled)
        OnActivate();
    else
        OnDeactivate();
}
