// Commands bound to events of controls: the tag store, the right click and
// the keyboard focus.
#include "LControlLookup.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kTagRightClick = platform::FourCC("Rght");
constexpr uint32_t kTagFocusGot = platform::FourCC("Ctsf");
constexpr uint32_t kTagFocusLost = platform::FourCC("Ctlf");
constexpr const char* kFocusHandlerMark = "vorn-focus-handler";
constexpr const char* kRightClickHandlerMark = "vorn-right-click-handler";
constexpr guint kRightButton = 3;

// Set while a focus command runs: the focus changes it makes run nothing.
bool gFocusCommandRunning = false;

// Bytes go in from the highest down, so tag 0x41424344 gives "vorn-ABCD". The array ends in 0
// because the string is built from it as C text.
std::string TagKey(uint32_t tag)
{
    const char key[] = { 'v', 'o', 'r', 'n', '-', char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0 };
    return key;
}

// Gives 0 both for a tag never bound and for one bound to 0, so callers take 0 as "no command".
int BoundCommand(GtkWidget* control, uint32_t tag)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), TagKey(tag).c_str()));
}

// The number itself is stored in the pointer, so there is nothing to free. Binding again replaces
// the command, and binding 0 removes the entry.
void Bind(GtkWidget* control, uint32_t tag, int command)
{
    g_object_set_data(G_OBJECT(control), TagKey(tag).c_str(), GINT_TO_POINTER(command));
}

// The Super key stands for the Control of a control-click, so that Ctrl-click
// stays free for adding to a list's selection.
bool IsControlClick(const GdkEventButton* event)
{
    const guint state = event->state;
    const bool super = (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0;
    // Only the listed modifiers rule a click out; Caps Lock, for one, makes no difference.
    return event->button == 1 && super && (state & (GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK)) == 0;
}

// The owner is looked up when the event comes, not when the command is bound. The control is not
// touched after the command has run, as the command may destroy it.
void RunBound(GtkWidget* control, uint32_t tag)
{
    LWindow* owner = LControlOwner(control);
    const int command = BoundCommand(control, tag);
    if (owner != nullptr && command != 0)
        LWindow::RunWithCrashMarker(command, [owner, command] { owner->Command(command, 0); });
}

gboolean OnRightClickPress(GtkWidget* control, GdkEventButton* event, gpointer)
{
    // GTK reports a double click as ordinary presses plus an extra GDK_2BUTTON_PRESS; the type
    // test drops the extra one.
    if (event->type != GDK_BUTTON_PRESS || (event->button != kRightButton && !IsControlClick(event)))
        return FALSE;
    RunBound(control, kTagRightClick);
    return TRUE; // no menu of the toolkit's own
}

// GTK emits this signal for the keyboard's menu request, such as Shift+F10, so the keyboard
// reaches the same command as the mouse.
gboolean OnPopupMenu(GtkWidget* control, gpointer)
{
    RunBound(control, kTagRightClick);
    return TRUE;
}

// Only an open window runs focus commands, and never from inside one.
void OnFocusChange(GtkWidget* control, bool got)
{
    GtkWidget* top = gtk_widget_get_toplevel(control);
    auto* window = top == nullptr ? nullptr : static_cast<LWindow*>(g_object_get_data(G_OBJECT(top), "Thiw"));
    if (window == nullptr || !window->bOpen || window->bClosed || gFocusCommandRunning)
        return;
    gFocusCommandRunning = true;
    RunBound(control, got ? kTagFocusGot : kTagFocusLost);
    gFocusCommandRunning = false;
}

// FALSE lets the widget's own focus handling go on; TRUE would stop it.
gboolean OnFocusIn(GtkWidget* control, GdkEvent*, gpointer)
{
    OnFocusChange(control, true);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget* control, GdkEvent*, gpointer)
{
    OnFocusChange(control, false);
    return FALSE;
}

} // namespace

// ---- window and application events ------------------------------------------

namespace {

// Whether one of the program's windows has the focus, as last reported.
bool gAppActive = false;
// Source id of the queued check, 0 when none is queued, so a burst of changes leads to a single
// check.
guint gAppCheck = 0;
// Handles instead of pointers, so that a window destroyed since it registered is noticed by
// FromHandle.
std::vector<LWindowHandle> gAppListeners;

bool AnyWindowActive()
{
    bool active = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr && !active; w = w->next)
        active = gtk_window_is_active(GTK_WINDOW(w->data));
    // Frees the list only; the windows in it still belong to GTK.
    g_list_free(windows);
    return active;
}

// Focus moving from one window to another passes through "none active":
// the application's state is judged once the toolkit has settled.
gboolean CheckAppActive(gpointer)
{
    // Cleared before any listener runs, so that a change one of them causes can queue a new check.
    gAppCheck = 0;
    std::erase_if(gAppListeners, [](LWindowHandle h) { return LWindow::FromHandle(h) == nullptr; });
    const bool active = AnyWindowActive();
    // Going from window A to window B leaves the state true before and after, so no listener is
    // called.
    if (active == gAppActive)
        return G_SOURCE_REMOVE;
    gAppActive = active;
    // A listener may call HandleAppEvent and change gAppListeners, hence the copy. Each handle is
    // resolved just before its turn because an earlier listener may have destroyed that window.
    const std::vector<LWindowHandle> listeners = gAppListeners;
    for (LWindowHandle h : listeners) {
        LWindow* w = LWindow::FromHandle(h);
        if (w == nullptr || !w->HasWindow())
            continue;
        if (active)
            w->OnAppActivate();
        else
            w->OnAppDeactivate();
    }
    return G_SOURCE_REMOVE;
}

} // namespace

