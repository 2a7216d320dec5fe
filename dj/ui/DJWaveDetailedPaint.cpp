// The scrolling waveform's painting, back to front: background, top strip,
// loop band, the columns before, inside and after the loop (beat-coloured
// when the deck has a grid), play head, beat ticks and grid, cue markers,
// centre line, the area past the track's end, then the overlays.
#include "DJWaveDetailed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The running beat colour per channel, in 8-bit units.
struct Rgb {
    // Doubles, because a column's colour step may be a fraction of a unit; it adds up here and is
    // cut to whole units only in FromRgb.
    double r, g, b;
};

Rgb ToRgb(LGuiColor c)
{
    return { double(c.red >> 8), double(c.green >> 8), double(c.blue >> 8) };
}

LGuiColor FromRgb(const Rgb& c)
{
    // Components wrap instead of saturating: 260 gives 4. The cut towards zero drops the fraction
    // that the running colour still carries.
    return LGuiColor::FromRGB(uint8_t(int(c.r) % 256), uint8_t(int(c.g) % 256), uint8_t(int(c.b) % 256));
}

} // namespace

void DJWaveDetailed::Columns::Line(int x, Point& top, Point& bottom) const
{
    // The height b is split around the centre row by whole division: b = 7 runs from cy - 3 to cy
    // + 4. The extra 1 at the bottom leaves a silent column (b = 0) one pixel long instead of
    // empty.
    const int b = peaks->At(viewStart + x);
    top = { x, cy - b / 2 };
    bottom = { x, cy + b / 2 + 1 };
}

// Strokes a whole run in one pen, two points per column in lineEnds. It relies on paintLeft and
// paintRight, which Prepaint sets from the context's area before it strokes anything.
void DJWaveDetailed::StrokeColumns(LPaintContext& context, const LGuiPen& pen, const Columns& run)
{
    ApplyPen(context, pen);
    // Only the columns being painted are looked at: a draw paints a few.
    const int from = std::max(run.first, paintLeft);
    const int to = std::min(run.first + run.count, paintRight);
    lineEnds.clear();
    for (int x = from; x < to; ++x) {
        Point p1, p2;
        run.Line(x, p1, p2);
        lineEnds.push_back(p1);
        lineEnds.push_back(p2);
    }
    DrawLines(context, lineEnds.data(), lineEnds.size());
}

bool DJWaveDetailed::IsColumnWanted(int x) const
{
    return x >= paintLeft && x < paintRight;
}

bool DJWaveDetailed::AreColumnsWanted(int from, int to) const
{
    // The range counts as wanted when it merely overlaps the painted area, so a mark whose middle
    // lies outside is still drawn if its edge reaches in.
    return to >= paintLeft && from < paintRight;
}

