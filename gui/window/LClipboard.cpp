#include "LClipboard.h"

#include "LCharSet.h"
#include "LTypedClipboard.h"

#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kTypeUTF8Text = "public.utf8-plain-text";
constexpr const char* kTypePlainText = "public.plain-text";
constexpr const char* kTypeRTF = "public.rtf";

// The program's one clipboard pasteboard, bound the first time it is needed.
LTypedClipboard gClipboardPasteboard;

bool ClipboardPasteboard()
{
    return gClipboardPasteboard.IsValid() || gClipboardPasteboard.BindClipboard();
}

// The bytes up to the first zero byte (or all of them), as UTF-8.
void TakeText(const std::vector<uint8_t>& bytes, LStringLongTemplate<char>& text)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    const void* zero = bytes.empty() ? nullptr : std::memchr(begin, 0, bytes.size());
    const size_t length = zero != nullptr ? size_t(static_cast<const char*>(zero) - begin) : bytes.size();
    // The data carry no terminator of their own: the copy is cut by length.
    const std::string raw(begin, length);
    if (g_utf8_validate(raw.c_str(), -1, nullptr))
        text = raw.c_str();
    else
        LCopyFromISO88591(text, raw.c_str()); // an old reader's 8-bit text
}

} // namespace

void LClipboardCopyText(const char* text)
{
    if (!ClipboardPasteboard())
        return;
    if (gClipboardPasteboard.GetReference() != nullptr)
        gClipboardPasteboard.ClearClipboard();
    LClipboardRenderText(text);
}

void LClipboardRenderText(const char* text)
{
    if (!ClipboardPasteboard())
        return;
    if (text == nullptr)
        text = "";
    // Desktop readers take the target's bytes as the text, so no zero byte
    // follows it; UTF-8 is offered under every text target name.
    gClipboardPasteboard.CopyFormat(kTypeUTF8Text, text, std::strlen(text));
}

bool LClipboard::HasText()
{
    return ClipboardPasteboard() && gClipboardPasteboard.HasFormat(kTypePlainText);
}

bool LClipboardHasText()
{
    return LClipboard::HasText();
}

bool LClipboardHasRTF()
{
    return ClipboardPasteboard() && gClipboardPasteboard.HasFormat(kTypeRTF);
}

void LClipboard::PasteText(LStringLongTemplate<char>& text)
{
    text.Empty();
    if (!ClipboardPasteboard())
        return;
    std::vector<uint8_t> bytes;
    if (gClipboardPasteboard.PasteFormat(kTypeUTF8Text, &bytes) ||
        gClipboardPasteboard.PasteFormat(kTypePlainText, &bytes))
        TakeText(bytes, text);
}

bool LClipboardPasteText(LStringLongTemplate<char>& text)
{
    LClipboard::PasteText(text);
    return !text.IsEmpty();
}
