/*
 * Turns mouse and key presses on GTK controls into commands run on the owning window.
 * CoolButtonContainerInit must come first, because InstallHandler refuses a button while there is
 * no window. Each control holds its own state as object data: its container, its command ids, the
 * mouse button holding it and whether the press ran a command. A press goes through OnPress or
 * PressByKey to OnCoolButtonDown, and the matching release to OnCoolButtonUp. Buttons drawn by the
 * owner also get a paint control, kept in a list that the container owns.
 */
#include "LCoolButtonContainer.h"

#include "LKeyboardFocus.h"
#include "LControlLookup.h"
#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

// Control data of a cool button: its owner, and its commands (below 1: none).
constexpr const char* kTagOwner = "Pare";
// This one and kTagDown apply to either mouse button.
constexpr const char* kTagUp = "Coup";
constexpr const char* kTagDown = "Codn";
// These four apply to one mouse button only. Where both kinds are set, the command for the single
// button runs before the common one.
constexpr const char* kTagLeftUp = "Colu";
constexpr const char* kTagLeftDown = "Cold";
constexpr const char* kTagRightUp = "Coru";
constexpr const char* kTagRightDown = "Cord";
// The look set by SetCoolButtonDown; it is separate from the press in progress, which the two tags
// below describe.
constexpr const char* kTagValue = "vorn-cool-value";
constexpr const char* kTagDownRan = "vorn-cool-down-ran";
// Holds the number of the mouse button that started the press, and is null while no press is in
// progress. Keys count as the left button.
constexpr const char* kTagPressedButton = "vorn-cool-pressed";
constexpr guint kLeftButton = 1;
constexpr guint kRightButton = 3;
constexpr int kRegularWeight = 400;

int CommandOf(GtkWidget* control, const char* tag)
{
    // Data that was never set reads as 0, which counts as no command.
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), tag));
}

void SetCommand(GtkWidget* control, const char* tag, int command)
{
    g_object_set_data(G_OBJECT(control), tag, GINT_TO_POINTER(command));
}

LCoolButtonContainer* ContainerOf(GtkWidget* control)
{
    return static_cast<LCoolButtonContainer*>(g_object_get_data(G_OBJECT(control), kTagOwner));
}

gboolean OnPress(GtkWidget* control, GdkEventButton* event, gpointer)
{
    LCoolButtonContainer* container = ContainerOf(control);
    // GDK sends an extra double-click event besides the two plain presses; refusing it here keeps
    // a double click at two presses and two releases.
    if (container == nullptr || event->type != GDK_BUTTON_PRESS ||
        (event->button != kLeftButton && event->button != kRightButton))
        return FALSE;
    if (g_object_get_data(G_OBJECT(control), kTagPressedButton) != nullptr)
        return TRUE; // the other button of a press in progress
    // Marked before the commands run, so a second press arriving while they run is swallowed
    // above.
    g_object_set_data(G_OBJECT(control), kTagPressedButton, GUINT_TO_POINTER(event->button));
    const bool ran = container->OnCoolButtonDown(control, event->button);
    g_object_set_data(G_OBJECT(control), kTagDownRan, GINT_TO_POINTER(ran ? 1 : 0));
    return TRUE;
}

gboolean OnRelease(GtkWidget* control, GdkEventButton* event, gpointer)
{
    LCoolButtonContainer* container = ContainerOf(control);
    const guint pressed = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(control), kTagPressedButton));
    // Only the button that began the press can end it. With the left one held, pressing and
    // releasing the right one leaves the left press in progress.
    if (container == nullptr || pressed == 0 || event->button != pressed)
        return FALSE;
    g_object_set_data(G_OBJECT(control), kTagPressedButton, nullptr);
    const bool downRan = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kTagDownRan)) != 0;
    // The press keeps the pointer (the toolkit's implicit grab), so the
    // release comes here wherever it happens.
    int x = 0, y = 0;
    // The event's coordinates belong to the widget whose window received it, so they are
    // translated to the control. If that fails, -1 makes the release count as outside.
    GtkWidget* from = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
    if (from == nullptr || !gtk_widget_translate_coordinates(from, control, int(event->x), int(event->y), &x, &y))
        x = y = -1;
    const bool inside = event->x >= 0 && x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(control) &&
                        y < gtk_widget_get_allocated_height(control);
    // A press that ran a command gets its up step even outside, so that what it started can be
    // ended. Without one, sliding off the button drops the click.
    if (downRan || inside)
        container->OnCoolButtonUp(control, pressed);
    return TRUE;
}

