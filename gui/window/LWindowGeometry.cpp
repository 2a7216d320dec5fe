#include "LWindowGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool HasText(const char* value)
{
    return value != nullptr && value[0] != 0;
}

int ReadNumber(const char* value)
{
    return static_cast<int>(std::strtol(value, nullptr, 10));
}

// The saved size when there is one, else the default; kept between the
// minimum and the available size.
int ClampedLength(const char* saved, int defaultValue, int minimum, int available)
{
    int length = HasText(saved) ? ReadNumber(saved) : defaultValue;
    if (length > minimum)
        length = std::min(length, available);
    else
        length = minimum;
    return length;
}

} // namespace

int LWindowMenuBarHeight(const LWorkArea& area)
{
    if (area.width <= 0 || area.height <= 0)
        return kMenuBarHeightFallback;
    return area.y;
}

void LWindowAvailableSize(const LWorkArea& area, int& availWidth, int& availHeight)
{
    availWidth = std::max(area.width, 0);
    availHeight = std::max(area.height, 0);
    if (availHeight > 0)
        availHeight = std::max(availHeight - LWindowMenuBarHeight(area), 0);
}

LWindowPlacement LWindowComputeRestore(const LWorkArea& area, const LWindowSavedSize& saved,
                                       const LWindowRestoreRequest& request)
{
    LWindowPlacement p;
    // 1. The available size and the minimum that fits in it.
    int availW = 0, availH = 0;
    LWindowAvailableSize(area, availW, availH);
    const int minW = request.minWidth < availW ? request.minWidth : availW;
    const int minH = request.minHeight < availH ? request.minHeight : availH;
    // 2.-3. Width and height, saved or default, clamped.
    int width = ClampedLength(saved.width, request.defaultWidth, minW, availW);
    int height = ClampedLength(saved.height, request.defaultHeight, minH, availH);
    // 4. The bars come back on top of the saved client height.
    height += request.barsHeight;
    width = std::min(width, availW);
    height = std::min(height, availH);
    p.clientWidth = width;
    p.clientHeight = height;
    // 6. x: the saved one, not right of the centred position.
    const int centredX = (availW - width) / 2;
    if (HasText(saved.x)) {
        const int x = ReadNumber(saved.x);
        p.x = x <= 0 ? 0 : std::min(x, centredX);
    } else {
        p.x = std::min(centredX, kWindowPositionDefault);
    }
    // 7. y: below the top band, not lower than the centred position.
    const int m = LWindowMenuBarHeight(area);
    const int centredY = std::max((availH - height) / 2, m);
    const int y = HasText(saved.y) ? ReadNumber(saved.y) : kWindowPositionDefault;
    p.y = y <= m ? m : std::min(y, centredY);
    // 9. Maximised.
    p.maximized = HasText(saved.maximized) ? saved.maximized[0] != '0' : request.defaultMaximized;
    // 8. On the work area, with the frame.
    int frameW = p.clientWidth;
    int frameH = p.clientHeight + request.titleBarHeight;
    LWindowConstrainToArea(area, p.x, p.y, frameW, frameH);
    p.clientWidth = frameW;
    p.clientHeight = frameH - request.titleBarHeight;
    return p;
}

void LWindowComputeCentred(const LWorkArea& area, int frameWidth, int frameHeight, int& x, int& y)
{
    int availW = 0, availH = 0;
    LWindowAvailableSize(area, availW, availH);
    x = (availW - frameWidth) / 2;
    y = (availH - frameHeight) / 3;
    LWindowConstrainToArea(area, x, y, frameWidth, frameHeight);
}

void LWindowConstrainToArea(const LWorkArea& area, int& x, int& y, int& frameWidth, int& frameHeight)
{
    if (area.width <= 0 || area.height <= 0)
        return;
    frameWidth = std::min(frameWidth, area.width);
    frameHeight = std::min(frameHeight, area.height);
    x = std::clamp(x, area.x, area.x + area.width - frameWidth);
    y = std::clamp(y, area.y, area.y + area.height - frameHeight);
}
