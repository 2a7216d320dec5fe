/*
 * Wraps a GTK window, or a pane placed inside another window, in an object that is looked up by a
 * numeric handle. Creation builds the widgets and connects their signals; a modal run then shows
 * the window, serves the main event queue until closing is flagged, and tears the widgets down.
 * Commands climb from a window to its host and at last to an application-wide handler, while
 * posted commands and messages wait in the queue and find their window again by handle on arrival.
 * Since handlers may delete the object, many methods keep its handle and check the registry before
 * touching it again.
 */
#include "LWindow.h"

#include "LBubbleTip.h"
#include "LDebugThreadData.h"
#include "LFixedView.h"
#include "LInputHold.h"
#include "LInterWinMessageHandler.h"
#include "LProduct.h"
#include "LProcessEventQueue.h"
#include "LProcessEventsHandlerWindow.h"
#include "LTextCopy.h"
#include "LUserSetting.h"
#include "LWindowGeometry.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

using platform::EventLoop;
using platform::FourCC;
using platform::LoopEvent;

// Judges whether the application is still active (LWindowBindings.cpp).
void LWindowActiveChanged();

namespace {

// What a window's caption holds until one is given.
constexpr const char* kNoCaption = "NO CAPTION";

// The posted message being handed to its window now, and the one about to be.
bool gDeliveringPostedMessage = false;
bool gPostedMessageNext = false;

// Widget data tags: the owning object of a window or root view, and a pane's id.
constexpr const char* kTagThisWindow = "Thiw";
constexpr const char* kTagControlId = "orvs";
constexpr const char* kWindowStyleClass = "vorn-window";

// A pane of an embedded window is parked this far off view until layout moves it.
constexpr int kEmbeddedPaneStepPixels = 510;
constexpr int kEmbeddedPaneTop = -300;
constexpr int kEmbeddedPaneSize = 20;
// A modal loop looks at its end condition at least this often.
constexpr uint32_t kModalSliceMs = 100;

// Maps handles to living window objects: the constructor adds an entry and the destructor removes
// it. The map is allocated once and never freed, so a window destroyed while the program exits can
// still take itself out.
std::unordered_map<LWindowHandle, LWindow*>& Registry()
{
    static auto* windows = new std::unordered_map<LWindowHandle, LWindow*>;
    return *windows;
}
// Starts at 1, which leaves 0 to mean "no window": the parent setters store 0 for a null parent,
// and FromHandle(0) finds nothing.
LWindowHandle gNextHandle = 1;
std::vector<LWindowHandle> gModalStack; // running modal loops, innermost last
LWindow::ApplicationCommandHandler& ApplicationHandler()
{
    static auto* handler = new LWindow::ApplicationCommandHandler;
    return *handler;
}
// Set while ClearEventQueue, PumpHoldingInput or IsToStop is pumping, so that a handler run by one
// of them cannot start another pump inside it. The modal loop does not look at it.
bool gClearingEventQueue = false;

// Puts the handle in the upper 32 bits and the id in the lower: handle 3 with id 5 becomes
// 0x0000000300000005. The id goes through uint32_t first, because a negative one would otherwise
// be sign-extended over the handle.
int64_t PackTarget(LWindowHandle handle, int id)
{
    return static_cast<int64_t>((uint64_t(handle) << 32) | uint32_t(id));
}

LWindowHandle TargetHandle(const LoopEvent& event)
{
    return static_cast<LWindowHandle>(uint64_t(event.value) >> 32);
}

// Goes back through int32_t to restore the sign: an id of -1 travels as 0xFFFFFFFF and comes out
// as -1.
int TargetId(const LoopEvent& event)
{
    return static_cast<int32_t>(uint32_t(uint64_t(event.value) & 0xFFFFFFFFu));
}

// The id spelt by four decimal digits ('0042' is 42), or -1.
int DigitCommandValue(int32_t id)
{
    int value = 0;
    // Takes the highest byte first, so '0042' builds up as 0, 0, 4, 42. A single byte that is no
    // digit fails the whole id with -1, which keeps it apart from '0000', a valid 0.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int c = (uint32_t(id) >> shift) & 0xFF;
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Lower-case four-character codes belong to the platform; the window takes
// only these of them.
bool IsTakenPlatformCommand(int32_t id)
{
    static const char* const taken[] = { "bfrt", "clos", "copy", "cut ", "frnt", "maxi", "mina",
                                         "mini", "past", "pref", "quit", "redo", "sall", "undo" };
    for (const char* code : taken)
        if (platform::FourCC(*reinterpret_cast<const char(*)[5]>(code)) == uint32_t(id))
            return true;
    return false;
}

bool HasUpperCaseLetter(int32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int c = (uint32_t(id) >> shift) & 0xFF;
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

// Tells the backend by the class name of the GDK display, which needs no Wayland headers. Without
// a display the answer is false.
bool IsWayland()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && std::strstr(G_OBJECT_TYPE_NAME(display), "Wayland") != nullptr;
}

// Returns a default-constructed area when there is no display or no monitor at all. Some displays
// name no primary monitor, and then the first one in the list stands in for it.
LWorkArea PrimaryWorkArea()
{
    LWorkArea area;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return area;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return area;
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    area = { r.x, r.y, r.width, r.height };
    return area;
}

// Posted commands and messages name their window by handle; one that has
// gone meanwhile gets nothing.
void InstallQueuedEventHandlers()
{
    // Every window's constructor comes through here; the flag makes sure the two handlers are
    // added once for the process.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    EventLoop& loop = EventLoop::Main();
    loop.AddHandler(kEventClassCommand, kEventCommandProcess, [](const LoopEvent& event) {
        LWindow* target = LWindow::FromHandle(TargetHandle(event));
        // A command needs the root view as well as the object. One still queued when DestroyCommon
        // has taken the widgets away is dropped, although the object itself may live on.
        if (target != nullptr && target->GetRootView() != nullptr) {
            LCommandRecord record;
            record.id = TargetId(event);
            target->DeliverCommand(record);
        }
        return true;
    });
    loop.AddHandler(kEventClassLibrary, kEventLibraryPostedMessage, [](const LoopEvent& event) {
        LWindow* target = LWindow::FromHandle(TargetHandle(event));
        if (target != nullptr && (target->HasWindow() || target->GetRootView() != nullptr)) {
            // Marks the next send as the delivery of a posted message. SendInterWinMessage takes
            // the mark and clears it before it calls the handler, so sends made from within that
            // handler do not inherit it.
            gPostedMessageNext = true;
            target->SendInterWinMessage(TargetId(event), reinterpret_cast<long>(event.first),
                                        reinterpret_cast<long>(event.second));
            gPostedMessageNext = false;
        }
        return true;
    });
}

// GTK signal trampolines; the data is the window object, whose destructor
// disconnects them.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<LWindow*>(data)->OnCloseBox();
    return TRUE; // the window object decides; GTK never destroys it itself
}

void OnShowSignal(GtkWidget*, gpointer data)
{
    static_cast<LWindow*>(data)->OnShow();
}

void OnHideSignal(GtkWidget*, gpointer data)
{
    static_cast<LWindow*>(data)->OnHide();
}

// Ends the span that OnShow began. Between the "show" signal and the mapping, bShowing keeps
// ShowWindow from calling gtk_widget_show again.
void OnMapSignal(GtkWidget*, gpointer data)
{
    static_cast<LWindow*>(data)->bShowing = false;
}

// The application's own state is judged first, so the window's activation hooks run after
// LWindowActiveChanged has returned. The property is read from the widget, since the notification
// itself does not carry the new value.
void OnActiveChanged(GObject* object, GParamSpec*, gpointer data)
{
    auto* self = static_cast<LWindow*>(data);
    LWindowActiveChanged();
    if (gtk_window_is_active(GTK_WINDOW(object)))
        self->OnActivate();
    else
        self->OnDeactivate();
}

// Minimising hides the window as far as its tip and bindings go; bringing
// it back from the task bar shows it.
gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    // This signal also reports maximising, focus and other state changes; those that leave the
    // minimised bit alone must not reach OnShow or OnHide.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0)
        return FALSE;
    auto* self = static_cast<LWindow*>(data);
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0)
        self->OnHide();
    else
        self->OnShow();
    return FALSE;
}

