#pragma once
// Moving the pointer from the program, for painted controls that hold it
// still while the user drags (the pitch slider puts it back on its knob after
// every step). X11 allows it; Wayland refuses, and callers then leave the
// pointer where the user moved it. Main thread only.

typedef struct _GtkWidget GtkWidget;

namespace LPointerWarp {

// Whether the display lets a program move the pointer at all.
bool IsAvailable();
// Moves the pointer to (x, y) of view's own coordinates; true only when the
// pointer is there afterwards.
bool MoveToViewPoint(GtkWidget* view, int x, int y);
// Where the pointer is on the screen; false without a pointer.
bool ScreenPosition(int& x, int& y);

} // namespace LPointerWarp
