/*
 * Keeps the large waveform's view at the play position and lets the mouse scratch the track or
 * move cues. The scale, samplesPerPixel, ties samples to columns for the view, the beat marks and
 * the hit tests. A change of size or pitch runs through EvPitchChange, which reopens the source,
 * works out the scale and only then places the view, since each step uses the one before. A press
 * becomes either a cue drag or a pending press that further moves turn into a scratch, and the
 * parent learns of scratches and finished cue moves by message.
 */
#include "DJWaveDetailed.h"

#include "LGuiCursor.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRate = 44100;
constexpr int kCursorHot = 8;

} // namespace

DJWaveDetailed::DJWaveDetailed()
{
    emptyPicture.LoadFromResource(std::to_string(kEmptyPicture).c_str());
    emptyPictureCompact.LoadFromResource(std::to_string(kEmptyPictureCompact).c_str());
    ReadSettings();
}

DJWaveDetailed::~DJWaveDetailed()
{
    // The worker reads nothing of this class, but stop it before the parts
    // it may still post to go.
    StopWorker();
    ThreadQueuedNotifyDestroy();
    if (bPointerInside)
        LGuiCursor::Restore();
}

void DJWaveDetailed::ReadSettings()
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "ShowBeatGrid", "", value);
    showBeatGrid = value[0] != '0';
}

bool DJWaveDetailed::DeckHasTrack() const
{
    return pDeck != nullptr && pDeck->IsLoaded() && HasTrack();
}

// The length in deck samples, which shrinks as the pitch grows: 441,000 source samples at pitch
// 1.25 give 352,800. Without a deck or a positive pitch it is 0.
double DJWaveDetailed::TrackDeckLength() const
{
    if (pDeck == nullptr)
        return 0;
    const double pitch = GetPitch();
    return pitch > 0 ? double(int(pDeck->GetTrackSource().GetEndSample() / pitch)) : 0;
}

int DJWaveDetailed::TrackEndColumn() const
{
    return HasTrack() ? MapSampleToPixel(int(TrackDeckLength())) : 0;
}

// Gives -1 for a cue that is not set or lies left of the view. The sample is worked out from the
// stored fraction, so it follows the current pitch.
int DJWaveDetailed::CueColumn(unsigned long cue) const
{
    const VCuePoint* point = pDeck ? pDeck->GetCuePoint(cue) : nullptr;
    if (point == nullptr || point->position == VCuePoint::kNotSet || samplesPerPixel == 0)
        return -1;
    // A cue left of the view is out of sight: mapped to column 0 it would be
    // drawn, and grabbed, at the left edge.
    const int sample = int(TrackDeckLength() * point->fraction);
    if (int(sample / samplesPerPixel) < int(viewStart))
        return -1;
    return MapSampleToPixel(sample);
}

// ---- positioning ----

int DJWaveDetailed::MapSampleToPixel(int sample) const
{
    if (samplesPerPixel == 0)
        return 0;
    // Samples left of the view land on column 0, while columns beyond the right edge are returned
    // uncut, so callers must check the range themselves.
    return std::max(int(sample / samplesPerPixel) - int(viewStart), 0);
}

void DJWaveDetailed::CalculateSamplesPerPixel()
{
    const double pitch = GetPitch();
    if (pDeck == nullptr || !(columns * pitch > 0))
        return;
    // For example, 5,000 ms over 500 columns at pitch 1 gives 441 samples a column. Pitch 2 halves
    // that just as it halves the deck samples, so a column keeps its stretch of the track. Beat
    // marks are stored by column and must be rebuilt for the new scale.
    samplesPerPixel = baseFrameMs * double(kRate) / (columns * pitch * 1000.0);
    beatMarksValid = false;
    FillBeatArray();
    if (loopLength > 0) {
        if (pDeck->IsLoopActive())
            SetBeatLoop(pDeck->GetLoopStart(), pDeck->GetLoopLength());
        else
            SetBeatLoop(0, 0);
    }
}

