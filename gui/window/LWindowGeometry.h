#pragma once
// The arithmetic of window placement, apart from the toolkit: where a dialog
// is centred and where a window whose size was saved comes back, over the
// monitors' work areas (each monitor's area without panels, the primary
// first).

#include <vector>

struct LWorkArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The saved values of a window's section; null for a value that is absent or
// empty. Text that is not a number reads as 0.
struct LWindowSavedSize {
    const char* maximized = nullptr;
    const char* x = nullptr;
    const char* y = nullptr;
    const char* width = nullptr;
    const char* height = nullptr;
};

struct LWindowRestoreRequest {
    int defaultWidth = 0;
    int defaultHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool defaultMaximized = false;
    int barsHeight = 0;     // toolbar and status bar, left out of "Height"
    int titleBarHeight = 0; // frame height above the client area
};

// Where the whole window goes and how big its client area is.
struct LWindowPlacement {
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool maximized = false;
};

// The window's frame without a position of its own is kept within
// kWindowPositionDefault pixels of the top-left corner.
constexpr int kWindowPositionDefault = 200;
// The top of the work area stands for the menu bar; this when it is not known.
constexpr int kMenuBarHeightFallback = 22;

// The available width and height: the work area less the top band once more,
// as every placement reckons it.
void LWindowAvailableSize(const LWorkArea& area, int& availWidth, int& availHeight);
int LWindowMenuBarHeight(const LWorkArea& area);

// A saved position comes back on the monitor that shows most of the window,
// anywhere the window fits there; a position no monitor shows any more is
// pulled onto the nearest one. Without a saved position the window goes on
// the primary monitor.
LWindowPlacement LWindowComputeRestore(const std::vector<LWorkArea>& areas, const LWindowSavedSize& saved,
                                       const LWindowRestoreRequest& request);
LWindowPlacement LWindowComputeRestore(const LWorkArea& area, const LWindowSavedSize& saved,
                                       const LWindowRestoreRequest& request);
// The index of the area a frame belongs on: the one that shows most of it,
// else the nearest to it (the primary on a tie); -1 when there is none.
int LWindowChooseArea(const std::vector<LWorkArea>& areas, int x, int y, int frameWidth, int frameHeight);
// A dialog's frame horizontally centred and a third of the way down.
void LWindowComputeCentred(const LWorkArea& area, int frameWidth, int frameHeight, int& x, int& y);
// Keeps a frame on the work area: moved in first, shrunk only if it cannot fit.
void LWindowConstrainToArea(const LWorkArea& area, int& x, int& y, int& frameWidth, int& frameHeight);

// The primary monitor's work area now (empty without a display).
LWorkArea LWindowPrimaryWorkArea();
// Every monitor's work area now, the primary first (none without a display).
std::vector<LWorkArea> LWindowMonitorWorkAreas();
