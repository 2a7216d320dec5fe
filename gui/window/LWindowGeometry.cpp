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

namespace {

// How far apart two spans are (0 when they meet or overlap).
long long Gap(int start, int length, int otherStart, int otherLength)
{
    if (start + length < otherStart)
        return static_cast<long long>(otherStart) - (start + length);
    if (otherStart + otherLength < start)
        return static_cast<long long>(start) - (otherStart + otherLength);
    return 0;
}

long long Overlap(int start, int length, int otherStart, int otherLength)
{
    const long long from = std::max(start, otherStart);
    const long long to = std::min(static_cast<long long>(start) + length, static_cast<long long>(otherStart) + otherLength);
    return std::max(to - from, 0LL);
}

} // namespace

int LWindowChooseArea(const std::vector<LWorkArea>& areas, int x, int y, int frameWidth, int frameHeight)
{
    int best = -1;
    long long bestShown = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const LWorkArea& a = areas[i];
        const long long shown =
            Overlap(x, frameWidth, a.x, a.width) * Overlap(y, frameHeight, a.y, a.height);
        if (shown > bestShown) {
            bestShown = shown;
            best = int(i);
        }
    }
    if (best >= 0)
        return best;
    long long nearest = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const LWorkArea& a = areas[i];
        const long long dx = Gap(x, frameWidth, a.x, a.width);
        const long long dy = Gap(y, frameHeight, a.y, a.height);
        const long long distance = dx * dx + dy * dy;
        if (best < 0 || distance < nearest) {
            nearest = distance;
            best = int(i);
        }
    }
    return best;
}

LWindowPlacement LWindowComputeRestore(const LWorkArea& area, const LWindowSavedSize& saved,
                                       const LWindowRestoreRequest& request)
{
    return LWindowComputeRestore(std::vector<LWorkArea> { area }, saved, request);
}

LWindowPlacement LWindowComputeRestore(const std::vector<LWorkArea>& areas, const LWindowSavedSize& saved,
                                       const LWindowRestoreRequest& request)
{
    LWindowPlacement p;
    const bool savedPosition = HasText(saved.x) && HasText(saved.y);
    // The monitor: the one holding the saved frame, else the primary.
    LWorkArea area;
    bool onPrimary = true;
    if (!areas.empty())
        area = areas.front();
    if (savedPosition && !areas.empty()) {
        const int guessW = HasText(saved.width) ? ReadNumber(saved.width) : request.defaultWidth;
        const int guessH = (HasText(saved.height) ? ReadNumber(saved.height) : request.defaultHeight) +
                           request.barsHeight + request.titleBarHeight;
        const int chosen = LWindowChooseArea(areas, ReadNumber(saved.x), ReadNumber(saved.y), std::max(guessW, 1),
                                             std::max(guessH, 1));
        onPrimary = chosen <= 0;
        area = areas[size_t(std::max(chosen, 0))];
    }
    // The available size and the minimum that fits in it. Only the
    // primary monitor has the top band taken off once more.
    int availW = 0, availH = 0;
    LWindowAvailableSize(area, availW, availH);
    if (!onPrimary) {
        availW = std::max(area.width, 0);
        availH = std::max(area.height, 0);
    }
    const int minW = request.minWidth < availW ? request.minWidth : availW;
    const int minH = request.minHeight < availH ? request.minHeight : availH;
    // Width and height, saved or default, clamped.
    int width = ClampedLength(saved.width, request.defaultWidth, minW, availW);
    int height = ClampedLength(saved.height, request.defaultHeight, minH, availH);
    // The bars come back on top of the saved client height.
    height += request.barsHeight;
    width = std::min(width, availW);
    height = std::min(height, availH);
    p.clientWidth = width;
    p.clientHeight = height;
    // A saved position stands wherever the window fits on its monitor;
    // without one the window goes near the top-left corner, or centred when
    // that is nearer.
    const int centredX = (availW - width) / 2;
    p.x = HasText(saved.x) ? ReadNumber(saved.x) : std::min(centredX, kWindowPositionDefault);
    const int m = LWindowMenuBarHeight(area);
    const int centredY = std::max((availH - height) / 2, m);
    p.y = HasText(saved.y) ? ReadNumber(saved.y) : std::min(kWindowPositionDefault, centredY);
    if (area.width <= 0 || area.height <= 0) { // no monitor to keep it on
        p.x = std::max(p.x, 0);
        p.y = std::max(p.y, m);
    }
    // Maximised.
    p.maximized = HasText(saved.maximized) ? saved.maximized[0] != '0' : request.defaultMaximized;
    // On the monitor's work area, with the frame.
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
