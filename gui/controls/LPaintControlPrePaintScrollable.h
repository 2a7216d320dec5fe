#pragma once
// A pre-paint control inside a scroll view whose content size the derived
// class reports: the scroll view keeps the control's id, the drawn view
// takes the first free id from id + 18000 on.

#include "LPaintControl.h"
#include "LScrollView.h"

class LPaintControlPrePaintScrollable : public LScrollView, public LPaintControlPrePaint {
public:
    static constexpr int kInnerIdOffset = 18000;

    bool Init(LWindow& window, int id);
    // Draws (or with measureOnly only measures: height and width receive the
    // content size) in content coordinates.
    virtual void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) = 0;
    void Prepaint(LPaintContext& context) override;
    void UpdateScroll() override;
    // Measures the content again and redraws.
    void UpdateContent();
    void MoveControlPixels(int x, int y, int width, int height);
    int GetInnerId() const { return iInnerId; }

private:
    bool MeasureContent(int& width, int& height);

    int iControlId = -1;
    int iInnerId = -1;
};