// Starts the clearer on a press and lets the event travel on by returning FALSE. The release stops
// it, and so do showing, hiding and the close box, after which a release may not arrive here.
gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer data)
{
    static_cast<LWindow*>(data)->clickClearer.Start();
    return FALSE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton*, gpointer data)
{
    static_cast<LWindow*>(data)->clickClearer.Stop();
    return FALSE;
}

} // namespace

LWorkArea LWindowPrimaryWorkArea()
{
    return PrimaryWorkArea();
}

// Lists the work areas with the primary monitor's first and the others in display order: monitors
// A, B and C with B as primary give B, A, C. With no display, or no monitors, the list is empty
// and callers have to supply a fallback.
std::vector<LWorkArea> LWindowMonitorWorkAreas()
{
    std::vector<LWorkArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return areas;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor == nullptr)
            continue;
        GdkRectangle r;
        gdk_monitor_get_workarea(monitor, &r);
        const LWorkArea area { r.x, r.y, r.width, r.height };
        if (monitor == primary)
            areas.insert(areas.begin(), area);
        else
            areas.push_back(area);
    }
    return areas;
}

namespace {

// The work area of the monitor a frame belongs on (the primary's when there
// is no monitor list).
LWorkArea WorkAreaFor(int x, int y, int frameWidth, int frameHeight)
{
    // A negative choice means that no listed area could be picked; it must be tested before it is
    // used as an index.
    const std::vector<LWorkArea> areas = LWindowMonitorWorkAreas();
    const int chosen = LWindowChooseArea(areas, x, y, frameWidth, frameHeight);
    return chosen >= 0 ? areas[size_t(chosen)] : PrimaryWorkArea();
}

} // namespace

// The widgets' "destroy" tells the object its window is gone (a host that
// takes its panes with it, a toolkit shutdown), so it never touches them again.
struct LWindowWidgetGone {
    // Clears both pointers together, because an embedded window's window pointer is borrowed from
    // its host and must not outlast the pane. A signal from a widget the object no longer holds is
    // ignored.
    static void OnDestroy(GtkWidget* widget, gpointer data)
    {
        auto* self = static_cast<LWindow*>(data);
        if (widget == self->window || widget == self->rootView) {
            self->window = nullptr;
            self->rootView = nullptr;
        }
    }
};

LWindow::LWindow()
{
    InstallQueuedEventHandlers();
    handle = gNextHandle++;
    Registry()[handle] = this;
}

LWindow::~LWindow()
{
    // The handle goes first, so that code run by the destruction of the widgets below finds no
    // object under it. The modal stack is cleaned here too, since RunModalLoop returns without
    // doing so once it sees that its window is gone.
    Registry().erase(handle);
    std::erase(gModalStack, handle);
    // A pane destroys its root view alone; the window it points to belongs to the host. Both
    // pointers are already null if the widget's "destroy" came earlier.
    GtkWidget* own = bOwnsWindow ? window : rootView;
    if (own != nullptr) {
        // Disconnecting before destroying keeps the "hide" and "destroy" signals of the dying
        // widget from calling into an object that is half taken apart.
        g_signal_handlers_disconnect_by_data(own, this);
        if (rootView != nullptr && rootView != own)
            g_signal_handlers_disconnect_by_data(rootView, this);
        gtk_widget_destroy(own);
    }
    window = nullptr;
    rootView = nullptr;
}

// The way to turn a kept handle back into a pointer. It gives null for 0 and for a window deleted
// since, so callers can test for survival after running code they do not control.
LWindow* LWindow::FromHandle(LWindowHandle handle)
{
    auto it = Registry().find(handle);
    return it == Registry().end() ? nullptr : it->second;
}

// Replaces the handler that DeliverCommand tries last, when neither the window nor its hosts took
// a command. An empty handler leaves such commands undelivered.
void LWindow::SetApplicationCommandHandler(ApplicationCommandHandler handler)
{
    ApplicationHandler() = std::move(handler);
}

// Walks from the innermost running loop outwards and skips handles whose window no longer exists.
// Null means that no modal loop has a living window.
LWindow* LWindow::FrontmostModalWindow()
{
    for (auto it = gModalStack.rbegin(); it != gModalStack.rend(); ++it)
        if (LWindow* w = FromHandle(*it))
            return w;
    return nullptr;
}

// ---- creation -------------------------------------------------------------

bool LWindow::CreateToplevel(int width, int height, LWindowClass cls, bool resizable, bool closeBox)
{
    // An object holds one set of widgets at a time. A second creation just shows the present
    // window and returns false, the same answer as a failure, so the callers skip their own set-up
    // steps.
    if (window != nullptr || rootView != nullptr) {
        ShowWindow(true);
        return false;
    }
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (w == nullptr)
        return false;
    window = w;
    windowClass = cls;
    rootView = LFixedViewNew();
    gtk_container_add(GTK_CONTAINER(window), rootView);
    gtk_widget_show(rootView);
    // Both widgets carry the owning object, so it can be found from either the toplevel or the
    // root view.
    g_object_set_data(G_OBJECT(window), kTagThisWindow, this);
    g_object_set_data(G_OBJECT(rootView), kTagThisWindow, this);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), kWindowStyleClass);
    gtk_window_set_resizable(GTK_WINDOW(window), resizable);
    gtk_window_set_deletable(GTK_WINDOW(window), closeBox);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_resize(GTK_WINDOW(window), width, height);
    // A caption given before the window existed is kept; a window with none
    // shows the product's name.
    const bool captioned = szCaption[0] != 0 && std::strcmp(szCaption, kNoCaption) != 0;
    // SetCaption writes into szCaption, so the text is passed as a temporary copy; handing over
    // szCaption itself would make source and destination the same buffer.
    SetCaption(captioned ? std::string(szCaption).c_str() : LProductName());
    // Signals are connected after the title and size are set and before the window is first shown,
    // so the first "show" and "map" already reach the object.
    ConnectSignals();
    CenterDialog();
    return true;
}

