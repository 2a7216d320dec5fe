#pragma once
// The overview strip of a deck panel: the whole track across the control,
// a window over the part the scrolling waveform shows, and the cue markers.
// Dragging moves the window and labels the bar under the pointer; the deck
// is sought only on release.

#include "DJWaveWindow.h"
#include "LGraphicsPath.h"

#include <string>
#include <vector>

class DJWavePreview : public DJWaveWindow {
public:
    static constexpr const char* kLoadHint = "Load a track into this deck by dragging an item from the list.";

    DJWavePreview() = default;
    ~DJWavePreview() override;

    // DJWaveWindow
    void EvSize() override;
    void Prepaint(LPaintContext& context) override;
    // A panel's waveform fills the area painted first.
    bool CoversItself() const override { return pDeck != nullptr; }
    void EvPitchChange() override;
    void CalculateSamplesPerPixel() override;
    bool IsPreview() const override { return true; }
    int MapSampleToPixel(int sample) const override;

    bool Load(const char* path);

    // Moves the window to play position x (columns); the columns to repaint.
    void UpdateFrame(double x, int& rectX, int& rectWidth);
    void SetFrame(int sample) { MoveTo(sample, false); }
    void SetFrameNow(int sample) { MoveTo(sample, true); }
    void SetPreviewFrame(int sample);
    void UpdateCuePoint() { ThrottledUpdate(); }

    void EvLButtonDown(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void UpdateDragPosition(int x, int y);

    double GetViewFraction() const { return viewFraction; }
    bool IsDragging() const { return bCapture; }
    int GetDragSample() const { return dragSample; }
    // "Bar n" of the drag position, as the label shows it.
    std::string GetDragLabel() const;
    // The last rectangle a position change asked to repaint (columns).
    int GetLastRectX() const { return lastRectX; }
    int GetLastRectWidth() const { return lastRectWidth; }

private:
    void PlaceWindow();
    void MoveTo(int sample, bool now);
    void UpdateRect(int rectX, int rectWidth, bool now);

    double viewFraction = 0;
    std::vector<LPointTemplate<int>> points;
    int dragSample = 0;
    int dragX = 0, dragY = 0;
    int lastRectX = 0, lastRectWidth = 0;
};