// Space or Return on the focused button: a left click that starts and ends
// on it.
void PressByKey(GtkWidget* control, bool down)
{
    LCoolButtonContainer* container = ContainerOf(control);
    if (container == nullptr)
        return;
    if (down) {
        if (g_object_get_data(G_OBJECT(control), kTagPressedButton) != nullptr)
            return; // the mouse holds it already
        // Uses the same mark as the mouse, so a mouse press during a key press is swallowed by
        // OnPress.
        g_object_set_data(G_OBJECT(control), kTagPressedButton, GUINT_TO_POINTER(kLeftButton));
        const bool ran = container->OnCoolButtonDown(control, kLeftButton);
        g_object_set_data(G_OBJECT(control), kTagDownRan, GINT_TO_POINTER(ran ? 1 : 0));
        return;
    }
    // A key release with no press marked, or while the right button holds the control, does
    // nothing.
    if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(control), kTagPressedButton)) != kLeftButton)
        return;
    g_object_set_data(G_OBJECT(control), kTagPressedButton, nullptr);
    // A key has no position, so there is no inside test as there is for the mouse.
    container->OnCoolButtonUp(control, kLeftButton);
}

} // namespace

void LCoolButtonCustomDraw::Paint(LPaintContext& context)
{
    // Selected before the owner draws, so that its text starts from this font.
    const LGuiFont font(LCoolButtonContainer::kCoolButtonFontPoints, kRegularWeight, 0, false, false, nullptr, false);
    context.SelectFont(font);
    rContainer.CoolButtonCustomDraw(context, iId);
}

LCoolButtonContainer::~LCoolButtonContainer()
{
    // With no window the command steps return at once while the list is being deleted.
    pCoolWindow = nullptr;
    while (pCustomDrawn != nullptr) {
        // Read before the delete, since the link is part of the deleted object.
        LCoolButtonCustomDraw* next = pCustomDrawn->pNext;
        delete pCustomDrawn;
        pCustomDrawn = next;
    }
}