void LWindow::ConnectSignals()
{
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(window, "show", G_CALLBACK(OnShowSignal), this);
    g_signal_connect(window, "hide", G_CALLBACK(OnHideSignal), this);
    g_signal_connect(window, "map", G_CALLBACK(OnMapSignal), this);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(window, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(window, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(window, "destroy", G_CALLBACK(LWindowWidgetGone::OnDestroy), this);
}

bool LWindow::CreateModalWindow(int width, int height, bool resizable, bool closeBox)
{
    // SetModal sets the toolkit's flag only on an existing window, so it follows a successful
    // CreateToplevel. A false return leaves an already created window's modality as it was.
    if (!CreateToplevel(width, height, LWindowClass::MovableModal, resizable, closeBox))
        return false;
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    SetModal();
    return true;
}

bool LWindow::CreateResizableModelessWindow(int width, int height)
{
    return CreateToplevel(width, height, LWindowClass::Document, true, true);
}

// Shares the window class of a modal window but does not call SetModal, so it does not block input
// to other windows.
bool LWindow::CreateUtilityWindow(int width, int height)
{
    if (!CreateToplevel(width, height, LWindowClass::MovableModal, false, false))
        return false;
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    return true;
}

bool LWindow::CreateEmbeddedWindow(LWindow& host, int id)
{
    if (window != nullptr || rootView != nullptr) {
        ShowWindow(true);
        return false;
    }
    if (host.rootView == nullptr)
        return false;
    // Each new pane is parked one step further right so that waiting panes do not overlap: with
    // the counter at 0, the next two go to x 510 and x 1020, both at y -300 and 20 pixels square.
    // The counter belongs to the host and is not taken back here.
    host.iNextHiddenX += kEmbeddedPaneStepPixels;
    GtkWidget* pane = LFixedViewNew();
    g_object_set_data(G_OBJECT(pane), kTagControlId, GINT_TO_POINTER(id));
    LFixedViewPut(host.rootView, pane, host.iNextHiddenX, kEmbeddedPaneTop, kEmbeddedPaneSize, kEmbeddedPaneSize);
    AdoptEmbeddedView(host, pane);
    CopyOnCharacterBoundary(szCaption, sizeof szCaption, "LEmbeddedWindow");
    return rootView != nullptr;
}

// Turns this object into a pane of the host. With bOwnsWindow false, the methods that resize,
// move, retitle or destroy a toplevel leave the borrowed window alone. The host is remembered by
// handle, so it may be deleted before the pane object is.
void LWindow::AdoptEmbeddedView(LWindow& host, GtkWidget* view)
{
    bOwnsWindow = false;
    window = host.window;
    rootView = view;
    g_object_set_data(G_OBJECT(rootView), kTagThisWindow, this);
    gtk_widget_show(rootView);
    g_signal_connect(rootView, "destroy", G_CALLBACK(LWindowWidgetGone::OnDestroy), this);
    hostHandle = host.handle;
}

LWindow* LWindow::TopLevelWindow()
{
    LWindow* w = this;
    // Climbs from pane to host until it meets an object that owns its window. The limit of 64
    // steps ends the climb even if hosts formed a circle, and a vanished host ends it at the last
    // pane reached, so the result is never null.
    for (int depth = 0; !w->bOwnsWindow && depth < 64; ++depth) {
        LWindow* host = FromHandle(w->hostHandle);
        if (host == nullptr)
            break;
        w = host;
    }
    return w;
}

void LWindow::DestroyEmbeddedWindow()
{
    if (bOwnsWindow || rootView == nullptr)
        return;
    GtkWidget* pane = rootView;
    // The handler is disconnected and the pointers are cleared before the widget goes, so anything
    // that runs during its destruction already sees a pane without widgets. The host's window is
    // left untouched.
    g_signal_handlers_disconnect_by_data(pane, this);
    window = nullptr;
    rootView = nullptr;
    gtk_widget_destroy(pane);
}

// Takes the widgets down but keeps the object. The window is hidden before DestroyDialog runs, and
// that hook can still use the widgets, as they are destroyed further down.
void LWindow::DestroyCommon()
{
    if (!bOwnsWindow)
        return; // panes go with DestroyEmbeddedWindow
    if (bubbleTip)
        bubbleTip->Hide(false);
    ShowWindow(false);
    DestroyDialog();
    bOpen = false;
    // After a modal window, the one it was opened over is brought to the front again, unless it is
    // hidden or minimised; ShowWindow(true) would otherwise restore a window the user had put
    // away.
    if (IsModal()) {
        LWindow* over = FromHandle(openedOverHandle);
        if (over != nullptr && over->IsWindowVisible() && over->window != nullptr &&
            !(gdk_window_get_state(gtk_widget_get_window(over->window)) & GDK_WINDOW_STATE_ICONIFIED))
            over->ShowWindow(true);
    }
    if (window != nullptr) {
        GtkWidget* w = window;
        // From here on no signal reaches the object, and the pointers are null before the widget
        // is destroyed, so code called on the way cannot use it.
        g_signal_handlers_disconnect_by_data(w, this);
        window = nullptr;
        rootView = nullptr;
        gtk_widget_destroy(w);
    }
    // Cleared so that the object can be created and run again; _Run does not reset it and would
    // skip its loop if it were still set.
    bClosed = false;
}

// ---- running and closing ----------------------------------------------------

bool LWindow::_Run()
{
    // Both results of an earlier run are dropped before any hook is called. InitDialog may already
    // call Close, and resetting the flags after it would lose that request.
    bResultOk = false;
    endModalLoop = false;
    ShowWindow(false);
    HandleAppEvent(kAppActivated, FourCC("APPa"), -1);
    InitCommon();
    InitDialog();
    // Gives the focus to the first control in tab order, unless InitDialog has already chosen one.
    if (window != nullptr && gtk_window_get_focus(GTK_WINDOW(window)) == nullptr)
        gtk_widget_child_focus(rootView, GTK_DIR_TAB_FORWARD);
    bOpen = true;
    // A modal parent is disabled for the duration.
    LWindow* parent = GetParent();
    // The parent is kept as a handle because the loop below can outlive it. Only a modal parent
    // that still has a root view is disabled, and exactly that case is undone afterwards.
    const LWindowHandle parentId = parent != nullptr ? parent->handle : 0;
    const bool disableParent = parent != nullptr && parent->IsModal() && parent->rootView != nullptr;
    if (disableParent)
        parent->EnableWindow(false);
    ShowWindow(true);
    EnableControls();
    // Close during InitDialog or while showing sets bClosed, and the loop is then not entered. The
    // second test covers a close made by the handler of the window event itself.
    if (!bClosed) {
        CheckAndHandleWindowEvent(FourCC("WNDp"));
        if (!bClosed)
            RunModalLoop();
    }
    // The parent may have gone while the loop ran.
    if (disableParent)
        if (LWindow* p = FromHandle(parentId))
            p->EnableWindow(true);
    DestroyCommon();
    return bResultOk;
}

// Serves the main queue on the caller's stack until endModalLoop is set or the window is deleted.
// Loops nest: if an outer window is closed while an inner one runs, its flag is set at once but is
// seen only when the inner loop has returned.
void LWindow::RunModalLoop()
{
    // A local copy, since the member cannot be read once the object has been deleted by an event.
    const LWindowHandle self = handle;
    gModalStack.push_back(self);
    inModalLoop = true;
    EventLoop& loop = EventLoop::Main();
    for (;;) {
        // Looked up afresh on each pass, as the event just dispatched may have deleted the window.
        // TakeNext is given 100 ms, so the condition is tested again even when nothing arrives.
        LWindow* w = FromHandle(self);
        if (w == nullptr || w->endModalLoop)
            break;
        // The queue is served here, not by its source: a modal run often
        // starts from inside a queued event, whose source cannot recurse.
        LoopEvent event;
        if (loop.TakeNext(event, kModalSliceMs))
            LProcessDispatchTaken(event);
    }
    if (FromHandle(self) == nullptr)
        return; // deleted by its owner while running: nothing of it is touched
    std::erase(gModalStack, self);
    inModalLoop = false;
    endModalLoop = false;
}

// Sets the flag and returns; the loop itself ends once control is back in RunModalLoop. With no
// loop running, the flag stays set until the next _Run clears it.
void LWindow::EndModalLoop()
{
    endModalLoop = true;
    // Ends the loop's current wait at once.
    LoopEvent wakeUp;
    wakeUp.eventClass = kEventClassSignalWakeUp;
    wakeUp.kind = kEventSignalWakeUp;
    wakeUp.value = -1;
    EventLoop::Main().Post(wakeUp);
}

// Records the result and asks the loop to end; the widgets are destroyed later, by DestroyCommon
// at the end of _Run. Every id but kCmdOk counts as not accepted. A floating window keeps the
// result but is neither marked closed nor stopped here.
void LWindow::Close(int id)
{
    bResultOk = id == kCmdOk;
    if (windowClass == LWindowClass::Floating)
        return;
    bClosed = true;
    EndModalLoop();
}

// Closes as cancelled. Setting bClosed here marks a floating window too, for which Close(int)
// returns before it reaches its own assignment.
void LWindow::Close()
{
    bClosed = true;
    Close(kCmdCancel);
}

// CmCancel can refuse, and the window then stays as it is. The "delete-event" trampoline tells GTK
// to do nothing in either case, so the widget lives until the object destroys it.
bool LWindow::OnCloseBox()
{
    clickClearer.Stop();
    if (CmCancel()) {
        bResultOk = true;
        Close();
    }
    return true;
}

// Runs for the "show" signal and for a return from the minimised state. EvShow may delete the
// object, so the handle is saved before it and looked up after it.
void LWindow::OnShow()
{
    clickClearer.Stop();
    bShowing = true;
    const LWindowHandle self = handle;
    EvShow();
    if (FromHandle(self) != nullptr)
        CheckAndHandleWindowEvent(FourCC("WNDs"));
}

// A tip left up would float over other programs, or over the minimised
// window, until its time ran out.
void LWindow::OnHide()
{
    clickClearer.Stop();
    BubbleTipHide();
    const LWindowHandle self = handle;
    EvHide();
    if (FromHandle(self) != nullptr)
        CheckAndHandleWindowEvent(FourCC("WNDh"));
}

void LWindow::OnActivate()
{
    bShowing = false;
    BubbleTipHide();
    const LWindowHandle self = handle;
    // Activation can arrive while _Run is still setting the window up; controls are refreshed only
    // once bOpen is set, after InitDialog.
    if (bOpen) {
        EnableControls();
        RedrawWindow();
    }
    if (FromHandle(self) == nullptr)
        return;
    EvActivate();
    if (FromHandle(self) != nullptr)
        CheckAndHandleWindowEvent(FourCC("WNDa"));
}

// The order is the reverse of OnActivate: the window event is handled first and EvDeactivate
// follows, provided the object has survived.
void LWindow::OnDeactivate()
{
    BubbleTipHide();
    if (IsWindowVisible())
        RedrawWindow();
    const LWindowHandle self = handle;
    CheckAndHandleWindowEvent(FourCC("WNDd"));
    if (FromHandle(self) != nullptr)
        EvDeactivate();
}

void LWindow::CmHelp()
{
    DisplayHelpPage("index");
}

// ---- modality, visibility ---------------------------------------------------

void LWindow::SetModal()
{
    modality = 2;
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
}

void LWindow::SetModeless()
{
    modality = 0;
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_modal(GTK_WINDOW(window), FALSE);
}

// Leaves modality and puts the window above others. The class it sets has two further effects:
// Close(int) no longer ends a loop, and SetWindowAlwaysOnTop(false) does not lower the window.
void LWindow::SetFloating(bool)
{
    modality = 0;
    windowClass = LWindowClass::Floating;
    if (window != nullptr && bOwnsWindow) {
        gtk_window_set_modal(GTK_WINDOW(window), FALSE);
        gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    }
}

void LWindow::SetWindowAlwaysOnTop(bool on)
{
    alwaysOnTop = on;
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_keep_above(GTK_WINDOW(window), on || windowClass == LWindowClass::Floating);
}

// Acts on the root view, so the frame and a menu bar beside it stay usable while the client area
// is disabled.
void LWindow::EnableWindow(bool enable)
{
    if (rootView != nullptr)
        gtk_widget_set_sensitive(rootView, enable);
}

void LWindow::SetWindowCloseButton(bool on)
{
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_deletable(GTK_WINDOW(window), on);
}

bool LWindow::IsWindowEnabled() const
{
    if (window == nullptr || rootView == nullptr)
        return false;
    return gtk_widget_get_sensitive(rootView);
}

// A pane counts as visible only if its ancestors are visible too. For a toplevel its own flag
// decides, so a minimised window still counts as visible here.
bool LWindow::IsWindowVisible() const
{
    if (!bOwnsWindow)
        return rootView != nullptr && gtk_widget_is_visible(rootView);
    return window != nullptr && gtk_widget_get_visible(window);
}

// Hides or shows the pane or the toplevel. Showing a toplevel also restores it from the minimised
// state, raises it and enables its root view, so a caller that wants it visible but disabled has
// to call EnableWindow(false) afterwards.
void LWindow::ShowWindow(bool show)
{
    if (!bOwnsWindow) {
        if (rootView != nullptr)
            gtk_widget_set_visible(rootView, show);
        return;
    }
    if (window == nullptr)
        return;
    if (!show) {
        gtk_widget_hide(window);
        return;
    }
    gtk_window_deiconify(GTK_WINDOW(window));
    // While a "show" is still on its way to the mapping, showing again is skipped; see
    // OnMapSignal.
    if (!bShowing)
        gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
    EnableWindow(true);
}

void LWindow::RedrawWindow()
{
    if (rootView != nullptr)
        gtk_widget_queue_draw(rootView);
}

// Gives the area between the bars: a client height of 600 with a toolbar of 30 and a status bar of
// 20 yields y 30 and height 550.
void LWindow::_LayoutBase(int& x, int& y, int& width, int& height)
{
    x = 0;
    y = GetToolbarHeightPixels();
    GetClientSize(width, height);
    height -= y + GetStatusbarHeightPixels();
}

// ---- parents and captions --------------------------------------------------

void LWindow::SetParent(LWindow* parent)
{
    parentHandle = parent != nullptr ? parent->handle : 0;
}

// Separate from SetParent: this records the window that this one was opened over, which
// DestroyCommon brings back and CenterToParent uses. Before creation just the handle is stored;
// null removes both the handle and the toolkit's link.
void LWindow::SetParentWindow(LWindow* parent)
{
    openedOverHandle = parent != nullptr ? parent->handle : 0;
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_transient_for(GTK_WINDOW(window),
                                     parent != nullptr && parent->window != nullptr ? GTK_WINDOW(parent->window) : nullptr);
}

// Tries the explicit parent, then the host of a pane, then the window this one was opened over. A
// deleted parent looks up as null and so falls through to the next candidate. The result can be
// null.
LWindow* LWindow::GetParent() const
{
    if (LWindow* explicitParent = FromHandle(parentHandle))
        return explicitParent;
    if (LWindow* host = FromHandle(hostHandle))
        return host;
    return FromHandle(openedOverHandle);
}

void LWindow::SetCaption(const char* caption)
{
    if (caption == nullptr)
        caption = "";
    // The object keeps the text as given, cut at a character boundary if it is too long, while the
    // title bar may show something else: the repaired text or the product's name. A pane stops
    // after this copy.
    CopyOnCharacterBoundary(szCaption, sizeof szCaption, caption);
    if (window == nullptr || !bOwnsWindow)
        return;
    // The title bar takes UTF-8 only: anything else is shown repaired. A
    // window is never left with an empty title bar: it shows the product.
    gchar* valid = g_utf8_make_valid(caption[0] != 0 ? caption : LProductName(), -1);
    gtk_window_set_title(GTK_WINDOW(window), valid);
    g_free(valid);
}

// Reads the title from the toolkit, not from szCaption, so it returns what the title bar shows;
// for a pane that is the host window's title. Without a window the text is empty, and a size of 0
// leaves the buffer untouched.
void LWindow::GetCaption(char* buffer, unsigned long size) const
{
    if (size == 0)
        return;
    const char* title = window != nullptr ? gtk_window_get_title(GTK_WINDOW(window)) : nullptr;
    CopyOnCharacterBoundary(buffer, size, title != nullptr ? title : "");
}

// ---- commands -------------------------------------------------------------

void LWindow::RunWithCrashMarker(int id, const std::function<void()>& run)
{
    const int32_t remembered = gwDebugCurrentCommand.load();
    gwDebugCurrentCommand.store(id);
    run();
    if (remembered == 0)
        gwDebugLastCommand.store(id);
    gwDebugCurrentCommand.store(remembered);
}

bool LWindow::DispatchCommandEvent(LCommandRecord& record)
{
    // Menu commands are for top-level windows, not for the panes in them.
    if ((record.attributes & kCommandFromMenu) != 0 && (!bOwnsWindow || (record.attributes & kCommandFromWindow) != 0))
        return false;
    // Taking the focus away makes a field being edited commit its text before the help, cancel or
    // OK hook reads it. A pane does not do this, as the focus belongs to its host's window.
    const auto clearFocus = [this] {
        if (window != nullptr && bOwnsWindow)
            gtk_window_set_focus(GTK_WINDOW(window), nullptr); // an edited field commits its text
    };
    switch (record.id) {
    case kCmdHelp: // 4.
        clearFocus();
        RunWithCrashMarker(record.id, [this] { CmHelp(); });
        return true;
    case kCmdCancel: // 5.
        clearFocus();
        RunWithCrashMarker(record.id, [this] {
            // A false answer from the hook keeps the window open, yet the command still counts as
            // taken. bClosed is set here because Close(int) returns early for a floating window.
            if (CmCancel()) {
                bClosed = true;
                Close(kCmdCancel);
            }
        });
        return true;
    case kCmdOk: // 6.
        clearFocus();
        RunWithCrashMarker(record.id, [this] {
            if (CmOk()) {
                bClosed = true;
                Close(kCmdOk);
            }
        });
        return true;
    // Reported as taken, so it climbs no further to a host or the application handler.
    case kCmdToggleToolbar: // 7. no window has a toolbar yet
        return true;
    default:
        return HandleCommandEvent(record);
    }
}

// Paint controls take the commands aimed at them (installed by the controls).
bool (*gPaintControlCommandHook)(void* control, int id) = nullptr;

bool LWindow::HandleCommandEvent(LCommandRecord& record)
{
    // An id spelt in digits is turned into its number before the tests below: '0042' goes on as
    // 42.
    const int spelt = DigitCommandValue(record.id);
    if (spelt >= 0)
        record.id = spelt;
    // '0004' passes the switch in DispatchCommandEvent as a large number and becomes kCmdHelp only
    // through the conversion above, so help is tested once more.
    if (record.id == kCmdHelp) {
        CmHelp();
        return true;
    }
    // Ids above 0x2020201F are large enough to be four printable characters. Of these, 'copy'
    // passes because it is on the list and 'Save' because it has a capital, while 'abcd' is
    // refused and moves on to the host or the application. Small numeric ids skip the test.
    if (uint32_t(record.id) > 0x2020201Fu && !HasUpperCaseLetter(record.id) && !IsTakenPlatformCommand(record.id))
        return false;
    const int id = record.id;
    // The control gets the first chance. The window's own Command runs if there is no control, no
    // hook is installed, or the hook declines.
    if (record.sourceControl == nullptr || gPaintControlCommandHook == nullptr ||
        !gPaintControlCommandHook(record.sourceControl, id))
        RunWithCrashMarker(id, [this, id] { Command(id, 0); });
    // The command may have destroyed the window.
    if (IsWindowVisible())
        EnableControls();
    return true;
}

// Tries this window, then climbs through its hosts, then asks the application handler. True means
// that someone took the command.
bool LWindow::DeliverCommand(LCommandRecord& record)
{
    const LWindowHandle self = handle;
    if (DispatchCommandEvent(record))
        return true;
    // A window deleted by its own handler ends the climb as taken, because hostHandle can no
    // longer be read.
    if (FromHandle(self) == nullptr)
        return true;
    if (LWindow* host = FromHandle(hostHandle))
        return host->DeliverCommand(record);
    ApplicationCommandHandler& app = ApplicationHandler();
    return app ? app(record) : false;
}

void LWindow::SendCommand(int id)
{
    SendPaintControlCommand(id, nullptr);
}

// A pane runs the command at once, through the hook or Command, without the standard help, cancel
// and OK handling and without climbing to its host. A toplevel takes the full route of
// DeliverCommand and needs a root view for it.
void LWindow::SendPaintControlCommand(int id, GtkWidget* control)
{
    if (!bOwnsWindow) {
        if (control == nullptr || gPaintControlCommandHook == nullptr || !gPaintControlCommandHook(control, id))
            RunWithCrashMarker(id, [this, id] { Command(id, 0); });
        return;
    }
    if (rootView == nullptr)
        return;
    LCommandRecord record;
    record.id = id;
    record.sourceControl = control;
    DeliverCommand(record);
}

void LWindow::DeliverPopupMenuCommand(int id, GtkWidget* control)
{
    // Looked up before the command runs, as the pane and its window may both be gone afterwards.
    // For a toplevel nothing more is needed, since its route already refreshes the controls.
    const LWindowHandle topHandle = TopLevelWindow()->handle;
    const bool pane = !bOwnsWindow;
    SendPaintControlCommand(id, control);
    // A pane runs its commands directly; its window's menus and buttons
    // still follow.
    if (pane)
        if (LWindow* top = FromHandle(topHandle); top != nullptr && top->IsWindowVisible())
            top->EnableControls();
}

// Returns before the command has run. The queue holds the handle, not a pointer, so the window may
// be deleted in the meantime and the command is then dropped.
void LWindow::PostCommand(int id)
{
    LoopEvent event;
    event.eventClass = kEventClassCommand;
    event.kind = kEventCommandProcess;
    event.value = PackTarget(handle, id);
    EventLoop::Main().Post(event);
}

// The shortest route: straight to Command, without the crash marker, the hook, the host or a
// refresh of the controls.
void LWindow::RunCommand(int id)
{
    Command(id, 0);
}

// Runs on the parent before returning, whereas PostParentCommand leaves it to the queue. GetParent
// decides who the parent is, and with none the command is dropped.
void LWindow::SendParentCommand(int id)
{
    if (LWindow* parent = GetParent())
        parent->SendCommand(id);
}

void LWindow::PostParentCommand(int id)
{
    if (LWindow* parent = GetParent())
        parent->PostCommand(id);
}

// ---- messages -------------------------------------------------------------

bool LWindow::IsDeliveringPostedMessage()
{
    return gDeliveringPostedMessage;
}

void LWindow::SendInterWinMessage(int id, long a, long b)
{
    // A message sent while a posted one is handled is a sent one.
    const bool saved = gDeliveringPostedMessage;
    // Moves the mark from "next" to "now". For a posted message "now" becomes true; a send made
    // inside its handler finds "next" false, reports itself as sent, and on return restores true
    // for the outer handler. Without a message handler the message is dropped.
    gDeliveringPostedMessage = gPostedMessageNext;
    gPostedMessageNext = false;
    if (messageHandler != nullptr)
        messageHandler->EvInterWinMessage(id, a, b);
    gDeliveringPostedMessage = saved;
}

void LWindow::PostInterWinMessage(int id, long a, long b)
{
    LoopEvent event;
    event.eventClass = kEventClassLibrary;
    event.kind = kEventLibraryPostedMessage;
    // The two values travel as pointer-sized numbers. If one is an address, what it points to must
    // stay alive until the queue delivers the message.
    event.first = reinterpret_cast<void*>(a);
    event.second = reinterpret_cast<void*>(b);
    event.value = PackTarget(handle, id);
    EventLoop::Main().Post(event);
}

void LWindow::SendParentInterWinMessage(int id, long a, long b)
{
    if (LWindow* parent = GetParent())
        parent->SendInterWinMessage(id, a, b);
}

void LWindow::PostParentInterWinMessage(int id, long a, long b)
{
    if (LWindow* parent = GetParent())
        parent->PostInterWinMessage(id, a, b);
}

// ---- pumps ----------------------------------------------------------------

bool LWindow::ClearEventQueue()
{
    if (gClearingEventQueue)
        return false;
    gClearingEventQueue = true;
    const bool dispatched = LProcessClearEventQueue(nullptr) == 0;
    gClearingEventQueue = false;
    return dispatched;
}

// The toolkit's own turns (redraws, window-manager events) run as well; the
// hold keeps the input they would deliver for later. A turn would also serve
// the main queue, so it is taken only while nothing the pump left is queued.
static bool ServeToolkitTurns()
{
    constexpr int kMaxTurns = 16;
    bool dispatched = false;
    EventLoop& loop = EventLoop::Main();
    // Stops after 16 turns, when something lands in the queue, or when a turn finds nothing to do,
    // so a toolkit that keeps producing work cannot hold the caller here.
    for (int turn = 0; turn < kMaxTurns && loop.Count() == 0 && loop.IterateOnce(false); ++turn)
        dispatched = true;
    return dispatched;
}

// A partial pump: the core's selection of the queue, then the toolkit's
// turns, with the input the selection leaves out held back.
static bool PumpHoldingInput(LInputHold::Kind held, int (*pump)(LProcessInterface*))
{
    if (gClearingEventQueue)
        return false;
    gClearingEventQueue = true;
    // Lives until the function returns, so held input stays back during both the pump and the
    // toolkit's turns.
    LInputHold hold(held);
    bool dispatched = pump(nullptr) == 0;
    // The call stands on the left on purpose: with the operands swapped, a pump that had
    // dispatched something would short-circuit it and the toolkit's turns would be skipped.
    dispatched = ServeToolkitTurns() || dispatched;
    gClearingEventQueue = false;
    return dispatched;
}

bool LWindow::ClearEventQueueSkipMouseEvents()
{
    return PumpHoldingInput(LInputHold::Kind::Mouse, LProcessClearEventQueueSkipMouseEvents);
}

bool LWindow::UpdateGUI()
{
    return PumpHoldingInput(LInputHold::Kind::AllInput, LProcessUpdateGUI);
}

// Meant to be polled during long work: it serves pending events, then answers true if the window
// object has been deleted or has lost its widgets. Called from inside another pump, it skips the
// serving and just answers.
bool LWindow::IsToStop()
{
    const LWindowHandle self = handle;
    if (!gClearingEventQueue) {
        gClearingEventQueue = true;
        EventLoop& loop = EventLoop::Main();
        // The usual case, nothing queued: one turn for timers, watches and
        // the toolkit, as cheap as the loop itself.
        if (loop.Count() == 0)
            loop.IterateOnce(false);
        else
            LProcessClearEventQueue(nullptr);
        gClearingEventQueue = false;
    }
    // The events served above may have deleted this object, so the members are read through a
    // fresh lookup.
    LWindow* w = FromHandle(self);
    return w == nullptr || (w->window == nullptr && w->rootView == nullptr);
}

// Waits with a helper object that lives on this stack frame and is bound to this window for the
// length of the call.
int LWindow::ProcessWait(unsigned ms)
{
    LProcessEventsHandlerWindow wait(*this);
    return wait.ProcessWaitAndProcessEvents(ms);
}

// ---- geometry -------------------------------------------------------------

// The whole window with its frame, once it is on screen; false before.
static bool MappedFrame(GtkWidget* window, GdkRectangle& frame)
{
    GdkWindow* gdk = window != nullptr ? gtk_widget_get_window(window) : nullptr;
    if (gdk == nullptr || !gtk_widget_get_mapped(window))
        return false;
    // The extents include the window manager's decorations and are in screen coordinates. They
    // mean nothing before mapping, hence the false return that sends callers to GTK's own values.
    gdk_window_get_frame_extents(gdk, &frame);
    return true;
}

// Once mapped, this is the corner of the frame; before that, GTK's idea of the position. A pane
// reports the window it sits in, and without a window both values are 0.
void LWindow::GetWindowPosition(int& x, int& y) const
{
    x = y = 0;
    GdkRectangle frame;
    if (MappedFrame(window, frame)) {
        x = frame.x;
        y = frame.y;
    } else if (window != nullptr) {
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    }
}

int LWindow::GetTitleBarHeightPixels() const
{
    GdkRectangle frame;
    if (!bOwnsWindow || !MappedFrame(window, frame))
        return 0;
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &originX, &originY);
    // The distance from the top of the frame to the top of the content: a frame at y 100 with
    // content at y 128 gives 28. Until the window is mapped the method returns 0, so sizes
    // computed earlier leave the title bar out.
    return std::max(originY - frame.y, 0);
}

void LWindow::GetWindowSize(int& width, int& height) const
{
    width = height = 0;
    GdkRectangle frame;
    if (MappedFrame(window, frame)) {
        width = frame.width;
        height = frame.height;
    } else if (window != nullptr) {
        gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    }
}

// A pane's size is its rectangle in the host's root view, and 0 by 0 if it is not found there. A
// toplevel's is its content without the menu bar.
void LWindow::GetClientSize(int& width, int& height) const
{
    width = height = 0;
    if (!bOwnsWindow) {
        // A pane inside a scroll view sees the scroll view's frame.
        GtkWidget* placed = rootView;
        GtkWidget* up = rootView != nullptr ? gtk_widget_get_parent(rootView) : nullptr;
        // GTK puts a viewport between a scrolled window and a child that cannot scroll by itself,
        // so two steps up may be needed to reach the widget that the host has placed.
        if (up != nullptr && GTK_IS_VIEWPORT(up))
            up = gtk_widget_get_parent(up);
        if (up != nullptr && GTK_IS_SCROLLED_WINDOW(up))
            placed = up;
        GdkRectangle rect;
        LWindow* host = FromHandle(hostHandle);
        if (host != nullptr && placed != nullptr && LFixedViewGetRect(host->rootView, placed, rect)) {
            width = rect.width;
            height = rect.height;
        }
        return;
    }
    if (window == nullptr)
        return;
    // On screen the allocation is the truth: the last size the server
    // reported may be one the toolkit refused (below the minimum).
    if (gtk_widget_get_mapped(window)) {
        width = gtk_widget_get_allocated_width(window);
        height = gtk_widget_get_allocated_height(window);
    } else {
        gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    }
    height -= MenuBarHeightPixels();
}

int LWindow::MenuBarHeightPixels() const
{
    // The root view shares the window with the menu bar above it.
    GtkWidget* column = window != nullptr && bOwnsWindow ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    // If the root view is the window's direct child there is no menu bar. Otherwise the child is a
    // box, and the minimum heights of its visible children other than the root view are added up;
    // a hidden bar counts as 0.
    if (column == nullptr || column == rootView || !GTK_IS_BOX(column))
        return 0;
    int extra = 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(column));
    for (GList* l = children; l != nullptr; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        if (child == rootView || !gtk_widget_get_visible(child))
            continue;
        int minimum = 0;
        gtk_widget_get_preferred_height(child, &minimum, nullptr);
        extra += minimum;
    }
    // The list is a copy owned by the caller; the widgets in it are not, so only the list is
    // freed.
    g_list_free(children);
    return extra;
}

