#pragma once
// Which monitors a rectangle or a window lies on, and their bounds. A monitor
// is named by its position (0 first) in the display's list, of which at most
// kMaxMonitors are looked at. Windows are given by their frame rectangle
// (the window with its decorations); the window layer supplies it. Main
// thread only; without a display there are no monitors.

#include "LRectangle.h"

#include <vector>

class LScreen {
public:
    static constexpr int kMaxMonitors = 10;

    // Monitors the rectangle touches, at most max, into out; their count.
    static int GetAllMonitorsContaining(const LRectangle& rectangle, int* out, int max);
    static int GetAllMonitorsContainingWindow(const LRectangle& windowFrame, int* out, int max);
    // The monitor holding the largest part of the window; 0 when it lies on
    // none.
    static int GetMonitorThatMostlyContainsWindow(const LRectangle& windowFrame);
    // The primary monitor's size in pixels (0 x 0 without a display).
    static void GetPrimaryMonitorProperties(int& width, int& height);
    // A monitor's bounds; all zero for a number past the list.
    static void GetMonitorProperties(int number, LRectangle& rectangle);

    // The same answers over a given monitor list (the arithmetic itself).
    static int MonitorsTouching(const std::vector<LRectangle>& monitors, const LRectangle& rectangle, int* out,
                                int max);
    static int MonitorMostlyContaining(const std::vector<LRectangle>& monitors, const LRectangle& rectangle);
    static LRectangle MonitorBounds(const std::vector<LRectangle>& monitors, int number);

private:
    // The display's monitors (at most kMaxMonitors) and the primary's number.
    static std::vector<LRectangle> OnlineMonitors(int* primary = nullptr);
};