// Puts the box against the right edge and lowers textBoxLeft to the leftmost column it touches.
// With w = 300 and a text 40 wide, bw is 50, the fill covers 248 to 298 and textBoxLeft becomes
// 247, which takes in the outline half a pixel further left.
void DJWaveDetailed::DrawTextBox(LPaintContext& context, const char* text, int top)
{
    const int w = GetWidth();
    context.SetTextColour(pTheme->GetColour(DJColour::kWaveTextBoxText));
    context.SelectFont(pTheme->GetFont(DJFont::kLabel));
    int tw = 0, th = 0;
    _MeasureText(context, text, 0, tw, th);
    const int bw = tw + 10;
    FillRect(context, pTheme->GetBrush(DJBrush::kWaveTextBox), w - bw - 2, top, bw, 19);
    StrokeRectNoAA(context, pTheme->GetBrush(DJBrush::kWaveTextBoxOutline).mColour, float(w - bw) - 2.5f,
                   float(top) + 0.5f, float(tw + 9), 18.0f);
    DrawText(context, text, w - bw + 3, top + 4, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    textBoxLeft = std::min(textBoxLeft, w - bw - 3);
}

bool DJWaveDetailed::RunColours::Matches(const RunColours& o) const
{
    auto same = [](const LGuiColor& a, const LGuiColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    // Whatever PenColours computes from must be compared here, or a stale run would be handed out.
    // The marks themselves are not compared; beatVersion stands for them, so it has to change
    // whenever their contents do.
    return first == o.first && count == o.count && viewStart == o.viewStart && firstRunning == o.firstRunning &&
           beatPosition == o.beatPosition && step == o.step && same(start, o.start) && same(end, o.end) &&
           same(initial, o.initial) && marksValid == o.marksValid && beatVersion == o.beatVersion;
}

// Returns one colour per column of the run, from a run kept earlier if its inputs match. Three
// runs are kept, as many as Prepaint draws in one pass (before, after and inside the loop). The
// reference points into a slot that a later call may refill, so use it before asking for another
// run.
const std::vector<LGuiColor>& DJWaveDetailed::PenColours(const RunColours& key)
{
    for (RunColours& kept : runColours)
        if (kept.Matches(key))
            return kept.pens;
    RunColours& run = runColours[nextRunColours];
    nextRunColours = (nextRunColours + 1) % 3;
    // The old buffer is moved out before the key is copied over the slot, since that copy
    // overwrites pens too. It goes back in at the end, so its memory is used again.
    std::vector<LGuiColor> pens = std::move(run.pens);
    run = key;
    const Rgb from = ToRgb(key.start), to = ToRgb(key.end);
    const double r = key.beatPosition, k = key.step;
    // Starts part-way between the two colours, by the beat position: from 100 to 200 at 0.25 gives
    // 125. With a step of 0.02 each running column then adds 2.
    Rgb c { from.r + (to.r - from.r) * r, from.g + (to.g - from.g) * r, from.b + (to.b - from.b) * r };
    const Rgb step { (to.r - from.r) * k, (to.g - from.g) * k, (to.b - from.b) * k };
    LGuiColor pen = key.initial;
    const int vs = key.viewStart, e = key.firstRunning;
    const size_t marks = beatMarks.size();
    pens.resize(size_t(key.count));
    for (int i = key.first; i < key.first + key.count; ++i) {
        // firstRunning is a column on the screen, not an offset into the run, and -1 means the
        // first beat lies beyond the run.
        const bool running = beatMarksValid && e >= 0 && i >= e;
        if (running) {
            c.r += step.r;
            c.g += step.g;
            c.b += step.b;
        }
        // The marks come from the working length, the columns from the
        // worker's buffer: read only within the marks.
        const size_t mark = size_t(i + vs);
        // The reset comes after the step, so that the column of a mark shows exactly the start
        // colour and the ramp begins again from there.
        if (i + vs >= 0 && mark < marks && beatMarks[mark] != 0)
            c = from;
        // Columns ahead of the first beat keep the initial colour. A negative i + vs turns into a
        // huge size_t and fails the bounds test, so no separate check is needed here.
        if (running || (mark < marks && beatMarks[mark] != 0))
            pen = FromRgb(c);
        pens[size_t(i - key.first)] = pen;
    }
    run.pens = std::move(pens);
    return run.pens;
}

// Works out where the beat colours begin in the run, gets the pens from PenColours and strokes
// only the painted columns. The key describes the whole run even for a narrow paint, because a
// column's colour depends on the columns to its left.
void DJWaveDetailed::DrawWaveForm(LPaintContext& context, const Columns& run, LGuiColor start, LGuiColor end)
{
    if (run.count <= 0)
        return;
    const int first = run.first;
    const double s = samplesPerPixel;
    const double v = viewStart;
    const int vs = int(viewStart);
    const double pitch = GetPitch();
    const double beat = pDeck->GetSamplesPerBeat();
    const int n = run.count;
    // Dividing by the pitch brings the first beat to the scale of column times samplesPerPixel, so
    // that it can be compared with the run's edges below.
    const double m = pDeck->GetFirstBeat() / pitch;
    double o = 0;
    int e = -1;
    if (m < (first + n + v) * s) {
        const double a = (first + v) * s;
        // If the first beat is at or left of the run's left edge, the colour runs from the first
        // column on, with its phase taken at that edge. Otherwise it begins at the beat's own
        // column: m = 5000, s = 100 and vs = 20 give 50 - 20 = 30.
        if (m <= a) {
            o = a;
            e = 0;
        } else {
            o = m;
            e = s != 0 ? std::max(int(m / s) - vs, 0) : 0;
        }
    }
    RunColours key;
    key.first = first, key.count = n, key.viewStart = vs, key.firstRunning = e;
    key.beatPosition = pDeck->GetRelativeBeatPosition(o);
    // The share of a beat that one column covers: 441 samples per pixel at pitch 1 and 22050
    // samples per beat give 0.02, so the ramp takes 50 columns. Without a beat length the colour
    // stands still.
    key.step = beat > 0 ? s * pitch / beat : 0;
    key.start = start, key.end = end;
    key.initial = pDeck->GetBPM() > DJDeck::kLowestBPM ? end : start;
    key.marksValid = beatMarksValid, key.beatVersion = beatVersion;
    const std::vector<LGuiColor>& pens = PenColours(key);
    // A column takes the pen of its colour; the columns of one colour side
    // by side are stroked together.
    LGuiPen pen;
    lineEnds.clear();
    for (int i = std::max(first, paintLeft); i < std::min(first + n, paintRight); ++i) {
        const LGuiColor& colour = pens[size_t(i - first)];
        // The empty test makes the first column apply its pen even if its colour equals the
        // default pen's. At a change of colour, the collected lines must be drawn before the new
        // pen is applied, or they would take the wrong colour.
        if (lineEnds.empty() || colour.red != pen.mColour.red || colour.green != pen.mColour.green ||
            colour.blue != pen.mColour.blue) {
            DrawLines(context, lineEnds.data(), lineEnds.size());
            lineEnds.clear();
            pen.mColour = colour;
            ApplyPen(context, pen);
        }
        Point p1, p2;
        run.Line(i, p1, p2);
        lineEnds.push_back(p1);
        lineEnds.push_back(p2);
    }
    // The last group has no change of colour after it to send it out, so it is drawn here.
    DrawLines(context, lineEnds.data(), lineEnds.size());
}

void DJWaveDetailed::Prepaint(LPaintContext& context)
{
    if (pDeck == nullptr)
        return;
    const int w = GetWidth(), h = GetHeight();
    const bool warning = bEndWarning;
    // Reset on each call; DrawTextBox lowers it again if a box is painted. PaintFromCache reads it
    // after every call.
    textBoxLeft = w;
    const int paintX = int(context.fAreaX), paintY = int(context.fAreaY);
    // One column wider on both sides than the area, which may begin or end within a pixel. The
    // bounds must be set before any drawing below, as the column helpers test against them.
    paintLeft = int(std::floor(context.fAreaX)) - 1;
    paintRight = int(std::ceil(context.fAreaX + context.fAreaWidth)) + 1;
    const int background = bListDragOver ? DJBrush::kWaveDragOverBackground
                           : warning     ? DJBrush::kWaveWarningBackground
                                         : DJBrush::kWaveBackground;
    FillRect(context, pTheme->GetBrush(background), paintX, paintY, int(context.fAreaWidth), int(context.fAreaHeight));
    const bool loaded = HasTrack();
    if (loaded) {
        // This shared pointer keeps the peaks alive for the whole block; the Columns made below
        // hold only the bare pointer.
        const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
        const int length = peaks ? peaks->Length() : 0;
        const int vs = int(viewStart);
        const int cy = (h - kTopStrip) / 2 + kTopStrip;
        const int end = TrackEndColumn();
        int visible = w > 0 ? std::min(w, end) : 0;
        const int available = std::max(length - vs, 0);

        FillRect(context, pTheme->GetBrush(DJBrush::kWaveTopStrip), 0, 0, w, kTopStrip);
        int l1 = 0, l2 = 0;
        if (loopLength > 0) {
            // Loop edges left of the view become 0 and those past the visible part stop there, so
            // a loop wholly off the screen gives a band of no width.
            auto cut = [&](int c) { return c < 1 ? 0 : std::min(c, visible); };
            l1 = cut(MapSampleToPixel(loopStart));
            l2 = cut(MapSampleToPixel(loopStart + loopLength));
            FillRect(context, pTheme->GetBrush(DJBrush::kWaveLoopBand), l1, kTopStrip, l2 - l1, h - kTopStrip);
        }
        // The columns before, inside and after the loop band, up to the
        // last one both on the screen and read.
        const int limit = std::max(std::min(visible, available), 0);
        // Each edge is clamped to at least the one before, so no count can be negative. With a
        // limit of 500 and a loop from 120 to 200 the parts hold 120, 80 and 300 columns; without
        // a loop the first two are empty and the last holds everything.
        const int beforeEnd = std::clamp(l1, 0, limit);
        const int insideEnd = std::clamp(l2, beforeEnd, limit);
        const Columns before { peaks.get(), vs, cy, 0, beforeEnd };
        const Columns inside { peaks.get(), vs, cy, beforeEnd, insideEnd - beforeEnd };
        const Columns after { peaks.get(), vs, cy, insideEnd, limit - insideEnd };
        l1 = std::min(l1, available);
        l2 = std::min(l2, available);
        // From here on the visible part also ends where the peaks do, so columns not read yet are
        // covered by the fill for the area past the end.
        visible = std::min(visible, available);
        // Past the end (or not read yet) first, so that the play head and
        // the cue markers stay visible over it.
        const LGuiPen& centrePen = pTheme->GetPen(warning ? DJPen::kWaveWarning : DJPen::kCentreLine);
        if (visible < w)
            FillRect(context, pTheme->GetBrush(DJBrush::kWaveBeyondEnd), visible, kTopStrip, w - visible,
                     h - kTopStrip);

        // The marks are built on demand, and this has to happen before DrawWaveForm, which takes
        // its ramps from them.
        if (pDeck->GetBPM() > DJDeck::kLowestBPM && !beatMarksValid)
            FillBeatArray();
        if (pDeck->GetSamplesPerBeat() < 1) {
            LGuiPen outer = pTheme->GetPen(warning ? DJPen::kWaveWarning : DJPen::kWave);
            ApplyPen(context, outer);
            StrokeColumns(context, outer, before);
            StrokeColumns(context, outer, after);
            StrokeColumns(context, pTheme->GetPen(DJPen::kLoopWave), inside);
        } else {
            const LGuiColor& beatStart =
                pTheme->GetColour(warning ? DJColour::kWarningWaveBeatStart : DJColour::kWaveBeatStart);
            const LGuiColor& beatEnd =
                pTheme->GetColour(warning ? DJColour::kWarningWaveBeatEnd : DJColour::kWaveBeatEnd);
            DrawWaveForm(context, before, beatStart, beatEnd);
            DrawWaveForm(context, after, beatStart, beatEnd);
            DrawWaveForm(context, inside, pTheme->GetColour(DJColour::kLoopWaveBeatStart),
                         pTheme->GetColour(DJColour::kLoopWaveBeatEnd));
        }

        ApplyPen(context, pTheme->GetPen(warning ? DJPen::kWaveWarning : DJPen::kPlayHead));
        DrawLine(context, int(playHeadOffset), kTopStrip, int(playHeadOffset),
                 int(context.fAreaY + context.fAreaHeight));

        if (pDeck->GetBPM() > DJDeck::kLowestBPM && beatMarksValid) {
            LGuiPen tick = pTheme->GetPen(warning ? DJPen::kWarningBeatTick : DJPen::kBeatTick);
            if (!warning)
                tick.mColour = pTheme->GetDeckColour(pDeck->GetPosition());
            LGuiPen grid;
            grid.mColour = pTheme->GetColour(DJColour::kWaveBeatStart);
            const LGuiJPG& barImage = pTheme->GetImage(warning ? 1 : 0);
            for (int k = 0; k <= visible; ++k) {
                const size_t index = size_t(k + vs);
                const int mark = index < beatMarks.size() ? beatMarks[index] : 0;
                // The bar picture is 7 wide and starts at k - 3, so a mark up to 4 columns outside
                // the painted area may still reach into it.
                if (mark != 0 && !AreColumnsWanted(k - 4, k + 4))
                    continue;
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
            ApplyPen(context, pTheme->GetPen(DJPen::kCueMarker));
            DrawLine(context, c, paintY, c, int(context.fAreaY + context.fAreaHeight));
            // The label sits right of its marker unless it would pass the track's end, where it
            // flips to the left: a label 20 wide at column 495 of a track ending at 500 starts at
            // 475.
            const int lx = c + kLabelWidth > end ? c - kLabelWidth : c;
            // One test covers both the triangle around c and the label, whichever side it is on.
            // The marker line is drawn before it, whatever the outcome.
            if (!AreColumnsWanted(std::min(c - 5, lx - 1), std::max(c + 5, lx + kLabelWidth + 1)))
                continue;
            FillRect(context, pTheme->GetBrush(DJBrush::kCueLabel), lx, h - kLabelHeight, kLabelWidth, kLabelHeight);
            ApplyPen(context, pTheme->GetPen(DJPen::kCueLabelOutline));
            DrawLine(context, lx, h - 14, lx + 19, h - 14);
            DrawLine(context, lx + 19, h - 14, lx + 19, h - 1);
            DrawLine(context, lx + 19, h - 1, lx, h - 1);
            DrawLine(context, lx, h - 1, lx, h - 14);
            LGraphicsPath triangle;
            triangle.AddLine(float(c), 6.0f, float(c - 4), 0.0f);
            triangle.AddLine(float(c - 4), 0.0f, float(c + 4), 0.0f);
            triangle.AddClose();
            FillPath(context, pTheme->GetBrush(DJBrush::kCueLabel), triangle);
            context.SelectFont(pTheme->GetFont(DJFont::kLabel));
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
        // A negative loadProgress means there is no percentage to show, so the picture appears;
        // from 0 on the text takes its place. This is also reached with a track loaded, while
        // another load is pending.
        if (loadProgress < 0) {
            const LGuiJPG& picture = bCompactLayout ? emptyPictureCompact : emptyPicture;
            if (!picture.IsEmpty())
                picture.Draw(context, (w - picture.GetWidth()) / 2, (h - picture.GetHeight()) / 2,
                             picture.GetWidth(), picture.GetHeight());
        } else {
            context.SetTextColour(pTheme->GetColour(DJColour::kWaveMessageText));
            context.SelectFont(pTheme->GetFont(DJFont::kWaveMessage));
            char text[32];
            std::snprintf(text, sizeof text, "Converting %d%%", loadProgress);
            // Measured twice: the width is kept from the call that passes 0, the height from the
            // call that passes w. A text wider than the window starts at column 0 instead of at a
            // negative one.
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
        // Two outlines, the second one pixel further in, make a border two pixels thick. It starts
        // below the top strip when the deck has a track.
        StrokeRectNoAA(context, black, -0.5f, float(top) + 0.5f, float(w - 1), float(h - top - 1));
        StrokeRectNoAA(context, black, 0.5f, float(top) + 1.5f, float(w - 3), float(h - top - 3));
    }
}

// ---- the picture kept on screen ----

bool DJWaveDetailed::IsCacheable() const
{
    // MakeCacheKey and MakeCachePlaces count on these tests: they use pDeck unchecked, and the key
    // divides by samplesPerPixel. Load messages and the drop border are kept out of the cache by
    // the same line, as neither the key nor the places record them.
    if (pDeck == nullptr || !HasTrack() || pDeck->IsLoadPending() || loadProgress >= 0 || bDropTarget ||
        samplesPerPixel <= 0 || IsRunning() || iCornerRadius != 0 || GetWidth() <= 0 || GetHeight() <= 0)
        return false;
    const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
    return peaks != nullptr;
}

// Gathers what can change the picture anywhere in its width; any difference makes PaintFromCache
// repaint it all. Whatever merely moves as the view scrolls belongs in CachePlaces. A new input to
// Prepaint must go into one of the two, or the old picture stays up.
DJWaveDetailed::CacheKey DJWaveDetailed::MakeCacheKey() const
{
    CacheKey key;
    key.width = GetWidth();
    key.height = GetHeight();
    key.samplesPerPixel = samplesPerPixel;
    const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
    // Only an identity to compare, which does not keep the peaks alive. The length beside it shows
    // when more of the same buffer has been read.
    key.peaks = peaks.get();
    key.peaksLength = peaks ? peaks->Length() : 0;
    key.warning = bEndWarning;
    key.listDragOver = bListDragOver;
    key.autoPlay = bAutoPlay;
    key.master = pDeck->syncRole == DJDeck::kSyncMaster;
    key.showBeatGrid = showBeatGrid;
    key.loopStart = loopStart;
    key.loopLength = loopLength;
    key.bpm = pDeck->GetBPM();
    key.samplesPerBeat = pDeck->GetSamplesPerBeat();
    key.firstBeat = pDeck->GetFirstBeat();
    key.pitch = GetPitch();
    key.beatVersion = beatMarksValid ? beatVersion : 0;
    key.trackEnd = int(TrackDeckLength() / samplesPerPixel);
    for (unsigned long cue = 0; cue < unsigned(DJDeck::kCueCount); ++cue) {
        const VCuePoint* point = pDeck->GetCuePoint(cue);
        // A cue's column counted from the track's start, not from the view, so scrolling leaves
        // the key alone while moving a cue changes it. -1 stands for a cue that is not set.
        key.cues[cue] = point == nullptr || point->position == VCuePoint::kNotSet
                            ? -1
                            : int(int(TrackDeckLength() * point->fraction) / samplesPerPixel);
    }
    return key;
}

DJWaveDetailed::CachePlaces DJWaveDetailed::MakeCachePlaces() const
{
    CachePlaces places;
    const int w = GetWidth();
    places.viewStart = int(viewStart);
    places.playHead = int(playHeadOffset);
    const std::shared_ptr<const DJWavePeaks> peaks = GetPeaks();
    const int available = std::max((peaks ? peaks->Length() : 0) - places.viewStart, 0);
    // Must give the same column as visible in Prepaint, because ChangedColumns repaints around
    // this edge when it moves.
    const int visible = std::min(std::max(std::min(w, TrackEndColumn()), 0), available);
    places.visible = visible;
    if (loopLength > 0) {
        places.loopLeft = MapSampleToPixel(loopStart);
        places.loopRight = MapSampleToPixel(loopStart + loopLength);
    }
    // Still the value of the last painting; PaintFromCache replaces it once the new boxes have
    // been measured.
    places.textBoxLeft = textBoxLeft;
    for (unsigned long cue = 0; cue < unsigned(DJDeck::kCueCount); ++cue)
        places.cues[cue] = CueColumn(cue);
    return places;
}

// Lists the columns that scrolling alone cannot bring up to date, as spans with an exclusive right
// end. What stood at column x in the old picture is at x - shift after the scroll: with shift = 3
// and w = 300, columns 297 to 300 are new. It also fills now.leading for the next paint to use.
std::vector<LPaintCache::Span> DJWaveDetailed::ChangedColumns(CachePlaces& now, int shift) const
{
    const int w = GetWidth();
    const CachePlaces& was = cachedPlaces;
    std::vector<LPaintCache::Span> spans;
    // The columns scrolled in, and both edges, where bar pictures half in
    // view are cut.
    if (shift > 0)
        spans.push_back({ w - shift, w });
    else if (shift < 0)
        spans.push_back({ 0, -shift });
    spans.push_back({ 0, 4 });
    spans.push_back({ w - 4, w });
    // What stays put on the screen while the waveform moves under it, where
    // it was (moved with the picture) and where it is now.
    auto both = [&](int before, int after, int reach) {
        // The 1 makes up for the exclusive right end: a play head staying at 100 with reach 1 and
        // shift 3 gives 96 to 99 for its moved copy and 99 to 102 for the new one.
        spans.push_back({ before - shift - reach, before - shift + reach + 1 });
        spans.push_back({ after - reach, after + reach + 1 });
    };
    both(was.playHead, now.playHead, 1);
    both(was.visible, now.visible, 4);
    both(was.loopLeft, now.loopLeft, 1);
    both(was.loopRight, now.loopRight, 1);
    for (int cue = 0; cue < DJDeck::kCueCount; ++cue) {
        // The span reaches a label's width to both sides because the label may be on either side
        // of its marker, and may have flipped since the last paint.
        if (was.cues[cue] >= 0)
            spans.push_back({ was.cues[cue] - shift - kLabelWidth - 6, was.cues[cue] - shift + kLabelWidth + 6 });
        if (now.cues[cue] >= 0)
            spans.push_back({ now.cues[cue] - kLabelWidth - 6, now.cues[cue] + kLabelWidth + 6 });
    }
    // The boxes stay at the right edge while their old copy moves with the picture. Repainting
    // from the leftmost of both up to w wipes that copy; after a scroll to the right it has moved
    // into this range anyway.
    if (bAutoPlay || pDeck->syncRole == DJDeck::kSyncMaster)
        spans.push_back({ std::min(was.textBoxLeft - std::max(shift, 0), now.textBoxLeft) - 2, w });
    // The beat colour of each part (before, inside and after the loop band)
    // runs from its left edge up to the first beat mark, where it starts
    // afresh: those columns change with the view's fraction of a column, now
    // and where the picture's were moved to.
    for (const LPaintCache::Span& lead : was.leading)
        if (lead.right > lead.left)
            spans.push_back({ lead.left - shift, lead.right - shift });
    for (LPaintCache::Span& lead : now.leading)
        lead = { 0, 0 };
    if (pDeck->GetSamplesPerBeat() >= 1) {
        const int vs = now.viewStart;
        // The same cut as in Prepaint, so that the parts begin at the columns where DrawWaveForm
        // starts its runs.
        const int l1 = std::clamp(now.loopLeft < 1 ? 0 : now.loopLeft, 0, now.visible);
        const int l2 = std::clamp(now.loopRight < 1 ? 0 : now.loopRight, 0, now.visible);
        const int starts[] = { 0, loopLength > 0 ? l1 : 0, loopLength > 0 ? l2 : 0 };
        const int ends[] = { loopLength > 0 ? l1 : 0, loopLength > 0 ? l2 : 0, now.visible };
        for (int part = 0; part < 3; ++part) {
            int x = starts[part];
            while (x < ends[part] && !(size_t(x + vs) < beatMarks.size() && beatMarks[size_t(x + vs)] != 0))
                ++x;
            if (ends[part] > starts[part]) {
                // The column of the mark is included: a part from 0 with its first mark at 37
                // gives 0 to 38. A part without a mark is taken whole.
                now.leading[part] = { starts[part], std::min(x + 1, ends[part]) };
                spans.push_back(now.leading[part]);
            }
        }
    }
    return spans;
}

// Brings the kept picture up to date and draws it, or returns false so that Paint draws directly.
// A small move of the view shifts the picture and repaints only the changed columns through
// Prepaint.
bool DJWaveDetailed::PaintFromCache(LPaintContext& context)
{
    if (context.pView == nullptr || context.fAlpha < 1.0f || !IsCacheable()) {
        cache.Release();
        cacheValid = false;
        return false;
    }
    const int w = GetWidth(), h = GetHeight();
    // The marks have to exist before the key and the changed columns are computed, since one
    // records beatVersion and the other searches the marks.
    if (pDeck->GetBPM() > DJDeck::kLowestBPM && !beatMarksValid)
        FillBeatArray();
    // Checked before Resize, after which the old size can no longer be told from the new one.
    if (cache.GetWidth() != w || cache.GetHeight() != h)
        cacheValid = false;
    if (!cache.Resize(w, h))
        return false;
    const CacheKey key = MakeCacheKey();
    CachePlaces now = MakeCachePlaces();
    const int shift = now.viewStart - cachedPlaces.viewStart;
    // Computed every time: it notes where each part's beat colours start.
    std::vector<LPaintCache::Span> changed = ChangedColumns(now, shift);
    // A shift of the full width or more leaves no old column in view, so there is nothing to move.
    if (!cacheValid || !(key == cachedKey) || std::abs(shift) >= w) {
        repainted = { { 0, w } };
    } else {
        cache.ScrollColumns(shift);
        repainted = LPaintCache::Merge(std::move(changed), w, 4);
    }
    // Prepaint resets textBoxLeft each time it runs, so the smallest value over the calls is
    // collected here.
    int boxLeft = w;
    cache.PaintColumns(
        repainted,
        [&](LPaintContext& c) {
            Prepaint(c);
            boxLeft = std::min(boxLeft, textBoxLeft);
        },
        context);
    // The text boxes were measured as they were painted.
    now.textBoxLeft = boxLeft;
    // Recorded only after painting, so that key and places describe what the cache now holds; the
    // next shift is measured from them.
    cachedKey = key;
    cachedPlaces = now;
    cacheValid = true;
    cache.Draw(context);
    return true;
}

bool DJWaveDetailed::IsOpaque() const
{
    // Follows the conditions for the cached path, and a window dimmed while inactive does not
    // count as opaque.
    return pView != nullptr && !(bDimWhenInactive && IsDimmed()) && IsCacheable();
}

void DJWaveDetailed::Paint(LPaintContext& context)
{
    if (!PaintFromCache(context)) {
        // Without the cache the whole width is reported as repainted.
        repainted = { { 0, GetWidth() } };
        Prepaint(context);
    }
}
