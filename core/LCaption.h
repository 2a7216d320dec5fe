#pragma once
// Captions carry "&" mnemonic markers ("&Open", "Save && Quit") and menu
// captions may carry a shortcut hint after a tab. out is a 260-byte buffer.

// Drops the markers ("&&" gives "&") and cuts at the first tab. Returns the
// position where the tab was (the end of out), or nullptr when there was
// none. A null caption gives "".
char* LPrepareForMenuItem(char* out, const char* caption);
// The same without the tab rule.
void LPrepareForDisplay(char* out, const char* caption);
// GTK's mnemonic form: "&x" becomes "_x", "&&" becomes "&", and a literal "_"
// is doubled. The menu form also cuts at the first tab, as above.
char* LPrepareForGtkMenuItem(char* out, const char* caption);
void LPrepareForGtkLabel(char* out, const char* caption);