void LWindow::GetClientSizeMinusToolbarMinusStatusBar(int& width, int& height) const
{
    GetClientSize(width, height);
    height -= GetToolbarHeightPixels() + GetStatusbarHeightPixels();
}

// The height given is that of the content below the title bar. With a title bar of 28 and a menu
// bar of 25, a height of 400 is checked against the work area as 428 and, if it fits, requested
// from GTK as 425, since GTK's size includes the menu bar but not the title bar.
void LWindow::MoveWindowPixels(int x, int y, int width, int height)
{
    if (window == nullptr || !bOwnsWindow)
        return;
    int frameW = width;
    int frameH = height + GetTitleBarHeightPixels();
    const LWorkArea area = WorkAreaFor(x, y, frameW, frameH);
    LWindowConstrainToArea(area, x, y, frameW, frameH);
    const int clientH = std::max(frameH - GetTitleBarHeightPixels(), 1) + MenuBarHeightPixels();
    // A fixed-size window only shrinks to a smaller default size.
    if (!gtk_window_get_resizable(GTK_WINDOW(window)))
        gtk_window_set_default_size(GTK_WINDOW(window), std::max(frameW, 1), clientH);
    // GTK refuses sizes below 1, hence the lower bounds here and in the other resizing methods.
    gtk_window_resize(GTK_WINDOW(window), std::max(frameW, 1), clientH);
    if (!IsWayland())
        gtk_window_move(GTK_WINDOW(window), x, y);
}

