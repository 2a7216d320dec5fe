/*
 * Converts between GDK key events, packed LKey values, readable descriptions and menu shortcuts.
 * An event is first looked up among the special keys; failing that, it is stored as the
 * upper-cased character its key types without modifiers. The way back goes through the current
 * keyboard layout: the stored character leads to a hardware key, and that key is translated again
 * with Shift or Caps Lock to find what the user really types. Without a default display there is
 * no keymap, and the lookups return 0, which callers take as "none".
 */
#include "LKey.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GDK key values of the special keys and the virtual codes stored for them.
struct SpecialKey {
    unsigned keyval;
    unsigned code;
};
// Read in both directions, so the order matters. SpecialCode finds a code by key value, while
// LKeyShortcut takes the first row with a given code: 36 gives Return rather than ISO_Enter, and
// 114 gives Help rather than Insert.
constexpr SpecialKey kSpecialKeys[] = {
    { GDK_KEY_Return, 36 },     { GDK_KEY_ISO_Enter, 36 },   { GDK_KEY_Tab, 48 },
    { GDK_KEY_ISO_Left_Tab, 48 }, { GDK_KEY_BackSpace, 51 },   { GDK_KEY_Escape, 53 },
    { GDK_KEY_F17, 64 },        { GDK_KEY_AudioRaiseVolume, 72 }, { GDK_KEY_AudioLowerVolume, 73 },
    { GDK_KEY_AudioMute, 74 },  { GDK_KEY_KP_Enter, 76 },    { GDK_KEY_F18, 79 },
    { GDK_KEY_F19, 80 },        { GDK_KEY_F20, 90 },         { GDK_KEY_F5, 96 },
    { GDK_KEY_F6, 97 },         { GDK_KEY_F7, 98 },          { GDK_KEY_F3, 99 },
    { GDK_KEY_F8, 100 },        { GDK_KEY_F9, 101 },         { GDK_KEY_F11, 103 },
    { GDK_KEY_F13, 105 },       { GDK_KEY_F16, 106 },        { GDK_KEY_F14, 107 },
    { GDK_KEY_F10, 109 },       { GDK_KEY_Menu, 110 },       { GDK_KEY_F12, 111 },
    { GDK_KEY_F15, 113 },       { GDK_KEY_Help, 114 },       { GDK_KEY_Insert, 114 },
    { GDK_KEY_Home, 115 },      { GDK_KEY_Page_Up, 116 },    { GDK_KEY_Delete, 117 },
    { GDK_KEY_F4, 118 },        { GDK_KEY_End, 119 },        { GDK_KEY_F2, 120 },
    { GDK_KEY_Page_Down, 121 }, { GDK_KEY_F1, 122 },         { GDK_KEY_Left, 123 },
    { GDK_KEY_Right, 124 },     { GDK_KEY_Down, 125 },       { GDK_KEY_Up, 126 },
};

// Texts of the special keys by virtual code.
struct KeyName {
    unsigned code;
    const char* text;
};
constexpr KeyName kKeyNames[] = {
    { 36, "↩" },  { 48, "⇥" },  { 49, "␣" },  { 51, "⌫" },  { 53, "⎋" },  { 57, "Caps Lock" },
    { 64, "F17" }, { 72, "Volume Up" }, { 73, "Volume Down" }, { 74, "Mute" }, { 76, "⌤" },
    { 79, "F18" }, { 80, "F19" }, { 90, "F20" }, { 96, "F5" },  { 97, "F6" },  { 98, "F7" },
    { 99, "F3" },  { 100, "F8" }, { 101, "F9" }, { 103, "F11" }, { 105, "F13" }, { 106, "F16" },
    { 107, "F14" }, { 109, "F10" }, { 110, "Menu" }, { 111, "F12" }, { 113, "F15" }, { 114, "Help" },
    { 115, "↖" }, { 116, "⇞" }, { 117, "⌦" }, { 118, "F4" }, { 119, "↘" }, { 120, "F2" },
    { 121, "⇟" }, { 122, "F1" }, { 123, "←" }, { 124, "→" }, { 125, "↓" }, { 126, "↑" },
};

// Modifier names in the order the descriptions list them.
struct ModifierName {
    uint32_t flag;
    const char* text;
};
constexpr ModifierName kModifierNames[] = {
    { LKey::kModSuper, "Super+" },
    { LKey::kModAlt, "Alt+" },
    { LKey::kModShift, "Shift+" },
    { LKey::kModCtrl, "Ctrl+" },
};

unsigned SpecialCode(unsigned keyval)
{
    for (const SpecialKey& key : kSpecialKeys)
        if (key.keyval == keyval)
            return key.code;
    return 0;
}

bool IsKeypad(unsigned keyval)
{
    // The range also holds KP_Enter and navigation keys such as KP_Home, the ones that Num Lock
    // turns into digits.
    return keyval >= GDK_KEY_KP_Space && keyval <= GDK_KEY_KP_9;
}

