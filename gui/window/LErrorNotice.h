#pragma once
// An error alert with an OK button over a window (null: the frontmost modal
// one), run until the user answers. Main thread only.

class LWindow;
struct _GtkWindow;

void LErrorNoticeShow(LWindow* parent, const char* text);

// What the notice and the file choosers share.
// Menus disabled and quitting refused for the object's lifetime.
class LMenusHeld {
public:
    LMenusHeld();
    ~LMenusHeld();
    LMenusHeld(const LMenusHeld&) = delete;
    LMenusHeld& operator=(const LMenusHeld&) = delete;
};
// Serves the shared loop (its queue included, also from inside a queued
// event) until done holds or the program is quitting.
void LServeLoopUntil(const bool& done);
// The toolkit window a notice or chooser goes over.
_GtkWindow* LNoticeParent(LWindow* parent);
