/*
 * Draws a whole track across the window's width, marks the stretch around the play position and
 * turns a mouse drag into a seek. Everything rests on samplesPerPixel, which is derived from the
 * track's length and the column count and must be current before the marked window is placed. A
 * drag goes from UpdateDragPosition through MoveTo and UpdateFrame, which set viewStart and
 * viewEnd, to UpdateRect, which asks for a repaint; Prepaint then reads that shared state. The
 * seek is sent only when the button is released.
 */
#include "DJWavePreview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kSameColumn = 2.220446049250313e-16;

} // namespace

DJWavePreview::~DJWavePreview()
{
    // The worker is stopped before the notify side is torn down; keep this order.
    StopWorker();
    ThreadQueuedNotifyDestroy();
}

void DJWavePreview::CalculateSamplesPerPixel()
{
    // With no columns the old scale stays, which avoids a division by zero. A track of 1,000,000
    // samples over 500 columns gives 2000.
    if (columns > 0)
        samplesPerPixel = double(workingLength) / columns;
}

int DJWavePreview::MapSampleToPixel(int sample) const
{
    return samplesPerPixel == 0 ? 0 : int(sample / samplesPerPixel);
}

void DJWavePreview::UpdateFrame(double x, int& rectX, int& rectWidth)
{
    previousViewStart = viewStart;
    previousViewEnd = viewEnd;
    playHeadOffset = x;
    viewStart = std::max(x - viewWidth / 2, 0.0);
    viewEnd = viewStart + viewWidth;
    const double lo = std::min(previousViewStart, viewStart);
    const double hi = std::max(viewEnd, previousViewEnd);
    rectX = int(lo);
    if (std::fabs(lo - hi) <= kSameColumn) {
        rectWidth = 1;
    } else {
        rectWidth = int(hi) - int(lo);
        if (rectWidth < 3)
            rectWidth = 2;
    }
}

void DJWavePreview::UpdateRect(int rectX, int rectWidth, bool now)
{
    lastRectX = rectX;
    lastRectWidth = rectWidth;
    if (now)
        UpdateNow(rectX, 0, rectWidth, GetHeight());
    else
        Update(rectX, 0, rectWidth, GetHeight());
}

void DJWavePreview::MoveTo(int sample, bool now)
{
    if (samplesPerPixel == 0)
        return;
    // Taken before UpdateFrame overwrites the edges, as the test below compares the pixels shown
    // before and after.
    const int shownLeft = int(viewStart), shownWidth = std::max(int(viewEnd - viewStart), 1);
    int rectX = 0, rectWidth = 0;
    UpdateFrame(sample / samplesPerPixel, rectX, rectWidth);
    // The window is drawn in whole pixels: playing moves it by a pixel every
    // few frames, and the frames between change nothing shown.
    if (!now && int(viewStart) == shownLeft && std::max(int(viewEnd - viewStart), 1) == shownWidth)
        return;
    UpdateRect(rectX, rectWidth, now);
}

void DJWavePreview::SetPreviewFrame(int sample)
{
    // During a drag the window belongs to the mouse, so positions from playback are ignored.
    if (!bCapture)
        SetFrame(sample);
}

void DJWavePreview::PlaceWindow()
{
    const int lengthMs = FramesToMs(workingLength, workingSource.GetSampleRate());
    // The share of the track that the window covers, at most all of it: 10 seconds of 200 give
    // 0.05, which is 30 columns out of 600. A track of no length counts as fully covered.
    viewFraction = lengthMs == 0 ? 1.0 : std::min(double(baseFrameMs) / lengthMs, 1.0);
    viewWidth = samplesPerPixel == 0 ? 0 : viewFraction * workingLength / samplesPerPixel;
    if (pDeck != nullptr && samplesPerPixel != 0)
        SetFrame(pDeck->GetCurrentPosition());
}