GdkKeymap* Keymap()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
}

unsigned Translate(unsigned hardwareKey, unsigned state, int group)
{
    GdkKeymap* keymap = Keymap();
    guint keyval = 0;
    if (keymap == nullptr ||
        !gdk_keymap_translate_keyboard_state(keymap, hardwareKey, GdkModifierType(state), group, &keyval, nullptr,
                                             nullptr, nullptr))
        return 0;
    return keyval;
}

char16_t ToUtf16Unit(gunichar c)
{
    // A character beyond 16 bits would not fit the packed key, so it counts as no character.
    return c <= 0xFFFF ? static_cast<char16_t>(c) : 0;
}

void AppendUtf8(std::string& text, gunichar c)
{
    char bytes[8] = {};
    const int n = g_unichar_to_utf8(c, bytes);
    text.append(bytes, static_cast<size_t>(n));
}

void Store(const std::string& text, char* out, int size)
{
    if (size <= 0)
        return;
    // One byte is kept for the terminator. With size 4 and "a↩b" (1 + 3 + 1 bytes), n starts at 3,
    // steps back over the two continuation bytes to 1, and only "a" is stored.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    // Never cut a character in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string ModifierText(uint32_t modifiers, bool shiftShown)
{
    std::string text;
    // Shift is left out when shiftShown is false, because the character shown already implies it.
    for (const ModifierName& m : kModifierNames)
        if ((modifiers & m.flag) != 0 && (m.flag != LKey::kModShift || shiftShown))
            text += m.text;
    return text;
}

// The hardware key of a stored key: a special key's, else its character's.
unsigned HardwareKeyOf(const LKey& key)
{
    const char16_t c = key.Character();
    return c != 0 && c < 128 ? LKey::CharToKeyCode(static_cast<char>(c)) : 0;
}

} // namespace

uint32_t LKeyModifiersFromState(unsigned state)
{
    uint32_t modifiers = 0;
    if ((state & GDK_CONTROL_MASK) != 0)
        modifiers |= LKey::kModCtrl;
    if ((state & GDK_SHIFT_MASK) != 0)
        modifiers |= LKey::kModShift;
    if ((state & GDK_MOD1_MASK) != 0)
        modifiers |= LKey::kModAlt;
    // Super may arrive as its own virtual bit or as the Mod4 bit, so either one counts.
    if ((state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0)
        modifiers |= LKey::kModSuper;
    return modifiers;
}

LKey LKeyFromRawKeyEvent(const GdkEventKey* event)
{
    LKey key;
    // Caps Lock is recorded apart from the identity.
    key.bCapsLock = (event->state & GDK_LOCK_MASK) != 0;
    key.code = LKeyModifiersFromState(event->state) << LKey::kModifierShift;
    // Modifier keys carry nothing more.
    if (event->is_modifier)
        return key;
    // The key's character without modifiers; keypad keys read as with
    // Num Lock on, so keypad digits are the main digits.
    unsigned keyval = Translate(event->hardware_keycode, 0, event->group);
    if (IsKeypad(keyval)) {
        const unsigned numeric = Translate(event->hardware_keycode, GDK_MOD2_MASK, event->group);
        if (numeric != 0)
            keyval = numeric;
    }
    if (keyval == 0)
        keyval = event->keyval; // no keymap: the event's own key
    // Special keys are tested before characters: Return, Tab and Escape also have Unicode control
    // characters and would otherwise be stored as those.
    if (const unsigned special = SpecialCode(keyval); special != 0) {
        key.code |= special << LKey::kKeyCodeShift;
        return key;
    }
    const gunichar c = gdk_keyval_to_unicode(keyval);
    const char16_t unit = ToUtf16Unit(g_unichar_toupper(c));
    // A key without a character is kept by its special code, if any.
    if (unit == 0) {
        // The second lookup uses the event's own key value, which may differ from the one
        // translated without modifiers.
        if (const unsigned special = SpecialCode(event->keyval); special != 0)
            key.code |= special << LKey::kKeyCodeShift;
        return key;
    }
    // Ctrl+A becomes 0x00010041: Ctrl (0x01) moved up 16 bits, joined with 'A' (0x41). With Shift
    // too, only the modifier byte changes, to 0x03.
    key.code |= unit;
    return key;
}

unsigned LKey::CharToKeyCode(char c)
{
    // Where char is signed, bytes above 127 are negative and end here as well.
    if (c <= 0)
        return 0;
    GdkKeymap* keymap = Keymap();
    if (keymap == nullptr)
        return 0;
    const unsigned keyval = gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c)));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count) || count == 0)
        return 0;
    // The key of the first group, plain level preferred.
    unsigned best = keys[0].keycode;
    for (gint i = 0; i < count; ++i)
        if (keys[i].group == 0 && keys[i].level == 0) {
            best = keys[i].keycode;
            break;
        }
    g_free(keys);
    return best;
}

