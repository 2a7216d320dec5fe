#pragma once

#include "LSoundProcessBase.h"

// Bends each sample through an odd-symmetric curve of three straight segments: a
// boost below level / 4, a gentler slope up to level, a flat top above it.
class LSRCDistortion : public LSoundProcessBase {
public:
    LSRCDistortion(LSoundSource& upstream, double degree, int level, int mix);

    // Feeder thread: in place, no allocation, no state between reads.
    void Read(int* buffer, int frames) override;

    // The curve for one sample, mixed with the dry sample.
    int Shape(int x) const;

    int GetLowerKnee() const { return lowerKnee; }
    int GetUpperKnee() const { return upperKnee; }
    int GetSlope(int segment) const { return segment == 0 ? slope1 : (segment == 1 ? slope2 : slope3); }

private:
    void Rebuild();

    int lowerKnee = 0;
    int upperKnee = 0;
    int slope1 = 0;  // Q24
    int slope2 = 0;
    int slope3 = 0;
    int offset2 = 0;
    int offset3 = 0;
    double degree;
    int level;
    int mix;  // percent of the bent signal
};
