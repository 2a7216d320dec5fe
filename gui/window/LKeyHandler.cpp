/*
 * Turns the key signals of one GTK window into calls of the EvKey methods and keeps the shared
 * KeyDown state up to date. InitKeyHandler connects press and release to OnKeySignal, which offers
 * the key to the focused control before OnKeyEvent. Modifier keys branch off to OnModifierKey;
 * other presses go to EvKeyDown or EvKeyRepeat, then to the menu shortcuts and EvChar if still
 * unused. MapKeyToCommand is the lookup that an EvKeyDown override can call.
 */
#include "LKeyHandler.h"

#include "LKeyboardFocus.h"
#include "LMenu.h"
#include "LWindow.h"

#include <gtk/gtk.h>

LKey LKeyHandler::KeyDown;

namespace {

gboolean OnKeySignal(GtkWidget* toplevel, GdkEventKey* event, gpointer data)
{
    // Space and Return press the painted button the keyboard moved to
    // before they run their shortcuts.
    if (LFocusedControlTakesKey(toplevel, event))
        return TRUE;
    // TRUE ends the signal here; FALSE lets GTK pass the key on to the focused control.
    return static_cast<LKeyHandler*>(data)->OnKeyEvent(event) ? TRUE : FALSE;
}

// The modifier flag a modifier key stands for; 0 for Caps Lock and others.
uint32_t ModifierFlagOfKey(unsigned keyval)
{
    switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return LKey::kModCtrl;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return LKey::kModShift;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        return LKey::kModAlt;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
        return LKey::kModSuper;
    default:
        return 0;
    }
}

constexpr uint32_t kModifiersInOrder[] = { LKey::kModCtrl, LKey::kModShift, LKey::kModAlt, LKey::kModSuper };

} // namespace

LKeyHandler::~LKeyHandler()
{
    DestroyKeyHandler();
}

void LKeyHandler::InitKeyHandler(LWindow& window)
{
    // A second call first drops the old connections, so no key is reported twice.
    DestroyKeyHandler();
    keyWindow = &window;
    GtkWidget* toplevel = window.GetGtkWindow();
    if (toplevel == nullptr)
        return;
    signalIds[0] = g_signal_connect(toplevel, "key-press-event", G_CALLBACK(OnKeySignal), this);
    signalIds[1] = g_signal_connect(toplevel, "key-release-event", G_CALLBACK(OnKeySignal), this);
}

void LKeyHandler::DestroyKeyHandler()
{
    GtkWidget* toplevel = keyWindow != nullptr ? keyWindow->GetGtkWindow() : nullptr;
    for (unsigned long& id : signalIds) {
        // The window or its connection may already be gone, so both are checked before
        // disconnecting.
        if (id != 0 && toplevel != nullptr && g_signal_handler_is_connected(toplevel, id))
            g_signal_handler_disconnect(toplevel, id);
        id = 0;
    }
    keyWindow = nullptr;
}

bool LKeyHandler::OnModifierKey(const GdkEventKey* event, uint32_t flag)
{
    // The event's state is the one before the key; the change is this key's.
    const uint32_t before = KeyDown.Modifiers();
    uint32_t now = LKeyModifiersFromState(event->state);
    now = event->type == GDK_KEY_PRESS ? (now | flag) : (now & ~flag);
    KeyDown.bCapsLock = (event->state & GDK_LOCK_MASK) != 0;
    // Stored before the calls below, so a handler that polls IsKeyPressed sees the new state. The
    // character or special key held stays in place.
    KeyDown.code = (KeyDown.code & ~LKey::kModifierMask) | (now << LKey::kModifierShift);
    for (uint32_t m : kModifiersInOrder) {
        const LKey lone(m << LKey::kModifierShift);
        // Comparing with the previous KeyDown also reports changes whose own events never came
        // here. Pressing Ctrl from rest gives before 0 and now 0x01, so EvKeyDown receives
        // 0x00010000.
        if ((now & m) != 0 && (before & m) == 0 && EvKeyDown(lone))
            return true;
        if ((now & m) == 0 && (before & m) != 0 && EvKeyUp(lone))
            return true;
    }
    return false;
}