bool LCoolButtonContainer::InstallHandler(int id)
{
    if (pCoolWindow == nullptr)
        return false;
    GtkWidget* control = LFindControlById(pCoolWindow->GetRootView(), id);
    if (control == nullptr)
        return false;
    // An owner already set means that the handlers are connected, so a repeated call only changes
    // the owner. The handlers get no data and look the container up on each event, which is why
    // the new owner takes effect.
    if (g_object_get_data(G_OBJECT(control), kTagOwner) == nullptr) {
        gtk_widget_add_events(control, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        LControlPressedByKeys(control, PressByKey);
        g_signal_connect(control, "button-press-event", G_CALLBACK(OnPress), nullptr);
        g_signal_connect(control, "button-release-event", G_CALLBACK(OnRelease), nullptr);
    }
    g_object_set_data(G_OBJECT(control), kTagOwner, this);
    return true;
}

// The two unnamed flags have no effect. CoolButtonInit with id 7 comes here as up 7 and down -1:
// the press runs no command, and the release runs 7 only over the button.
void LCoolButtonContainer::CoolButtonInitUpDown(int id, int upCommand, int downCommand, bool, bool)
{
    if (!InstallHandler(id))
        return;
    GtkWidget* control = LFindControlById(pCoolWindow->GetRootView(), id);
    SetCommand(control, kTagUp, upCommand);
    SetCommand(control, kTagDown, downCommand);
}

// Needs pCoolWindow to be set; both callers make sure of that first.
void LCoolButtonContainer::AddCustomDraw(int id)
{
    auto* button = new LCoolButtonCustomDraw(*this, id);
    if (!button->Init(*pCoolWindow, id)) {
        // Not yet in the list, so nothing else would delete it.
        delete button;
        return;
    }
    button->pNext = pCustomDrawn;
    pCustomDrawn = button;
}

void LCoolButtonContainer::CoolButtonInitUpDownCustomDraw(int id, int upCommand, int downCommand)
{
    CoolButtonInitUpDown(id, upCommand, downCommand);
    // CoolButtonInitUpDown does not report whether it found the control, so this is tested again
    // before the paint control is made.
    if (pCoolWindow != nullptr && LFindControlById(pCoolWindow->GetRootView(), id) != nullptr)
        AddCustomDraw(id);
}

void LCoolButtonContainer::CoolButtonInitUpDownMouseButtonCustomDraw(int id, int leftUp, int leftDown, int rightUp,
                                                                     int rightDown)
{
    if (!InstallHandler(id))
        return;
    GtkWidget* control = LFindControlById(pCoolWindow->GetRootView(), id);
    // The common up and down commands are left as they are; on a control that never had them they
    // read as 0 and do not run.
    SetCommand(control, kTagLeftUp, leftUp);
    SetCommand(control, kTagLeftDown, leftDown);
    SetCommand(control, kTagRightUp, rightUp);
    SetCommand(control, kTagRightDown, rightDown);
    AddCustomDraw(id);
}

void LCoolButtonContainer::SetCoolButtonDown(int id, bool down)
{
    if (pCoolWindow == nullptr)
        return;
    if (GtkWidget* control = LFindControlById(pCoolWindow->GetRootView(), id)) {
        // Storing 0 stores a null pointer, so IsCoolButtonDown needs only a null test, and a
        // control never set reads as up.
        g_object_set_data(G_OBJECT(control), kTagValue, GINT_TO_POINTER(down ? 1 : 0));
        gtk_widget_queue_draw(control);
    }
}

bool LCoolButtonContainer::IsCoolButtonDown(int id) const
{
    GtkWidget* control = pCoolWindow == nullptr ? nullptr : LFindControlById(pCoolWindow->GetRootView(), id);
    return control != nullptr && g_object_get_data(G_OBJECT(control), kTagValue) != nullptr;
}

bool LCoolButtonContainer::IsCoolButtonHot(int id) const
{
    if (pCoolWindow == nullptr)
        return false;
    // A button drawn by its owner answers from its paint control; for others the pointer's
    // position is asked of GDK.
    for (LCoolButtonCustomDraw* b = pCustomDrawn; b != nullptr; b = b->pNext)
        if (LControlIdOf(b->GetView()) == id)
            return b->IsMouseInside();
    GtkWidget* control = LFindControlById(pCoolWindow->GetRootView(), id);
    GdkWindow* window = control == nullptr ? nullptr : gtk_widget_get_window(control);
    // A control that is not realized has no GDK window and cannot be under the pointer.
    if (window == nullptr)
        return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    int x = 0, y = 0;
    gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);
    GtkAllocation a;
    gtk_widget_get_allocation(control, &a);
    // A widget without a window of its own gets positions relative to its parent's window: with
    // the pointer at 130 and the control at 100, x becomes 30.
    if (!gtk_widget_get_has_window(control)) {
        x -= a.x;
        y -= a.y;
    }
    return x >= 0 && y >= 0 && x < a.width && y < a.height;
}

bool LCoolButtonContainer::OnCoolButtonDown(GtkWidget* control, unsigned button)
{
    if (pCoolWindow == nullptr)
        return false;
    // Held in a local so that the steps after a command do not read the member again.
    LWindow* window = pCoolWindow;
    // An edited field commits its text; a button pressed by the keys keeps
    // the focus that Tab brought it.
    if (GtkWidget* top = gtk_widget_get_toplevel(control);
        GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) != control)
        gtk_window_set_focus(GTK_WINDOW(top), nullptr);
    bool ran = false;
    const int byButton = CommandOf(control, button == kLeftButton ? kTagLeftDown : kTagRightDown);
    if (byButton >= 1) {
        window->RunCommand(byButton);
        ran = true;
    }
    const int any = CommandOf(control, kTagDown);
    if (any >= 1) {
        window->RunCommand(any);
        ran = true;
    }
    // Runs even if no command did, so the controls are refreshed after each press. The result
    // tells the release whether it counts outside the button.
    window->EnableControls();
    return ran;
}

void LCoolButtonContainer::OnCoolButtonUp(GtkWidget* control, unsigned button)
{
    if (pCoolWindow == nullptr)
        return;
    LWindow* window = pCoolWindow;
    // Same order as on the press: the command for this mouse button, then the common one.
    const int byButton = CommandOf(control, button == kLeftButton ? kTagLeftUp : kTagRightUp);
    if (byButton >= 1)
        window->RunCommand(byButton);
    const int any = CommandOf(control, kTagUp);
    if (any >= 1)
        window->RunCommand(any);
    window->EnableControls();
}
