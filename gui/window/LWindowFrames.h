#pragma once
// How the program's windows make their frames on X11.
//
// Pacing: GDK asks, after every frame of a window, whether the window
// manager answers frames (_NET_WM_FRAME_DRAWN); with no window manager that
// question is a wait for the X server each frame, as the toolkit looks for a
// manager afresh every time. Each top-level window is therefore shown with
// the frame pacing the manager of the moment can answer, asked once when the
// window is shown and again when GDK sees the manager change (a key press or
// click looks), never per frame. Main thread.

// Once the toolkit runs: for every window shown from now on (once).
void LWindowFramesInstall();
