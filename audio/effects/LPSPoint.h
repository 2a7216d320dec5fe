#pragma once

// One point of a pitch envelope: from this input frame on, the ratio heads toward the
// next point's.
struct LPSPoint {
    int position;  // input frames
    double ratio;
};

// The ratio of output frame `frame` read at input position `inputPosition`.
using LPitchRatioCallback = double (*)(int frame, double inputPosition, void* data);