void DJWaveDetailed::SetFrame(int sample)
{
    if (samplesPerPixel <= 0)
        return;
    const double p = sample / samplesPerPixel;
    previousViewStart = viewStart;
    previousViewEnd = viewEnd;
    // With a viewWidth of 400, p = 1000 starts the view at 800 and puts the play head at 200. At p
    // = 120 the view stays at 0 and the play head sits at 120.
    viewStart = std::max(p - viewWidth / 2, 0.0);
    viewEnd = viewStart + viewWidth;
    playHeadOffset = p - viewStart;
    ThrottledUpdate();
}

void DJWaveDetailed::SetFrame(const LSoundTime& time)
{
    const int t = time.GetMilliseconds();
    // Whole seconds and the rest are converted apart, because t * 44100 would overflow an int
    // after about 48 seconds. 1,500 ms gives 44,100 + 22,050 = 66,150.
    SetFrame(t / 1000 * kRate + t % 1000 * kRate / 1000);
}

void DJWaveDetailed::ScratchWave(int sample)
{
    SetFrame(std::clamp(sample, 0, std::max(workingLength, 0)));
}

void DJWaveDetailed::EvPitchChange()
{
    if (pDeck == nullptr)
        return;
    ReopenSource();
    CalculateSamplesPerPixel();
    viewWidth = columns;
    const int position = pDeck->GetCurrentPosition();
    SetFrame(LSoundTime(position / kRate * 1000 + position % kRate * 1000 / kRate));
}

void DJWaveDetailed::EvSize()
{
    if (path[0] == 0)
        return;
    // The worker stays stopped until the column count, source and scale fit the new width.
    StopWorker();
    columns = std::max(GetWidth(), 0);
    ReadSettings();
    EvPitchChange();
    StartWorker();
}

bool DJWaveDetailed::Load(const char* newPath)
{
    if (pDeck == nullptr)
        return false;
    beatMarksValid = false;
    const bool opened = DJWaveWindow::Load(newPath);
    if (bPointerInside && HasTrack())
        LGuiCursor::SetCustomCursor(kWaveCursor, kCursorHot, kCursorHot);
    return opened;
}

void DJWaveDetailed::CloseSource()
{
    if (bPointerInside)
        LGuiCursor::SetCursor(kThemeArrowCursor);
    loopStart = loopLength = 0;
    DJWaveWindow::CloseSource();
}

// ---- loop band and beats ----

void DJWaveDetailed::SetBeatLoop(int start, int length)
{
    const int oldStart = loopStart, oldEnd = loopStart + loopLength;
    loopStart = start;
    loopLength = length;
    if (samplesPerPixel <= 0)
        return;
    // Repaints the old and the new band together. At 100 samples a column and a viewStart of 10,
    // going from 2000-3000 to 2500-4500 gives lo = 10, hi = 35 and 26 columns. An empty loop at 0
    // stretches the area to the left edge.
    const int lo = std::max(int(std::min(oldStart, start) / samplesPerPixel) - int(viewStart), 0);
    const int hi = int(std::max(oldEnd, start + length) / samplesPerPixel) - int(viewStart);
    if (hi < 0)
        return;
    UpdateNow(lo, kTopStrip, std::max(hi - lo + 1, 1), std::max(GetHeight() - kTopStrip, 1));
}

void DJWaveDetailed::RemoveLoop()
{
    loopStart = loopLength = 0;
    UpdateNow();
}

void DJWaveDetailed::UpdateBPM()
{
    if (samplesPerPixel <= 0)
        return;
    beatMarksValid = false;
    FillBeatArray();
    UpdateNow();
}

