// The scrolling waveform's painting, back to front: background, top strip,
// loop band, the columns before, inside and after the loop (beat-coloured
// when the deck has a grid), play head, beat ticks and grid, cue markers,
// centre line, the area past the track's end, then the overlays.
#include "DJWaveDetailed.h"

#include <algorithm>
#include <cstdio>

namespace {

// The running beat colour per channel, in 8-bit units.
struct Rgb {
    double r, g, b;
};

Rgb ToRgb(LGuiColor c)
{
    return { double(c.red >> 8), double(c.green >> 8), double(c.blue >> 8) };
}

LGuiColor FromRgb(const Rgb& c)
{
    return LGuiColor::FromRGB(uint8_t(int(c.r) % 256), uint8_t(int(c.g) % 256), uint8_t(int(c.b) % 256));
}

} // namespace

void DJWaveDetailed::StrokeColumns(LPaintContext& context, const LGuiPen& pen, const std::vector<Point>& points)
{
    ApplyPen(context, pen);
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        DrawLine(context, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
}

void DJWaveDetailed::DrawTextBox(LPaintContext& context, const char* text, int top)
{
    const int w = GetWidth();
    context.SetTextColour(pTheme->GetColour(36));
    context.SelectFont(pTheme->GetFont(1));
    int tw = 0, th = 0;
    _MeasureText(context, text, 0, tw, th);
    const int bw = tw + 10;
    FillRect(context, pTheme->GetBrush(28), w - bw - 2, top, bw, 19);
    StrokeRectNoAA(context, pTheme->GetBrush(29).mColour, float(w - bw) - 2.5f, float(top) + 0.5f, float(tw + 9),
                   18.0f);
    DrawText(context, text, w - bw + 3, top + 4, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
}

void DJWaveDetailed::DrawWaveForm(LPaintContext& context, const Point* points, unsigned long count, int first,
                                  LGuiColor start, LGuiColor end)
{
    if (count == 0)
        return;
    const double s = samplesPerPixel;
    const double v = viewStart;
    const int vs = int(viewStart);
    const double pitch = GetPitch();
    const double beat = pDeck->GetSamplesPerBeat();
    const int n = int(count / 2);
    const double m = pDeck->GetFirstBeat() / pitch;
    double o = 0;
    int e = -1;
    if (m < (first + n + v) * s) {
        const double a = (first + v) * s;
        if (m <= a) {
            o = a;
            e = 0;
        } else {
            o = m;
            e = s != 0 ? std::max(int(m / s) - vs, 0) : 0;
        }
    }
    const Rgb from = ToRgb(start), to = ToRgb(end);
    const double r = pDeck->GetRelativeBeatPosition(o);
    Rgb c { from.r + (to.r - from.r) * r, from.g + (to.g - from.g) * r, from.b + (to.b - from.b) * r };
    const double k = beat > 0 ? s * pitch / beat : 0;
    const Rgb step { (to.r - from.r) * k, (to.g - from.g) * k, (to.b - from.b) * k };
    LGuiPen pen;
    pen.mColour = pDeck->GetBPM() > DJDeck::kLowestBPM ? end : start;
    ApplyPen(context, pen);
    const size_t marks = beatMarks.size();
    for (int i = first; i < first + n; ++i) {
        const bool running = beatMarksValid && e >= 0 && i >= e;
        if (running) {
            c.r += step.r;
            c.g += step.g;
            c.b += step.b;
        }
        // The marks come from the working length, the columns from the
        // worker's buffer: read only within the marks.
        const size_t mark = size_t(i + vs);
        if (i + vs >= 0 && mark < marks && beatMarks[mark] != 0)
            c = from;
        if (running || (mark < marks && beatMarks[mark] != 0)) {
            pen.mColour = FromRgb(c);
            ApplyPen(context, pen);
        }
        const Point& p1 = points[2 * (i - first)];
        const Point& p2 = points[2 * (i - first) + 1];
        DrawLine(context, p1.x, p1.y, p2.x, p2.y);
    }
}

void DJWaveDetailed::Prepaint(LPaintContext& context)
{
    if (pDeck == nullptr)
        return;
    const int w = GetWidth(), h = GetHeight();
    const bool warning = bEndWarning;
    const int paintX = int(context.fAreaX), paintY = int(context.fAreaY);
    FillRect(context, pTheme->GetBrush(bListDragOver ? 20 : warning ? 19 : 18), paintX, paintY,
             int(context.fAreaWidth), int(context.fAreaHeight));
    const bool loaded = HasTrack();
    if (loaded) {
        const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
        const int length = peaks ? peaks->Length() : 0;
        const int vs = int(viewStart);
        const int cy = (h - kTopStrip) / 2 + kTopStrip;
        const int end = TrackEndColumn();
        int visible = w > 0 ? std::min(w, end) : 0;
        const int available = std::max(length - vs, 0);

        FillRect(context, pTheme->GetBrush(25), 0, 0, w, kTopStrip);
        int l1 = 0, l2 = 0;
        if (loopLength > 0) {
            auto cut = [&](int c) { return c < 1 ? 0 : std::min(c, visible); };
            l1 = cut(MapSampleToPixel(loopStart));
            l2 = cut(MapSampleToPixel(loopStart + loopLength));
            FillRect(context, pTheme->GetBrush(24), l1, kTopStrip, l2 - l1, h - kTopStrip);
        }
        before.clear();
        inside.clear();
        after.clear();
        for (int x = 0; x < visible && vs + x < length; ++x) {
            const int b = peaks->At(vs + x);
            std::vector<Point>& to = x < l1 ? before : x < l2 ? inside : after;
            to.push_back({ x, cy - b / 2 });
            to.push_back({ x, cy + b / 2 + 1 });
        }
        l1 = std::min(l1, available);
        l2 = std::min(l2, available);
        visible = std::min(visible, available);
        // Past the end (or not read yet) first, so that the play head and
        // the cue markers stay visible over it.
        const LGuiPen& centrePen = pTheme->GetPen(warning ? 8 : 11);
        if (visible < w)
            FillRect(context, pTheme->GetBrush(27), visible, kTopStrip, w - visible, h - kTopStrip);

        if (pDeck->GetBPM() > DJDeck::kLowestBPM && !beatMarksValid)
            FillBeatArray();
        if (pDeck->GetSamplesPerBeat() < 1) {
            LGuiPen outer = pTheme->GetPen(warning ? 8 : 7);
            ApplyPen(context, outer);
            StrokeColumns(context, outer, before);
            StrokeColumns(context, outer, after);
            StrokeColumns(context, pTheme->GetPen(10), inside);
        } else {
            DrawWaveForm(context, before.data(), before.size(), 0, pTheme->GetColour(warning ? 69 : 67),
                         pTheme->GetColour(warning ? 70 : 68));
            DrawWaveForm(context, after.data(), after.size(), l2, pTheme->GetColour(warning ? 69 : 67),
                         pTheme->GetColour(warning ? 70 : 68));
            DrawWaveForm(context, inside.data(), inside.size(), l1, pTheme->GetColour(74), pTheme->GetColour(75));
        }

        ApplyPen(context, pTheme->GetPen(warning ? 8 : 12));
        DrawLine(context, int(playHeadOffset), kTopStrip, int(playHeadOffset),
                 int(context.fAreaY + context.fAreaHeight));

        if (pDeck->GetBPM() > DJDeck::kLowestBPM && beatMarksValid) {
            LGuiPen tick = warning ? pTheme->GetPen(9) : pTheme->GetPen(14);
            if (!warning)
                tick.mColour = pTheme->GetDeckColour(pDeck->GetPosition());
            LGuiPen grid;
            grid.mColour = pTheme->GetColour(67);
            const LGuiJPG& barImage = pTheme->GetImage(warning ? 1 : 0);
            for (int k = 0; k <= visible; ++k) {
                const size_t index = size_t(k + vs);
                const int mark = index < beatMarks.size() ? beatMarks[index] : 0;
                if (mark == 1) {
                    LGraphicsPath line;
                    line.AddLine(float(k), 0.0f, float(k), 5.25f);
                    DrawPath(context, tick.mColour, line, float(tick.iWidth));
                } else if (mark == 2) {
                    barImage.Draw(context, k - 3, 0, 7, 7);
                }
                if (mark != 0 && showBeatGrid)
                    DrawLine(context, grid, k, kTopStrip, k, h);
            }
        }

        for (unsigned long cue = 0; cue < unsigned(DJDeck::kCueCount); ++cue) {
            const int c = CueColumn(cue);
            if (c < 0)
                continue;
            ApplyPen(context, pTheme->GetPen(13));
            DrawLine(context, c, paintY, c, int(context.fAreaY + context.fAreaHeight));
            const int lx = c + kLabelWidth > end ? c - kLabelWidth : c;
            FillRect(context, pTheme->GetBrush(26), lx, h - kLabelHeight, kLabelWidth, kLabelHeight);
            ApplyPen(context, pTheme->GetPen(0));
            DrawLine(context, lx, h - 14, lx + 19, h - 14);
            DrawLine(context, lx + 19, h - 14, lx + 19, h - 1);
            DrawLine(context, lx + 19, h - 1, lx, h - 1);
            DrawLine(context, lx, h - 1, lx, h - 14);
            LGraphicsPath triangle;
            triangle.AddLine(float(c), 6.0f, float(c - 4), 0.0f);
            triangle.AddLine(float(c - 4), 0.0f, float(c + 4), 0.0f);
            triangle.AddClose();
            FillPath(context, pTheme->GetBrush(26), triangle);
            context.SelectFont(pTheme->GetFont(1));
            char label[8];
            std::snprintf(label, sizeof label, "%lu", cue + 1);
            DrawText(context, label, lx, h - kLabelHeight, kLabelWidth, kLabelHeight, kAlignCentreX, kAlignCentreY,
                     kWrapNone, kTrimEllipsis);
        }

        ApplyPen(context, centrePen);
        DrawLine(context, 0, cy, visible, cy);
        if (visible < w)
            DrawLine(context, visible, kTopStrip, visible, h);
    }

    if (pDeck->IsLoadPending() || loadProgress >= 0 || !loaded) {
        if (loadProgress < 0) {
            const LGuiJPG& picture = bCompactLayout ? emptyPictureCompact : emptyPicture;
            if (!picture.IsEmpty())
                picture.Draw(context, (w - picture.GetWidth()) / 2, (h - picture.GetHeight()) / 2,
                             picture.GetWidth(), picture.GetHeight());
        } else {
            context.SetTextColour(pTheme->GetColour(35));
            context.SelectFont(pTheme->GetFont(6));
            char text[32];
            std::snprintf(text, sizeof text, "Converting %d%%", loadProgress);
            int tw = 0, th = 0, unused = 0;
            _MeasureText(context, text, 0, tw, unused);
            _MeasureText(context, text, w, unused, th);
            DrawText(context, text, w < tw ? 0 : (w - tw) / 2, (h - th - kTopStrip) / 2 + kTopStrip, w, h,
                     kAlignLeft, kAlignTop, kWrapNone, kTrimEllipsis3);
        }
    }
    if (bAutoPlay)
        DrawTextBox(context, "Auto Play mode on", h - 21);
    if (pDeck->syncRole == DJDeck::kSyncMaster)
        DrawTextBox(context, "Master", 8);
    if (bDropTarget) {
        const int top = DeckHasTrack() ? kTopStrip : 0;
        const LGuiColorAlpha black = LGuiColorAlpha::FromRGBA(0, 0, 0);
        StrokeRectNoAA(context, black, -0.5f, float(top) + 0.5f, float(w - 1), float(h - top - 1));
        StrokeRectNoAA(context, black, 0.5f, float(top) + 1.5f, float(w - 3), float(h - top - 3));
    }
}
