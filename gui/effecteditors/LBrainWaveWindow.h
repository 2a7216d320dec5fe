#pragma once
// The curve editor windows: a curve of at most 63 points shaped with the
// mouse over a gradient (left click adds or grabs a point, a drag moves it,
// a right click deletes an inner point; the first point stays at x = 0 and
// the last at x = W). The advanced kind draws the waveform of a sound under
// the curve; the stereo pan kind labels the top "Full Left" and the bottom
// "Full Right". The window edits an LPointList it does not own, in its own
// pixels, and tells its host window message 67 (x, y) on every move and
// 102 (x, y) on every button release. Main thread, except SetSoundSource.

#include "L2DPointLine.h"
#include "LGuiColor.h"
#include "LGuiFont.h"
#include "LWaveControlPreview.h"

#include <mutex>

class LProcessInterface;

class LBrainWaveWindow : public LWaveControlPreview {
public:
    static constexpr int kMessageMove = 67;
    static constexpr int kMessageRelease = 102;
    static constexpr int64_t kHitDistanceSquared = 35;
    // A click on free space adds a point only while the list holds at most this many.
    static constexpr uint32_t kMostPointsBeforeAdd = 62;

    explicit LBrainWaveWindow(LPointList& list);
    ~LBrainWaveWindow() override;

    // Binds to control id of window; the control draws its own disabled look.
    bool Init(LWindow& window, int id);
    // The curve becomes (0, H/2) - (W, H/2).
    void SetFlat();

    void EvSize() override;
    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    virtual void PrepaintBackground(LPaintContext& context);
    virtual void PrepaintTrace(LPaintContext& context);
    void EvRButtonDown(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    virtual void DragPoint(unsigned long index, int x, int y, LPointList& list);

    // The first point within the hit distance of (x, y), or -1.
    static long HitTest(const LPointList& list, int x, int y);

    int GetW() const { return iW; }
    int GetH() const { return iH; }
    unsigned long GetSelected() const { return iSelected; }
    bool IsHovering() const { return bHover; }
    bool IsDragging() const { return bDrag; }

    LGuiColor mGradientTop = LGuiColor::FromRGB(58, 81, 87);
    LGuiColor mGradientBottom = LGuiColor::FromRGB(122, 158, 167);
    LGuiColor mTraceColour = LGuiColor::FromRGB(255, 255, 153);
    int iTraceWidth = 2;
    LGuiColor mHandleColour = LGuiColor::FromRGB(0, 0, 0);
    int iHandleSide = 6;
    LGuiColor mDisabledColour = LGuiColor::FromRGB(100, 100, 100);

protected:
    void EndGesture(int x, int y);
    void SetHover(bool over);

    LPointList& rList;
    int iW = 1;
    int iH = 0;
    unsigned long iSelected = 0;
    bool bHover = false;
    bool bDrag = false;
    LGuiFont mFont { 13 };
};

class LBrainWaveWindowAdvanced : public LBrainWaveWindow {
public:
    explicit LBrainWaveWindowAdvanced(LPointList& list) : LBrainWaveWindow(list) { }

    // On the host's preview thread: takes the source and builds its waveform
    // profile there. The handle changes under a lock, since the main thread
    // reads it while painting.
    void SetSoundSource(LSoundSource& source, LProcessInterface& job);
    // Whether a source other than the error source is set.
    bool HasSoundSource() const;

    void Prepaint(LPaintContext& context) override;
    virtual void PrepaintGridlines(LPaintContext& context);

protected:
    void PrepaintWave(LPaintContext& context);

    mutable std::mutex mSourceLock;
    LSoundSource mWaveSource;  // an error source until one is set
};

class LBrainWaveWindowStereoPan : public LBrainWaveWindowAdvanced {
public:
    static constexpr const char* kTopLabel = "Full Left";
    static constexpr const char* kBottomLabel = "Full Right";

    explicit LBrainWaveWindowStereoPan(LPointList& list) : LBrainWaveWindowAdvanced(list) { }
    void PrepaintGridlines(LPaintContext& context) override;
};
