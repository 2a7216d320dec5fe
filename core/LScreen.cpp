/*
 * Works out which monitors a rectangle lies on by comparing overlap areas. The functions that take
 * no list fetch one through OnlineMonitors on every call and pass it to the list-taking ones,
 * which keep no state and never ask the display. A monitor number is therefore an index into the
 * list of that moment, and a later call looks it up in a newly fetched list.
 */
#include "LScreen.h"

#include "Monitors.h"

#include <algorithm>

namespace {

// The overlapping area of two rectangles (0 when they do not overlap).
int64_t OverlapArea(const LRectangle& a, const LRectangle& b)
{
    // Spans 0..100 and 80..200 give 100 - 80 = 20. A gap gives a negative number, so both signs
    // are tested below: two negatives would multiply to a positive area.
    int64_t width = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    int64_t height = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

std::vector<LRectangle> LScreen::OnlineMonitors(int* primary)
{
    std::vector<platform::MonitorBounds> bounds;
    int primaryIndex = 0;
    std::vector<LRectangle> monitors;
    if (platform::Monitors::List(bounds, primaryIndex)) {
        for (const platform::MonitorBounds& b : bounds) {
            if (int(monitors.size()) == kMaxMonitors)
                break;
            monitors.push_back(LRectangle{b.x, b.y, b.x + b.width, b.y + b.height});
        }
    }
    // A primary beyond the kept monitors, say index 11 of 10, falls back to 0, as does an empty
    // list.
    if (primary)
        *primary = primaryIndex < int(monitors.size()) ? primaryIndex : 0;
    return monitors;
}

int LScreen::MonitorsTouching(const std::vector<LRectangle>& monitors, const LRectangle& rectangle, int* out,
                              int max)
{
    int found = 0;
    for (size_t i = 0; i < monitors.size() && found < max; ++i)
        if (OverlapArea(monitors[i], rectangle) > 0)
            out[found++] = int(i);
    return found;
}

int LScreen::MonitorMostlyContaining(const std::vector<LRectangle>& monitors, const LRectangle& rectangle)
{
    int best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        int64_t area = OverlapArea(monitors[i], rectangle);
        // Strictly greater, so a tie keeps the lower number: areas 300, 500, 500 give 1.
        if (area > bestArea) {
            bestArea = area;
            best = int(i);
        }
    }
    return best;
}

LRectangle LScreen::MonitorBounds(const std::vector<LRectangle>& monitors, int number)
{
    return number >= 0 && number < int(monitors.size()) ? monitors[size_t(number)] : LRectangle{};
}

int LScreen::GetAllMonitorsContaining(const LRectangle& rectangle, int* out, int max)
{
    return MonitorsTouching(OnlineMonitors(), rectangle, out, max);
}

int LScreen::GetAllMonitorsContainingWindow(const LRectangle& windowFrame, int* out, int max)
{
    return GetAllMonitorsContaining(windowFrame, out, max);
}

int LScreen::GetMonitorThatMostlyContainsWindow(const LRectangle& windowFrame)
{
    return MonitorMostlyContaining(OnlineMonitors(), windowFrame);
}

void LScreen::GetPrimaryMonitorProperties(int& width, int& height)
{
    int primary = 0;
    LRectangle bounds = MonitorBounds(OnlineMonitors(&primary), primary);
    width = std::max(0, bounds.Width());
    height = std::max(0, bounds.Height());
}

void LScreen::GetMonitorProperties(int number, LRectangle& rectangle)
{
    rectangle = MonitorBounds(OnlineMonitors(), number);
}