char16_t LKey::KeyCodeToChar(unsigned hardwareKey, bool shift, bool capsLock)
{
    if (hardwareKey == 0)
        return 0;
    // Only Shift and Caps Lock enter the state, and the group is fixed at 0, the same group
    // CharToKeyCode prefers.
    const unsigned state = (shift ? GDK_SHIFT_MASK : 0) | (capsLock ? GDK_LOCK_MASK : 0);
    return ToUtf16Unit(gdk_keyval_to_unicode(Translate(hardwareKey, state, 0)));
}

bool LKey::IsShiftableNonAlphaChar() const
{
    const char16_t c = Character();
    if (c == 0 || !g_unichar_isprint(c))
        return false;
    const unsigned hardwareKey = HardwareKeyOf(*this);
    if (hardwareKey == 0)
        return false;
    // Upper-casing both sides rules letters out: 'a' and 'A' compare equal. On a US layout the 1
    // key gives '1' and '!', which differ, so it is shiftable.
    const gunichar plain = g_unichar_toupper(KeyCodeToChar(hardwareKey, false, false));
    const gunichar shifted = g_unichar_toupper(KeyCodeToChar(hardwareKey, true, false));
    return plain != shifted;
}

void LKey::GetGlyphDescription(char* out, int size) const
{
    std::string text;
    if (code == 0) {
        Store(text, out, size);
        return;
    }
    // On a US layout, '/' with Ctrl and Shift is shiftable, so the prefix is "Ctrl+" without
    // Shift; the key then types '?', and the text reads "Ctrl+?". A letter keeps its Shift, as in
    // "Shift+Ctrl+A".
    text = ModifierText(Modifiers(), !IsShiftableNonAlphaChar());
    // A lone modifier reads as its name alone ("Shift").
    if (IsModifiersOnly()) {
        // Drops the trailing '+' that each modifier name brings.
        if (!text.empty())
            text.pop_back();
        Store(text, out, size);
        return;
    }
    // A character: what the key types with its Shift and Caps Lock.
    const char16_t c = Character();
    if (c != 0 && g_unichar_isprint(c)) {
        const unsigned hardwareKey = HardwareKeyOf(*this);
        gunichar typed = KeyCodeToChar(hardwareKey, HasModifier(kModShift), bCapsLock);
        if (typed == 0)
            typed = c; // a character no key of this layout types
        AppendUtf8(text, g_unichar_toupper(typed));
        Store(text, out, size);
        return;
    }
    // A special key by its name.
    const char* name = "Unknown";
    for (const KeyName& k : kKeyNames)
        if (k.code == KeyCode())
            name = k.text;
    text += name;
    Store(text, out, size);
}

void LKey::GetDescriptionSpace(char* out, int size) const
{
    // Shift is named here because a space looks the same with or without it.
    Store(ModifierText(Modifiers(), true) + "Space", out, size);
}

void LKey::GetDescription(char* out) const
{
    // The caller's buffer must hold kDescriptionBytes, since no size is passed in.
    if (Character() == u' ')
        GetDescriptionSpace(out, kDescriptionBytes);
    else
        GetGlyphDescription(out, kDescriptionBytes);
}

void LKeyShortcut(const LKey& key, unsigned& keyval, unsigned& gdkModifiers)
{
    // Both outputs are cleared first, so each early return leaves a defined result.
    keyval = 0;
    gdkModifiers = 0;
    const bool shiftable = key.IsShiftableNonAlphaChar();
    if (key.HasModifier(LKey::kModCtrl))
        gdkModifiers |= GDK_CONTROL_MASK;
    if (key.HasModifier(LKey::kModAlt))
        gdkModifiers |= GDK_MOD1_MASK;
    if (key.HasModifier(LKey::kModSuper))
        gdkModifiers |= GDK_SUPER_MASK;
    // For a shiftable key the shifted character found below stands in for Shift; for other keys
    // the mask must carry it.
    if (key.HasModifier(LKey::kModShift) && !shiftable)
        gdkModifiers |= GDK_SHIFT_MASK;
    if (const unsigned special = key.KeyCode(); special != 0) {
        for (const SpecialKey& s : kSpecialKeys)
            if (s.code == special) {
                keyval = s.keyval;
                return;
            }
        // A special code without a row in the table leaves keyval 0, though the modifiers are
        // already filled in.
        return;
    }
    gunichar c = key.Character();
    if (shiftable && key.HasModifier(LKey::kModShift)) {
        const gunichar typed = LKey::KeyCodeToChar(HardwareKeyOf(key), true, key.bCapsLock);
        if (typed != 0)
            c = typed;
    }
    // Stored letters are upper-case, while the shortcut carries the lower-case key value and names
    // Shift only in the mask: 'S' with Ctrl gives GDK_KEY_s and GDK_CONTROL_MASK.
    if (c != 0)
        keyval = gdk_unicode_to_keyval(g_unichar_tolower(c));
}