// The windows' "is-active" changes end here (LWindow.cpp).
void LWindowActiveChanged()
{
    if (gAppCheck == 0)
        gAppCheck = g_idle_add(CheckAppActive, nullptr);
}

void LWindow::HandleAppEvent(uint32_t kind, uint32_t tag, int command)
{
    if (kind == kAppActivated || kind == kAppDeactivated) {
        appEventKinds |= 1u << kind;
        // Erasing first keeps a window that asks for both kinds in the list once; asking again
        // moves it to the end of the calling order.
        std::erase(gAppListeners, handle);
        gAppListeners.push_back(handle);
        // With the first listener the stored state may be out of date. Taking it afresh keeps the
        // next check from reporting an activation that happened before anyone listened. A check
        // already queued is left to make the comparison itself.
        if (gAppCheck == 0 && gAppListeners.size() == 1)
            gAppActive = AnyWindowActive();
    }
    // A command of 0 or less leaves an earlier binding in place, unlike HandleControlEvent, where
    // 0 removes it.
    if (command > 0 && rootView != nullptr)
        Bind(rootView, tag, command);
}

bool LWindow::CheckAndHandleWindowEvent(uint32_t tag)
{
    if (rootView == nullptr)
        return false;
    const int command = BoundCommand(rootView, tag);
    if (command == 0)
        return false;
    RunWithCrashMarker(command, [this, command] { Command(command, 0); });
    return true;
}

void LWindow::OnAppActivate()
{
    if ((appEventKinds & (1u << kAppActivated)) == 0)
        return;
    // The task bar's "wants attention" mark has done its work.
    if (window != nullptr && bOwnsWindow)
        gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
    // The Ev call may destroy this window, so the handle is copied first and the lookup after it
    // reads no member.
    const LWindowHandle self = handle;
    EvAppActivate();
    if (FromHandle(self) != nullptr)
        CheckAndHandleWindowEvent(platform::FourCC("APPa"));
}

void LWindow::OnAppDeactivate()
{
    if ((appEventKinds & (1u << kAppDeactivated)) == 0)
        return;
    const LWindowHandle self = handle;
    EvAppDeactivate();
    if (FromHandle(self) != nullptr)
        CheckAndHandleWindowEvent(platform::FourCC("APPd"));
}

// The command is kept on the widget, so the control must already exist; an unknown id is ignored.
// It runs when CheckAndHandleControlEvent is called with the same tag.
void LWindow::HandleControlEvent(uint32_t tag, int id, int command)
{
    if (GtkWidget* control = LFindControlById(rootView, id))
        Bind(control, tag, command);
}

bool LWindow::CheckAndHandleControlEvent(uint32_t tag, _GtkWidget* control)
{
    if (control == nullptr)
        return false;
    // The command goes to the window that owns the control, which need not be the one this is
    // called on.
    LWindow* owner = LControlOwner(control);
    const int command = BoundCommand(control, tag);
    if (owner == nullptr || command == 0)
        return false;
    RunWithCrashMarker(command, [owner, command] { owner->Command(command, 0); });
    return true;
}

void LWindow::HandleControlRightClick(int id, int command)
{
    GtkWidget* control = LFindControlById(rootView, id);
    if (control == nullptr)
        return;
    Bind(control, kTagRightClick, command);
    // The signals are connected once per control; a later call only swaps the command. After
    // binding 0 the handlers stay and still consume the click.
    if (g_object_get_data(G_OBJECT(control), kRightClickHandlerMark) != nullptr)
        return;
    g_object_set_data(G_OBJECT(control), kRightClickHandlerMark, GINT_TO_POINTER(1));
    gtk_widget_add_events(control, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(control, "button-press-event", G_CALLBACK(OnRightClickPress), nullptr);
    g_signal_connect(control, "popup-menu", G_CALLBACK(OnPopupMenu), nullptr);
}

void LWindow::HandleControlFocusChange(int id, int command, bool lost)
{
    GtkWidget* control = LFindControlById(rootView, id);
    if (control == nullptr)
        return;
    Bind(control, lost ? kTagFocusLost : kTagFocusGot, command);
    // One mark serves both directions, since either call connects both signals and an unbound tag
    // runs nothing. These handlers return FALSE, so a second connection would run the command
    // twice.
    if (g_object_get_data(G_OBJECT(control), kFocusHandlerMark) != nullptr)
        return;
    g_object_set_data(G_OBJECT(control), kFocusHandlerMark, GINT_TO_POINTER(1));
    gtk_widget_add_events(control, GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(control, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
    g_signal_connect(control, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
}

void LWindow::_SetFocus(_GtkWidget* control)
{
    // Done first, so the window ends up with no focused control when the given one is null or
    // can't take the focus.
    if (window != nullptr)
        gtk_window_set_focus(GTK_WINDOW(window), nullptr);
    if (control != nullptr && gtk_widget_get_can_focus(control))
        gtk_widget_grab_focus(control);
}

void LWindow::SetFocusOnFirstControl()
{
    if (window == nullptr || rootView == nullptr)
        return;
    // Clearing the focus also resets GTK's focus chain; otherwise the Tab step would go on from
    // the current control instead of starting at the first.
    gtk_window_set_focus(GTK_WINDOW(window), nullptr);
    gtk_widget_child_focus(rootView, GTK_DIR_TAB_FORWARD);
}
