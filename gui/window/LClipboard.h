#pragma once
// Plain text on the desktop clipboard, for the text fields' Cut, Copy and
// Paste. Text is UTF-8; the desktop's text targets all carry UTF-8 (X11 has
// no UTF-16 target), and rich text is only asked about. Main thread only.

#include "LStringLongTemplate.h"

// Takes the clipboard over and puts text (null reads as empty) on it.
void LClipboardCopyText(const char* text);
// Adds text to the item this program offers now.
void LClipboardRenderText(const char* text);
bool LClipboardHasText();
bool LClipboardHasRTF();
// PasteText, then whether text came back.
bool LClipboardPasteText(LStringLongTemplate<char>& text);

class LClipboard {
public:
    static bool HasText();
    // The clipboard's text up to its first zero byte; empty when the
    // clipboard holds none. Text that is not UTF-8 is read as Latin-1.
    static void PasteText(LStringLongTemplate<char>& text);
};
