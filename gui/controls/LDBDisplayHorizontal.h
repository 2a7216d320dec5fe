#pragma once
// The horizontal level meter: one bar per channel stacked top to bottom,
// filled from the left to the channel's level from a ramp rendered once per
// size, with the hold and maximum marks; new levels repaint only the span of
// columns that changed.

#include "LDBDisplayBase.h"

class LDBDisplayHorizontal : public LDBDisplayBase {
public:
    LDBDisplayHorizontal() = default;

    // Takes new levels; equal levels repaint nothing.
    void SetLevel(const Levels& levels);
    void Paint(LPaintContext& context) override;
    void EvSize() override { bRecalculate = true; }
    void EvMouseHover(int x, int y) override;

    // The ramp as a picture of length x height.
    void CreateLevelBitmap(int length, int height);
    void DrawLevelBar(LPaintContext& context);

    // Row c of n channels in a meter height pixels high: its top (from the
    // top margin) and height; one pixel between rows when n <= 2.
    static void LayoutRow(int channel, int channels, int height, int& top, int& rowHeight);

    // The bar length: the width less the side margins.
    int GetBarLength() const { return iWidth - iMarginLeft - iMarginRight; }

    int iMarginLeft = 0, iMarginRight = 0, iMarginTop = 0, iMarginBottom = 0;

private:
    void Recalculate();
};
