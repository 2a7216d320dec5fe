#include "LPointLineControl.h"

#include "LGuiBrush.h"
#include "LGuiCursor.h"
#include "LGuiPen.h"
#include "LPaintSurface.h"
#include "LTextCopy.h"

#include <algorithm>

namespace {

const LGuiColor kDisabledFill = LGuiColor::FromRGB(100, 100, 100);
const LGuiColorAlpha kInfoTextColour = LGuiColorAlpha::FromRGBA(255, 255, 255);

} // namespace

LPointLineControl::LPointLineControl(L2DPointLine<int>* line) : pLine(line), pBackgroundControl(this)
{
    LGuiCursor::SetCursor(kThemeArrowCursor);
}

LPointLineControl::~LPointLineControl()
{
    LGuiCursor::SetCursor(kThemeArrowCursor);
    DestroyPaintControl();
}

bool LPointLineControl::Init(LWindow& window, int id)
{
    if (!LPaintControl::Init(window, id))
        return false;
    // The control draws its own disabled look.
    bDimWhenInactive = false;
    EvSize();
    return true;
}

void LPointLineControl::SetInfoText(const char* text)
{
    CopyOnCharacterBoundary(szInfoText, sizeof szInfoText, text);
    Update();
}

long LPointLineControl::HitTest(const L2DPointLine<int>& line, int x, int y)
{
    for (uint32_t i = 0; i < line.GetCount(); ++i) {
        const L2DPoint<int> p = line.Get(i);
        const int64_t dx = int64_t(p.x) - x, dy = int64_t(p.y) - y;
        if (dx * dx + dy * dy <= kHitDistanceSquared)
            return long(i);
    }
    return -1;
}

bool LPointLineControl::IsInPlot(int x, int y) const
{
    return x >= iMargin && x <= GetWidth() - iMargin && y > iMargin && y <= GetHeight() - iMargin;
}

void LPointLineControl::ShowHand(bool over)
{
    LGuiCursor::SetCursor(over ? kThemePointingHandCursor : kThemeArrowCursor);
    bOverPoint = over;
}

// ---- mouse

void LPointLineControl::EvLButtonDown(int x, int y)
{
    SetCapture();
    if (pLine != nullptr)
        HandleLButtonDown(x, y, *pLine);
}

void LPointLineControl::EvMouseMove(int x, int y)
{
    if (pLine != nullptr)
        HandleMouseMove(x, y, *pLine);
}

void LPointLineControl::EvRButtonDown(int x, int y)
{
    SetCapture();
    if (pLine != nullptr)
        HandleRButtonDown(x, y, *pLine);
    Update();
}

void LPointLineControl::EvLButtonUp(int x, int y)
{
    EndGesture(x, y);
}

void LPointLineControl::EvRButtonUp(int x, int y)
{
    EndGesture(x, y);
}

void LPointLineControl::EndGesture(int x, int y)
{
    bDragging = false;
    SendParentInterWinMessage(kMessageRelease, x, y);
    ReleaseCapture();
}

void LPointLineControl::HandleLButtonDown(int x, int y, L2DPointLine<int>& line)
{
    if (!bOverPoint)
        ShowHand(true);
    x = std::clamp(x, 0, std::max(GetWidth(), 0));
    y = std::clamp(y, 0, std::max(GetHeight(), 0));
    const long hit = HitTest(line, x, y);
    if (hit >= 0) {
        iDragIndex = static_cast<unsigned long>(hit);
        bDragging = true;
        return;
    }
    const long added = line.Insert(x, y);
    if (added < 0)
        return;  // full and not growing: nothing to drag
    iDragIndex = static_cast<unsigned long>(added);
    Update();
    bDragging = true;
}

void LPointLineControl::HandleMouseMove(int x, int y, L2DPointLine<int>& line)
{
    x = std::min(std::max(x, iMargin), GetWidth() - iMargin);
    y = std::min(std::max(y, iMargin), GetHeight() - iMargin);
    if (bDragging) {
        DragPoint(iDragIndex, x, y, line);
        return;
    }
    SendParentInterWinMessage(kMessageMove, x, y);
    ShowHand(HitTest(line, x, y) >= 0);
}

