#pragma once
// Painted controls that take a click take the keyboard focus too: Tab
// reaches them in the window's order, and a focus ring that stands out on
// light and dark faces alike is drawn over them while they hold the focus
// and the window shows focus (after the keyboard was used in it).
// Painted buttons are pressed by Space and Return as well, while the focus
// that the keyboard brought them is on them.

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

void LControlTakesKeyboardFocus(GtkWidget* control);

// How a painted button is pressed (down true) and released by a key.
using LKeyPressHandler = void (*)(GtkWidget* control, bool down);
// Makes a focus-taking control a button that Space and Return press.
void LControlPressedByKeys(GtkWidget* control, LKeyPressHandler press);

// The keys that move a focused slider: the arrows one step (Up and Right
// up), Page Up and Page Down a page, Home to its lowest and End to its
// highest value.
enum class LStepKey { kDown, kUp, kPageDown, kPageUp, kToLowest, kToHighest };
// Moves control by a step key; false when the control has no use for it,
// which then runs its shortcut.
// Whether keyval is one of those moving keys (a caret's too), and which;
// the keypad's keys count as the main ones.
bool LMovingKeyOf(unsigned int keyval, LStepKey& step);
using LKeyStepHandler = bool (*)(GtkWidget* control, LStepKey step);
// Makes a focus-taking control one that the step keys move while it has
// the focus, before any shortcut of theirs.
void LControlSteppedByKeys(GtkWidget* control, LKeyStepHandler step);

// Asked by the window's key handler before its shortcuts: true when the
// focused control took the key, so that the key does not also run a
// shortcut: a painted button's Space or Return press, its repeats and its
// release; a slider's or spin box's step keys; a text field's editing keys
// (Ctrl+A/C/V/X/Z, the arrows, Home, End, BackSpace, Delete).
bool LFocusedControlTakesKey(GtkWidget* toplevel, const GdkEventKey* event);

// Whether a value control under the pointer takes the wheel: only once the
// user clicked it (clicked) or moved the keyboard to it. Until then the wheel
// belongs to the pane under it, so that a pane scrolled under a still pointer
// never changes the values passing beneath.
bool LControlTakesWheel(GtkWidget* control, bool clicked);