void DJWavePreview::EvPitchChange()
{
    // The order matters: the scale is worked out from the working length, and PlaceWindow divides
    // by that scale.
    ReopenSource();
    CalculateSamplesPerPixel();
    PlaceWindow();
}

void DJWavePreview::EvSize()
{
    if (path[0] == 0)
        return;
    // The worker stays stopped while the column count and scale change, and starts again once both
    // are settled.
    StopWorker();
    columns = std::max(GetWidth(), 0);
    points.reserve(size_t(columns) * 2);
    EvPitchChange();
    StartWorker();
}

bool DJWavePreview::Load(const char* newPath)
{
    const bool opened = DJWaveWindow::Load(newPath);
    // A drag under way is dropped without a seek, whether or not the new track opened, because its
    // sample belonged to the old one.
    if (bCapture && IsCaptured())
        ReleaseCapture();
    bCapture = false;
    return opened;
}

// ---- drag ----

void DJWavePreview::EvLButtonDown(int x, int y)
{
    if (pDeck == nullptr)
        return;
    if (RefusePress())
        return;
    SetCapture();
    bCapture = true;
    UpdateDragPosition(x, y);
}

void DJWavePreview::UpdateDragPosition(int x, int y)
{
    // The mouse may leave the window during a drag, so the sample is held within the track: x = -5
    // gives 0. The inner max keeps the upper bound from falling below the lower one.
    dragSample = std::clamp(int(x * samplesPerPixel), 0, std::max(workingLength, 0));
    MoveTo(dragSample, false);
    dragX = x;
    dragY = y;
    UpdateNow();
}

void DJWavePreview::EvMouseMove(int x, int y)
{
    if (bCapture)
        UpdateDragPosition(x, y);
}

void DJWavePreview::EvLButtonUp(int, int)
{
    if (!bCapture)
        return;
    if (IsCaptured())
        ReleaseCapture();
    // Cleared before the seek is reported, so that a SetPreviewFrame call made in response already
    // moves the window.
    bCapture = false;
    if (pNotify != nullptr)
        pNotify->djwwntfSeek(dragSample, IsPreview());
    UpdateNow();
}

std::string DJWavePreview::GetDragLabel() const
{
    char label[32];
    // Bars are counted from 0 by the deck and shown from 1; without a deck the label reads "Bar
    // 1".
    std::snprintf(label, sizeof label, "Bar %u", pDeck ? pDeck->GetBarPosition(dragSample) + 1 : 1u);
    return label;
}

// ---- painting ----

