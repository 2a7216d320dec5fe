// Display aspect ratios (width units to height units, such as 16 and 9) and
// the pixel aspect ratio that encoders want for a picture shown at one.
#pragma once

#include "LRational.h"

struct LAspectRatio {
    int num = 0; // meant for non-negative terms
    int den = 0;

    // Euclid; GCD(a, 0) = a.
    static unsigned GCD(unsigned a, unsigned b);

    // Divides both terms by their greatest common divisor: n/0 becomes 1/0, 0/0 stays.
    void Simplify();
};

inline bool operator==(LAspectRatio a, LAspectRatio b)
{
    return a.num == b.num && a.den == b.den;
}

// The pixel aspect ratio that shows a width × height picture at the display
// aspect ratio; 1/1 for square pixels, an unknown display ratio or a ratio
// with a term above 255.
LRational LAspectRatioToFFMPEGSampleAspectRatio(LAspectRatio display, int width, int height);
