/*
 * Rewrites captions that carry "&" mnemonic markers, for plain display or for GTK. The four public
 * functions only choose the two flags of one shared scan, Prepare, which keeps no state between
 * calls.
 */
#include "LCaption.h"

#include "LFile.h"

namespace {

// Copies caption; gtk selects the mnemonic form, cutAtTab the menu rule.
char* Prepare(char* out, const char* caption, bool gtk, bool cutAtTab)
{
    size_t length = 0;
    char* tab = nullptr;
    auto put = [&](const char* text, size_t count) {
        if (length + count > kMaxPathChars)
            return false; // a pair is written whole or not at all
        for (size_t i = 0; i < count; ++i)
            out[length++] = text[i];
        return true;
    };
    for (const char* p = caption ? caption : ""; *p; ++p) {
        bool fits = true;
        if (*p == '\t' && cutAtTab) {
            // This is where the terminator goes, so "Open\tCtrl+O" gives "Open" and returns out +
            // 4. A caption that runs out of room before its tab returns nullptr.
            tab = out + length;
            break;
        }
        if (*p == '&') {
            if (p[1] == '&') {
                fits = put("&", 1);
                ++p;
            } else if (gtk && p[1] && p[1] != '\t') {
                fits = put("_", 1);
            }
        } else if (*p == '_' && gtk) {
            fits = put("__", 2);
        } else {
            fits = put(p, 1);
        }
        if (!fits)
            break;
    }
    out[length] = '\0';
    return tab;
}

} // namespace

char* LPrepareForMenuItem(char* out, const char* caption)
{
    return Prepare(out, caption, false, true);
}

void LPrepareForDisplay(char* out, const char* caption)
{
    Prepare(out, caption, false, false);
}

char* LPrepareForGtkMenuItem(char* out, const char* caption)
{
    return Prepare(out, caption, true, true);
}

void LPrepareForGtkLabel(char* out, const char* caption)
{
    Prepare(out, caption, true, false);
}
