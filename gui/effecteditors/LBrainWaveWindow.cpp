#include "LBrainWaveWindow.h"

#include "LGuiBrush.h"
#include "LGuiCursor.h"
#include "LGuiPen.h"
#include "LPaintSurface.h"
#include "LSoundSourceBase.h"

#include <algorithm>

LBrainWaveWindow::LBrainWaveWindow(LPointList& list) : rList(list)
{
    // The curve editor draws the wave dark over its own light gradient.
    mWavePen = LGuiPen { false, LGuiColor::FromRGB(58, 81, 88), 1 };
}

LBrainWaveWindow::~LBrainWaveWindow()
{
    LGuiCursor::SetCursor(kThemeArrowCursor);
    if (IsCaptured())
        ReleaseCapture();
    DestroyPaintControl();
}

bool LBrainWaveWindow::Init(LWindow& window, int id)
{
    if (!LPaintControl::Init(window, id))
        return false;
    bDimWhenInactive = false;
    EvSize();
    return true;
}

void LBrainWaveWindow::SetFlat()
{
    rList.count = 2;
    rList.points[0] = { 0, uint16_t(iH / 2) };
    rList.points[1] = { uint16_t(iW), uint16_t(iH / 2) };
    Update();
}

void LBrainWaveWindow::EvSize()
{
    LWaveControlPreview::EvSize();
    iW = std::max(GetWidth(), 1);
    iH = std::max(GetHeight(), 0);
}

long LBrainWaveWindow::HitTest(const LPointList& list, int x, int y)
{
    const uint32_t count = std::min(list.count, LPointList::kRoom);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t dx = int64_t(list.points[i].x) - x, dy = int64_t(list.points[i].y) - y;
        if (dx * dx + dy * dy <= kHitDistanceSquared)
            return long(i);
    }
    return -1;
}

void LBrainWaveWindow::SetHover(bool over)
{
    LGuiCursor::SetCursor(over ? kThemePointingHandCursor : kThemeArrowCursor);
    bHover = over;
}

// ---- mouse

void LBrainWaveWindow::EvLButtonDown(int x, int y)
{
    SetCapture();
    if (!bHover)
        SetHover(true);
    x = std::clamp(x, 0, iW);
    y = std::clamp(y, 0, iH);
    const long hit = HitTest(rList, x, y);
    if (hit >= 0) {
        iSelected = static_cast<unsigned long>(hit);
        bDrag = true;
        return;
    }
    if (rList.count > kMostPointsBeforeAdd)
        return;
    uint32_t at = 1;
    while (at < rList.count && rList.points[at].x <= x)
        ++at;
    at = std::min(at, rList.count);
    std::move_backward(rList.points + at, rList.points + rList.count, rList.points + rList.count + 1);
    rList.points[at] = { uint16_t(x), uint16_t(y) };
    ++rList.count;
    iSelected = at;
    bDrag = true;
    Update();
}

void LBrainWaveWindow::EvMouseMove(int x, int y)
{
    x = std::clamp(x, 0, iW);
    y = std::clamp(y, 0, iH);
    if (bDrag) {
        DragPoint(iSelected, x, y, rList);
        return;
    }
    SendParentInterWinMessage(kMessageMove, x, y);
    SetHover(HitTest(rList, x, y) >= 0);
}

void LBrainWaveWindow::DragPoint(unsigned long index, int x, int y, LPointList& list)
{
    const unsigned long count = std::min(list.count, LPointList::kRoom);
    if (index >= count)
        return;
    int nx = x;
    if (index == 0) {
        nx = 0;
    } else if (index + 1 == count) {
        nx = iW;
    } else {
        nx = std::clamp(nx, int(list.points[index - 1].x), std::max(int(list.points[index - 1].x), int(list.points[index + 1].x)));
        nx = std::clamp(nx, 0, iW);
    }
    const int ny = std::clamp(y, 0, iH);
    SendParentInterWinMessage(kMessageMove, nx, ny);
    list.points[index] = { uint16_t(nx), uint16_t(ny) };
    Update();
}

void LBrainWaveWindow::EvRButtonDown(int x, int y)
{
    SetCapture();
    const long hit = HitTest(rList, x, y);
    if (hit > 0 && uint32_t(hit) + 1 < rList.count) {
        std::move(rList.points + hit + 1, rList.points + rList.count, rList.points + hit);
        --rList.count;
    }
    Update();
}

