#pragma once
// A painted polyline of points over a shaded background that the user edits
// with the mouse: a left click on a point grabs it, elsewhere adds one and
// grabs it; a drag moves it between its neighbours (the first and last stay
// on the margins); a right click deletes an inner point. The control edits a
// line of pixel points it does not own; derived controls keep the line and
// convert it to and from their own units. The parent window hears message
// 67 (x, y) on every move and drag step and 102 (x, y) on every button
// release. Main thread only.

#include "L2DPointLine.h"
#include "LGuiColor.h"
#include "LGuiFont.h"
#include "LPaintControl.h"

class LWindow;

class LPointLineControl : public LPaintControlPrePaint {
public:
    static constexpr int kMessageMove = 67;
    static constexpr int kMessageRelease = 102;
    // Squared distance within which a click or hover hits a point.
    static constexpr int64_t kHitDistanceSquared = 35;
    static constexpr int kInfoTextBytes = 260;
    static constexpr int kInfoTextFromRight = 160;

    explicit LPointLineControl(L2DPointLine<int>* line);
    ~LPointLineControl() override;

    bool Init(LWindow& window, int id);
    void SetInfoText(const char* text);
    const char* GetInfoText() const { return szInfoText; }

    void Prepaint(LPaintContext& context) override;
    virtual void PrepaintBackground(LPaintContext& context);
    virtual void PrepaintTrace(LPaintContext& context);
    void EvRButtonDown(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    virtual void DragPoint(unsigned long index, int x, int y, L2DPointLine<int>& line);

    void HandleLButtonDown(int x, int y, L2DPointLine<int>& line);
    void HandleMouseMove(int x, int y, L2DPointLine<int>& line);
    void HandleRButtonDown(int x, int y, L2DPointLine<int>& line);

    // The first point within the hit distance of (x, y), or -1.
    static long HitTest(const L2DPointLine<int>& line, int x, int y);
    // Draws a segment whose end is pulled back 0.75 pixel toward its start.
    static void DrawSegment(LPaintContext& context, int x0, int y0, int x1, int y1);

    L2DPointLine<int>* GetLine() const { return pLine; }
    unsigned long GetDragIndex() const { return iDragIndex; }
    bool IsDragging() const { return bDragging; }
    bool IsOverPoint() const { return bOverPoint; }
    int GetMargin() const { return iMargin; }
    // margin <= x <= W - margin and margin < y <= H - margin: where the
    // curve controls take clicks.
    bool IsInPlot(int x, int y) const;

    L2DPointLine<int>* pLine;
    LPaintControl* pBackgroundControl;
    LGuiColor mBackgroundTop = LGuiColor::FromRGB(58, 81, 87);
    LGuiColor mBackgroundBottom = LGuiColor::FromRGB(122, 158, 167);
    bool bDashed = false;
    LGuiColor mTraceColour = LGuiColor::FromRGB(200, 200, 200);
    int iTraceWidth = 2;
    LGuiColor mHandleColour = LGuiColor::FromRGB(0, 0, 0);
    int8_t iHandleHalfSize = 3;

protected:
    // Sends the button-up message and ends the gesture and the capture.
    void EndGesture(int x, int y);
    void DrawInfoText(LPaintContext& context);
    void FillHandle(LPaintContext& context, int x, int y);
    void ShowHand(bool over);

    unsigned long iDragIndex = 0;
    int iMargin = 20;
    bool bOverPoint = false;
    bool bDragging = false;
    char szInfoText[kInfoTextBytes] = {};
    LGuiFont mFont { 13, 400, 0, false, false, nullptr, false };
};

// A point-line control over a plot inside its margin, whose points stand
// for values of the derived control's own: clicks count inside the plot or
// on a point, and every release writes the points back (a right-click
// deletion too) before the gesture ends.
class LPlotPointLineControl : public LPointLineControl {
public:
    using LPointLineControl::LPointLineControl;

    void EvRButtonDown(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;

protected:
    // The pixel points back into the derived control's values.
    virtual void WritePointsBack() = 0;
};
