#pragma once
// Where windows and controls are on the screen, and which window is in
// front, for hit tests of drags and drops. The stacking order comes from the
// window manager (X11); where there is none (Wayland, a bare X server), a
// visible window counts as in front. Main thread only.

class LWindow;

struct LScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    // Inside, edges excluded.
    bool ContainsStrictly(int px, int py) const { return x < px && px < x + width && y < py && py < y + height; }
    // Inside, edges included.
    bool Contains(int px, int py) const { return x <= px && px <= x + width && y <= py && py <= y + height; }
};

// The control's rectangle in screen coordinates; false when it is not shown.
bool LScreenRectOfControl(const LWindow& window, int id, LScreenRect& rect);
// The rectangle of a window's root view (an embedded panel's area).
bool LScreenRectOfView(const LWindow& window, LScreenRect& rect);
// The top-level window's frame (decorations included).
bool LScreenRectOfWindowFrame(const LWindow& window, LScreenRect& rect);
// The screen position of the top-level window's client origin, to which
// drag positions are relative.
bool LScreenOriginOfWindow(const LWindow& window, int& x, int& y);
// Whether upper's top-level window lies above lower's.
bool LWindowIsInFrontOf(const LWindow& upper, const LWindow& lower);