void LWindow::SetClientSizePixels(int width, int height)
{
    if (window == nullptr || !bOwnsWindow)
        return;
    // A fixed-size window never goes below its default size.
    // The menu bar sits above the client area, inside the toplevel.
    height += MenuBarHeightPixels();
    if (!gtk_window_get_resizable(GTK_WINDOW(window)))
        gtk_window_set_default_size(GTK_WINDOW(window), std::max(width, 1), std::max(height, 1));
    gtk_window_resize(GTK_WINDOW(window), std::max(width, 1), std::max(height, 1));
}

void LWindow::ConstrainToWorkArea()
{
    if (window == nullptr || !bOwnsWindow || IsWayland())
        return;
    int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0;
    GetWindowPosition(x, y);
    GetWindowSize(w, h);
    // The client size is taken before the constraint changes w and h, to tell afterwards whether
    // the window has to shrink.
    GetClientSize(cw, ch);
    const int title = GetTitleBarHeightPixels();
    LWindowConstrainToArea(WorkAreaFor(x, y, w, h), x, y, w, h);
    gtk_window_move(GTK_WINDOW(window), x, y);
    // Resizes only when the constrained frame no longer holds the client area. With a title bar of
    // 28 and a client height of 600, a frame cut to 600 leaves 572, so the window shrinks; a
    // window that merely moved keeps its size.
    if (h - title < ch || w < cw)
        gtk_window_resize(GTK_WINDOW(window), std::max(w, 1), std::max(h - title, 1));
}