void LBrainWaveWindow::EndGesture(int x, int y)
{
    bDrag = false;
    SendParentInterWinMessage(kMessageRelease, x, y);
    ReleaseCapture();
}

void LBrainWaveWindow::EvRButtonUp(int x, int y)
{
    EndGesture(x, y);
}

void LBrainWaveWindow::EvLButtonUp(int x, int y)
{
    EndGesture(x, y);
}

// ---- painting

void LBrainWaveWindow::Prepaint(LPaintContext& context)
{
    PrepaintBackground(context);
    PrepaintTrace(context);
}

void LBrainWaveWindow::PrepaintBackground(LPaintContext& context)
{
    if (!IsControlEnabled()) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(mDisabledColour), 0, 0, iW, iH);
        return;
    }
    LPaintSurface::_FillRectGradient(context, mGradientTop, mGradientBottom, true, 0, 0, iW, iH);
}

void LBrainWaveWindow::PrepaintTrace(LPaintContext& context)
{
    const uint32_t count = std::min(rList.count, LPointList::kRoom);
    if (count == 0)
        return;
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(true);
    const LGuiPen pen { false, mTraceColour, iTraceWidth };
    const LGuiSolidBrush handle(mHandleColour);
    const int half = iHandleSide / 2;
    const auto clampY = [this](int y) { return std::clamp(y, 2, std::max(iH - 2, 2)); };
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const int x0 = rList.points[i].x, y0 = clampY(rList.points[i].y);
        LPaintSurface::ApplyPen(context, pen);
        LPaintSurface::DrawLine(context, x0, y0, rList.points[i + 1].x, clampY(rList.points[i + 1].y));
        LPaintSurface::FillRect(context, handle, x0 - half, y0 - half, iHandleSide, iHandleSide);
    }
    const int xl = rList.points[count - 1].x, yl = clampY(rList.points[count - 1].y);
    LPaintSurface::FillRect(context, handle, xl - half, yl - half, iHandleSide, iHandleSide);
    context.SetAntiAlias(antiAlias);
}

// ---- advanced

void LBrainWaveWindowAdvanced::SetSoundSource(LSoundSource& source, LProcessInterface& job)
{
    {
        std::lock_guard<std::mutex> guard(mSourceLock);
        mWaveSource = source;
    }
    Load(source, job);
}

bool LBrainWaveWindowAdvanced::HasSoundSource() const
{
    std::lock_guard<std::mutex> guard(mSourceLock);
    return mWaveSource.GetStatus() != kSoundStatusErrorSource;
}

void LBrainWaveWindowAdvanced::PrepaintWave(LPaintContext& context)
{
    const int centre = iH / 2;
    LPaintSurface::ApplyPen(context, mWavePen);
    const int columns = std::min(GetColumnCount(), iW);
    for (int c = 0; c < columns; ++c) {
        const int p = GetColumnPixels(c);
        if (p > 0)
            LPaintSurface::DrawLine(context, c, centre - p, c, centre + p);
    }
}

void LBrainWaveWindowAdvanced::Prepaint(LPaintContext& context)
{
    if (!HasSoundSource()) {
        PrepaintBackground(context);
        PrepaintTrace(context);
        return;
    }
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    if (width != iW || height != iH) {
        Update();
        return;
    }
    PrepaintBackground(context);
    PrepaintWave(context);
    PrepaintGridlines(context);
    PrepaintTrace(context);
}

void LBrainWaveWindowAdvanced::PrepaintGridlines(LPaintContext&) { }

void LBrainWaveWindowStereoPan::PrepaintGridlines(LPaintContext& context)
{
    const LGuiFont previous = context.mFont;
    const LGuiColorAlpha previousColour = context.mTextColour;
    context.mTextColour = LGuiColorAlpha::FromRGBA(255, 255, 255);
    context.SelectFont(mFont);
    LPaintSurface::_DrawText(context, kTopLabel, iW / 2 - 50, 5, 100, 15, kAlignCentreX, kAlignTop, kWrapNone,
                             kTrimNone, true);
    LPaintSurface::_DrawText(context, kBottomLabel, iW / 2 - 50, iH - 20, 100, 15, kAlignCentreX, kAlignTop,
                             kWrapNone, kTrimNone, true);
    context.mTextColour = previousColour;
    context.SelectFont(previous);
}
