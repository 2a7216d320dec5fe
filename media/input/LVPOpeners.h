#pragma once
// The openers that build the right chain for a geometry request. Each
// returns the source itself when nothing needs to change, and never an empty
// handle: an unusable input or a failed conversion gives an error source
// with code 1.

#include "LVideoSource.h"

class LVPResizeCanvas {
public:
    // Crops or pads around the centre; formats the canvas cannot process are
    // converted to B8G8R8A8 first.
    static LVideoSource OpenSource(const LVideoSource& source, int width, int height);
};

class LVPScaleBi {
public:
    // Scales to the size: with useSwscale through the FFmpeg scaler when it
    // is there, otherwise (or without it) bilinearly, formats the bilinear
    // scaler cannot process converted to B8G8R8A8 first.
    static LVideoSource OpenSource(const LVideoSource& source, int width, int height, bool useSwscale);
};

class LVPFixAspect {
public:
    // Square pixels: a picture meant to be shown at `aspect` (or, when that
    // is 0:0, at the source's own) is scaled to the width that shows it so,
    // rounded down to a multiple of 4; the result reports 0:0.
    static LVideoSource OpenSource(const LVideoSource& source, LAspectRatio aspect, bool useSwscale);
    // The square-pixel width of a width x height picture shown at `aspect`.
    static int GetSquarePixelWidth(int width, int height, LAspectRatio aspect);
};

class LVPLetterBox {
public:
    // Fits the picture inside the size with its proportions and centres it
    // on a black canvas of the full size.
    static LVideoSource OpenSource(const LVideoSource& source, int width, int height, bool useSwscale);
};
