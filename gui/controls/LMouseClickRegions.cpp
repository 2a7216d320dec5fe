#include "LMouseClickRegions.h"

#include "LGuiCursor.h"
#include "LWindow.h"

LMouseClickRegions::~LMouseClickRegions()
{
    LGuiCursor::Restore();
}

void LMouseClickRegions::AddRegion(const LMouseClickRegion& region)
{
    mRegions.insert(mRegions.begin(), region);
}

void LMouseClickRegions::EvMouseMove(int x, int y)
{
    bInside = false;
    // Only the top region under the pointer counts: an older one beneath it
    // would take the hover back and forth on every move.
    for (const LMouseClickRegion& region : mRegions) {
        if (!region.Contains(x, y))
            continue;
        LGuiCursor::SetCursor(kThemePointingHandCursor);
        bInside = true;
        if (region.id != iHoverRegionId) {
            if (pWindow != nullptr && region.hoverCommand != 0)
                pWindow->PostCommand(region.hoverCommand);
            iHoverRegionId = region.id;
        }
        break;
    }
    if (!bInside) {
        LGuiCursor::SetCursor(kThemeArrowCursor);
        iHoverRegionId = 0;
    }
}

void LMouseClickRegions::EvLButtonDown(int x, int y)
{
    for (const LMouseClickRegion& region : mRegions)
        if (region.Contains(x, y)) {
            if (pWindow != nullptr)
                pWindow->PostCommand(region.clickCommand);
            return;
        }
}
