#pragma once
// The system clipboard by uniform type identifiers ("public.utf8-plain-text",
// "public.png", or a program's own "com.orvsoftware.…"). The desktop carries
// one item in several formats; each identifier maps to a clipboard format, and
// a format that is a more specific kind of the asked type (UTF-8 text for
// "public.text") also answers. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class LTypedClipboard {
public:
    // Binds to the clipboard; false without a display.
    bool BindClipboard();
    bool IsValid() const { return m_held; }
    // An opaque reference to the bound clipboard (null when none).
    const void* GetReference() const { return m_held ? this : nullptr; }

    // Takes the clipboard over, empty; false without a clipboard.
    bool ClearClipboard();
    // Puts the format of type on the item. Returns size on success, 0 on
    // failure; a size of 0 puts the format without data and returns 0.
    size_t CopyFormat(const char* type, const void* bytes, size_t size);
    size_t CopyFormat(const char* type, const std::vector<uint8_t>& bytes);
    // Looks for a format that conforms to type. With out, its data replaces
    // out's contents; true when a format was found (and, with out, copied).
    bool PasteFormat(const char* type, std::vector<uint8_t>* out = nullptr);
    bool HasFormat(const char* type) { return PasteFormat(type, nullptr); }

    // The clipboard format names of a type identifier, preferred first.
    static std::vector<const char*> FormatsOfType(const char* type);
    // The type identifier of a clipboard format name.
    static const char* TypeOfFormat(const char* format);
    // True when type is conformsTo or a more specific kind of it.
    static bool TypeConformsTo(const char* type, const char* conformsTo);

private:
    bool m_held = false;
    int m_itemId = 0;
};
