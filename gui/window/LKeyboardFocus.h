#pragma once
// Painted controls that take a click take the keyboard focus too: Tab
// reaches them in the window's order, and the toolkit's own focus ring is
// drawn over them while they hold the focus and the window shows focus.

typedef struct _GtkWidget GtkWidget;

void LControlTakesKeyboardFocus(GtkWidget* control);