bool LKeyHandler::OnKeyEvent(const GdkEventKey* event)
{
    if (event->is_modifier) {
        const uint32_t flag = ModifierFlagOfKey(event->keyval);
        return flag != 0 && OnModifierKey(event, flag);
    }
    LKey key = LKeyFromRawKeyEvent(event);
    if (event->type == GDK_KEY_RELEASE) {
        if (heldHardwareKey == event->hardware_keycode)
            heldHardwareKey = 0;
        // A release is reported as the bare key, whatever modifiers are still down.
        key.code &= ~LKey::kModifierMask;
        // Only the modifiers stay in KeyDown, so they still poll as down after the other key is
        // let go.
        if (key.code != 0)
            KeyDown.code &= LKey::kModifierMask;
        return EvKeyUp(key);
    }
    // A press of the key already held is the keyboard's repeat.
    const bool repeat = heldHardwareKey == event->hardware_keycode;
    heldHardwareKey = event->hardware_keycode;
    // Set before the handlers run, so that polling inside them already finds this key.
    KeyDown = key;
    if (repeat ? EvKeyRepeat(key) : EvKeyDown(key))
        return true;
    // Another window than the main one matches the menus' shortcuts here.
    if (!repeat && keyWindow != nullptr && LMainMenu::MatchShortcut(*keyWindow, key))
        return true;
    // Ctrl combinations yield no character. The result of EvChar is ignored, so the key still goes
    // on to the focused control.
    if (!key.HasModifier(LKey::kModCtrl)) {
        // A special key has no character to look up; hardware key 0 makes KeyCodeToChar return 0,
        // and EvChar receives 0.
        const unsigned hardwareKey = key.KeyCode() != 0 ? 0 : LKey::CharToKeyCode(static_cast<char>(key.Character()));
        char16_t typed = LKey::KeyCodeToChar(hardwareKey, key.HasModifier(LKey::kModShift), key.bCapsLock);
        if (typed == 0 && key.KeyCode() == 0)
            typed = key.Character();
        EvChar(static_cast<char>(typed & 0xFF));
    }
    // The first press of the key with code 114, without modifiers, counts as used even if no
    // handler took it.
    return !repeat && key.code == (LKey::kKeyHelp << LKey::kKeyCodeShift);
}

bool LKeyHandler::MapKeyToCommand(LWindow& window, LKey key, const LKeyToCommandMap* table, unsigned long count)
{
    if (LMainMenu::IsMenuOpen())
        return false;
    // The table comes before the standard keys, so an entry can give Ctrl+W or Escape another
    // command. A null table is allowed and skips straight to them.
    for (unsigned long i = 0; table != nullptr && i < count; ++i)
        if (table[i].key.code == key.code) {
            window.SendCommand(table[i].command);
            return true;
        }
    // The standard keys.
    static constexpr LKey kHelpKey = LKey::Char(u'/', LKey::kModCtrl | LKey::kModShift);
    static constexpr LKey kCloseKey = LKey::Char(u'W', LKey::kModCtrl);
    static constexpr LKey kEscapeKey = LKey::Special(LKey::kKeyEscape);
    // The key is stored as '/' with Shift because characters are taken without modifiers; on a US
    // layout this is what Ctrl+? produces.
    if (key == kHelpKey) {
        window.CmHelp();
        return true;
    }
    if (key == kCloseKey) {
        window.PostCommand(kCmdCancel);
        return true;
    }
    // In a window that is not modal Escape stays unused here, and the caller gets false.
    if (key == kEscapeKey && window.IsModal()) {
        window.PostCommand(kCmdCancel);
        return true;
    }
    return false;
}

bool LKeyHandler::IsKeyPressed(LKey key)
{
    // Caps Lock as the keyboard reports it; the modifiers as the key
    // events left them (the keyboard's own state misses input that arrives
    // as events only, such as sent or remote keys).
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr)
        KeyDown.bCapsLock =
            (gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)) & GDK_LOCK_MASK) != 0;
    if (key.code == KeyDown.code)
        return true;
    for (uint32_t m : kModifiersInOrder)
        if (key.code == (m << LKey::kModifierShift))
            return KeyDown.HasModifier(m);
    return false;
}
