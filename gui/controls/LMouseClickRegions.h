#pragma once
// Rectangles of a window as click targets: the pointing hand over them, a
// command posted on a click (the newest region on top wins) and an optional
// hover command posted once each time the pointer enters a region. Main
// thread only.

#include "LMouseHandler.h"

#include <vector>

struct LMouseClickRegion {
    int id = 0; // the control whose rectangle it covers
    int left = 0, top = 0, width = 0, height = 0;
    int clickCommand = 0;
    int hoverCommand = 0; // 0: none
    bool Contains(int x, int y) const { return left <= x && x < left + width && top <= y && y < top + height; }
};

class LMouseClickRegions : public LMouseHandler {
public:
    LMouseClickRegions() = default;
    ~LMouseClickRegions() override;

    void SetWindow(LWindow* window) { pWindow = window; }
    // Puts region on top of the others.
    void AddRegion(const LMouseClickRegion& region);

    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;

    bool IsInside() const { return bInside; }
    int GetHoverRegionId() const { return iHoverRegionId; }

protected:
    std::vector<LMouseClickRegion> mRegions; // newest first
    LWindow* pWindow = nullptr;
    bool bInside = false;
    int iHoverRegionId = 0;
};
