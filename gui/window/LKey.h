#pragma once
// One key combination packed into 32 bits, in the form key tables stored in
// the settings use (so it must never change):
//   bits 0-15   the key's character, upper-cased, taken without modifiers
//               (Shift-1 is "1" with Shift); 0 for a special key
//   bits 16-23  modifiers: 0x01 Ctrl, 0x02 Shift, 0x08 Alt, 0x10 Super
//   bits 24-31  the virtual key code of a special key (Return 36, Escape 53, ...)
// The key codes are the ones stored keys have always used, mapped from GDK
// key values. Caps Lock is no part of the identity. Main thread only.

#include <cstdint>

struct _GdkEventKey;

class LKey {
public:
    static constexpr uint32_t kModCtrl = 0x01; // Ctrl
    static constexpr uint32_t kModShift = 0x02;
    static constexpr uint32_t kModAlt = 0x08;  // Alt
    static constexpr uint32_t kModSuper = 0x10; // Super
    static constexpr uint32_t kModifierMask = 0x00FF0000u;
    static constexpr uint32_t kCharMask = 0x0000FFFFu;
    static constexpr uint32_t kKeyCodeMask = 0xFF000000u;
    static constexpr int kModifierShift = 16;
    static constexpr int kKeyCodeShift = 24;

    // Virtual codes of the special keys used by name.
    static constexpr unsigned kKeyReturn = 36;
    static constexpr unsigned kKeyTab = 48;
    static constexpr unsigned kKeySpace = 49;
    static constexpr unsigned kKeyBackspace = 51;
    static constexpr unsigned kKeyEscape = 53;
    static constexpr unsigned kKeyEnter = 76;
    static constexpr unsigned kKeyHelp = 114;

    // The description buffer of GetDescription, terminator included.
    static constexpr int kDescriptionBytes = 260;

    uint32_t code = 0;
    bool bCapsLock = false;

    LKey() = default;
    constexpr explicit LKey(uint32_t packed, bool capsLock = false) : code(packed), bCapsLock(capsLock) { }
    static constexpr LKey Char(char16_t c, uint32_t modifiers = 0)
    {
        return LKey((modifiers << kModifierShift) | c);
    }
    static constexpr LKey Special(unsigned keyCode, uint32_t modifiers = 0)
    {
        return LKey((keyCode << kKeyCodeShift) | (modifiers << kModifierShift));
    }

    uint32_t Modifiers() const { return (code & kModifierMask) >> kModifierShift; }
    char16_t Character() const { return static_cast<char16_t>(code & kCharMask); }
    unsigned KeyCode() const { return code >> kKeyCodeShift; }
    bool HasModifier(uint32_t flag) const { return (Modifiers() & flag) != 0; }
    bool IsModifiersOnly() const { return code != 0 && (code & ~kModifierMask) == 0; }
    bool operator==(const LKey& other) const { return code == other.code; }

    // The hardware key that types c without modifiers in the current layout;
    // 0 if none (characters above 127 included).
    static unsigned CharToKeyCode(char c);
    // The character a hardware key types, with Shift and/or Caps Lock; 0 if
    // none.
    static char16_t KeyCodeToChar(unsigned hardwareKey, bool shift, bool capsLock);
    // A printable character whose key types another character with Shift
    // than its upper-case form (digits, punctuation).
    bool IsShiftableNonAlphaChar() const;

    // The user-facing texts: "Ctrl+S", "Shift+Ctrl+A", "Ctrl+?", "↩", "F5",
    // "Space". GetDescription writes at most kDescriptionBytes, terminated.
    void GetGlyphDescription(char* out, int size) const;
    void GetDescriptionSpace(char* out, int size) const;
    void GetDescription(char* out) const;
};

// The key of a GDK key press or release.
LKey LKeyFromRawKeyEvent(const _GdkEventKey* event);
// The modifier flags (bits 16-23 moved down) of a GDK modifier state.
uint32_t LKeyModifiersFromState(unsigned gdkState);

// One entry of a key table: the first entry matching a key or a command wins.
struct LKeyToCommandMap {
    LKey key;
    int32_t command = 0;
};

// How a menu shows key as its shortcut: a GDK key value and GDK modifier
// mask (Shift left out where it only picks a punctuation character, so
// Ctrl+? shows as "?"). keyval 0 when the key cannot be shown.
void LKeyShortcut(const LKey& key, unsigned& keyval, unsigned& gdkModifiers);