// Centres on the primary monitor's work area, whichever monitor the window would open on.
// CreateToplevel calls it before mapping, when the size used is the requested one without a frame.
void LWindow::CenterDialog()
{
    if (window == nullptr || !bOwnsWindow || IsWayland())
        return;
    int w = 0, h = 0, x = 0, y = 0;
    GetWindowSize(w, h);
    LWindowComputeCentred(PrimaryWorkArea(), w, h, x, y);
    gtk_window_move(GTK_WINDOW(window), x, y);
}

// Needs an earlier SetParentWindow and an existing parent window; otherwise the position stays as
// it was. The transient link is set first because GTK's centring mode takes the parent from it.
void LWindow::CenterToParent()
{
    LWindow* parent = FromHandle(openedOverHandle);
    if (parent == nullptr || parent->window == nullptr || window == nullptr || !bOwnsWindow)
        return;
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent->window));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
}

bool LWindow::IsWindowMaximized() const
{
    return window != nullptr && bOwnsWindow && gtk_window_is_maximized(GTK_WINDOW(window));
}

// Brings a minimised window back; filling the screen is the work of SizeWindowZoom.
void LWindow::SizeWindowMaximize()
{
    if (window != nullptr && bOwnsWindow)
        gtk_window_deiconify(GTK_WINDOW(window));
}

