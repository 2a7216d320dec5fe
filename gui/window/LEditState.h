#pragma once
// What the text controls keep beside their widget (inputs are GtkEntry,
// edits GtkTextView): filter, prompt, rich-text state and undo history.
// Shared by LWindowEdit.cpp and LWindowRichEdit.cpp; for this folder only.

#include "LEditFlags.h"
#include "LEditUndo.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

struct LEditState {
    LEditFilter filter = nullptr;
    std::string prompt;
    bool rich = false;
    bool singleLine = false;
    int typingStyle = 0;  // rich edits: what the next typed character gets
    int quiet = 0;        // above 0 while the program changes the text itself
    bool prejudged = false; // the whole change was judged already (paste)
    std::unique_ptr<LEditUndo> undo; // text views only

    static LEditState* Of(GtkWidget* control);
    static LEditState& Attach(GtkWidget* control);
};

// Runs while the program changes a control's text: nothing is judged,
// recorded for undo or styled, and no command runs.
class LEditQuiet {
public:
    explicit LEditQuiet(GtkWidget* control) : m_state(LEditState::Of(control)) { if (m_state) ++m_state->quiet; }
    ~LEditQuiet() { if (m_state) --m_state->quiet; }
    LEditQuiet(const LEditQuiet&) = delete;
    LEditQuiet& operator=(const LEditQuiet&) = delete;

private:
    LEditState* m_state;
};

// Rich edits (LWindowRichEdit.cpp).
void LRichEditInstall(GtkWidget* view);
// A caret movement key in a rich edit: the default handling moves the
// caret, then the window reads the style there. True when key was one.
bool LRichEditHandleKey(GtkWidget* view, GdkEventKey* event);