// Fills one byte for each column of the whole track, not just the view: 0 for no beat, 1 for a
// beat, 2 for the first of a bar. With the first beat at 4,410, 22,050 samples a beat and 441 a
// column, columns 10, 60 and 110 are marked, column 10 with a 2. Valid marks are left alone, so
// callers clear beatMarksValid first.
void DJWaveDetailed::FillBeatArray()
{
    if (beatMarksValid || pDeck == nullptr || pDeck->GetSamplesPerBeat() == 0 ||
        pDeck->GetBPM() <= DJDeck::kLowestBPM || samplesPerPixel <= 0)
        return;
    const double pitch = GetPitch();
    const double length = workingLength;
    const double first = pDeck->GetFirstBeat() / pitch;
    const double beat = pDeck->GetSamplesPerBeat() / pitch;
    const int beats = int((length - first) / beat);
    const size_t size = size_t(std::max(int(length / samplesPerPixel) + 1, 1));
    beatMarks.assign(size, 0);
    if (beats >= 0) {
        double position = first;
        int counter = 1;
        for (int i = 0; i <= beats; ++i) {
            const int column = int(position / samplesPerPixel);
            if (column < 0 || size_t(column) >= size)
                break;
            beatMarks[size_t(column)] = counter == 1 ? 2 : 1;
            position += beat;
            counter = counter % DJDeck::kBeatsPerBar + 1;
        }
    }
    beatMarksValid = true;
    ++beatVersion;
}

void DJWaveDetailed::SetLoadProgress(int percent)
{
    if (percent == loadProgress)
        return;
    loadProgress = percent;
    UpdateNow();
}

// ---- mouse ----

bool DJWaveDetailed::IsCursorOverCuePoint(int x, int y, unsigned long cue) const
{
    if (cue >= unsigned(DJDeck::kCueCount))
        return false;
    const int c = CueColumn(cue);
    if (c < 0 || c > GetWidth())
        return false;
    const int end = MapSampleToPixel(int(TrackDeckLength()));
    if (std::abs(x - c) <= 2)
        return true;
    const int h = GetHeight();
    if (!(y > h - kLabelHeight && y < h))
        return false;
    // The label sits right of its marker unless it would pass the track's end. With c = 390 and
    // the end at 400 it flips, and columns 370 to 390 count as a hit.
    if (c + kLabelWidth > end)
        return x >= c - kLabelWidth && x <= c;
    return x > c && x < c + kLabelWidth;
}

int DJWaveDetailed::GetNewMarkerPosition(int x) const
{
    const int q = int((x + viewStart) * samplesPerPixel);
    const int length = int(TrackDeckLength());
    if (pDeck->strictBeatMode && pDeck->GetBPM() > DJDeck::kLowestBPM) {
        const int first = pDeck->GetClosestBeatPos(0);
        const int last = pDeck->GetClosestBeatPos(length);
        const int here = pDeck->GetClosestBeatPos(q);
        return here <= first ? first : std::min(here, last);
    }
    return q <= 0 ? 0 : std::min(q, length);
}

void DJWaveDetailed::EvLButtonDown(int x, int y)
{
    if (!DeckHasTrack())
        return;
    pressPending = false;
    moveCount = 0;
    // The closest cue may still be far away, hence the hit test. It runs before RefusePress, so a
    // cue can be grabbed even when a scratch would be refused.
    const int cue = pDeck->GetCuePointClosest(int((x + viewStart) * samplesPerPixel));
    if (cue >= 0 && IsCursorOverCuePoint(x, y, unsigned(cue))) {
        cueDrag = true;
        cueIndex = cue;
        cueLastX = x;
        SetCapture();
        ThrottledUpdate();
        return;
    }
    if (RefusePress())
        return;
    pressPending = true;
    pressX = x;
    cueLastX = x;
    SetCapture();
    ThrottledUpdate();
}

void DJWaveDetailed::SetCursorForPosition(int x, int y)
{
    bool resize = false;
    for (unsigned long cue = 0; cue < unsigned(DJDeck::kCueCount) && !resize; ++cue)
        resize = IsCursorOverCuePoint(x, y, cue);
    if (!resize && pDeck->IsLoopActive())
        resize = std::abs(x - MapSampleToPixel(pDeck->GetLoopStart() + pDeck->GetLoopLength())) <= 2;
    if (resize)
        LGuiCursor::SetCursor(kThemeResizeLeftCursor);
    else
        LGuiCursor::SetCustomCursor(kWaveCursor, kCursorHot, kCursorHot);
}

