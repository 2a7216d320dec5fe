#include "LSPDRCPointLine.h"

#include <algorithm>

namespace {
constexpr float kLowPointDb = -60.0f;
constexpr float kHighPointDb = 0.0f;
} // namespace

void LSPDRCPointLine::SetDefault()
{
    // 1. No points; the editor's values to their defaults.
    points.clear();
    editorIndex = -1;
    editorFlag = true;
    const int defaults[4] = {20, 500, 0, 20};
    std::copy(defaults, defaults + 4, editorValues);
    std::fill(editorFlags, editorFlags + 3, false);
    // 2. Storage for one growth step.
    if (points.capacity() == 0)
        points.reserve(kGrowthStep);
    // 3. The 1:1 line.
    Insert({kLowPointDb, kLowPointDb});
    Insert({kHighPointDb, kHighPointDb});
}

void LSPDRCPointLine::Insert(Point point)
{
    const auto at = std::upper_bound(points.begin(), points.end(), point,
                                     [](const Point& a, const Point& b) { return a.inputDb < b.inputDb; });
    const auto index = at - points.begin();
    if (points.size() == points.capacity())
        points.reserve(points.size() + kGrowthStep);
    points.insert(points.begin() + index, point);
}