void DJWavePreview::Prepaint(LPaintContext& context)
{
    if (pDeck == nullptr)
        return;
    const int w = GetWidth(), h = GetHeight();
    const int paintLeft = int(context.fAreaX), paintTop = int(context.fAreaY);
    const int paintRight = int(context.fAreaX + context.fAreaWidth);
    const int paintBottom = int(context.fAreaY + context.fAreaHeight);
    FillRect(context, pTheme->GetBrush(bListDragOver ? DJBrush::kWaveDragOverBackground : DJBrush::kWaveBackground),
             paintLeft, paintTop, int(context.fAreaWidth), int(context.fAreaHeight));
    const int cy = h / 2;
    if (!HasTrack()) {
        context.SetTextColour(pTheme->GetColour(DJColour::kWaveMessageText));
        context.SelectFont(pTheme->GetFont(DJFont::kText));
        int tw = 0, th = 0, unused = 0;
        _MeasureText(context, kLoadHint, 0, tw, unused);
        _MeasureText(context, kLoadHint, w, unused, th);
        const int x = w < tw ? 0 : (w - tw) / 2;
        const int y = w < tw ? 0 : (h - th) / 2;
        DrawText(context, kLoadHint, x, y, w, h, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    } else {
        const int windowLeft = int(viewStart);
        const int windowWidth = std::max(int(viewEnd - viewStart), 1);
        FillRect(context, pTheme->GetBrush(DJBrush::kPreviewViewWindow), windowLeft, 0, windowWidth,
                 int(context.fAreaHeight));
        const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
        const int length = peaks ? peaks->Length() : 0;
        points.clear();
        // Each peak has its own column here, with no view offset. Heights are cut to an eighth
        // each way, so a peak of 80 runs from cy - 10 to cy + 11.
        for (int x = std::max(paintLeft, 0); x < paintRight && x < length; ++x) {
            const int b = peaks->At(x);
            points.push_back({ x, cy - b / 8 });
            points.push_back({ x, cy + b / 8 + 1 });
        }
        ApplyPen(context, pTheme->GetPen(DJPen::kWave));
        DrawLines(context, points.data(), points.size());
        DrawLine(context, paintLeft, cy, paintRight, cy);
        ApplyPen(context, pTheme->GetPen(DJPen::kLoopWave));
        // The columns inside the view's window, one pair of ends each.
        const auto inside = [&](const LPointTemplate<int>& p) { return p.x >= windowLeft; };
        // The points are in rising x, so those inside the window lie side by side and can be drawn
        // again from the same buffer in the other pen.
        const auto from = std::find_if(points.begin(), points.end(), inside);
        auto to = from;
        while (to != points.end() && to->x < windowLeft + windowWidth)
            ++to;
        // An empty range must not reach the call, since from may then be the end iterator.
        if (from != to)
            DrawLines(context, &*from, size_t(to - from));

        const double deckLength = GetPitch() > 0 ? double(int(pDeck->GetTrackSource().GetEndSample() / GetPitch())) : 0;
        for (unsigned long cue = 0; cue < unsigned(DJDeck::kCueCount); ++cue) {
            const VCuePoint* point = pDeck->GetCuePoint(cue);
            if (point == nullptr || point->position == VCuePoint::kNotSet)
                continue;
            const int c = MapSampleToPixel(int(deckLength * point->fraction));
            ApplyPen(context, pTheme->GetPen(DJPen::kCueMarker));
            DrawLine(context, c, paintTop, c, paintBottom);
            LGraphicsPath triangle;
            triangle.AddLine(float(c), 6.0f, float(c - 4), 0.0f);
            triangle.AddLine(float(c - 4), 0.0f, float(c + 4), 0.0f);
            triangle.AddClose();
            FillPath(context, pTheme->GetBrush(DJBrush::kCueLabel), triangle);
        }

        if (bCapture) {
            const std::string text = GetDragLabel();
            const char* label = text.c_str();
            context.SetTextColour(pTheme->GetColour(DJColour::kDragLabelText));
            context.SelectFont(pTheme->GetFont(DJFont::kLabel));
            int tw = 0, th = 0;
            _MeasureText(context, label, 0, tw, th);
            const int bh = h / 2;
            // The label takes the half of the window that the mouse is not in, so that the pointer
            // does not cover it.
            const int by = dragY > h / 2 ? 0 : h / 2;
            const int bw = tw + 4;
            // Kept within the right edge: with w = 300 and a label 50 wide, a mouse at 280 puts it
            // at 250.
            const int bx = dragX + bw > w ? w - bw : dragX < 1 ? 0 : dragX;
            FillRect(context, pTheme->GetBrush(DJBrush::kDragLabel), bx, by, bw, bh);
            StrokeRectNoAA(context, pTheme->GetBrush(DJBrush::kDragLabelOutline).mColour, float(bx) - 0.5f,
                           float(by) + 0.5f, float(bw - 1), float(bh - 1));
            DrawText(context, label, bx, by, bw, bh, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis);
        }
    }
    if (bDropTarget) {
        const LGuiColorAlpha black = LGuiColorAlpha::FromRGBA(0, 0, 0);
        StrokeRectNoAA(context, black, -0.5f, 0.5f, float(w - 1), float(h - 1));
        StrokeRectNoAA(context, black, 0.5f, 1.5f, float(w - 3), float(h - 3));
    }
}