void LWindow::SizeWindowZoom()
{
    if (window == nullptr || !bOwnsWindow)
        return;
    // Fill the work area of the window's screen first: a window manager that
    // does not zoom (or none at all) still gets a window that fits it, and
    // one that does zoom returns to this size when the user unzooms.
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* own = gtk_widget_get_window(window);
    GdkMonitor* monitor = own != nullptr ? gdk_display_get_monitor_at_window(display, own) : nullptr;
    if (monitor == nullptr)
        monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        int frameWidth = 0, frameHeight = 0;
        // The decorations are the frame less the content, known only once mapped. A frame of 1010
        // by 638 around content of 1000 by 600 gives 10 by 38, so a work area of 1920 by 1040
        // leaves a content size of 1910 by 1002.
        if (own != nullptr && gtk_widget_get_mapped(window)) {
            GdkRectangle frame;
            gdk_window_get_frame_extents(own, &frame);
            frameWidth = std::max(frame.width - gdk_window_get_width(own), 0);
            frameHeight = std::max(frame.height - gdk_window_get_height(own), 0);
        }
        gtk_window_move(GTK_WINDOW(window), area.x, area.y);
        gtk_window_resize(GTK_WINDOW(window), std::max(area.width - frameWidth, 1),
                          std::max(area.height - frameHeight, 1));
    }
    gtk_window_maximize(GTK_WINDOW(window));
}

