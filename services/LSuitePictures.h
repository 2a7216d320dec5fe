#pragma once
// The product-suite window's pictures, drawn in the dark theme: one beside
// each link (a grid of programs, an envelope, a price tag) and the maker's
// mark, which opens the maker's home page when clicked.

#include "LPaintControl.h"

class LSuitePicture : public LPaintControlPrePaint {
public:
    enum Kind { kSoftware, kNewsletter, kDiscounts, kMark };

    // clickCommand: sent to the window on a click (0: none).
    bool Init(LWindow& window, int id, Kind kind, int clickCommand = 0);
    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;

    Kind kind = kSoftware;

private:
    LWindow* pWindow = nullptr;
    int iClickCommand = 0;
};
