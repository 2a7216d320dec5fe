#pragma once
// Start-up work that the first frame does not need, run once the window has
// drawn it.

#include <functional>

class LWindow;

// Runs callback once on the main loop after window's first frame has been
// drawn: at once when the window is not shown by the loop's first idle
// moment, and after kFirstFrameWaitMs at the latest. Destroying the window
// first drops it; without a window it is dropped at once.
constexpr unsigned kFirstFrameWaitMs = 2000;
void LCallAfterFirstFrame(LWindow& window, std::function<void()> callback);