void DJWaveDetailed::EvMouseMove(int x, int y)
{
    if (!DeckHasTrack())
        return;
    if (bCapture) {
        Scratch(x);
        return;
    }
    if (!cueDrag && !pressPending) {
        SetCursorForPosition(x, y);
        return;
    }
    if (cueDrag) {
        const int previous = cueLastX;
        cueLastX = x;
        pDeck->SetCuePointAtIndex(unsigned(cueIndex), GetNewMarkerPosition(x));
        if (x != previous)
            ThrottledUpdate();
        return;
    }
    // The first two moves are only counted and the third starts the scratch. The start sample is
    // taken there, not at the press, so the grace moves cause no jump.
    if (moveCount < kMoveThreshold) {
        ++moveCount;
        return;
    }
    pressPending = false;
    scratchStartSample = int((x + viewStart) * samplesPerPixel);
    scratchStartPosition = pDeck->GetCurrentPosition();
    bCapture = true;
    LGuiCursor::SetCustomCursor(kScratchCursor, kCursorHot, kCursorHot);
    SendParentInterWinMessage(kMsgScratchStart, scratchStartPosition, 0);
}

void DJWaveDetailed::Scratch(int x)
{
    if (pDeck->WasPlayingWhenScratchBegan() && !pDeck->scratchWhilePlaying) {
        // Here the step is the distance from the press in percent of half the width: from 200 to
        // 250 in a window 400 wide sends 25.
        const int half = GetWidth() / 2;
        if (half > 0)
            SendParentInterWinMessage(kMsgScratchStep, (x - pressX) * 100 / half, 0);
        return;
    }
    const int here = int((x + viewStart) * samplesPerPixel);
    // A fifth of the dragged distance is added to the starting position, and dragging left moves
    // forward. With the view still, ten columns of 100 samples to the left add 200.
    const int target = int(float(scratchStartSample - here) * 0.2f) + scratchStartPosition;
    SendParentInterWinMessage(kMsgScratchStep, target, 0);
    SetFrame(std::clamp(target, 0, std::max(workingLength, 0)));
}

void DJWaveDetailed::EvLButtonUp(int x, int)
{
    // A release whose press was refused (safe live mode, autoplay) finds
    // nothing pending and does nothing: it must not seek behind the refusal.
    if (!DeckHasTrack())
        return;
    moveCount = 0;
    if (IsCaptured())
        ReleaseCapture();
    if (cueDrag) {
        pDeck->SetCuePointAtIndex(unsigned(cueIndex), GetNewMarkerPosition(x));
        const VCuePoint* point = pDeck->GetCuePoint(unsigned(cueIndex));
        cueLastX = MapSampleToPixel(point ? point->position : -1);
        ThrottledUpdate();
        // Cleared before the message, so IsCueDragging is already false while the parent handles
        // it.
        cueDrag = false;
        SendParentInterWinMessage(kMsgCueMoved, cueIndex, 0);
    }
    if (bCapture) {
        bCapture = false;
        SendParentInterWinMessage(kMsgScratchEnd, pressX, x);
        LGuiCursor::SetCustomCursor(kWaveCursor, kCursorHot, kCursorHot);
    }
    pressPending = false;
}

void DJWaveDetailed::EvMouseWheel(int x, int y, int delta)
{
    wheelTotal += delta;
    // The summed deltas shift x, so during a held press the wheel acts as a sideways drag: from a
    // total of 0, two deltas of 120 pass x + 120, then x + 240.
    EvMouseMove(x + wheelTotal, y);
}

void DJWaveDetailed::EvMouseIn()
{
    bPointerInside = true;
    if (HasTrack())
        LGuiCursor::SetCustomCursor(kWaveCursor, kCursorHot, kCursorHot);
}

void DJWaveDetailed::EvMouseOut()
{
    bPointerInside = false;
    LGuiCursor::Restore();
}
