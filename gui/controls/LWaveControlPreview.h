#pragma once
// A whole sound as a simple waveform: one line per pixel column spanning
// plus and minus that column's peak around the centre line, a red play
// cursor, and a click that sends message 1 with the frame under it. The
// profile is computed by Load on a worker thread of the caller's; the
// painter reads it under a lock, only the columns already published (an
// atomic count), so a new load never frees what a paint is reading. The
// owner stops its worker before the control goes.

#include "LGuiFont.h"
#include "LGuiPen.h"
#include "LPaintControl.h"
#include "LSoundSource.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class LProcessInterface;

class LWaveControlPreview : public LPaintControlPrePaint {
public:
    // The dark panel face with a light trace, like the other editors' strips.
    static constexpr LGuiColor kFaceColour = LGuiColor::FromRGB(30, 32, 36);
    static constexpr LGuiColor kWaveColour = LGuiColor::FromRGB(122, 158, 167);
    static constexpr LGuiColor kCentreColour = LGuiColor::FromRGB(96, 96, 96);
    static constexpr LGuiColor kCursorColour = LGuiColor::FromRGB(255, 0, 0);
    static constexpr LGuiColor kMessageColour = LGuiColor::FromRGB(220, 220, 220);

    static constexpr int kReadBlockFrames = 8192;
    static constexpr int kFullScale = 1 << 19;
    static constexpr unsigned kRepaintEveryMs = 300;
    static constexpr int kSeekMessage = 1;
    static constexpr const char* kGeneratingFormat = "Generating Preview (%d%%)";

    LWaveControlPreview();
    ~LWaveControlPreview() override;

    // Runs on the caller's worker: takes the source, scales to its length
    // and builds the profile, honouring job's stop requests between blocks.
    // A stopped load keeps the columns done and the message.
    void Load(LSoundSource& source, LProcessInterface& job);
    // Frames per pixel from the sound's length; the cursor keeps its column.
    void Rescale(int frames);
    void SetCursorPosition(int frame);
    int GetCursorPosition() const;
    void SetEnabled(bool enabled) { bEnabled = enabled; }

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvSize() override;

    // The published state, as the painter sees it.
    double GetFramesPerPixel() const;
    int GetColumnCount() const { return iColumns.load(std::memory_order_acquire); }
    // Column i's value in pixels from the centre line and its raw peak
    // (full scale 2^19); 0 for a column not published.
    int GetColumnPixels(int column) const;
    int GetColumnPeak(int column) const;
    int GetProgress() const { return iProgress.load(); }
    bool IsGenerating() const { return bGenerating.load(); }

protected:
    // Where repaint requests go (any thread).
    virtual void RequestRepaint() { Update(); }
    void GenerateWaveProfile(LProcessInterface& job);
    void RepaintWhileGenerating(bool force);

    mutable std::mutex mLock; // guards the profile, the frames per pixel and the cursor
    std::vector<uint16_t> mProfile;
    std::vector<int> mPeaks;
    double fFramesPerPixel = 1.0;
    int iCursor = 0;
    std::atomic<int> iColumns { 0 };
    std::atomic<int> iProgress { 0 };
    std::atomic<bool> bGenerating { false };
    std::atomic<bool> bEnabled { true };
    // The view's size for the worker (kept by EvSize on the main thread).
    std::atomic<int> iViewWidth { 0 }, iViewHeight { 0 };
    LSoundSource mSource;
    int64_t iLastRepaintUs = 0;

    LGuiPen mCentrePen { false, kCentreColour, 1 };
    LGuiPen mWavePen { false, kWaveColour, 1 };
    LGuiPen mCursorPen { false, kCursorColour, 1 };
    LGuiColor mBackground = kFaceColour;
    LGuiColor mBorder = LGuiColor::FromRGB(90, 94, 100);
    LGuiFont mMessageFont;
};