void LWindow::SizeWindowMinimize()
{
    if (window != nullptr && bOwnsWindow)
        gtk_window_iconify(GTK_WINDOW(window));
}

// The limit includes the menu bar as it is at the time of the call; one added later is counted
// only when this is called again.
void LWindow::SetMinimumClientSize(int width, int height)
{
    if (window == nullptr || !bOwnsWindow)
        return;
    GdkGeometry hints {};
    hints.min_width = width;
    hints.min_height = height + MenuBarHeightPixels();
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
}

// Saves the client size without toolbar and status bar; the restore passes the height of those
// bars along separately. Under Wayland the X and Y already stored stay as they are.
void LWindow::WindowSizeSettingsStore(const char* section) const
{
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    GetClientSizeMinusToolbarMinusStatusBar(w, h);
    char text[32];
    LUserSettingSetString(section, "Maximized", IsWindowMaximized() ? "1" : "0");
    // A Wayland compositor neither tells nor takes a window's position.
    if (!IsWayland()) {
        std::snprintf(text, sizeof text, "%d", x);
        LUserSettingSetString(section, "X", text);
        std::snprintf(text, sizeof text, "%d", y);
        LUserSettingSetString(section, "Y", text);
    }
    std::snprintf(text, sizeof text, "%d", w);
    LUserSettingSetString(section, "Width", text);
    std::snprintf(text, sizeof text, "%d", h);
    LUserSettingSetString(section, "Height", text);
}

void LWindow::WindowSizeSettingsRestore(const char* section, int defaultWidth, int defaultHeight, int minWidth,
                                        int minHeight, bool defaultMaximized)
{
    if (window == nullptr || !bOwnsWindow)
        return;
    // The saved-size record holds pointers into these buffers, so they must live until the
    // placement has been computed.
    char maximized[kSettingValueBytes], x[kSettingValueBytes], y[kSettingValueBytes];
    char width[kSettingValueBytes], height[kSettingValueBytes];
    const auto read = [section](const char* name, char* out) -> const char* {
        // A missing setting and an empty one both become null, so the computation has one way to
        // see that a value is absent.
        return _LUserSettingGetString(section, name, "", out) && out[0] != 0 ? out : nullptr;
    };
    LWindowSavedSize saved;
    saved.maximized = read("Maximized", maximized);
    saved.x = read("X", x);
    saved.y = read("Y", y);
    saved.width = read("Width", width);
    saved.height = read("Height", height);
    LWindowRestoreRequest request;
    request.defaultWidth = defaultWidth;
    request.defaultHeight = defaultHeight;
    request.minWidth = minWidth;
    request.minHeight = minHeight;
    request.defaultMaximized = defaultMaximized;
    request.barsHeight = GetToolbarHeightPixels() + GetStatusbarHeightPixels();
    request.titleBarHeight = GetTitleBarHeightPixels();
    std::vector<LWorkArea> areas = LWindowMonitorWorkAreas();
    // The computation is given at least one area, even if no monitor could be listed.
    if (areas.empty())
        areas.push_back(PrimaryWorkArea());
    const LWindowPlacement p = LWindowComputeRestore(areas, saved, request);
    // The computed height leaves the menu bar out, so it is added for GTK. Size and position are
    // set before maximising, which gives the window a normal size to return to.
    gtk_window_resize(GTK_WINDOW(window), std::max(p.clientWidth, 1), std::max(p.clientHeight, 1) + MenuBarHeightPixels());
    if (!IsWayland())
        gtk_window_move(GTK_WINDOW(window), p.x, p.y);
    if (p.maximized)
        gtk_window_maximize(GTK_WINDOW(window));
}
