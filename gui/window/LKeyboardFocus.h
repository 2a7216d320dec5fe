#pragma once
// Painted controls that take a click take the keyboard focus too: Tab
// reaches them in the window's order, and the toolkit's own focus ring is
// drawn over them while they hold the focus and the window shows focus.
// Painted buttons are pressed by Space and Return as well, while the focus
// that the keyboard brought them is on them.

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

void LControlTakesKeyboardFocus(GtkWidget* control);

// How a painted button is pressed (down true) and released by a key.
using LKeyPressHandler = void (*)(GtkWidget* control, bool down);
// Makes a focus-taking control a button that Space and Return press.
void LControlPressedByKeys(GtkWidget* control, LKeyPressHandler press);

// Asked by the window's key handler before its shortcuts: true when the
// focused control took the key (a Space or Return press, its repeats and
// its release), so that the key does not also run a shortcut.
bool LFocusedControlTakesKey(GtkWidget* toplevel, const GdkEventKey* event);
