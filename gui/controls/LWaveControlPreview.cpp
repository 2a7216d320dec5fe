#include "LWaveControlPreview.h"

#include "LBufferLevels.h"
#include "LPaintSurface.h"
#include "LProcessInterface.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kMessageFontPixels = 14;
constexpr const char* kMessageFace = "DejaVu Sans";
constexpr int kMessagePadding = 5;

} // namespace

LWaveControlPreview::LWaveControlPreview() : mMessageFont(kMessageFontPixels, false, false, false, kMessageFace) { }

LWaveControlPreview::~LWaveControlPreview()
{
    DestroyPaintControl();
}

void LWaveControlPreview::EvSize()
{
    iViewWidth.store(iWidth);
    iViewHeight.store(iHeight);
}

double LWaveControlPreview::GetFramesPerPixel() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return fFramesPerPixel;
}

int LWaveControlPreview::GetCursorPosition() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return iCursor;
}

int LWaveControlPreview::GetColumnPixels(int column) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return column >= 0 && column < iColumns.load() && size_t(column) < mProfile.size() ? mProfile[size_t(column)] : 0;
}

int LWaveControlPreview::GetColumnPeak(int column) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return column >= 0 && column < iColumns.load() && size_t(column) < mPeaks.size() ? mPeaks[size_t(column)] : 0;
}

void LWaveControlPreview::Rescale(int frames)
{
    const int width = iViewWidth.load();
    if (width <= 0)
        return;
    std::lock_guard<std::mutex> guard(mLock);
    const double old = fFramesPerPixel;
    fFramesPerPixel = double(frames) / double(width);
    const int column = old > 0 ? int(double(iCursor) / old) : 0;
    iCursor = int(double(column) * fFramesPerPixel);
}

void LWaveControlPreview::SetCursorPosition(int frame)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        iCursor = frame;
    }
    RequestRepaint();
}

void LWaveControlPreview::RepaintWhileGenerating(bool force)
{
    const int64_t now = g_get_monotonic_time();
    if (!force && now - iLastRepaintUs < int64_t(kRepaintEveryMs) * 1000)
        return;
    iLastRepaintUs = now;
    RequestRepaint();
}

void LWaveControlPreview::Load(LSoundSource& source, LProcessInterface& job)
{
    if (!bEnabled.load())
        return;
    iColumns.store(0, std::memory_order_release);
    mSource = source;
    if (job.IsToStop())
        return;
    Rescale(mSource.GetEndSample());
    if (job.IsToStop())
        return;
    bGenerating.store(true);
    iProgress.store(0);
    RepaintWhileGenerating(true);
    if (job.IsToStop())
        return;
    GenerateWaveProfile(job);
    if (!job.IsToStop()) {
        bGenerating.store(false);
        RequestRepaint();
    }
}

void LWaveControlPreview::GenerateWaveProfile(LProcessInterface& job)
{
    const int width = std::max(iViewWidth.load(), 0);
    const int half = std::max(iViewHeight.load(), 0) / 2;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mProfile.assign(size_t(width), 0);
        mPeaks.assign(size_t(width), 0);
    }
    const unsigned char channels = std::max<unsigned char>(mSource.GetChannels(), 1);
    std::unique_ptr<int[]> buffer(new int[size_t(kReadBlockFrames) * channels]);
    const int framesPerColumn = int(GetFramesPerPixel());
    for (int i = 0; i < width; ++i) {
        int peak = 0;
        for (int done = 0; done < framesPerColumn;) {
            if (job.IsToStop())
                return;
            const int frames = std::min(kReadBlockFrames, framesPerColumn - done);
            mSource.Read(buffer.get(), frames);
            peak = std::max(peak, GetBufferPeak(buffer.get(), frames, channels));
            done += frames;
        }
        const int pixels = int(std::min<int64_t>(int64_t(peak) * half / kFullScale, half));
        {
            std::lock_guard<std::mutex> guard(mLock);
            mProfile[size_t(i)] = uint16_t(pixels);
            mPeaks[size_t(i)] = peak;
        }
        iColumns.store(i + 1, std::memory_order_release);
        iProgress.store(int(int64_t(100) * i / width));
        RepaintWhileGenerating(false);
        if (job.IsToStop())
            return;
    }
}

void LWaveControlPreview::EvLButtonDown(int x, int)
{
    SendParentInterWinMessage(kSeekMessage, 0, long(double(x) * GetFramesPerPixel()));
}

void LWaveControlPreview::Prepaint(LPaintContext& context)
{
    const int w = iWidth, h = iHeight, centre = h / 2;
    LPaintSurface::FillRect(context, LGuiSolidBrush(mBackground), context.fAreaX - 0.5f, context.fAreaY - 0.5f,
                            context.fAreaWidth, context.fAreaHeight);
    {
        const bool antiAlias = context.bAntiAlias;
        context.SetAntiAlias(false);
        LGraphicsPath border;
        // The rectangle (-0.5, 0.5, w - 1, h - 1).
        const float left = -0.5f, top = 0.5f, right = float(w) - 1.5f, bottom = float(h) - 0.5f;
        border.AddLine(left, top, right, top);
        border.AddLine(right, top, right, bottom);
        border.AddLine(right, bottom, left, bottom);
        border.AddClose();
        LPaintSurface::DrawPath(context, mBorder, border, 1.0f);
        context.SetAntiAlias(antiAlias);
    }
    // Only published columns, read under the lock.
    double framesPerPixel = 1.0;
    int cursor = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        framesPerPixel = fFramesPerPixel;
        cursor = iCursor;
        if (bEnabled.load()) {
            const int columns = std::min<int>(iColumns.load(std::memory_order_acquire), int(mProfile.size()));
            LPaintSurface::ApplyPen(context, mWavePen);
            for (int i = 0; i < columns; ++i) {
                const int p = mProfile[size_t(i)];
                if (p > 0)
                    LPaintSurface::DrawLine(context, i, centre - p, i, centre + p);
            }
        }
    }
    LPaintSurface::DrawLine(context, mCentrePen, 0, centre, w, centre);
    const int x = framesPerPixel > 0 ? int(double(cursor) / framesPerPixel) : 0;
    LPaintSurface::DrawLine(context, mCursorPen, x, 0, x, h);
    if (bGenerating.load()) {
        char text[64];
        std::snprintf(text, sizeof text, kGeneratingFormat, iProgress.load());
        const LGuiFont previous = context.mFont;
        context.SelectFont(mMessageFont);
        int tw = 0, th = 0, unused = 0;
        LPaintSurface::_MeasureText(context, text, 0, tw, unused);
        LPaintSurface::_MeasureText(context, text, tw, unused, th);
        LPaintSurface::FillRect(context, LGuiSolidBrush(mBackground), (w - tw) / 2 - kMessagePadding,
                                (h - th) / 2 - kMessagePadding, tw + 2 * kMessagePadding, th + 2 * kMessagePadding);
        context.SetTextColour(kMessageColour);
        LPaintSurface::DrawText(context, text, (w - tw) / 2, (h - th) / 2, tw, th, kAlignLeft, kAlignTop, kWrapNone,
                                kTrimNone);
        context.SelectFont(previous);
    }
}