void LPointLineControl::DragPoint(unsigned long index, int x, int y, L2DPointLine<int>& line)
{
    const unsigned long count = line.GetCount();
    if (index >= count)
        return;
    const int width = GetWidth(), height = GetHeight();
    const int lower = index == 0 ? iMargin : line.Get(uint32_t(index - 1)).x;
    const int upper = index + 1 >= count ? width - iMargin : line.Get(uint32_t(index + 1)).x;
    int nx = std::max(x, lower);
    nx = std::min(nx, upper);
    nx = std::clamp(nx, 0, std::max(width, 0));
    if (index == 0)
        nx = iMargin;
    if (index + 1 == count)
        nx = width - iMargin;
    const int ny = std::clamp(y, 0, std::max(height, 0));
    SendParentInterWinMessage(kMessageMove, nx, ny);
    line.Set(uint32_t(index), { nx, ny });
    Update();
}

void LPointLineControl::HandleRButtonDown(int x, int y, L2DPointLine<int>& line)
{
    const long hit = HitTest(line, int16_t(uint16_t(x)), int16_t(uint16_t(y)));
    iDragIndex = hit >= 0 ? static_cast<unsigned long>(hit) : 0;
    if (line.GetCount() == 0)
        return;
    if (iDragIndex != 0 && iDragIndex + 1 < line.GetCount())
        line.Remove(uint32_t(iDragIndex));
}

// ---- painting

void LPointLineControl::Prepaint(LPaintContext& context)
{
    if (pLine == nullptr)
        return;
    PrepaintBackground(context);
    PrepaintTrace(context);
}

void LPointLineControl::DrawInfoText(LPaintContext& context)
{
    if (szInfoText[0] == 0)
        return;
    const LGuiFont previousFont = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    context.mTextColour = kInfoTextColour;
    context.SelectFont(mFont);
    LPaintSurface::_DrawText(context, szInfoText, GetWidth() - kInfoTextFromRight, 2, kInfoTextFromRight, 18,
                             kAlignLeft, kAlignTop, kWrapNone, kTrimNone, true);
    context.mTextColour = previousColour;
    context.SelectFont(previousFont);
}

void LPointLineControl::PrepaintBackground(LPaintContext& context)
{
    if (!IsControlEnabled()) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(kDisabledFill), int(context.fAreaX), int(context.fAreaY),
                                int(context.fAreaWidth), int(context.fAreaHeight));
        return;
    }
    const LPaintControl& area = pBackgroundControl != nullptr ? *pBackgroundControl : *this;
    LPaintSurface::_FillRectGradient(context, mBackgroundTop, mBackgroundBottom, true, 0, 0, area.GetWidth(),
                                     area.GetHeight());
    DrawInfoText(context);
}

void LPointLineControl::DrawSegment(LPaintContext& context, int x0, int y0, int x1, int y1)
{
    LPaintSurface::DrawLine(context, x0, y0, x1, y1);
}

void LPointLineControl::FillHandle(LPaintContext& context, int x, int y)
{
    const int half = iHandleHalfSize;
    LPaintSurface::FillRect(context, LGuiSolidBrush(mHandleColour), x - half, y - half, 2 * half, 2 * half);
}

void LPointLineControl::PrepaintTrace(LPaintContext& context)
{
    if (pLine == nullptr || pLine->GetCount() == 0)
        return;
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(true);
    const LGuiPen pen { bDashed, mTraceColour, iTraceWidth };
    const int height = GetHeight();
    const auto clampY = [height](int y) { return std::clamp(y, 2, std::max(height - 2, 2)); };
    const uint32_t count = pLine->GetCount();
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const L2DPoint<int> a = pLine->Get(i), b = pLine->Get(i + 1);
        LPaintSurface::ApplyPen(context, pen);
        DrawSegment(context, a.x, clampY(a.y), b.x, clampY(b.y));
        FillHandle(context, a.x, clampY(a.y));
    }
    const L2DPoint<int> last = pLine->Get(count - 1);
    FillHandle(context, last.x, clampY(last.y));
    context.SetAntiAlias(antiAlias);
}

// ---- plot controls

void LPlotPointLineControl::EvLButtonDown(int x, int y)
{
    if (IsInPlot(x, y) || bOverPoint)
        LPointLineControl::EvLButtonDown(x, y);
}

void LPlotPointLineControl::EvRButtonDown(int x, int y)
{
    if (IsInPlot(x, y) || bOverPoint)
        LPointLineControl::EvRButtonDown(x, y);
}

void LPlotPointLineControl::EvLButtonUp(int x, int y)
{
    WritePointsBack();
    LPointLineControl::EvLButtonUp(x, y);
}

void LPlotPointLineControl::EvRButtonUp(int x, int y)
{
    // A point deleted by the right click reaches the values wherever the
    // button is let go; the release always ends the pointer grab.
    WritePointsBack();
    LPointLineControl::EvRButtonUp(x, y);
}
