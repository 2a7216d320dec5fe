#pragma once
// How the program's windows make their frames on X11.
//
// Drawing: each frame is drawn in the program's memory and the X server is
// handed only the changed pixels, instead of the server drawing every line,
// picture and letter of it (GDK's image rendering; a user's own
// GDK_RENDERING stands). Text keeps the look the server's surfaces gave it:
// the screen's font options are the X resources' (anti-aliasing, hinting),
// with the desktop's own settings over them. Each top-level window keeps a
// block the size of its whole frame between frames and hands it back to
// malloc as GDK paints, so that a whole frame's image lands on memory touched
// before (a new block is touched a slice per idle turn).
//
// Pacing: GDK asks, after every frame of a window, whether the window
// manager answers frames (_NET_WM_FRAME_DRAWN); with no window manager that
// question is a wait for the X server each frame, as the toolkit looks for a
// manager afresh every time. Each top-level window is therefore shown with
// the frame pacing the manager of the moment can answer, asked once when the
// window is shown and again when GDK sees the manager change (a key press or
// click looks), never per frame. Main thread.

// Before the toolkit starts.
void LWindowFramesPrepare();
// Once the toolkit runs: for every window shown from now on (once).
void LWindowFramesInstall();
