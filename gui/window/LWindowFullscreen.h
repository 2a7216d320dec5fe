#pragma once
// Full screen for a window of its own: it covers the whole monitor without
// decorations, and the window manager gives it its former frame back.

class LWindow;

void LWindowSetFullscreen(LWindow& window, bool on);
